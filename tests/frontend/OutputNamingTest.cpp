/*
 * Tests the output-naming helpers. MakeOutputPath builds a deck path from an output folder, a
 * source PDF and an extension, and numbers it _2, _3 when the name is taken. Given an OutputClaim,
 * it claims the chosen name with an empty file, which DropOutputClaim later removes.
 * OutputFolderPath and IsFullPath read a typed folder, FileExists and CreateDirectoryTree check
 * and build folders, and ScanFolderForPdfs collects PDFs, optionally from subfolders. Fixture
 * tests share one scratch folder holding in/report.pdf, so each table loop first clears what
 * earlier cases left.
 */
#include "frontend/OutputNaming.h"
#include "tests/ScopedEnv.h"
#include "tests/support/PdfMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first so any nested test path can be written in one call. The file
// gets one byte, so it is never empty and can never pass IsEmptyFile as a claim.
void Touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

class OutputNamingTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Members are initialized in declaration order, so folder exists before root reads its path
    // and root is set before source uses it; reordering these lines would read unset values.
    std::string root = folder.Path();
    std::string source = root + "/in/report.pdf";

    // Runs before each fixture test, so the default source PDF always exists.
    void SetUp() override { Touch(source); }
};

TEST_F(OutputNamingTest, NamesFollowTheOutputFolderAndNumberExistingFiles)
{
    // Names in existing are relative to root, and a trailing slash makes a folder instead of a
    // file, showing that a folder at the name also takes it.
    struct Case {
        const char* what;
        std::string outDir;
        std::vector<std::string> existing;
        BOOL overwrite;
        std::string expected;
    } cases[] = {
        {"folder with separator", root + "/out/", {}, FALSE, root + "/out/report.ppt"},
        // A backslash is part of a folder's name, not a separator.
        {"folder ending in a backslash", root + "/out\\", {}, FALSE, root + "/out\\/report.ppt"},
        {"taken once", root + "/out", {"out/report.ppt"}, FALSE, root + "/out/report_2.ppt"},
        {"taken twice", root + "/out", {"out/report.ppt", "out/report_2.ppt"}, FALSE, root + "/out/report_3.ppt"},
        {"a folder of that name", root + "/out", {"out/report.ppt/"}, FALSE, root + "/out/report_2.ppt"},
        {"overwrite", root + "/out", {"out/report.ppt"}, TRUE, root + "/out/report.ppt"},
        {"beside the source", "", {}, FALSE, root + "/in/report.ppt"},
        {"beside, taken", "", {"in/report.ppt"}, FALSE, root + "/in/report_2.ppt"},
        {"missing tree is made", root + "/new/deep/er", {}, FALSE, root + "/new/deep/er/report.ppt"},
        // Kept one separator: the folder "exists" for no test and the
        // output goes beside the source.
        {"two separators", root + "/out//", {}, FALSE, root + "/in/report.ppt"},
        {"cannot be made", root + "/in/report.pdf/sub", {}, FALSE, root + "/in/report.ppt"},
    };
    for (const Case& c : cases) {
        // Every path any case can create is removed, including the folder whose name ends in a
        // backslash and the outputs beside the source, so no case sees another's files.
        fs::remove_all(root + "/out");
        fs::remove_all(root + "/out\\");
        fs::remove_all(root + "/new");
        fs::remove(root + "/in/report.ppt");
        fs::remove(root + "/in/report_2.ppt");
        // out is made again so only the missing-tree and cannot-be-made cases lack their folder.
        fs::create_directories(root + "/out");
        for (const std::string& name : c.existing) {
            if (name.back() == '/')
                fs::create_directories(root + "/" + name);
            else
                Touch(root + "/" + name);
        }
        // With overwrite TRUE the taken report.ppt comes back unnumbered; "two separators" and
        // "cannot be made" fall back to in/report.ppt.
        EXPECT_EQ(MakeOutputPath(CString(c.outDir), source.c_str(), "ppt", c.overwrite).Text(), c.expected) << c.what;
    }
    // The next loop pass removed root/new, so this call is repeated to check that the tree is
    // really created and not just named.
    MakeOutputPath(CString(root + "/new/deep/er"), source.c_str(), "ppt", FALSE);
    EXPECT_TRUE(fs::is_directory(root + "/new/deep/er"));
}

