#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

// "Still shown" for a page's coroutines: the page is alive, still mounted in its page stack or
// overlay (a page behind another tab or under a pushed page is still mounted: this is not
// isVisible()), and the active profile is the one it was made under (the profile of the settings
// scope above the page). Pages run their async work through PageTask, which hands the work its
// guard.
//
//     PageGuard guard(this);
//     auto task = loadSongs();
//     auto songs = co_await std::move(task);
//     if (!guard)
//         co_return;
class PageGuard {
public:
    explicit PageGuard(const QWidget* page);
    // Holds while the page is alive and mounted, whatever profile becomes active: for the
    // account pages, where signing in switches the profile.
    static PageGuard acrossProfiles(const QWidget* page);

    bool shown() const;
    explicit operator bool() const { return shown(); }
    QWidget* page() const { return m_page.data(); }

    // Page stacks and overlays mark what they take away; a widget inside a marked one is
    // no longer mounted either.
    static void markUnmounted(QWidget* widget);
    static bool isMounted(const QWidget* widget);

private:
    QPointer<QWidget> m_page;
    // None: any profile.
    std::optional<QString> m_profile;
};
