/*
 * Wraps a pushed page in a frame whose vertical layout holds the page and, under it, the bar that
 * the hook makes. When shown, the frame installs an event filter on its top-level window. When a
 * resize takes the window across NavStyle::wideFrom, it deletes the bar and asks the hook for a
 * new one.
 */
#include "widgets/shell/PushedPageBar.h"

#include <QEvent>
#include <QVBoxLayout>

#include "widgets/shell/NavStyle.h"

QWidget* PushedPageBar::decorate(QWidget* page, const QString& name, Hook hook)
{
    // The player page and a missing hook get the page itself back, unwrapped.
    if (name == QLatin1String("player") || !hook)
        return page;
    return new PushedPageBar(page, std::move(hook));
}

PushedPageBar::PushedPageBar(QWidget* page, Hook hook) : m_hook(std::move(hook)), m_page(page)
{
    setObjectName(QStringLiteral("pushedPageFrame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stretch 1 gives the page all the height the bar leaves.
    column->addWidget(page, 1);
    rebuildBar();
}

void PushedPageBar::rebuildBar()
{
    if (!m_hook)
        return;
    const QWidget* window = this->window();
    // Before the frame sits in a window, window() is the frame itself, so the layout stays
    // unknown.
    if (window && window != this)
        m_wide = window->width() >= NavStyle::wideFrom;
    // Deleting through the QPointer does nothing on the first call or once the bar has already
    // been destroyed.
    delete m_bar.data();
    // The hook gets the page as its context while the page lives, and the frame otherwise.
    m_bar = m_hook(m_page ? m_page.data() : this);
    if (m_bar)
        layout()->addWidget(m_bar);
}

void PushedPageBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* window = this->window();
    if (window != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = window;
        if (window && window != this)
            window->installEventFilter(this);
        // The hook decided by this same window's width when the page was pushed.
        if (window && window != this && !m_wide)
            m_wide = window->width() >= NavStyle::wideFrom;
    }
}

bool PushedPageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Resize) {
        const bool wide = m_watched->width() >= NavStyle::wideFrom;
        // An unknown m_wide compares unequal to either bool, so the first resize also rebuilds.
        if (wide != m_wide)
            rebuildBar();
    }
    return QWidget::eventFilter(watched, event);
}
