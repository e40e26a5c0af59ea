#include "platform/win32/registry/SharedFile.h"

#include "platform/win32/ContainingFolder.h"
#include "platform/win32/RegularFile.h"
#include "platform/win32/registry/SetAside.h"
#include "platform/win32/HomeFolder.h"
#include "platform/win32/WriteAll.h"
#include "platform/win32/WriterFiles.h"
#include "platform/win32/WriterSteps.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool MakeFolders(const std::string& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ContainingFolder(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// How often a wait for a lock looks whether the lock changed hands.
constexpr auto kLookEvery = std::chrono::milliseconds(100);

void Wake(int) {}

// The signal that wakes a thread blocked in flock(2): its handler does
// nothing, and it is installed without SA_RESTART, so the call returns.
int WakeSignal()
{
    static const int wake = [] {
        const int signal = SIGRTMIN + 5;
        struct sigaction action = {};
        action.sa_handler = Wake;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        return signal;
    }();
    return wake;
}

// Interrupts this thread's blocking calls every kLookEvery while it lives.
class WakeTimer {
public:
    WakeTimer()
    {
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, WakeSignal());
        pthread_sigmask(SIG_UNBLOCK, &wake, &before_);
        sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = WakeSignal();
        event._sigev_un._tid = gettid();
        if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
            return;
        armed_ = true;
        const long every = std::chrono::nanoseconds(kLookEvery).count();
        itimerspec spec = {{0, every}, {0, every}};
        timer_settime(timer_, 0, &spec, nullptr);
    }
    ~WakeTimer()
    {
        if (armed_)
            timer_delete(timer_);
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;
    bool Armed() const { return armed_; }

private:
    timer_t timer_ = {};
    sigset_t before_;
    bool armed_ = false;
};

// What tells that the lock changed hands: each writer that takes it
// touches the lock file (and a new lock file is another file).
struct LockMark {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    bool operator!=(const LockMark& o) const
    {
        return device != o.device || inode != o.inode || modified.tv_sec != o.modified.tv_sec ||
               modified.tv_nsec != o.modified.tv_nsec;
    }
};

LockMark MarkOf(const std::string& lockFile)
{
    LockMark mark;
    struct stat st;
    if (lstat(lockFile.c_str(), &st) == 0)
        mark = {st.st_dev, st.st_ino, st.st_mtim};
    return mark;
}

// Takes the flock on fd, waiting in line for it: blocked in the call, and
// woken now and then to look at the lock file. Gives up (EWOULDBLOCK) once
// the lock has not changed hands for kSharedFileLockWait, so a holder that
// is stopped or stuck holds no one up for longer than that, while copies
// that take turns quickly never make a waiter give up.
bool WaitForLock(int fd, int operation, const std::string& lockFile)
{
    if (flock(fd, operation | LOCK_NB) == 0)
        return true;
    WakeTimer timer;
    LockMark mark = MarkOf(lockFile);
    auto deadline = std::chrono::steady_clock::now() + kSharedFileLockWait;
    for (;;) {
        if (flock(fd, operation | (timer.Armed() ? 0 : LOCK_NB)) == 0)
            return true;
        if (errno != EINTR && errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        const LockMark seen = MarkOf(lockFile);
        if (seen != mark) {
            mark = seen;
            deadline = now + kSharedFileLockWait;
        } else if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        if (!timer.Armed())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// WaitForLock on fd; on failure fd is closed and -1 returned, errno kept.
int LockedOrClosed(int fd, int operation, const std::string& lockFile)
{
    if (WaitForLock(fd, operation, lockFile))
        return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// An flock on "<path>.lock": the descriptor, or -1 with errno set
// (EWOULDBLOCK when another holder kept it). The lock file is never a link
// or anything but a regular file. A writer touches it once it holds it.
int LockFile(const std::string& path, int operation, bool create)
{
    int fd = OpenRegularFile((path + ".lock").c_str(), (create ? O_CREAT : 0) | O_RDWR | O_NOFOLLOW);
    if (fd < 0 || LockedOrClosed(fd, operation, path + ".lock") < 0)
        return -1;
    if (operation == LOCK_EX)
        futimens(fd, nullptr);
    return fd;
}

// The folders whose writers' lock this thread holds, and how many of its
// updates use each: an update of another file in a folder whose lock the
// thread already holds (an INI file beside the registry's, changed inside
// a registry change) shares it instead of waiting for itself. Another
// thread takes the lock on its own descriptor and waits in line, as
// another process does.
struct HeldFolder {
    int fd = -1;
    int users = 0;
};
thread_local std::map<std::string, HeldFolder> t_heldFolders;

// The writers' flock on the folder the file lies in, taken before the lock
// file's: a tidy-up that removes the lock file does not remove the folder,
// so two writers never hold it at once. Returns the folder, or "" with
// errno set (EWOULDBLOCK when another holder kept it).
std::string LockFolder(const std::string& path)
{
    const std::string folder = ContainingFolder(path);
    auto held = t_heldFolders.find(folder);
    if (held != t_heldFolders.end()) {
        ++held->second.users;
        return folder;
    }
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || LockedOrClosed(fd, LOCK_EX, path + ".lock") < 0)
        return std::string();
    t_heldFolders[folder] = {fd, 1};
    return folder;
}

void UnlockFolder(const std::string& folder)
{
    auto held = t_heldFolders.find(folder);
    if (held == t_heldFolders.end() || --held->second.users > 0)
        return;
    close(held->second.fd); // releases the lock
    t_heldFolders.erase(held);
}

// Reads up to limit bytes after what text holds; false on a read error.
// Sets more when the file holds more than that.
bool ReadUpTo(int fd, size_t limit, std::string& text, bool& more)
{
    char buffer[65536];
    more = false;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (text.size() + size_t(n) > limit) {
            text.append(buffer, limit - text.size());
            more = true;
            return true;
        }
        text.append(buffer, size_t(n));
    }
}

SharedFileRead ReadUnlocked(const std::string& path, std::string& text)
{
    text.clear();
    int fd = OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0)
        return errno == ENOENT ? SharedFileRead::Missing : SharedFileRead::Failed;
    struct stat st;
    bool more = false;
    bool read = fstat(fd, &st) == 0;
    const bool oversized = read && size_t(st.st_size) > kSharedFileMaxSize;
    if (read)
        read = ReadUpTo(fd, oversized ? kSharedFileHeadSize : kSharedFileMaxSize, text, more);
    close(fd);
    if (!read) {
        text.clear();
        return SharedFileRead::Failed;
    }
    if (!oversized && !more)
        return SharedFileRead::Read;
    text.resize(std::min(text.size(), kSharedFileHeadSize));
    return SharedFileRead::Oversized;
}

bool SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// A rewrite's new copy: "<target>.new-<pid>-<number>", its writer's own.
const WriterFileNames kNewCopies = {".new-", ""};

bool ReplaceUnlocked(const std::string& target, const std::string& text)
{
    // What writers killed while they wrote left behind holds the settings
    // too, secrets among them.
    RemoveDeadWritersFiles(ContainingFolder(target) + "/", NameInFolder(target), kNewCopies);
    std::string temp;
    int fd = CreateWriterFile(target, kNewCopies, 0600, temp);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok)
        WriterStep(kSettingsWritten);
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    WriterStep(kSettingsReplaced);
    SyncFolder(ContainingFolder(target));
    return true;
}

} // namespace

