/*
 * Names, finds and cleans up writers' temporary files, named "<bare
 * name><mark><pid>-<random><tail>" beside the file they are written for. CreateWriterFile creates
 * such a file exclusively. WriterFileOf and WriterOf parse a name back to its bare name and pid.
 * RemoveDeadWritersFiles and ProcessIsGone delete the files whose writer no longer runs.
 */
#include "platform/win32/WriterFiles.h"

#include "platform/win32/ContainingFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <unistd.h>

namespace {

bool EndsWith(const std::string& text, const char* end)
{
    const size_t size = std::strlen(end);
    return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

// The writer's process of one of bareName's writer files, or 0 when the
// entry is none.
pid_t WriterOf(const std::string& entry, const std::string& bareName, const WriterFileNames& names)
{
    const std::string start = bareName + names.mark;
    // The entry must be longer than bareName plus mark plus tail, so at least one character of pid
    // and number is present.
    if (entry.size() <= start.size() + std::strlen(names.tail) || entry.compare(0, start.size(), start) != 0 ||
        !EndsWith(entry, names.tail))
        return 0;
    const char* pid = entry.c_str() + start.size();
    // The pid must start with 1 to 9, which rules out signs, spaces and leading zeros.
    if (*pid < '1' || *pid > '9')
        return 0;
    char* end = nullptr;
    long number = std::strtol(pid, &end, 10);
    // strtol must stop at the dash between pid and number.
    return *end == '-' && number > 0 ? pid_t(number) : 0;
}

} // namespace

pid_t WriterFileOf(const std::string& entry, const WriterFileNames& names, std::string& bareName)
{
    if (!EndsWith(entry, names.tail))
        return 0;
    // The last dash before the tail ends the pid. The mark is searched before that dash:
    // ".deck.ppt.claim-123-456" with mark ".claim-" and tail "" gives bare name ".deck.ppt" and
    // pid 123.
    const size_t dash = entry.rfind('-', entry.size() - std::strlen(names.tail));
    const size_t mark = dash == std::string::npos || dash == 0 ? std::string::npos : entry.rfind(names.mark, dash - 1);
    if (mark == std::string::npos || mark == 0)
        return 0;
    bareName = entry.substr(0, mark);
    return WriterOf(entry, bareName, names);
}

std::string WriteTarget(const std::string& path)
{
    std::string target = path;
    // At most 40 links are followed.
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        ssize_t n = readlink(target.c_str(), link, sizeof link);
        // A name that is not a link, or cannot be read, or whose target fills the buffer, ends the
        // walk there.
        if (n <= 0 || size_t(n) >= sizeof link)
            return target;
        std::string next(link, size_t(n));
        // A relative link target is resolved against the folder of the link itself.
        target = next[0] == '/' ? next : ContainingFolder(target) + "/" + next;
    }
    return path; // a loop: no read gets through it either
}

int CreateWriterFile(const std::string& path, const WriterFileNames& names, mode_t mode, std::string& temp)
{
    // Each thread seeds its own generator once.
    static thread_local std::minstd_rand random(std::random_device{}());
    for (int tries = 0; tries < 100; ++tries) {
        temp = path + names.mark + std::to_string(getpid()) + "-" + std::to_string(random()) + names.tail;
        int fd = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
        // Stops on success or on any failure other than a name clash; a clash tries a new random
        // number.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool ProcessIsGone(pid_t pid)
{
    // Only ESRCH counts as gone, so a live process owned by another user is never treated as dead.
    return kill(pid, 0) != 0 && errno == ESRCH; // another user's live process gives EPERM
}

void RemoveDeadWritersFiles(const std::string& folder, const std::string& bareName, const WriterFileNames& names)
{
    // folder is joined to each entry name as it is, so it must be empty or end in "/".
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries)
        return;
    while (const dirent* entry = readdir(entries)) {
        pid_t writer = WriterOf(entry->d_name, bareName, names);
        if (writer > 0 && ProcessIsGone(writer))
            unlink((folder + entry->d_name).c_str());
    }
    closedir(entries);
}
