#pragma once

#include <QCoroTask>
#include <exception>

// An error that is left unhandled on purpose, with the reason why. Nothing reaches the user; the
// error and its reason go to the "tavix.ignored" log category (debug, off unless
// QT_LOGGING_RULES turns it on).
namespace IgnoredError {

// Called in a catch block with the caught error. Never throws, so a destructor or a slot may
// call it too.
void note(std::exception_ptr error, const char* reason) noexcept;

// Waits for `task`; its failure is noted and goes no further.
QCoro::Task<> await(QCoro::Task<> task, const char* reason);

} // namespace IgnoredError
