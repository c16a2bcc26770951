#pragma once

#include <QPointer>
#include <exception>

class QWidget;

// A change the preferences store refused (a full disk, a lock) is the user's news, not a crash:
// it is said in a short message over the window instead of being reported.
class FailedWriteNotice {
public:
    // True when `error` was such a refusal; the message then shows over `context`'s window.
    static bool handle(const std::exception_ptr& error, QPointer<QWidget> context);
};
