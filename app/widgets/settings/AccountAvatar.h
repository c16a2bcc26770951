#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A round avatar: the first letter of a name in upper case ("?" for an empty name), or a person
// icon when there is no account.
class AccountAvatar : public QWidget {
    Q_OBJECT
public:
    AccountAvatar(int side, QWidget* parent = nullptr);

    // The letter shown for a name.
    static QString letterFor(const QString& name);

    void setName(const QString& name);
    void setNobody();
    void setColors(const QColor& fill, const QColor& ink);
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
    bool m_nobody = false;
    QColor m_fill = QColor(255, 255, 255, 26);
    QColor m_ink = Qt::white;
};