TEST(OutputFolder, ALeadingTildeIsTheHomeFolderAndOnlyRootedFoldersAreFull)
{
    // HOME is set to a fixed absolute folder so the expanded paths are known.
    ScopedEnv home("HOME", "/home/user");
    struct Case {
        const char* typed;
        const char* path;
        // Only a lone "~" or a "~/" prefix is expanded, after surrounding spaces are trimmed ("
        // ~/slides " gives "/home/user/slides"); "~name" forms stay as typed, and a path is full
        // only when it starts with "/".
        bool full;
    } cases[] = {
        {"~", "/home/user", true},
        {" ~/slides ", "/home/user/slides", true},
        {"~/", "/home/user/", true},
        {"/srv/~/decks", "/srv/~/decks", true},
        {"~slides", "~slides", false},
        {"~nobody/out", "~nobody/out", false},
        {"slides/~", "slides/~", false},
        {"./out", "./out", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        CString path = OutputFolderPath(CString(c.typed));
        EXPECT_EQ(path.Text(), c.path) << c.typed;
        EXPECT_EQ(IsFullPath(path), c.full) << c.typed;
    }
}

// A relative HOME would put "~" wherever the program was started: the
// account's home folder stands in, as when HOME is unset.
TEST(OutputFolder, ATildeUnderARelativeOrMissingHomeIsTheAccountsHome)
{
    // The password database gives the expected home when HOME is relative, empty or unset; the
    // assert stops the test if the lookup fails.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string accountHome = account->pw_dir;
    // The null entry stands for an unset HOME, as the failure message shows.
    const char* const homes[] = {"relative/home", "", nullptr};
    for (const char* home : homes) {
        ScopedEnv variable("HOME", home);
        CString path = OutputFolderPath(CString("~/slides"));
        EXPECT_EQ(path.Text(), accountHome + "/slides") << (home ? home : "(unset)");
        EXPECT_TRUE(IsFullPath(path)) << (home ? home : "(unset)");
    }
}

TEST_F(OutputNamingTest, TheTitleIsTheNameUpToItsLastDot)
{
    // These sources are never created, so the name comes from the path text alone. The title ends
    // at the last dot, so ".pdf" gives ".ppt", and a name with no dot gets the extension appended.
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"a.b.pdf", "a.b.ppt"},
        {".pdf", ".ppt"},
        {"noext", "noext.ppt"},
        {"report[1].pdf", "report[1].ppt"},
        {"dir.d\\x.pdf", "dir.d\\x.ppt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeOutputPath(CString(root + "/out"), (root + "/in/" + c.name).c_str(), "ppt", FALSE).Text(),
                  root + "/out/" + c.expected)
            << c.name;
}

// A backslash in a source's name stays in the output's name: no folder is made
// of the part before it, beside the source or in the output folder.
TEST_F(OutputNamingTest, ABackslashIsPartOfTheName)
{
    // This local source hides the fixture's member and sits in a folder of its own.
    std::string source = root + "/edge/we\\ird.pdf";
    Touch(source);
    EXPECT_EQ(MakeOutputPath(CString(""), source.c_str(), "ppt", FALSE).Text(), root + "/edge/we\\ird.ppt");
    EXPECT_EQ(MakeOutputPath(CString(root + "/out"), source.c_str(), "ppt", FALSE).Text(), root + "/out/we\\ird.ppt");
    EXPECT_FALSE(fs::exists(root + "/edge/we"));
    EXPECT_FALSE(fs::exists(root + "/out/we"));
    // An output folder with a backslash is made as one folder literally named "a\b", with no "a"
    // beside it.
    MakeOutputPath(CString(root + "/a\\b"), source.c_str(), "ppt", FALSE);
    EXPECT_TRUE(fs::is_directory(root + "/a\\b"));
    EXPECT_FALSE(fs::exists(root + "/a"));
}

