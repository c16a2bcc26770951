#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "services/common/Completion.h"

class AppLifecycle;

// The refresh rule of the pages the shell keeps alive behind other tabs: refresh when the tab
// becomes visible, periodically while it stays visible, and whenever the application comes back
// to the foreground; never two of these refreshes of one page at once. A page inherits it
// beside its widget base, calls startLibraryRefresh() from its start-up and endLibraryRefresh()
// from its teardown, and supplies the hooks. Whoever keeps the page alive (the shell) passes it
// the application's lifecycle.
class LibraryRefreshState {
public:
    using Millis = std::chrono::milliseconds;
    static constexpr Millis defaultPollPeriod{30000};

    LibraryRefreshState() = default;
    LibraryRefreshState(const LibraryRefreshState&) = delete;
    LibraryRefreshState& operator=(const LibraryRefreshState&) = delete;
    virtual ~LibraryRefreshState();

    // The page's current tab visibility, every time the shell updates the page.
    void onLibraryTabVisibilityChanged(bool visible);
    // Queues onRefreshLibrary on the refresh chain; returns the new tail, which always
    // completes normally.
    Completion refreshLibrary();
    // Refreshes whenever `lifecycle` reports a return to the foreground, from the start step
    // until the end step or the page goes.
    void followLifecycle(AppLifecycle* lifecycle);

    // The polling period (tests shorten or lengthen it); a running period starts again with it.
    Millis libraryPollPeriod() const { return m_pollPeriod; }
    void setLibraryPollPeriod(Millis period);

    bool libraryTabVisible() const { return m_visible; }
    bool isPolling() const { return m_timer != nullptr; }
    // How many times polling was (re)started: each start begins a new period.
    int pollStarts() const { return m_pollStarts; }

protected:
    // Whether the tab is visible when the page is created (read once by the start step).
    virtual bool initialVisibility() const = 0;
    // The light refresh.
    virtual QCoro::Task<> onRefreshLibrary() = 0;
    // What runs when the tab becomes visible; the light refresh unless a page says otherwise.
    virtual QCoro::Task<> onLibraryVisible() { return onRefreshLibrary(); }
    // Whether the page refreshes by timer while visible.
    virtual bool pollsLibrary() const { return true; }
    // Whether the page is still in the view tree (a widget page: still mounted in its page
    // stack); a queued step of a page that is not completes without running.
    virtual bool libraryPageMounted() const;

    // Start step: when the tab is visible at once, polls without refreshing.
    void startLibraryRefresh(QObject* page);
    // End step: stops observing and polling; queued steps complete without running.
    void endLibraryRefresh();

private:
    using Action = std::function<QCoro::Task<>()>;
    Completion serialize(Action action);
    void startPolling();
    void stopPolling();

    QPointer<QObject> m_page;
    // Cleared by the end step; queued steps hold it instead of the page.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(false);
    std::unique_ptr<QTimer> m_timer;
    std::optional<Completion> m_tail;
    QMetaObject::Connection m_lifecycle;
    Millis m_pollPeriod = defaultPollPeriod;
    bool m_visible = false;
    int m_pollStarts = 0;
};
