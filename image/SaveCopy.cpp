#include "image/SaveCopy.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/ContainingFolder.h"
#include "platform/win32/RegularFile.h"
#include "platform/win32/WriteAll.h"
#include "platform/win32/WriterFiles.h"

namespace {

const WriterFileNames kSaveCopyNames = {".save-", ""};

// What a copy's name adds to its stem: ".save-", a process id and a number
// of up to ten digits each, and "-".
constexpr size_t kCopyNameTail = 6 + 10 + 1 + 10;

// The copy's stem, "." and the file's name, cut (between characters) so
// that the copy's whole name fits the folder's longest name: a file whose
// name is near that length is saved like any other.
std::string CopyStem(const std::string& folder, const std::string& name)
{
    long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    const size_t room = size_t(longest) > kCopyNameTail + 2 ? size_t(longest) - kCopyNameTail - 1 : 1;
    std::string stem = name;
    if (stem.size() > room) {
        size_t cut = room;
        while (cut > 1 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) cut--;
        stem.resize(cut);
    }
    return "." + stem;
}

}  // namespace

// A file already at the name must be a regular one that we may write (a
// read-only picture stays as it is); the copy then takes its owner and
// permissions. A copy renamed over a file with other names (hard links)
// would leave those on the old picture, and one that cannot take the file's
// owner would change it: such a file, and one in a folder we may not write,
// is written over in place once its picture is whole.
SaveCopy::SaveCopy(const char* filename)
{
    if (!filename || !*filename) {
        Refused(ENOENT);
        return;
    }
    m_target = WriteTarget(filename);
    struct stat st;
    const bool existing = stat(m_target.c_str(), &st) == 0;
    if (existing) {
        if (!S_ISREG(st.st_mode)) {
            Refused(S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
            return;
        }
        m_inPlace = OpenRegularFile(m_target.c_str(), O_WRONLY);
        if (m_inPlace < 0) {
            Refused(errno);
            return;
        }
        if (st.st_nlink > 1) {
            MakeAside();
            return;
        }
    } else if (errno != ENOENT) {
        Refused(errno);
        return;
    }

    const std::string folder = ContainingFolder(m_target) + "/";
    const std::string hidden = CopyStem(folder, NameInFolder(m_target));
    RemoveDeadWritersFiles(folder, hidden, kSaveCopyNames);
    int fd = CreateWriterFile(folder + hidden, kSaveCopyNames, existing ? st.st_mode & 0777 : 0666, m_temp);
    if (fd < 0) {
        const int error = errno;
        m_temp.clear();
        if (existing && (error == EACCES || error == EPERM))
            MakeAside();
        else
            Refused(error);
        return;
    }
    if (existing && !TakesOwnerAndMode(fd, st)) {
        close(fd);
        unlink(m_temp.c_str());
        m_temp.clear();
        MakeAside();
        return;
    }
    if (m_inPlace >= 0) {
        close(m_inPlace);
        m_inPlace = -1;
    }
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        int error = errno;
        close(fd);
        Refused(error);
    }
}

// The umask narrowed the copy's mode; a folder's group or another owner
// gave the file owner and group the copy may not have.
bool SaveCopy::TakesOwnerAndMode(int fd, const struct stat& file)
{
    struct stat copy;
    if (fstat(fd, &copy) != 0) return false;
    if ((copy.st_uid != file.st_uid || copy.st_gid != file.st_gid) && fchown(fd, file.st_uid, file.st_gid) != 0)
        return false;
    fchmod(fd, file.st_mode & 0777);  // a file system without modes has the one it gives
    return true;
}

// The picture is made in a file of its own elsewhere, to go over the file.
void SaveCopy::MakeAside()
{
    m_stream = tmpfile();
    if (!m_stream) Refused(errno);
}

SaveCopy::~SaveCopy()
{
    if (m_stream) fclose(m_stream);
    if (m_inPlace >= 0) close(m_inPlace);
    if (!m_temp.empty()) unlink(m_temp.c_str());
}

bool SaveCopy::Commit()
{
    if (!m_stream) return false;
    if (m_inPlace >= 0) return WriteOver();
    FILE* stream = m_stream;
    m_stream = nullptr;
    // A stream that cannot be closed may not have reached the disk.
    if (fclose(stream) != 0) return Refused(errno);
    if (rename(m_temp.c_str(), m_target.c_str()) != 0) return Refused(errno);
    m_temp.clear();
    return true;
}

// The picture made aside goes over the file's bytes, and the file is cut
// to its length.
bool SaveCopy::WriteOver()
{
    if (fflush(m_stream) != 0 || fseek(m_stream, 0, SEEK_END) != 0) return Refused(errno);
    // The room the picture takes is claimed first: a full disk refuses it
    // before the file's first byte is touched.
    const off_t size = ftello(m_stream);
    if (size < 0) return Refused(errno);
    if (size > 0 && fallocate(m_inPlace, 0, 0, size) != 0 && errno != EOPNOTSUPP) return Refused(errno);
    if (fseek(m_stream, 0, SEEK_SET) != 0) return Refused(errno);
    char buffer[65536];
    off_t length = 0;
    while (size_t n = fread(buffer, 1, sizeof buffer, m_stream)) {
        if (!WriteAll(m_inPlace, buffer, n)) return Refused(errno);
        length += off_t(n);
    }
    if (ferror(m_stream)) return Refused(EIO);
    if (ftruncate(m_inPlace, length) != 0) return Refused(errno);
    const int fd = m_inPlace;
    m_inPlace = -1;
    if (close(fd) != 0) return Refused(errno);
    fclose(m_stream);
    m_stream = nullptr;
    return true;
}

bool SaveCopy::Refused(int error)
{
    m_error = error ? error : EIO;
    if (m_stream) {
        fclose(m_stream);
        m_stream = nullptr;
    }
    if (m_inPlace >= 0) {
        close(m_inPlace);
        m_inPlace = -1;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
    return false;
}
