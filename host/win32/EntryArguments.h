#pragma once

#include <string>
#include <vector>

namespace tavix::win32 {

// The process's command line without the program path, each argument as UTF-8 (an argument
// that does not convert stays as ""); an empty list when the line cannot be split.
std::vector<std::string> entryArguments();

} // namespace tavix::win32
