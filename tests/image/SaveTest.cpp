// CxImage::Save writes only a regular file, or a name where nothing is yet,
// and never waits on anything else at the name. It writes a copy of its own
// beside the file and renames it into place, so a save that fails leaves
// the old picture, and any symbolic link to it, as they were; a save
// through a link writes where the link points. Every failure says which
// format failed and why.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CodecFixtures.h"
#include "FormatTools.h"
#include "ImageJudges.h"
#include "tests/ChildProcess.h"

namespace {

// A fresh folder of the test's own, removed with what it holds.
class Folder {
public:
    // In the test's temporary folder, or under base (ending in "/").
    explicit Folder(const std::string& base = testing::TempDir())
    {
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        m_path = base + "save_" + std::to_string(getpid()) + "_" + test;
        mkdir(m_path.c_str(), 0700);
    }
    ~Folder() { RunTool("rm -rf '" + m_path + "'"); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The names in the folder.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        if (DIR* dir = opendir(m_path.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.insert(entry->d_name);
            closedir(dir);
        }
        return names;
    }

private:
    std::string m_path;
};

// Noise compresses badly, so every format's file is far larger than a
// few kilobytes.
void Noise(CxImage& image, DWORD bpp)
{
    Pattern(image, 300, 200, bpp);
    unsigned seed = 99;
    for (LONG y = 0; y < 200; y++)
        for (LONG x = 0; x < 300; x++) {
            seed = seed * 1103515245u + 12345u;
            if (bpp == 24)
                image.SetPixelColor(x, y, RGBQUAD{BYTE(seed >> 8), BYTE(seed >> 16), BYTE(seed >> 24), 0});
            else
                image.SetPixelIndex(x, y, BYTE((seed >> 16) % image.GetNumColors()));
        }
}

std::string LinkText(const std::string& path)
{
    char text[4096];
    ssize_t n = readlink(path.c_str(), text, sizeof(text));
    return n < 0 ? std::string() : std::string(text, size_t(n));
}

// --- only a regular file is written ---

struct NotAFile {
    const char* what;
    const char* text;
};

void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.what; }

class SaveRefuses : public testing::TestWithParam<NotAFile> {};

// The save runs in a child that an alarm ends if it waits: a FIFO without a
// reader would hold a plain open for ever. A FIFO with a reader, the null
// device and a folder get nothing written.
TEST_P(SaveRefuses, AnythingButARegularFileAtOnce)
{
    const std::string what = GetParam().what;
    Folder folder;
    std::string path = folder / "picture.png";
    int reader = -1;
    if (what == "fifo" || what == "fifo with a reader") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << strerror(errno);
        if (what == "fifo with a reader") reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    } else if (what == "folder") {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else if (what == "link to the null device") {
        ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
    }
    ChildRun run = RunInChild([&] {
        alarm(60);
        CxImage image;
        Pattern(image, 20, 10, 24);
        if (image.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) return 1;
        printf("%s", image.GetLastError());
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << "the save did not return (signal "
                                       << (WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << "the save succeeded";
    EXPECT_EQ(run.printed, GetParam().text);
    if (reader >= 0) {
        char byte;
        EXPECT_LE(read(reader, &byte, 1), 0) << "bytes went into the FIFO";
        close(reader);
    }
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (what == "folder") {
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    } else if (what == "link to the null device") {
        EXPECT_EQ(LinkText(path), "/dev/null");
    } else {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_EQ(folder.Names(), std::set<std::string>{"picture.png"}) << "a copy was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveRefuses,
    testing::Values(NotAFile{"fifo", "Cannot save PNG file: not a regular file"},
                    NotAFile{"fifo with a reader", "Cannot save PNG file: not a regular file"},
                    NotAFile{"folder", "Cannot save PNG file: Is a directory"},
                    NotAFile{"link to the null device", "Cannot save PNG file: not a regular file"}));

// A file the user may not write stays as it is. (Root may write any file,
// so the case needs an ordinary user.)
TEST(SaveOpen, ReadOnlyFileIsRefusedAndKept)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    Folder folder;
    std::string path = folder / "kept.bmp";
    ASSERT_TRUE(WriteWholeFile(path, {'o', 'l', 'd'}));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CxImage image;
    Pattern(image, 5, 5, 8);
    EXPECT_FALSE(image.Save(path.c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_STREQ(image.GetLastError(), "Cannot save BMP file: Permission denied");
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"kept.bmp"});
}

// --- a failed save leaves the old picture and its links ---

struct FullDisk {
    DWORD id;
    DWORD bpp;
    const char* text;  // the format's message, before the system's reason
    bool grey = false;
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << "format " << c.id << ", " << c.bpp << " bpp"; }

class SaveOnAFullDisk : public testing::TestWithParam<FullDisk> {};

// The disk fills up (a file-size limit) while the picture is written
// through a chain of two links: the links and the picture they end at stay
// as they were, no copy is left, and the message names the format and the
// system's reason.
TEST_P(SaveOnAFullDisk, KeepsTheOldPictureAndSaysWhy)
{
    const FullDisk& c = GetParam();
    Folder folder;
    std::string picture = folder / "picture.img";
    ASSERT_TRUE(WriteWholeFile(picture, std::vector<unsigned char>(100, 'x')));
    ASSERT_EQ(symlink("picture.img", (folder / "link").c_str()), 0);
    ASSERT_EQ(symlink((folder / "link").c_str(), (folder / "chain").c_str()), 0);

    CxImage image;
    Noise(image, c.bpp);
    if (c.grey) image.SetGrayPalette();
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        EXPECT_FALSE(image.Save((folder / "chain").c_str(), c.id));
    }
    EXPECT_EQ(std::string(image.GetLastError()), std::string(c.text) + ": File too large");
    EXPECT_EQ(ReadFileBytes(picture), std::string(100, 'x'));
    EXPECT_EQ(LinkText(folder / "link"), "picture.img");
    EXPECT_EQ(LinkText(folder / "chain"), folder / "link");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"chain", "link", "picture.img"}));

