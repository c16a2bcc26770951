#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

// The role pill of an account: "owner", "admin" and "tester" show the localised role name in
// the role's colour on a faint fill of it; "user", an empty role or any other text shows nothing
// (the badge hides itself and takes no room). Follows language changes.
class RoleBadge : public QWidget {
    Q_OBJECT
public:
    explicit RoleBadge(const QString& role = {}, QWidget* parent = nullptr);

    void setRole(const QString& role);
    QString role() const { return m_role; }
    // Whether the role draws a pill at all.
    bool shown() const { return colorFor(m_role).has_value(); }
    // The shown text ("role_" + role looked up), empty when nothing is shown.
    QString text() const;

    // owner 0xFFE0B341, admin 0xFFE5534B, tester 0xFF4FA3E0; none for anything else.
    static std::optional<QColor> colorFor(const QString& role);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString m_role;
};
