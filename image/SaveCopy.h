// Where CxImage::Save writes: a copy of the writer's own beside the named
// file (beside the file its symbolic links end at), ".<name>.save-<pid>-<n>"
// (a long name cut short to fit the folder), renamed over it once written
// whole. A save that fails leaves the old picture, and any link to it, as
// they were. A file with other names (hard links), one whose owner the copy
// cannot take, and one the writer may write in a folder it may not, are
// written over in place once the picture is whole, in room claimed first.
// Only a regular file, or a name where nothing is yet, is written: a FIFO,
// device or folder at the name is refused without being waited on.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>

class SaveCopy {
public:
    // Makes the copy; on failure Stream() is null and Error() says why.
    explicit SaveCopy(const char* filename);
    // Removes a copy that was not put in place.
    ~SaveCopy();
    SaveCopy(const SaveCopy&) = delete;
    SaveCopy& operator=(const SaveCopy&) = delete;

    FILE* Stream() const { return m_stream; }
    // errno of the step that failed; ENXIO for a name that is not a regular
    // file.
    int Error() const { return m_error; }

    // Closes the copy and renames it over the file (or writes it over the
    // file in place); false with Error() set.
    bool Commit();

private:
    bool TakesOwnerAndMode(int fd, const struct stat& file);
    void MakeAside();
    bool WriteOver();
    bool Refused(int error);

    std::string m_target;  // where the name's links end
    std::string m_temp;    // the copy, while it exists
    int m_inPlace = -1;    // the file, open while it is to be written over
    FILE* m_stream = nullptr;
    int m_error = 0;
};
