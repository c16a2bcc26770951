#pragma once

#include <QString>
#include <exception>

// The text of an error for logs and reports: what() of a standard exception, else "unknown error".
QString describeError(std::exception_ptr error);
