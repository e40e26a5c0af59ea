/*
 * Chooses the emulated Windows folder: an explicit environment override, then a folder under
 * XDG_DATA_HOME, then one under the home folder. Returns 0 when none is known.
 */
#include "platform/win32/WindowsFolder.h"

#include "platform/win32/HomeFolder.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string WindowsFolder()
{
    if (const char* chosen = std::getenv("VANTREL_WINDOWS_DIR"); chosen && *chosen)
        return chosen;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/vantrel/windows";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share/vantrel/windows";
}

} // namespace

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    std::string folder = WindowsFolder();
    // Trailing slashes go, but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return 0;
    // A buffer too small gets the size needed, terminator included.
    if (!lpBuffer || folder.size() >= uSize)
        return UINT(folder.size() + 1);
    std::memcpy(lpBuffer, folder.c_str(), folder.size() + 1);
    return UINT(folder.size());
}
