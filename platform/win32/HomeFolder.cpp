/*
 * Picks $HOME when it is an absolute path, else the password entry's home folder, else empty.
 */
#include "platform/win32/HomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
}
