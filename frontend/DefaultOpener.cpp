/*
 * Finds xdg-open by walking the search path and starts it on a target with posix_spawn, without a
 * shell. FindOpener returns the first path entry holding an executable regular file of that name.
 * StartOpener spawns it, then leaves a detached thread that waits for the child and reports
 * whether it exited with status 0.
 */
#include "frontend/DefaultOpener.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

// Handed to posix_spawn so the opener inherits this process's environment.
extern char** environ;

namespace {

constexpr char kOpenerName[] = "xdg-open";

bool IsExecutableFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// PATH as the process has it; the system's default when it has none.
std::string SearchPath() {
    if (const char* path = std::getenv("PATH"))
        return path;
    // confstr counts the terminating NUL, so a size of 10 keeps 9 characters; a size of 0 leaves
    // the path empty.
    size_t size = confstr(_CS_PATH, nullptr, 0);
    std::string path(size, '\0');
    confstr(_CS_PATH, path.data(), size);
    path.resize(size > 0 ? size - 1 : 0);
    return path;
}

}  // namespace

// An empty entry would mean the current folder: never searched.
std::string FindOpener() {
    const std::string path = SearchPath();
    size_t start = 0;
    // The <= also visits the entry after a final colon; it is empty there and skipped.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            std::string candidate = path.substr(start, end - start) + "/" + kOpenerName;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

bool StartOpener(const std::string& target, std::function<void(bool opened)> ended) {
    const std::string opener = FindOpener();
    if (opener.empty())
        return false;
    // argv needs mutable char pointers, hence the copies.
    std::string first = opener, second = target;
    char* argv[] = {first.data(), second.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // waitpid reaps the child; the thread is detached, so StartOpener returns at once.
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        const bool waited = waitpid(pid, &status, 0) == pid;
        if (ended)
            ended(waited && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return true;
}
