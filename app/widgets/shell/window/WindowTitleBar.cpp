/*
 * Paints the frameless window's title bar and turns its clicks into window-channel calls. The
 * buttons and the drag surface send minimise, maximise, close and start-drag requests through
 * sendUnchecked. Maximise and drag then read the maximised state back with refreshState, which
 * swaps the maximise icon. The background follows the theme found at first show: an animation
 * moves it between colours and copies each step to the minimise and maximise hover colours, while
 * close keeps its own. After the first show, the state is read again whenever the application
 * becomes active.
 */
#include "widgets/shell/window/WindowTitleBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "models/settings/BackgroundStyle.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/desktop/WindowChannel.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/shell/window/ChromeStyle.h"
#include "widgets/shell/window/WinButton.h"

namespace {

// A call whose failure is not caught: it reaches the crash log through the guarded zone. Only
// the host's leaving is no failure: it closes the channel as it tears the window down (which is
// what "close" asks for, so its own answer never arrives), and then there is no window to act on.
template <class Method>
QCoro::Task<> sendUnchecked(WindowChannel& channel, Method method)
{
    // Errors from starting the call and from awaiting its answer both land in the catch below.
    try {
        auto call = channel.call(method);
        co_await call;
    } catch (const WindowChannelError& error) {
        // Every other channel error is rethrown to whoever started the task.
        if (error.kind() != WindowChannelError::Kind::NoHost)
            throw;
    }
}

} // namespace

WindowTitleBar::WindowTitleBar(WindowChannel& channel, QWidget* parent)
    : QWidget(parent), m_channel(channel), m_background(QColor::fromRgba(ChromeStyle::barOther)),
      m_colour(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("windowTitleBar"));
    setFixedHeight(ChromeStyle::titleBarHeight);
    // Caption buttons stay on the right in every language.
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_StyledBackground, false);

    // Minimise and maximise fill with the bar's own colour on hover, so their hover shows mainly
    // as a brighter icon; close gets a fixed colour.
    m_minimize = new WinButton(
        Icons::minimizeWindow, [this] { minimize(); }, m_background, ChromeStyle::captionIconSize, this);
    m_maximizeButton = new WinButton(
        Icons::cropSquare, [this] { maximize(); }, m_background, ChromeStyle::maximizeIconSize, this);
    m_close = new WinButton(
        Icons::close, [this] { close(); }, QColor::fromRgba(ChromeStyle::closeHover), ChromeStyle::captionIconSize,
        this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(m_minimize);
    row->addWidget(m_maximizeButton);
    row->addWidget(m_close);

    m_colour->setDuration(ChromeStyle::barColourMs);
    connect(m_colour, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_background = value.value<QColor>();
        // Close is left out: its hover colour never follows the theme.
        m_minimize->setHoverColor(m_background);
        m_maximizeButton->setHoverColor(m_background);
        update();
    });

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Skipped before the first show, which does its own refresh.
        if (state == Qt::ApplicationActive && m_shownOnce) {
            Guard::start(refreshState());
        }
    });
}

WindowTitleBar::~WindowTitleBar() = default;

QColor WindowTitleBar::backgroundFor(const ThemeController* theme)
{
    if (!theme)
        return QColor::fromRgba(ChromeStyle::barOther);
    switch (theme->backgroundStyle()) {
    case BackgroundStyle::amoled: return QColor::fromRgba(ChromeStyle::barAmoled);
    case BackgroundStyle::classic: return QColor::fromRgba(ChromeStyle::barClassic);
    // Any style other than amoled and classic shares the fallback colour.
    default: return QColor::fromRgba(ChromeStyle::barOther);
    }
}

void WindowTitleBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The theme lookup and the first state read happen once, on the first show only.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    followTheme();
    Guard::start(refreshState());
}

void WindowTitleBar::followTheme()
{
    ThemeController* theme = AppThemeScope::maybeOf(this);
    if (theme == m_theme)
        return;
    // Drops every connection from the old theme to this bar, not only the changed one.
    if (m_theme)
        disconnect(m_theme, nullptr, this, nullptr);
    m_theme = theme;
    if (m_theme)
        connect(m_theme, &ThemeController::changed, this, [this] { applyBackground(true); });
    applyBackground(false);
}