std::string UserConfigFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/vantrel";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config/vantrel";
}

SharedFileRead ReadSharedFile(const std::string& path, std::string& text)
{
    // Without a lock file (a folder we may not write) or with a holder that
    // keeps it, the read goes on unlocked: a rename-in-place never shows a
    // half-written file.
    int lock = LockFile(WriteTarget(path), LOCK_SH, false);
    SharedFileRead state = ReadUnlocked(path, text);
    if (lock >= 0)
        close(lock); // releases the lock
    return state;
}

// The lock is the target's, so a process naming the link and one naming
// the file it points to take the same one.
SharedFileUpdate::SharedFileUpdate(const std::string& path) : path_(path)
{
    if (path.empty() || !MakeFolders(ContainingFolder(path))) {
        lockError_ = errno;
        return;
    }
    target_ = WriteTarget(path);
    // A folder that cannot be opened (no right to read it) leaves the lock
    // file's lock alone to keep writers apart.
    lockedFolder_ = LockFolder(target_);
    if (!lockedFolder_.empty() || errno != EWOULDBLOCK)
        lockFd_ = LockFile(target_, LOCK_EX, true);
    lockError_ = lockFd_ >= 0 ? 0 : errno;
    state_ = ReadUnlocked(path, text_);
    if (Held())
        WriterStep(kSettingsLocked);
}

SharedFileUpdate::~SharedFileUpdate()
{
    if (lockFd_ >= 0)
        close(lockFd_); // releases the lock
    if (!lockedFolder_.empty())
        UnlockFolder(lockedFolder_);
}

bool SharedFileUpdate::SetAside()
{
    if (!Held() || !SetSharedFileAside(path_))
        return false;
    WriterStep(kSettingsKeptAside);
    return true;
}

bool SharedFileUpdate::Replace(const std::string& text)
{
    if (!Held() || text.size() > kSharedFileMaxSize)
        return false; // no later read would take it
    return ReplaceUnlocked(target_, text);
}

bool UpdateSharedFile(const std::string& path,
                      const std::function<bool(SharedFileRead state, std::string& text)>& change)
{
    SharedFileUpdate update(path);
    if (!update.Held() || !change(update.State(), update.Text()))
        return false;
    return update.Replace(update.Text());
}

bool SetSharedFileAside(const std::string& path)
{
    return SetFileAside(WriteTarget(path), ".damaged", kSharedFileKeptCopies);
}
