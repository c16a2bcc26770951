#pragma once

#include <QCoroTask>
#include <utility>

#include "widgets/kit/pages/PageGuard.h"

// How a page runs async work: a member coroutine makes its PageGuard first and checks it after
// every wait; work written as a lambda goes through PageTask::run, which hands it the guard. The
// work is kept in the running coroutine until its task ends, so a coroutine lambda may capture
// what it needs: the captures outlive every wait. A page starts either kind without waiting
// through Guard::start.
//
//     auto saving = PageTask::run(PageGuard(this), [this, name](const PageGuard& guard) -> QCoro::Task<> {
//         auto renaming = m_playlists->rename(name);
//         co_await std::move(renaming);
//         if (guard)
//             showSaved();
//     });
//     co_await std::move(saving);
namespace PageTask {

// Awaits the work under `guard`; its result or error passes through.
template <typename Work>
auto run(PageGuard guard, Work work) -> decltype(work(guard))
{
    auto task = work(std::as_const(guard));
    co_return co_await std::move(task);
}

} // namespace PageTask
