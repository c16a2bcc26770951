#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// The window's one short message: a floating dark bar near the bottom, above pages and
// overlays, closing itself after a few seconds. A new message replaces the one showing.
// The text is shown as plain text.
//
//     MessageBar::show(this, L::of(this, QStringLiteral("saved")));
class MessageBar : public QWidget {
    Q_OBJECT
public:
    // Shows `text` over the window of `context`; returns the bar (null without a window).
    static MessageBar* show(QWidget* context, const QString& text);
    // The bar showing over the window of `context`, or null.
    static MessageBar* current(const QWidget* context);

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MessageBar(QWidget* window, const QString& text);
    void place();

    QLabel* m_label;
    QTimer* m_timer;
};
