/*
 * Tests how the file list takes paths in and keeps its rows in a list view control. It covers
 * which paths AddFileToList takes or refuses (too short, not a PDF, already listed by text or by a
 * case variant that reaches the same file), the column setup, removal, and moves that carry
 * status, row state and selection. It also covers the ListedPaths index, long paths, the picker's
 * buffer limit, and how folder scans, drops and picks keep only regular files. The helpers drive
 * the list with the same messages the program uses: Fill appends each path at the current item
 * count, Select sets the selected bit and the selection mark, and Rows reads the whole list back
 * as one string for comparison. The folder tests keep their settings in a scratch registry file
 * and release the settings singleton after each test.
 */
#include "frontend/AppSettings.h"
#include "frontend/FileList.h"
#include "platform/win32/ListView.h"
#include "tests/support/PdfMaker.h"
#include "tests/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Rows as "path|status", a "*" after the selected ones.
std::string Rows(const ListViewControl& list)
{
    std::string out;
    for (int row = 0; row < list.RowCount(); ++row) {
        out += list.Text(row, 0);
        // A row with no status shows its path alone, so "/a.pdf* /b.pdf|Error: -2" reads as two
        // rows: the first is selected and has no status, the second has a status and is not
        // selected.
        if (!list.Text(row, 1).empty())
            out += "|" + list.Text(row, 1);
        out += list.Selected(row) ? "*" : "";
        out += row + 1 < list.RowCount() ? " " : "";
    }
    return out;
}

// An empty subclass: each test owns one control and reads it back through the base's RowCount,
// Text, Selected and Columns.
class List : public ListViewControl {};

void Select(HWND list, int row, bool on)
{
    // The state mask is LVIS_SELECTED alone, so only the selected bit of the row changes and any
    // other state bits stay as they were.
    LVITEMA item{LVIF_STATE, row, 0, on ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED, nullptr, 0, 0, 0};
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    // The selection mark moves only when a row is selected; clearing a row's selection leaves the
    // mark where it was.
    if (on)
        SendMessageA(list, LVM_SETSELECTIONMARK, 0, row);
}

void Fill(HWND list, std::initializer_list<const char*> paths)
{
    for (const char* path : paths)
        ASSERT_EQ(AddFileToList(list, int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), path), kAdded) << path;
}

TEST(FileList, AdmissionRefusesShortNonPdfAndListedPaths)
{
    List list;
    HWND h = list.Handle();
    Fill(h, {"/c/a/report.pdf"});
    struct Case {
        const char* path;
        int expected;
    } cases[] = {
        {"PDF", kPathTooShort},
        {"", kPathTooShort},
        {"xpdf", kAdded},
        {"/c/a/notespdf", kAdded},
        {"/c/a/notes.pdfx", kNotPdf},
        {"/c/a/notes.pd", kNotPdf},
        {"/c/a/report.pdf", kAlreadyListed},
        {"/c/a/Ünïcode.pdf", kAdded},
        {"/c/a/Ünïcode.pdf", kAlreadyListed},
    };
    // Each case is appended at the current row count, so a refused path leaves no gap. The cases
    // pin the rule: a name ending in pdf without a dot is taken, .pdfx and .pd are refused, and
    // the Unicode path is refused the second time.
    for (const Case& c : cases)
        EXPECT_EQ(AddFileToList(h, list.RowCount(), c.path), c.expected) << c.path;
    // Only the four kAdded paths became rows, in the order they were taken.
    EXPECT_EQ(Rows(list), "/c/a/report.pdf xpdf /c/a/notespdf /c/a/Ünïcode.pdf");
}