    // With room, the same save puts the picture where the links end.
    ASSERT_TRUE(image.Save((folder / "chain").c_str(), c.id)) << image.GetLastError();
    EXPECT_TRUE(ReadFileBytes(picture) == ReadFileBytes(folder / "chain"));
    EXPECT_GT(ReadFileBytes(picture).size(), 4096u);
    EXPECT_EQ(LinkText(folder / "chain"), folder / "link");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"chain", "link", "picture.img"}));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SaveOnAFullDisk,
    testing::Values(FullDisk{CXIMAGE_FORMAT_BMP, 24, "Error saving BMP file"},
                    FullDisk{CXIMAGE_FORMAT_GIF, 8, "Write Error in GIF file"},
                    FullDisk{CXIMAGE_FORMAT_JPG, 24,
                             "Error saving JPEG file: Output file write error --- out of disk space?"},
                    FullDisk{CXIMAGE_FORMAT_PNG, 24, "Error saving PNG file"},
                    FullDisk{CXIMAGE_FORMAT_ICO, 8, "Error saving ICO file"},
                    FullDisk{CXIMAGE_FORMAT_TGA, 24, "Error saving TGA file"},
                    FullDisk{CXIMAGE_FORMAT_PCX, 24, "Error saving PCX file"},
                    FullDisk{CXIMAGE_FORMAT_WBMP, 1, "Error saving WBMP file"},
                    FullDisk{CXIMAGE_FORMAT_SKA, 8, "Error saving SKA file"},
                    FullDisk{CXIMAGE_FORMAT_JP2, 24, "Error saving JP2 file"},
                    FullDisk{CXIMAGE_FORMAT_JPC, 24, "Error saving JPC file"},
                    FullDisk{CXIMAGE_FORMAT_PGX, 8, "Error saving PGX file", true},
                    FullDisk{CXIMAGE_FORMAT_PNM, 24, "Error saving PNM file"},
                    FullDisk{CXIMAGE_FORMAT_RAS, 24, "Error saving RAS file"},
                    FullDisk{CXIMAGE_FORMAT_MNG, 24, "could not write MNG stream"}));

struct Refusal {
    DWORD id;
    const char* picture;  // "empty", "1 bit", "24 bit"
    const char* text;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << "format " << c.id << ", " << c.picture; }

class SaveRefused : public testing::TestWithParam<Refusal> {};

