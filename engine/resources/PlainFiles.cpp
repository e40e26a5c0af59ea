/*
 * Puts whole files in place through a passing file beside each path, clears passing files left by
 * writers that no longer run, and tests paths through stat.
 */
#include "engine/resources/PlainFiles.h"

#include "engine/resources/PathParts.h"
#include "platform/win32/WriteAll.h"
#include "platform/win32/WriterFiles.h"
#include "platform/win32/WriterSteps.h"

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A writer's passing name: "<path>.<pid>-<number>.part".
const WriterFileNames kPassingNames = {".", ".part"};

} // namespace

void RemoveDeadWritersPassingFiles(const std::string& folder, const std::function<bool(const std::string&)>& isName)
{
    std::vector<std::string> names;
    // Names are gathered first and removed only after the listing is closed, so the folder does
    // not change while readdir walks it; an empty folder means the current one.
    if (DIR* entries = opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = readdir(entries))
            if (std::string name; WriterFileOf(entry->d_name, kPassingNames, name) > 0 && isName(name))
                names.push_back(name);
        closedir(entries);
    }
    for (const std::string& name : names)
        RemoveDeadWritersFiles(folder, name, kPassingNames); // a writer that still runs keeps its file
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, mode_t mode)
{
    RemoveDeadWritersFiles(FolderOf(path), BareName(path), kPassingNames);
    std::string partial;
    int fd = CreateWriterFile(path, kPassingNames, mode, partial);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, data, size);
    // A failed close counts as a failed write.
    written = close(fd) == 0 && written;
    WriterStep("passing file written");
    // The passing file sits in the path's own folder, so rename replaces the path in one step; on
    // any failure it is unlinked rather than left behind.
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
        unlink(partial.c_str());
        return false;
    }
    return true;
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsSameFile(const std::string& one, const std::string& other)
{
    struct stat a, b;
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
