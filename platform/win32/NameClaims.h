// Names claimed for a file still to be written. The claim is an empty file
// made at the name exclusively, so that no other writer, in this process or
// another, chooses the name too; the finished file later takes its place.
// Whoever puts a file onto a claim replaces that claim and nothing else: a
// file that took the claim's place meanwhile stays, and the writer fails.
#pragma once

#include <string>
#include <sys/types.h>

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
};

// Makes the empty file at path. Anything at the name, a link of any kind
// (one that leads nowhere too), a folder or a device, leaves it unclaimed.
// 0 with the claim's identity, else errno: EEXIST when the name is taken.
// Where the file system gives files second names, the claim also has one
// that names this process, ".<name>.claim-<pid>-<number>" beside it (in
// owner, else ""), so that a claim whose maker no longer runs can go.
int ClaimName(const std::string& path, FileId& claim, std::string& owner);

// Removes the claims in folder whose makers no longer run (killed while
// they converted), each while its name still holds it, and their second
// names.
void RemoveDeadClaims(const std::string& folder);

// Whether path still holds the claim: that very file, still empty.
bool HoldsClaim(const std::string& path, const FileId& claim);

// Removes the claim when path still holds it, and its second name.
void DropClaim(const std::string& path, const FileId& claim, const std::string& owner);

// While it lives, the empty file at path when it was made counts as this
// process's claim on the name, for PutInPlace. Nothing is held when no empty
// regular file is there.
class HeldClaim {
public:
    explicit HeldClaim(const std::string& path);
    ~HeldClaim();
    HeldClaim(const HeldClaim&) = delete;
    HeldClaim& operator=(const HeldClaim&) = delete;

private:
    std::string path_;
    bool held_ = false;
};

// Puts a writer's finished file (temp, in the same folder) at path by
// renaming it. A name with a held claim gets it only in the claim's place,
// or, when the claim is gone, only while the name is free; any other file
// found there stays as it is. 0, or errno: EEXIST when another file stands
// at the name.
int PutInPlace(const std::string& temp, const std::string& path);
