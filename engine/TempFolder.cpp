/*
 * Creates and checks the per-load temporary folder. TempFolder names it after a GUID text, or the
 * current seconds when none can be made, puts it under TemporaryPath, makes it open to the owner
 * alone and marks it as this load's. TempFolderReady remakes and re-marks that same folder when it
 * has gone, then checks that a directory is there. PathExists and CreateFolderTree read and build
 * a path one "/"-separated level at a time.
 */
#include "engine/TempFolder.h"

#include "engine/LoadLeftovers.h"

#include "platform/win32/Folders.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Guid.h"
#include "platform/win32/TempFiles.h"
#include "platform/win32/WriterSteps.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <sys/stat.h>
#include <vector>

static CString GuidName()
{
    GUID guid = {};
    CoCreateGuid(&guid);
    WCHAR wide[255];
    // StringFromGUID2 counts wide characters with the terminator; the narrow buffer leaves two
    // bytes per character, plus two, for the code-page conversion.
    int count = StringFromGUID2(guid, wide, 255);
    // An empty name sends TempFolder to its seconds fallback.
    if (count <= 0)
        return CString();
    std::vector<char> name(size_t(count) * 2 + 2);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, name.data(), int(name.size()), nullptr, nullptr);
    return CString(name.data());
}

// The folder holds pictures of the user's pages: no other account may
// enter it.
static bool MakePrivateFolder(const CString& path)
{
    // mkdir fails on a folder that already exists, so only a folder newly made here is marked.
    return mkdir(path.Text().c_str(), 0700) == 0;
}

CString TempFolder()
{
    CString name = GuidName();
    if (name.IsEmpty()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%ld", long(std::time(nullptr)));
        name = seconds;
    }
    CString path = TemporaryPath();
    if (path.IsEmpty())
        return CString(); // no folder, and none made elsewhere
    // The trailing "/" is kept, so callers can append file names directly.
    path = path + name + "/";
    if (MakePrivateFolder(path)) { // this folder only: a missing temporary path stays missing
        WriterStep("load folder made");
        MarkLoadFolder(path.Text());
    }
    return path;
}

CString TemporaryPath()
{
    char buffer[255] = "";
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    // A length of the buffer's size or more means the path did not fit, and it is then treated as
    // absent.
    if (length == 0 || length >= sizeof buffer)
        return CString();
    CString path = buffer;
    // The length is at least 1 here, so the last character exists; the path always ends in exactly
    // the "/" it already had or the one appended.
    if (path.GetAt(path.GetLength() - 1) != '/')
        path += '/';
    return path;
}

int TempFolderReady(CString folder)
{
    if (folder.IsEmpty())
        return 0;
    if (MakePrivateFolder(folder))
        MarkLoadFolder(folder.Text()); // made again: marked again
    DWORD attributes = GetFileAttributesA(folder);
    // && binds tighter than ?:, so the result is 1 only for a valid attribute set with the
    // directory bit.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int PathExists(CString path)
{
    const std::string name = path.Text();
    struct stat st;
    // A name ending in "/" counts as missing, so CreateFolderTree goes on to create it.
    if (name.empty() || name.back() == '/')
        return 0; // as a trailing backslash finds nothing on Windows
    return stat(name.c_str(), &st) == 0 ? 1 : 0;
}

int CreateFolderTree(CString path)
{
    try {
        if (PathExists(path))
            return 1;
        CString prefix;
        for (int i = 0; i < path.GetLength(); ++i) {
            char c = path.GetAt(i);
            // At each "/", the text before it is created when missing; for "a/b/c", "a" and then
            // "a/b" are made, and the final "a/b/c" at the end.
            if (c == '/' && !PathExists(prefix))
                CreateDirectoryA(prefix, nullptr);
            prefix += c;
        }
        if (!PathExists(path))
            return CreateDirectoryA(path, nullptr) ? 1 : 0;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
