#pragma once

#include <string>

namespace tavix::engine {

// The folder of the running program (its module path up to the last backslash), without a
// trailing backslash; "" when the path cannot be read.
std::wstring ProgramFolder();

// `relative` joined to the program's folder; an absolute path is refused ("").
std::wstring ResolveInProgramFolder(const std::wstring& relative);

} // namespace tavix::engine