// "[" is no wildcard: an existing "report[1].ppt" must be seen, or the
// conversion would overwrite it.
TEST_F(OutputNamingTest, BracketsInANameAreNoPattern)
{
    // report1.ppt is written and removed, so the only file that can push the choice to _2 is
    // report[1].ppt, found literally.
    Touch(root + "/out/report[1].ppt");
    Touch(root + "/out/report1.ppt");
    fs::remove(root + "/out/report1.ppt");
    EXPECT_EQ(MakeOutputPath(CString(root + "/out"), (root + "/in/report[1].pdf").c_str(), "ppt", FALSE).Text(),
              root + "/out/report[1]_2.ppt");
    EXPECT_FALSE(FileExists((root + "/out/report1.ppt").c_str()));
}

bool IsEmptyFile(const std::string& path)
{
    struct stat st;
    // lstat does not follow a link, so only a regular file of size zero passes as a claim.
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// A name is tested literally, and anything at it takes it, a link that
// leads nowhere too: the deck must never replace it. The name chosen is
// claimed at once with an empty file, so a second choice passes it by.
TEST_F(OutputNamingTest, ANameIsTakenByAnythingAtItLiterallyAndClaimedWhenChosen)
{
    // In "a star", abc.ppt and a.ppt exist but a*.ppt does not, so a*.ppt is free. In the last
    // case x?*.ppt is taken and xy_2.ppt does not match x?*_2.ppt literally, so _2 is chosen.
    struct Case {
        const char* what;
        std::string source;                // in root/in
        std::vector<std::string> existing; // in root/out; "name>target" is a link
        std::string expected;              // in root/out
    } cases[] = {
        {"a link that leads nowhere", "report.pdf", {"report.ppt>nowhere.ppt"}, "report_2.ppt"},
        {"a link to a folder", "report.pdf", {"report.ppt>.."}, "report_2.ppt"},
        {"a question mark", "what?.pdf", {"whatX.ppt"}, "what?.ppt"},
        {"a star", "a*.pdf", {"abc.ppt", "a.ppt"}, "a*.ppt"},
        {"a star, taken", "a*.pdf", {"a*.ppt"}, "a*_2.ppt"},
        {"star and question mark numbered", "x?*.pdf", {"x?*.ppt", "xy_2.ppt"}, "x?*_2.ppt"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root + "/out");
        fs::create_directories(root + "/out");
        for (const std::string& name : c.existing) {
            // The text after '>' is the link target, stored as written and so resolved from out:
            // ".." leads to root.
            const size_t arrow = name.find('>');
            if (arrow == std::string::npos)
                Touch(root + "/out/" + name);
            else
                fs::create_symlink(name.substr(arrow + 1), root + "/out/" + name.substr(0, arrow));
        }
        OutputClaim claim;
        const std::string chosen =
            MakeOutputPath(CString(root + "/out"), (root + "/in/" + c.source).c_str(), "ppt", FALSE, &claim).Text();
        EXPECT_EQ(chosen, root + "/out/" + c.expected) << c.what;
        EXPECT_TRUE(claim.made) << c.what;
        EXPECT_TRUE(IsEmptyFile(chosen)) << c.what << ": claimed";
    }
}

// With overwrite the name is used as it is: nothing is claimed or made.
// A claim goes again only while the name holds it.
TEST_F(OutputNamingTest, OverwriteClaimsNothingAndADroppedClaimGoesOnlyWhileItIsOne)
{
    OutputClaim claim;
    // With overwrite no claim is made and no file appears at the returned name.
    const std::string deck = MakeOutputPath(CString(root + "/out"), source.c_str(), "ppt", TRUE, &claim).Text();
    EXPECT_FALSE(claim.made);
    EXPECT_FALSE(fs::exists(deck));

    // This claim leaves an empty report.ppt, so the call without a claim sees the name taken and
    // moves to report_2.ppt.
    const std::string first = MakeOutputPath(CString(root + "/out"), source.c_str(), "ppt", FALSE, &claim).Text();
    ASSERT_TRUE(claim.made);
    const std::string second = MakeOutputPath(CString(root + "/out"), source.c_str(), "ppt", FALSE).Text();
    EXPECT_EQ(first, root + "/out/report.ppt");
    EXPECT_EQ(second, root + "/out/report_2.ppt") << "the first choice holds its name";
    // Dropping the still-empty claim frees the name.
    DropOutputClaim(first.c_str(), claim);
    EXPECT_FALSE(fs::exists(first));

    MakeOutputPath(CString(root + "/out"), source.c_str(), "ppt", FALSE, &claim);
    // Writing content makes the file no longer a claim, so the drop below leaves it.
    std::ofstream(first) << "a deck";
    DropOutputClaim(first.c_str(), claim);
    EXPECT_TRUE(fs::exists(first)) << "written since: no longer the claim";
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy killed while it converted leaves its claim, an empty file no deck
// will replace: the next choice of a name in that folder removes it, so the
// name is free again. A claim whose maker still runs, and an empty file
// that is no claim, keep their names; ended claims leave nothing behind.
TEST_F(OutputNamingTest, AClaimLeftByACopyThatNoLongerRunsIsRemovedByTheNextChoice)
{
    const std::string out = root + "/out";
    fs::create_directories(out);
    std::ofstream(out + "/summary.ppt").close(); // the user's own, empty
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        OutputClaim claim;
        MakeOutputPath(CString(out), source.c_str(), "ppt", FALSE, &claim);
        // SIGKILL ends the child before any cleanup can run, so its empty report.ppt stays as an
        // orphaned claim.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(IsEmptyFile(out + "/report.ppt")) << "the killed copy's claim";

    // Order matters. The first choice removes the dead claim and takes report.ppt. The second
    // live.pdf sees the first still held by this running process and gets _2. summary.ppt is empty
    // but never claimed, so it keeps its name.
    struct Choice {
        std::string source;
        std::string expected;
        OutputClaim claim;
    } choices[] = {
        {source, out + "/report.ppt", {}},                 // the dead copy's claim went
        {root + "/in/live.pdf", out + "/live.ppt", {}},
        {root + "/in/live.pdf", out + "/live_2.ppt", {}},   // a live claim holds its name
        {root + "/in/summary.pdf", out + "/summary_2.ppt", {}},
    };
    for (Choice& c : choices) {
        EXPECT_EQ(MakeOutputPath(CString(out), c.source.c_str(), "ppt", FALSE, &c.claim).Text(), c.expected);
        EXPECT_TRUE(c.claim.made) << c.expected;
    }
    // Dropping every claim must leave only the user's empty summary.ppt.
    for (const Choice& c : choices)
        DropOutputClaim(c.expected.c_str(), c.claim);
    EXPECT_EQ(NamesIn(out), std::vector<std::string>{"summary.ppt"});
}

TEST_F(OutputNamingTest, ExistenceAndFolderTrees)
{
    EXPECT_TRUE(FileExists(source.c_str()));
    EXPECT_TRUE(FileExists((root + "/in").c_str()));
    // A folder exists by its plain name, but a trailing slash makes the lookup fail.
    EXPECT_FALSE(FileExists((root + "/in/").c_str()));
    EXPECT_FALSE(FileExists((root + "/none").c_str()));
    EXPECT_TRUE(CreateDirectoryTree((root + "/a/b/c").c_str()));
    EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));
    // Building a tree that already exists still succeeds; a path through a file fails.
    EXPECT_TRUE(CreateDirectoryTree((root + "/a/b/c").c_str()));
    EXPECT_FALSE(CreateDirectoryTree((source + "/x").c_str()));
}

