/*
 * Sets HOME from the current user's passwd entry when HOME is unset or empty, and leaves any
 * non-empty value alone.
 */
#include "HomeFolder.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

void fillInHomeFromUserDatabase()
{
    const char* home = ::getenv("HOME");
    if (home && *home)
        return;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit, so 16384 bytes is used instead.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || !*found->pw_dir)
        return;
    ::setenv("HOME", found->pw_dir, 1);
}
