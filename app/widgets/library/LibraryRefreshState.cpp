/*
 * Runs a page's refreshes one after another. Each request, whether from visibility, the poll timer
 * or the lifecycle, goes through serialize(), which chains a coroutine onto the previous one's
 * Completion. A shared alive flag, cleared by the end step, and the mount check let queued steps
 * complete without running once the page has ended.
 */
#include "widgets/library/LibraryRefreshState.h"

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "widgets/common/AppLifecycle.h"
#include "widgets/kit/pages/PageGuard.h"

void LibraryRefreshState::setLibraryPollPeriod(Millis period)
{
    m_pollPeriod = period;
    // Only a running timer is restarted, so its new period starts now; when stopped, no timer
    // exists and the period waits for startPolling.
    if (m_timer)
        m_timer->start(m_pollPeriod);
}

LibraryRefreshState::~LibraryRefreshState()
{
    endLibraryRefresh();
}

void LibraryRefreshState::startLibraryRefresh(QObject* page)
{
    m_page = page;
    *m_alive = true;
    // No refresh here: a tab that is visible from the start only begins polling.
    if (initialVisibility()) {
        m_visible = true;
        startPolling();
    }
}

void LibraryRefreshState::followLifecycle(AppLifecycle* lifecycle)
{
    QObject::disconnect(m_lifecycle);
    if (lifecycle && m_page && *m_alive)
        m_lifecycle = QObject::connect(lifecycle, &AppLifecycle::resumed, m_page, [this] { refreshLibrary(); });
}

void LibraryRefreshState::endLibraryRefresh()
{
    *m_alive = false;
    QObject::disconnect(m_lifecycle);
    stopPolling();
}

void LibraryRefreshState::onLibraryTabVisibilityChanged(bool visible)
{
    // Repeated reports of the same visibility do nothing, so polling is not restarted and no extra
    // refresh runs.
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible) {
        serialize([this] { return onLibraryVisible(); });
        startPolling();
    } else {
        stopPolling();
    }
}

bool LibraryRefreshState::libraryPageMounted() const
{
    if (const auto* widget = qobject_cast<const QWidget*>(m_page.data()))
        return PageGuard::isMounted(widget);
    return !m_page.isNull();
}

Completion LibraryRefreshState::refreshLibrary()
{
    return serialize([this] { return onRefreshLibrary(); });
}

Completion LibraryRefreshState::serialize(Action action)
{
    std::optional<Completion> previous = m_tail;
    Completion next;
    // The new completion becomes the tail before its step starts, so a request made meanwhile
    // waits on it.
    m_tail = next;
    // The step holds the alive flag, never the page: a page that goes stays gone.
    auto step = [](std::optional<Completion> earlier, Completion done, std::shared_ptr<bool> alive,
                    LibraryRefreshState* self, Action work) -> QCoro::Task<> {
        if (earlier)
            co_await *earlier;
        try {
            if (*alive && self->libraryPageMounted()) {
                auto running = work();
                co_await std::move(running);
            }
        } catch (...) {
            IgnoredError::note(
                std::current_exception(), "a failed refresh keeps what the page shows; the next one runs as usual");
        }
        // Resolved on every path, including a failed or skipped step, so later steps are never
        // left waiting.
        done.resolve();
    };
    Guard::start(step(std::move(previous), next, m_alive, this, std::move(action)));
    return next;
}

void LibraryRefreshState::startPolling()
{
    // The old timer is dropped first, so at most one timer exists and each start begins a full
    // period.
    stopPolling();
    if (!pollsLibrary())
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_pollPeriod);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { refreshLibrary(); });
    m_timer->start();
    ++m_pollStarts;
}

void LibraryRefreshState::stopPolling()
{
    m_timer.reset();
}