// An encoder that refuses the picture leaves the file that was there, and
// its text names the format.
TEST_P(SaveRefused, KeepsTheOldFileAndNamesTheFormat)
{
    const std::string picture = GetParam().picture;
    Folder folder;
    std::string path = folder / "picture.img";
    ASSERT_TRUE(WriteWholeFile(path, {'o', 'l', 'd'}));
    CxImage image;
    if (picture != "empty") Pattern(image, 5, 5, picture == "1 bit" ? 1 : 24);
    EXPECT_FALSE(image.Save(path.c_str(), GetParam().id));
    EXPECT_STREQ(image.GetLastError(), GetParam().text);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"picture.img"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefused,
    testing::Values(Refusal{CXIMAGE_FORMAT_PNG, "empty", "Cannot save PNG file: null image!!!"},
                    Refusal{CXIMAGE_FORMAT_TGA, "1 bit", "Cannot save TGA file: Bit depth must be 8 or 24"},
                    Refusal{CXIMAGE_FORMAT_WBMP, "24 bit", "Can't save this image as WBMP"},
                    Refusal{CXIMAGE_FORMAT_JP2, "1 bit",
                            "Cannot save JP2 file: JasPer can save only RGB or GrayScale images"},
                    Refusal{CXIMAGE_FORMAT_RAW, "24 bit", "Save RAW not supported"},
                    Refusal{16, "24 bit", "Encode: Unknown format"}));

// A new file gets the usual permissions; one saved over keeps its own.
TEST(SaveCopy, KeepsTheFilesPermissions)
{
    Folder folder;
    std::string path = folder / "page.png";
    CxImage image;
    Pattern(image, 8, 8, 24);
    ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) << image.GetLastError();
    mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) << image.GetLastError();
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// What a writer killed while it saved left beside the file goes with the
// next save; a copy of a writer that still runs is its own.
TEST(SaveCopy, RemovesWhatKilledWritersLeft)
{
    Folder folder;
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = ".page.png.save-" + std::to_string(gone) + "-17";
    const std::string live = ".page.png.save-" + std::to_string(getpid()) + "-17";
    ASSERT_TRUE(WriteWholeFile(folder / dead, {'x'}));
    ASSERT_TRUE(WriteWholeFile(folder / live, {'x'}));
    CxImage image;
    Pattern(image, 8, 8, 24);
    ASSERT_TRUE(image.Save((folder / "page.png").c_str(), CXIMAGE_FORMAT_PNG)) << image.GetLastError();
    EXPECT_EQ(folder.Names(), (std::set<std::string>{live, "page.png"}));
}

// A file the user may write, in a folder they may not (where no copy can
// be made beside it), is saved as before: written over in place, once the
// picture is whole; a refused picture leaves it as it was. Root may write
// in any folder, so root runs the saves as nobody, under /tmp: the test's
// temporary folder may lie in one that only its owner may enter.
TEST(SaveCopy, WritableFileInAFolderThatIsNot)
{
    Folder folder(geteuid() == 0 ? "/tmp/" : testing::TempDir());
    const std::string path = folder / "shared.png";
    ASSERT_TRUE(WriteWholeFile(path, std::vector<unsigned char>(100000, 'x')));
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod((folder / "").c_str(), 0555), 0);
    std::string expected = folder / "";
    expected.back() = '_';
    expected += "expected.png";  // beside the folder
    CxImage image;
    Pattern(image, 8, 8, 24);
    ASSERT_TRUE(image.Save(expected.c_str(), CXIMAGE_FORMAT_PNG)) << image.GetLastError();

    ChildRun run = RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        if (access((folder / "").c_str(), W_OK) == 0) return 3;
        CxImage refused;
        Pattern(refused, 5, 5, 1);
        if (refused.Save(path.c_str(), CXIMAGE_FORMAT_TGA)) return 4;
        if (ReadFileBytes(path) != std::string(100000, 'x')) return 5;
        if (!image.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) {
            printf("%s", image.GetLastError());
            return 1;
        }
        return 0;
    });
    chmod((folder / "").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
    EXPECT_TRUE(ReadFileBytes(path) == ReadFileBytes(expected));
    EXPECT_EQ(folder.Names(), std::set<std::string>{"shared.png"});
    unlink(expected.c_str());
}

// A file with a second name (a hard link) stays one file: both names give
// the new picture. A refused picture leaves it as it was.
TEST(SaveCopy, HardLinkedFileStaysOneFile)
{
    Folder folder;
    const std::string path = folder / "page.bmp", other = folder / "other.bmp";
    ASSERT_TRUE(WriteWholeFile(path, std::vector<unsigned char>(5000, 'x')));
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    CxImage refused;
    Pattern(refused, 5, 5, 1);
    EXPECT_FALSE(refused.Save(path.c_str(), CXIMAGE_FORMAT_TGA));
    EXPECT_EQ(ReadFileBytes(other), std::string(5000, 'x'));

    CxImage image;
    Pattern(image, 8, 8, 24);
    ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_BMP)) << image.GetLastError();
    const std::string saved = ReadFileBytes(path);
    EXPECT_EQ(saved.substr(0, 2), "BM");
    EXPECT_EQ(saved.size(), 54u + 8 * 8 * 3);
    EXPECT_TRUE(ReadFileBytes(other) == saved);
    struct stat a, b;
    ASSERT_EQ(stat(path.c_str(), &a), 0);
    ASSERT_EQ(stat(other.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"other.bmp", "page.bmp"}));
}