std::vector<std::string> Scan(const std::string& folder, int recurse)
{
    std::vector<CString> found;
    // "PDF" is matched in any case, and recurse 0 keeps the scan to the folder itself.
    ScanFolderForPdfs(CString(folder), "PDF", recurse, found);
    std::vector<std::string> names;
    for (const CString& path : found)
        names.push_back(path.Text());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(OutputNamingTest, ScanningFindsPdfsSkipsTrashAndFollowsNoFolderLink)
{
    std::string data = root + "/data";
    for (const char* name : {"top.pdf", "UPPER.PDF", ".pdf", "notes.pdfx", "pdf", "mixed.PdF", "sub/x.PDF",
                             "sub/deeper/y.pdf", ".Trash-1000/files/t1.pdf", ".Trash/t2.pdf",
                             "home/.local/share/Trash/files/t3.pdf", ".Trash-x/kept.pdf", "Trashy/kept2.pdf",
                             // A Windows drive's recycle bins, in the cases Windows writes them and others.
                             "RECYCLER/S-1-5-21-1004/r1.pdf", "Recycled/r2.pdf", "$Recycle.Bin/S-1-5-18/r3.pdf",
                             "$RECYCLE.BIN/r4.pdf", "recycler/r5.pdf", "sub/RECYCLED/r6.pdf",
                             "Recycled-old/kept3.pdf", "myrecycler/kept4.pdf", "Recycle.Bin/kept5.pdf"})
        Touch(data + "/" + name);
    fs::create_directories(data + "/folder.pdf");
    fs::create_directory_symlink(data, data + "/sub/loop");
    fs::create_symlink(data + "/top.pdf", data + "/linked.pdf");

    // At depth 0 "linked.pdf", a link to a file, counts and ".pdf" counts, but notes.pdfx, "pdf"
    // and the folder named folder.pdf do not.
    EXPECT_EQ(Scan(data, 0), (std::vector<std::string>{data + "/.pdf", data + "/UPPER.PDF", data + "/linked.pdf",
                                                        data + "/mixed.PdF", data + "/top.pdf"}));
    // Subfolders are scanned, but sub/loop is not followed and trash or recycle folders are
    // skipped in any case; names that merely contain those words are kept.
    EXPECT_EQ(Scan(data + "/", 1),
              (std::vector<std::string>{data + "/.Trash-x/kept.pdf", data + "/.pdf", data + "/Recycle.Bin/kept5.pdf",
                                        data + "/Recycled-old/kept3.pdf", data + "/Trashy/kept2.pdf",
                                        data + "/UPPER.PDF", data + "/linked.pdf", data + "/mixed.PdF",
                                        data + "/myrecycler/kept4.pdf", data + "/sub/deeper/y.pdf",
                                        data + "/sub/x.PDF", data + "/top.pdf"}));
    // Starting inside a trash folder finds nothing either.
    for (const char* trash : {"/.Trash-1000", "/RECYCLER", "/$Recycle.Bin/S-1-5-18", "/sub/RECYCLED"})
        EXPECT_TRUE(Scan(data + trash, 1).empty()) << trash;
    // A missing folder yields an empty list rather than a failure.
    EXPECT_TRUE(Scan(root + "/missing", 1).empty());
}

// The file system's own order means nothing to the user: Windows lists a
// folder by name, and so does the scan, whatever order the folder keeps.
TEST_F(OutputNamingTest, AFolderIsScannedInNameOrder)
{
    std::string data = root + "/named";
    std::vector<std::string> names;
    // 002 is an octal literal equal to 2, so the file is named doc2.pdf.
    for (int i : {193, 397, 101, 250, 777, 002, 640, 318, 555, 909, 123, 480})
        names.push_back("doc" + std::to_string(i) + ".pdf");
    for (const std::string& name : names)
        Touch(data + "/" + name);
    Touch(data + "/doc3/inner.pdf");
    Touch(data + "/B.pdf");
    Touch(data + "/a.pdf");
    std::vector<CString> found;
    ScanFolderForPdfs(CString(data), "pdf", 1, found);
    std::vector<std::string> paths;
    for (const CString& path : found)
        paths.push_back(path.Text().substr(data.size() + 1));
    // Names sort by byte, so "B" comes before "a", "doc2" follows "doc193" because '2' is after
    // '1', and doc3/inner.pdf takes its folder's place among the files.
    EXPECT_EQ(paths, (std::vector<std::string>{"B.pdf", "a.pdf", "doc101.pdf", "doc123.pdf", "doc193.pdf", "doc2.pdf",
                                               "doc250.pdf", "doc3/inner.pdf", "doc318.pdf", "doc397.pdf", "doc480.pdf",
                                               "doc555.pdf", "doc640.pdf", "doc777.pdf", "doc909.pdf"}));
}

TEST_F(OutputNamingTest, ASubFolderIsListedWhereItWasMet)
{
    std::string data = root + "/order";
    Touch(data + "/sub/inner.pdf");
    std::vector<CString> found;
    ScanFolderForPdfs(CString(data), "pdf", 1, found);
    ASSERT_EQ(found.size(), 1u);
    // A file in a subfolder comes back as the full path joined with "/".
    EXPECT_EQ(found[0].Text(), data + "/sub/inner.pdf");
}

} // namespace