// Names are exact here: two names that differ only in case are two files
// and both are listed. A path is refused when it is a listed path, or that
// path with other case leading to the same file (a case-insensitive mount);
// another path to a listed file is a row of its own, its deck in its folder.
TEST(FileList, APathIsRefusedOnlyWhenItIsAListedFile)
{
    ScratchFolder folder;
    std::string data = folder.File("data");
    fs::create_directories(data + "/real");
    fs::create_directories(data + "/other");
    for (const char* name : {"Case.pdf", "case.pdf", "real/deck.pdf"})
        std::ofstream(data + "/" + name) << "%PDF-1.4\n";
    fs::create_directory_symlink(data + "/real", data + "/linked");
    fs::create_directory_symlink(data + "/real", data + "/REAL"); // as a case-insensitive mount shows it
    fs::create_symlink(data + "/case.pdf", data + "/CASE.PDF");
    // A hard link is a second name for the same file, yet the cases expect it to be listed as a
    // row of its own.
    fs::create_hard_link(data + "/case.pdf", data + "/other/case.pdf");
    struct Case {
        std::string path;
        int expected;
    } cases[] = {
        {data + "/Case.pdf", kAdded},
        {data + "/case.pdf", kAdded},
        {data + "/case.pdf", kAlreadyListed},
        {data + "/CASE.PDF", kAlreadyListed},
        {data + "/real/deck.pdf", kAdded},
        {data + "/REAL/deck.pdf", kAlreadyListed},
        {data + "/REAL/DECK.PDF", kAdded}, // no such file: only its text could match
        {data + "/other/case.pdf", kAdded}, // a hard link to a listed file
        {data + "/linked/deck.pdf", kAdded},
        {data + "/linked/deck.pdf", kAlreadyListed},
        {data + "/linked/../real/./deck.pdf", kAdded},
        {data + "/real/DECK.pdf", kAdded},
        {data + "/real/DECK.pdf", kAlreadyListed},
    };
    List list;
    for (const Case& c : cases)
        EXPECT_EQ(AddFileToList(list.Handle(), list.RowCount(), c.path.c_str()), c.expected) << c.path;
    // Eight cases expect kAdded, and each of them added one row.
    EXPECT_EQ(list.RowCount(), 8);
}

TEST(FileList, ColumnsAreSetUpOnce)
{
    List list;
    // With 500 given, the path column gets 410 and the status column 90, which sum to the width
    // passed in.
    InitFileList(list.Handle(), 500);
    ASSERT_EQ(list.Columns().size(), 2u);
    EXPECT_EQ(list.Columns()[0].title, "Source PDF File");
    EXPECT_EQ(list.Columns()[0].width, 410);
    EXPECT_EQ(list.Columns()[1].title, "Status");
    EXPECT_EQ(list.Columns()[1].width, 90);
    EXPECT_EQ(list.Columns()[1].format, LVCFMT_CENTER);
}

TEST(FileList, RemoveTakesTheSelectedRowsAndSelectsTheFirst)
{
    struct Case {
        std::vector<int> selected;
        std::string expected;
    } cases[] = {
        {{}, "/a.pdf* /b.pdf /c.pdf /d.pdf"},
        {{1, 3}, "/a.pdf* /c.pdf"},
        {{0, 1, 2, 3}, ""},
        {{0}, "/b.pdf* /c.pdf /d.pdf"},
    };
    // Each case starts from a fresh four-row list. With nothing selected nothing is removed, yet
    // the first row ends up selected. Removing rows 1 and 3 leaves a and c, and removing all of
    // them leaves an empty list.
    for (const Case& c : cases) {
        List list;
        HWND h = list.Handle();
        Fill(h, {"/a.pdf", "/b.pdf", "/c.pdf", "/d.pdf"});
        for (int row : c.selected)
            Select(h, row, true);
        RemoveSelectedFiles(h);
        EXPECT_EQ(Rows(list), c.expected);
    }
    List list;
    Fill(list.Handle(), {"/a.pdf", "/b.pdf"});
    RemoveAllFiles(list.Handle());
    EXPECT_EQ(list.RowCount(), 0);
}

