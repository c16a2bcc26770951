#pragma once

#include <string>

namespace tavix::engine {

// The folder of the running program (its module path up to the last backslash), without a
// trailing backslash; "" when the path cannot be read.
std::wstring programFolder();

// `relative` joined to the program's folder; an absolute path is refused ("").
std::wstring resolveInProgramFolder(const std::wstring& relative);

} // namespace tavix::engine
