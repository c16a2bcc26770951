/*
 * Shows a short-lived message as a child of the top-level window, centred near its bottom edge and
 * drawn as a rounded filled box. A window has at most one current bar, found by its object name,
 * and show() retires the previous one before making the next. The bar lets the mouse through,
 * moves itself when the window is resized, lifts itself above children added later and removes
 * itself when its single-shot timer fires.
 */
#include "widgets/kit/overlays/MessageBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/KitStyle.h"

namespace {
const QString barName = QStringLiteral("tavixMessageBar");
}

MessageBar* MessageBar::show(QWidget* context, const QString& text)
{
    // With no context or no window, no bar is made and null is returned.
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    if (MessageBar* old = current(window)) {
        // The name is cleared first, so current() stops finding the old bar before deleteLater
        // actually removes it; the new bar is then the only match.
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
    }
    return new MessageBar(window, text);
}

MessageBar* MessageBar::current(const QWidget* context)
{
    const QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    // Only direct children of the window are searched.
    for (QObject* child : window->children()) {
        auto* bar = qobject_cast<MessageBar*>(child);
        if (bar && bar->objectName() == barName)
            return bar;
    }
    return nullptr;
}

MessageBar::MessageBar(QWidget* window, const QString& text)
    : QWidget(window), m_label(new QLabel(this)), m_timer(new QTimer(this))
{
    setObjectName(barName);
    // Clicks go through to whatever lies beneath the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(
        KitStyle::messagePaddingH, KitStyle::messagePaddingV, KitStyle::messagePaddingH, KitStyle::messagePaddingV);
    m_label->setWordWrap(true);
    m_label->setFont(Fonts::text(14));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    PlainText::set(m_label, text);
    layout->addWidget(m_label);

    // The window's events drive place() and raise() for the bar's whole life.
    window->installEventFilter(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Retires the bar in the same way as show() does, so current() returns null from this
        // moment on.
        setObjectName(QString());
        hide();
        deleteLater();
    });
    m_timer->start(KitStyle::messageShowMs);
    place();
    QWidget::show();
    raise();
}

QString MessageBar::text() const
{
    return m_label->text();
}

void MessageBar::place()
{
    QWidget* window = parentWidget();
    // The width is the window less a margin on each side, never negative, capped at
    // messageMaxWidth.
    const int room = qMax(0, window->width() - 2 * KitStyle::messageMargin);
    const int w = qMin(room, KitStyle::messageMaxWidth);
    // The height follows the word-wrapped label at that width, so a long message grows upward from
    // the bottom margin.
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
    setGeometry((window->width() - w) / 2, window->height() - KitStyle::messageMargin - h, w, h);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            place();
        // Overlays opened after the message stay below it.
        if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { raise(); });
    }
    // Never consumes the window's events.
    return false;
}

void MessageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(KitStyle::messageFill));
    painter.drawRoundedRect(QRectF(rect()), KitStyle::messageRadius, KitStyle::messageRadius);
}