TEST(FileList, MovesCarryTheStatusAndTheSelection)
{
    struct Case {
        const char* what;
        std::vector<int> selected;
        void (*move)(HWND);
        std::string expected;
    } cases[] = {
        {"up", {2}, MoveSelectedUp, "/a.pdf /c.pdf|Completed* /b.pdf|Error: -2"},
        {"down", {0}, MoveSelectedDown, "/b.pdf|Error: -2 /a.pdf* /c.pdf|Completed"},
        {"up from the top", {0}, MoveSelectedUp, "/a.pdf* /b.pdf|Error: -2 /c.pdf|Completed"},
        {"down from the bottom", {2}, MoveSelectedDown, "/a.pdf /b.pdf|Error: -2 /c.pdf|Completed*"},
        {"two selected", {0, 1}, MoveSelectedDown, "/a.pdf* /b.pdf|Error: -2* /c.pdf|Completed"},
        {"none selected", {}, MoveSelectedUp, "/a.pdf /b.pdf|Error: -2 /c.pdf|Completed"},
    };
    // Each case rebuilds the same three rows with statuses on b and c. Moving the top row up, or
    // the bottom row down, changes nothing. Moving down with rows 0 and 1 both selected also
    // leaves the list as it was.
    for (const Case& c : cases) {
        List list;
        HWND h = list.Handle();
        Fill(h, {"/a.pdf", "/b.pdf", "/c.pdf"});
        SetRowStatus(h, 1, "Error: -2");
        SetRowStatus(h, 2, "Completed");
        for (int row : c.selected)
            Select(h, row, true);
        c.move(h);
        EXPECT_EQ(Rows(list), c.expected) << c.what;
    }
}

// Each row's state is a value beside its status text: moves carry it, a new
// run clears it, and a status reworded changes no state.
TEST(FileList, RowStatesGoWithTheRowsAndNotWithTheirWords)
{
    List list;
    HWND h = list.Handle();
    Fill(h, {"/a.pdf", "/b.pdf", "/c.pdf"});
    SetRowStatus(h, 0, kRowCompleted, "Done");
    // Status text set without a state leaves the row waiting, even when the words are "Completed".
    SetRowStatus(h, 1, "Completed"); // the words alone
    SetRowStatus(h, 2, kRowFailed, "Error: -2");
    EXPECT_EQ(GetRowState(h, 0), kRowCompleted);
    EXPECT_EQ(GetRowState(h, 1), kRowWaiting);
    Select(h, 0, true);
    MoveSelectedDown(h);
    MoveSelectedDown(h);
    // Row a moves from 0 to 1 and then to 2. Its "Done" text and completed state go with it, and b
    // and c each move up one row.
    EXPECT_EQ(Rows(list), "/b.pdf|Completed /c.pdf|Error: -2 /a.pdf|Done*");
    EXPECT_EQ(GetRowState(h, 0), kRowWaiting);
    EXPECT_EQ(GetRowState(h, 1), kRowFailed);
    EXPECT_EQ(GetRowState(h, 2), kRowCompleted);
    // ClearStatuses resets every row's state to waiting.
    ClearStatuses(h);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(GetRowState(h, row), kRowWaiting);
}

// Duplicates are found by one lookup each, under the same rule as one at a
// time: the same text, or a text differing only in case naming the same file.
TEST(FileList, TheListedPathsIndexKeepsTheDuplicateRule)
{
    ScratchFolder scratch;
    const std::string upper = scratch.File("Case.pdf"), lower = scratch.File("case.pdf");
    // Both files exist on disk, so the two names are two distinct files that differ only in case.
    std::ofstream(upper) << "%PDF-1.4\n";
    std::ofstream(lower) << "%PDF-1.4\n";
    List list;
    HWND h = list.Handle();
    Fill(h, {upper.c_str(), "/x/Gone.PDF"});
    ListedPaths listed(h);
    EXPECT_TRUE(listed.Contains(upper));
    EXPECT_FALSE(listed.Contains(lower)) << "two files whose names differ in case";
    // No file exists under /x, so only the exact listed text can match; a case variant of it is
    // not a duplicate.
    EXPECT_FALSE(listed.Contains("/x/gone.pdf")) << "a name no file has is not the listed file";
    EXPECT_EQ(listed.Add(h, lower), kAdded);
    EXPECT_EQ(listed.Add(h, lower), kAlreadyListed);
    // The exact listed text is a duplicate even though no file has that name.
    EXPECT_EQ(listed.Add(h, "/x/Gone.PDF"), kAlreadyListed);
    EXPECT_EQ(listed.Add(h, "/x/a.txt"), kNotPdf);
    // The list holds the upper-case file, /x/Gone.PDF and the lower-case file: three rows.
    EXPECT_EQ(list.RowCount(), 3);
}

