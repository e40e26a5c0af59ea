// Output paths for converted files, and the search of folders for PDFs.
// Paths use "/" alone: "\\" is an ordinary character of a file name here.
#pragma once

#include "platform/win32/CString.h"
#include "platform/win32/NameClaims.h"
#include "platform/win32/wintypes.h"

#include <vector>

// The empty file that MakeOutputPath made at the name it chose, and its
// second name that tells this process made it ("" where none is made).
struct OutputClaim {
    bool made = false;
    FileId file;
    std::string owner;
};

// The file that sourcePath converts into: title.ext in outDir, created when
// missing, or beside the source when outDir is empty or cannot be created.
// Unless overwrite is set, a taken name (anything there, a link that leads
// nowhere too, the name read literally) becomes title_2.ext, title_3.ext and
// so on up to the first free one, which is claimed there and then with an
// empty file (noted in claim), so that no other copy of the program chooses
// it too. The deck saved there replaces that claim and nothing else.
CString MakeOutputPath(CString outDir, const char* sourcePath, const char* ext, BOOL overwrite,
                       OutputClaim* claim = nullptr);

// Ends the claim once the conversion is over: removes it when the name
// still holds it (nothing was saved there), and its second name. A claim
// of a copy killed before it came here goes with the next choice of a name
// in that folder.
void DropOutputClaim(const char* path, const OutputClaim& claim);

// Appends every file of the folder (and with recurse of its sub-folders,
// depth first) whose name ends in "." + ext, ignoring case. Each folder's
// entries come in name order (byte order), a sub-folder's files where the
// sub-folder's name falls. Only regular files and links to them are found:
// no FIFO, socket or device. Recycle-bin and trash folders add nothing, and
// links to folders are not followed.
void ScanFolderForPdfs(CString folder, const char* ext, int recurse, std::vector<CString>& list);

// The output folder as the user typed it: the blanks around it go, and a
// leading "~" stands for the user's home folder, as in a shell.
CString OutputFolderPath(CString typed);

// Whether the folder is named from the root ("/..."), as the output folder
// must be: a relative one would land wherever the program was started.
bool IsFullPath(const CString& folder);

// TRUE when a file or folder of that name exists (through links). The name
// is read literally: "*" and "?" are no wildcards.
BOOL FileExists(const char* path);

// Creates the folder and every missing folder above it; TRUE when it exists
// afterwards.
BOOL CreateDirectoryTree(const char* path);

inline bool IsPathSeparator(char c)
{
    return c == '/';
}
