/*
 * Claims a name by creating an empty file there with no overwrite, and checks later that the name
 * still holds that same empty file by its device and inode. Where hard links work, the claim gets
 * a second name that carries the maker's pid, so RemoveDeadClaims can find claims whose makers
 * have died. HeldClaim records a claim in a process-wide map keyed by path. PutInPlace checks that
 * map to decide whether a finished file must replace the claim only, or may simply be renamed over
 * the name.
 */
#include "platform/win32/NameClaims.h"

#include "platform/win32/ContainingFolder.h"
#include "platform/win32/WriterFiles.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex g_claimsLock;
// Path to claim identity for each live HeldClaim, guarded by g_claimsLock.
std::map<std::string, FileId> g_heldClaims;

bool HeldClaimAt(const std::string& path, FileId& claim)
{
    std::lock_guard<std::mutex> lock(g_claimsLock);
    auto found = g_heldClaims.find(path);
    if (found == g_heldClaims.end())
        return false;
    claim = found->second;
    return true;
}

// The exchange leaves the claim under the writer's name, to be removed;
// anything else goes back to its place.
int PutInClaimsPlace(const std::string& temp, const std::string& path, const FileId& claim)
{
    // The exchange swaps the two names in one step, so temp now names whatever stood at path.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        // If what came out is the claim, the finished file is already in place, and the claim
        // under temp's name is removed.
        if (HoldsClaim(temp, claim)) {
            unlink(temp.c_str());
            return 0;
        }
        // Something else had taken the claim's place: swapping back restores it, and the finished
        // file stays under temp.
        renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
        return EEXIST;
    }
    // No exchange because path is missing. RENAME_NOREPLACE then fails with EEXIST if another file
    // appears first.
    if (errno == ENOENT) // the claim is gone: the name, while free
        return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (errno != EINVAL)
        return errno;
    // A file system that cannot exchange two names: looked at, then renamed.
    if (!HoldsClaim(path, claim))
        return EEXIST;
    return std::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

// A claim's second name: "<folder>/.<name>.claim-<pid>-<number>".
const WriterFileNames kOwnerNames = {".claim-", ""};

std::string OwnerBase(const std::string& path)
{
    // For "/a/deck.ppt" this gives "/a/.deck.ppt", onto which CreateWriterFile adds the
    // ".claim-<pid>-<number>" part.
    return ContainingFolder(path) + "/." + NameInFolder(path);
}

// The identity of the empty file just made at path, open at fd (which the
// call closes): 0, else errno, and nothing left at path.
int Made(int fd, const std::string& path, FileId& claim)
{
    if (fd < 0)
        return errno;
    struct stat made;
    // The identity is read before closing. On failure the file is unlinked, so a failed claim
    // leaves no file behind.
    const int error = fstat(fd, &made) == 0 ? 0 : errno;
    close(fd);
    if (error != 0) {
        unlink(path.c_str());
        return error;
    }
    claim = {made.st_dev, made.st_ino};
    return 0;
}

} // namespace

int ClaimName(const std::string& path, FileId& claim, std::string& owner)
{
    owner.clear();
    std::string second;
    if (Made(CreateWriterFile(OwnerBase(path), kOwnerNames, 0666, second), second, claim) == 0) {
        // The link refuses any existing entry at path. On success both names are one inode, so the
        // identity taken from the second name is the claim's.
        if (link(second.c_str(), path.c_str()) == 0) { // never over anything, a link neither
            owner = second;
            return 0;
        }
        const int error = errno;
        unlink(second.c_str());
        // Only a taken name is final. Any other link failure, such as a file system without hard
        // links, falls back to claiming path alone.
        if (error == EEXIST)
            return error;
    }
    // A file system without second names: the claim alone.
    return Made(open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666), path, claim);
}

void RemoveDeadClaims(const std::string& folder)
{
    DIR* entries = opendir(folder.c_str());
    if (!entries)
        return;
    std::vector<std::string> owners;
    while (const dirent* entry = readdir(entries)) {
        std::string base;
        // Only second names starting with '.' are taken, which excludes writer files of other
        // kinds.
        if (WriterFileOf(entry->d_name, kOwnerNames, base) > 0 && base[0] == '.')
            owners.push_back(entry->d_name);
    }
    closedir(entries);
    for (const std::string& name : owners) {
        std::string base;
        const pid_t maker = WriterFileOf(name, kOwnerNames, base);
        const std::string owner = folder + "/" + name;
        struct stat left;
        // Claims whose maker still runs, or whose second name vanished meanwhile, are left alone.
        if (!ProcessIsGone(maker) || lstat(owner.c_str(), &left) != 0)
            continue;
        // Dropping the leading dot gives the claimed name. The second name's inode is the claim's,
        // so DropClaim removes path only if it is still that empty file.
        DropClaim(folder + "/" + base.substr(1), {left.st_dev, left.st_ino}, owner);
    }
}

bool HoldsClaim(const std::string& path, const FileId& claim)
{
    struct stat now;
    // lstat means a symbolic link at path never counts as the claim, even one that leads to it.
    return lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0 &&
           now.st_dev == claim.device && now.st_ino == claim.inode;
}

void DropClaim(const std::string& path, const FileId& claim, const std::string& owner)
{
    if (HoldsClaim(path, claim))
        unlink(path.c_str());
    if (!owner.empty())
        unlink(owner.c_str());
}

HeldClaim::HeldClaim(const std::string& path) : path_(path)
{
    struct stat now;
    if (lstat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_size != 0)
        return;
    std::lock_guard<std::mutex> lock(g_claimsLock);
    // If this path is already held, emplace fails and held_ stays false, so this object's
    // destructor leaves the other's entry in place.
    held_ = g_heldClaims.emplace(path, FileId{now.st_dev, now.st_ino}).second;
}

HeldClaim::~HeldClaim()
{
    if (!held_)
        return;
    std::lock_guard<std::mutex> lock(g_claimsLock);
    g_heldClaims.erase(path_);
}

int PutInPlace(const std::string& temp, const std::string& path)
{
    FileId claim;
    if (HeldClaimAt(path, claim))
        return PutInClaimsPlace(temp, path, claim);
    return std::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
}