// A path longer than the 260 bytes of a Windows buffer is kept whole when it
// is compared, moved and read back.
TEST(FileList, LongPathsAreNeverCut)
{
    // The folder name alone is 302 bytes, longer than a 260-byte buffer.
    std::string deep = "/" + std::string(300, 'd') + "/";
    std::string a = deep + "a.pdf", b = deep + "b.pdf";
    List list;
    HWND h = list.Handle();
    Fill(h, {a.c_str(), b.c_str()});
    // The duplicate check compares the whole long path, not a cut prefix of it.
    EXPECT_EQ(AddFileToList(h, 2, a.c_str()), kAlreadyListed);
    Select(h, 1, true);
    MoveSelectedUp(h);
    EXPECT_EQ(GetRowText(h, 0, 0).Text(), b);
    EXPECT_EQ(GetRowText(h, 1, 0).Text(), a);
    std::string exact(259, 'x'); // fills a 260-byte buffer exactly
    exact += ".pdf";
    Fill(h, {exact.c_str()});
    EXPECT_EQ(GetRowText(h, 2, 0).Text(), exact);
}

TEST(FileList, PickedFilesMustFitThePickersBuffer)
{
    ScratchFolder scratch;
    std::string folder = scratch.Path();
    std::vector<CString> fits, tooMany;
    for (int i = 0; i < 100; ++i) { // the folder + 1 + 100 * 11 + 1 bytes
        // Numbering from 1000 keeps every name the same length, so the total grows by the same
        // amount per file.
        fits.push_back(CString(folder + "/file" + std::to_string(1000 + i) + ".pdf"));
        std::ofstream(fits.back().Text()) << "%PDF-1.4\n";
    }
    // These files are never created on disk; only the length of the list of names is tested.
    for (int i = 0; i < 600; ++i) // the folder + 1 + 600 * 11 + 1 bytes
        tooMany.push_back(CString(folder + "/file" + std::to_string(1000 + i) + ".pdf"));
    EXPECT_FALSE(PickedFilesFit(tooMany));
    ASSERT_TRUE(PickedFilesFit(fits));
    const std::vector<CString> found = FindPickedPdfs(fits);
    ASSERT_EQ(found.size(), 100u);
    // The found list keeps the order the paths were picked in: the last pick is file1099.
    EXPECT_EQ(found[99].Text(), folder + "/file1099.pdf");
    EXPECT_STREQ(kTooManyFilesText, "Too many files selected. Please select fewer files and try again.");
    EXPECT_STREQ(kTooManyFilesCaption, "Windows Limitation");
}

class FileListFolders : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Registry writes in this fixture go to a file inside the scratch folder, not to the user's
    // settings.
    ScopedEnv env{"VANTREL_REGISTRY", folder.File("registry").c_str()};
    std::string data = folder.File("data");

    void SetUp() override
    {
        for (const char* name : {"top.pdf", "sub/inner.pdf", "sub/readme.txt"}) {
            fs::create_directories(fs::path(data + "/" + name).parent_path());
            // Each file holds just "x", so the scans can choose files only by their names.
            std::ofstream(data + "/" + name) << "x";
        }
        CAppSettings::Instance()->GetStore()->SetStoreNames("Norvik", "Slidemint");
    }
    // Releasing the singleton that SetUp's Instance call brought up means it is not carried into
    // the next test.
    void TearDown() override { CAppSettings::Release(); }
};

