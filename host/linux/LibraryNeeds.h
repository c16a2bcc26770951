#pragma once

#include <string>
#include <vector>

// The libraries that the shared library at `path` names for the loader to bring in with it, in
// the order it names them, read from the file without loading it. Empty when the file is not a
// shared library of this machine's kind or is cut short.
std::vector<std::string> neededLibraries(const std::string& path);
