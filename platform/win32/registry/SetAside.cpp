#include "platform/win32/registry/SetAside.h"

#include "platform/win32/ContainingFolder.h"
#include "platform/win32/RegularFile.h"
#include "platform/win32/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long kHighestNumber = 999999999; // nine digits

std::string CopyName(const std::string& path, const std::string& suffix, long number)
{
    return path + suffix + (number == 1 ? std::string() : "-" + std::to_string(number));
}

// The copy's number from the entry's name after "<name><suffix>": nothing
// for 1, "-" and a number from 2 on, written without leading zeros; 0 when
// the rest is anything else.
long NumberOf(const std::string& rest)
{
    if (rest.empty())
        return 1;
    if (rest.size() < 2 || rest.size() > 10 || rest[0] != '-' || rest[1] == '0')
        return 0;
    long number = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        number = number * 10 + (rest[i] - '0');
    }
    return number >= 2 ? number : 0;
}

// rename(2) that fails with EEXIST instead of replacing a file at to.
bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a second link fails as well on a
    // name that is taken.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

// A byte copy made exclusively at to, flushed to disk; false, and nothing
// left at to, when a step fails (EEXIST when to is taken).
bool CopyExclusively(const std::string& from, const std::string& to)
{
    const int in = OpenRegularFile(from.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && WriteAll(out, buffer, size_t(n));
    }
    ok = ok && fsync(out) == 0;
    const int error = errno;
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) {
        unlink(to.c_str());
        errno = error;
    }
    return ok;
}

// A second name for the file, or where the file system has none to give,
// a copy: the file stays at its own name all along. EEXIST when to is taken.
bool KeepUnder(const std::string& from, const std::string& to)
{
    if (link(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno == EEXIST || errno == ENOENT)
        return false;
    return CopyExclusively(from, to);
}

// The numbers of the copies now kept, lowest first ("<path><suffix>" is 1).
std::vector<long> KeptCopies(const std::string& path, const std::string& suffix)
{
    std::vector<long> numbers;
    const std::string prefix = NameInFolder(path) + suffix;
    DIR* folder = opendir(ContainingFolder(path).c_str());
    if (!folder)
        return numbers;
    while (const dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (long number = NumberOf(name.substr(prefix.size())))
            numbers.push_back(number);
    }
    closedir(folder);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The kept copies renumbered from 1 up, lowest first, after the oldest are
// removed to leave room for one more: the numbers have run out. Returns the
// numbers now kept.
std::vector<long> Renumber(const std::string& path, const std::string& suffix, int kept)
{
    std::vector<long> numbers = KeptCopies(path, suffix);
    size_t first = 0;
    for (; numbers.size() - first >= size_t(kept) && first < numbers.size(); ++first)
        unlink(CopyName(path, suffix, numbers[first]).c_str());
    long next = 1;
    for (size_t i = first; i < numbers.size(); ++i, ++next) {
        if (numbers[i] != next &&
            !RenameWithoutReplacing(CopyName(path, suffix, numbers[i]), CopyName(path, suffix, next)))
            break;
    }
    return KeptCopies(path, suffix);
}

} // namespace

bool SetFileAside(const std::string& path, const std::string& suffix, int kept)
{
    std::vector<long> numbers = KeptCopies(path, suffix);
    if (!numbers.empty() && numbers.back() >= kHighestNumber)
        numbers = Renumber(path, suffix, kept);
    long next = numbers.empty() ? 1 : numbers.back() + 1;
    bool keptAside = false;
    int tries = 0;
    for (; !keptAside && tries < 10 && next <= kHighestNumber; ++tries, ++next) {
        keptAside = KeepUnder(path, CopyName(path, suffix, next));
        if (!keptAside && errno != EEXIST)
            return false;
    }
    if (!keptAside) {
        errno = next > kHighestNumber ? EOVERFLOW : EEXIST;
        return false;
    }
    numbers = KeptCopies(path, suffix);
    for (size_t i = 0; i + size_t(kept) < numbers.size(); ++i)
        unlink(CopyName(path, suffix, numbers[i]).c_str());
    return true;
}