TEST_F(FileListFolders, AddFolderFollowsIncSubDirAndDropsAlwaysRecurse)
{
    struct Case {
        int incSubDir;
        std::vector<std::string> expected;
    } cases[] = {{1, {"/data/sub/inner.pdf", "/data/top.pdf"}}, {0, {"/data/top.pdf"}}};
    for (const Case& c : cases) {
        CAppSettings::Instance()->SetIncSubDir(c.incSubDir);
        // The scan keeps the folder's own order; compare what it found sorted.
        std::vector<std::string> found;
        for (const CString& path : FindFolderPdfs(data.c_str(), IncSubDirSetting()))
            found.push_back(path.Text().substr(folder.Path().size()));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected);
    }

    CAppSettings::Instance()->SetIncSubDir(0);
    List list;
    ListedPaths listed(list.Handle());
    // The dropped entries are the folder, an empty path, top.pdf a second time, and a text file.
    std::vector<CString> dropped{CString(data), CString(""), CString(data + "/top.pdf"), CString(data + "/sub/readme.txt")};
    const std::vector<CString> found = FindDroppedPdfs(dropped);
    // IncSubDir is 0 here, yet the dropped folder still brings sub/inner.pdf. The second top.pdf,
    // the empty path and readme.txt add no rows.
    EXPECT_EQ(AddFoundPaths(list.Handle(), listed, found, 0, found.size()), 2) << "top.pdf once, inner.pdf";
    EXPECT_EQ(list.RowCount(), 2) << Rows(list);
}

// A FIFO named like a PDF would hold a run up for ever: the folder scan,
// drops and the picker list regular files and links to them, nothing else.
TEST_F(FileListFolders, OnlyRegularFilesComeIn)
{
    std::string mixed = data + "/mixed";
    fs::create_directories(mixed);
    std::ofstream(mixed + "/deck.pdf") << "%PDF-1.4\n";
    // A FIFO named fifo.pdf, which the scans must skip even though its name ends in .pdf.
    ASSERT_EQ(mkfifo((mixed + "/fifo.pdf").c_str(), 0600), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = mixed + "/socket.pdf";
    // The path must be shorter than sun_path to leave room for the terminating zero; the
    // zero-initialised address supplies it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding creates a socket file named socket.pdf in the folder.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A link to a device, one to a file that does not exist, and one to the regular deck.pdf; only
    // the last one is expected to come in.
    fs::create_symlink("/dev/null", mixed + "/device.pdf");
    fs::create_symlink(mixed + "/gone.pdf", mixed + "/dangling.pdf");
    fs::create_symlink(mixed + "/deck.pdf", mixed + "/linked.pdf");
    // The lists below are compared in this order, deck.pdf first and linked.pdf second, without
    // sorting.
    const std::vector<std::string> regular{mixed + "/deck.pdf", mixed + "/linked.pdf"};
    std::vector<CString> named;
    for (const char* name : {"deck.pdf", "device.pdf", "dangling.pdf", "fifo.pdf", "linked.pdf", "socket.pdf"})
        named.push_back(CString(mixed + "/" + name));

    auto texts = [](const std::vector<CString>& paths) {
        std::vector<std::string> found;
        for (const CString& path : paths)
            found.push_back(path.Text());
        return found;
    };
    EXPECT_EQ(texts(FindFolderPdfs(mixed.c_str(), 1)), regular) << "Add Folder";
    EXPECT_EQ(texts(FindDroppedPdfs({CString(mixed)})), regular) << "a dropped folder";
    EXPECT_EQ(texts(FindDroppedPdfs(named)), regular) << "dropped files";
    EXPECT_TRUE(PickedFilesFit(named));
    EXPECT_EQ(texts(FindPickedPdfs(named)), regular) << "picked files";
    close(sock);
}

} // namespace