void WindowTitleBar::applyBackground(bool animate)
{
    const QColor target = backgroundFor(m_theme);
    // Skipped only when the bar is already at the target and idle; a running fade is stopped and
    // restarted. For example, if a fade from A to B is running and the theme goes back to A, a new
    // fade runs from the current mixed colour to A.
    if (target == m_background && m_colour->state() != QAbstractAnimation::Running)
        return;
    m_colour->stop();
    if (!animate) {
        m_background = target;
        m_minimize->setHoverColor(target);
        m_maximizeButton->setHoverColor(target);
        update();
        return;
    }
    m_colour->setStartValue(m_background);
    m_colour->setEndValue(target);
    m_colour->start();
}

void WindowTitleBar::setMaximized(bool maximized)
{
    m_maximized = maximized;
    // When maximised, the bar shows the restore icon at caption size; otherwise it shows the
    // square at its smaller size.
    if (maximized)
        m_maximizeButton->setIcon(Icons::filterNone, ChromeStyle::captionIconSize);
    else
        m_maximizeButton->setIcon(Icons::cropSquare, ChromeStyle::maximizeIconSize);
}

QCoro::Task<> WindowTitleBar::refreshState()
{
    // The bar can be destroyed while the call is pending, so after the await it is touched only
    // through self.
    QPointer<WindowTitleBar> self(this);
    try {
        auto asking = m_channel.call(tavix::window::IsMaximized{});
        const bool maximized = co_await asking;
        if (!self || maximized == self->m_maximized)
            co_return;
        self->setMaximized(maximized);
    } catch (...) {
        IgnoredError::note(std::current_exception(), "no answer: the button keeps its state");
    }
}

void WindowTitleBar::minimize()
{
    Guard::start(sendUnchecked(m_channel, tavix::window::Minimize{}));
}

void WindowTitleBar::maximize()
{
    Guard::start(sendUnchecked(m_channel, tavix::window::Maximize{}));
    // The host answers in order, so the state read next is the new one.
    Guard::start(refreshState());
}

void WindowTitleBar::close()
{
    Guard::start(sendUnchecked(m_channel, tavix::window::Close{}));
}

QCoro::Task<> WindowTitleBar::startDrag()
{
    QPointer<WindowTitleBar> self(this);
    // Awaiting here means the refresh below runs only after the StartDrag call has returned.
    auto moving = sendUnchecked(m_channel, tavix::window::StartDrag{});
    co_await moving;
    // A move can snap the window to maximised or back.
    if (self) {
        Guard::start(self->refreshState());
    }
}

void WindowTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A press only arms the drag; the pointer has to move past the drag distance before the
        // host is asked.
        m_dragArmed = true;
        m_pressAt = event->globalPosition().toPoint();
    }
    event->accept();
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragArmed || !(event->buttons() & Qt::LeftButton))
        return;
    // The distance is Manhattan: with a threshold of 10, a press at (100,10) and a move to
    // (104,13) give 7, still below, so nothing starts.
    if ((event->globalPosition().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragArmed = false; // one move per press
    Guard::start(startDrag());
}

void WindowTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragArmed = false;
    event->accept();
}

void WindowTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click never arms a move.
    m_dragArmed = false;
    event->accept();
    if (event->button() == Qt::LeftButton)
        maximize();
}

void WindowTitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_background);
    const QColor accent = m_theme ? m_theme->accentColor() : QColor(Qt::white);
    const double iconTop = (height() - ChromeStyle::titleIconSize) / 2.0;
    Icons::paint(painter,
        QRectF(ChromeStyle::titleInset, iconTop, ChromeStyle::titleIconSize, ChromeStyle::titleIconSize),
        Icons::musicNote, accent);
    QFont font = Fonts::unscaled(ChromeStyle::titleTextSize, 700);
    font.setLetterSpacing(QFont::AbsoluteSpacing, ChromeStyle::titleLetterSpacing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int textLeft = ChromeStyle::titleInset + ChromeStyle::titleIconSize + ChromeStyle::titleGap;
    // The text stops one gap before the minimise button; textLeft is 14+18+8 = 40, and on a bar
    // too narrow for the text std::max keeps the width at zero.
    const int textRight = m_minimize->geometry().left() - ChromeStyle::titleGap;
    // The product name is not translated.
    painter.drawText(QRect(textLeft, 0, std::max(0, textRight - textLeft), height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, QStringLiteral("TAVIX MUSIC"));
}