// Written in place, a picture the disk has no room for is refused before
// the file's first byte is touched. The disk is a small file system of the
// test's own (a mount only the child sees), so the case needs root.
TEST(SaveCopy, InPlaceSaveOnAFullDiskKeepsTheFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    Folder folder;
    const std::string disk = folder / "";
    ChildRun run = RunInChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 2;
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return 3;
        const std::string path = disk + "page.bmp";
        if (!WriteWholeFile(path, std::vector<unsigned char>(100, 'x')) ||
            link(path.c_str(), (disk + "other.bmp").c_str()) != 0)
            return 4;
        // Fill the disk, then leave it 16 KB.
        int filler = open((disk + "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::vector<char> block(4096, 'f');
        off_t filled = 0;
        while (write(filler, block.data(), block.size()) == ssize_t(block.size())) filled += 4096;
        if (filled < 16384 || ftruncate(filler, filled - 16384) != 0) return 5;
        close(filler);

        CxImage image;
        Noise(image, 24);
        if (image.Save(path.c_str(), CXIMAGE_FORMAT_BMP)) return 6;
        printf("%s", image.GetLastError());
        return ReadFileBytes(path) == std::string(100, 'x') ? 0 : 7;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.printed, "Error saving BMP file: No space left on device");
}

// Saved over by another user who may write it (root here, when the tests
// run as root), a file keeps its owner and group.
TEST(SaveCopy, KeepsTheFilesOwner)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    Folder folder;
    const std::string path = folder / "page.png";
    ASSERT_TRUE(WriteWholeFile(path, {'o', 'l', 'd'}));
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    CxImage image;
    Pattern(image, 8, 8, 24);
    ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_PNG)) << image.GetLastError();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadFileBytes(path).substr(1, 3), "PNG");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"page.png"});
}

// A bare name saves in the current folder, new and over itself, and through
// a link named bare too; no copy stays behind.
TEST(SaveCopy, BareNameInTheCurrentFolder)
{
    Folder folder;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir((folder / "").c_str()), 0);
    CxImage image;
    Pattern(image, 8, 8, 24);
    bool saved = image.Save("bare.png", CXIMAGE_FORMAT_PNG) && image.Save("bare.png", CXIMAGE_FORMAT_PNG) &&
                 symlink("bare.png", "link.png") == 0 && image.Save("link.png", CXIMAGE_FORMAT_PNG);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_TRUE(saved) << image.GetLastError();
    EXPECT_EQ(ReadFileBytes(folder / "bare.png").substr(1, 3), "PNG");
    EXPECT_EQ(LinkText(folder / "link.png"), "bare.png");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"bare.png", "link.png"}));
}

// A name as long as the folder takes (255 bytes here), or nearly, saves
// as a short one does: new, and over the file that is there. The copy's
// name is cut short, between characters.
TEST(SaveCopy, LongestNamesSave)
{
    Folder folder;
    const std::string e = "\xC3\xA9";  // two bytes of UTF-8
    for (const std::string& name : {std::string(250, 'a') + ".bmp", std::string(255 - 4, 'b') + ".png",
                                    std::string(1, 'c') + [&] {
                                        std::string text;
                                        for (int i = 0; i < 125; i++) text += e;
                                        return text;
                                    }() + ".pcx"}) {
        SCOPED_TRACE(name.size());
        const std::string path = folder / name;
        CxImage image;
        Pattern(image, 8, 8, 24);
        ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_BMP)) << image.GetLastError();
        const std::string first = ReadFileBytes(path);
        EXPECT_GT(first.size(), 54u);
        Pattern(image, 9, 9, 24);
        ASSERT_TRUE(image.Save(path.c_str(), CXIMAGE_FORMAT_BMP)) << image.GetLastError();
        EXPECT_NE(ReadFileBytes(path), first);
        EXPECT_EQ(folder.Names(), std::set<std::string>{name});
        unlink(path.c_str());
    }
}

}  // namespace
