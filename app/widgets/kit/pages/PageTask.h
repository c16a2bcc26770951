#pragma once

#include <QCoroTask>
#include <utility>

#include "services/common/Guard.h"
#include "widgets/kit/pages/PageGuard.h"

// The one way a page runs async work. `work` takes the page's guard and returns the task; after
// each of its waits it checks the guard before it touches the page. The work is kept in the
// running coroutine until its task ends, so a coroutine lambda may capture what it needs: the
// captures outlive every wait.
//
//     PageTask::start(this, [this](const PageGuard& guard) -> QCoro::Task<> {
//         auto loading = m_songs->load();
//         const QList<Song> songs = co_await std::move(loading);
//         if (guard)
//             show(songs);
//     });
namespace PageTask {

// Awaits the work under `guard`; its result or error passes through.
template <typename Work>
auto run(PageGuard guard, Work work) -> decltype(work(guard))
{
    auto task = work(std::as_const(guard));
    co_return co_await std::move(task);
}

// Starts the work for `page` without waiting; an error that escapes goes to the guarded zone.
template <typename Work>
void start(const QWidget* page, Work work)
{
    Guard::start(run(PageGuard(page), std::move(work)));
}

} // namespace PageTask
