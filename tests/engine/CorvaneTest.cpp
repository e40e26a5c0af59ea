// One conversion through every layer: result codes, the presentation file
// written, temporary pictures removed, and presentation-application
// processes ended first.
#include "engine/Corvane.h"
#include "engine/EngineApp.h"
#include "engine/PageDeviceHooks.h"
#include "engine/PageSet.h"
#include "engine/RenderResolution.h"
#include "engine/ScriptHost.h"
#include "engine/ScriptWriter.h"
#include "engine/ScriptWriterTempFiles.h"
#include "engine/TempFolder.h"
#include "platform/win32/WriterSteps.h"
#include "tests/ChildProcess.h"
#include "tests/ScopedEnv.h"
#include "tests/ScopedValue.h"
#include "tests/engine/FolderFiles.h"
#include "tests/engine/HandMadePdf.h"
#include "tests/engine/ScopedScriptRunner.h"
#include "tests/engine/NamedProcesses.h"
#include "tests/engine/Occurrences.h"
#include "tests/support/OutsidePrograms.h"
#include "tests/support/PdfMaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <vector>

namespace {

const char* const helloPage = R"(%!PS
<< /PageSize [300 200] >> setpagedevice
/Helvetica findfont 24 scalefont setfont
20 100 moveto (Hello) show
0 0 1 setrgbcolor 200 20 60 40 rectfill
showpage
)";

const char* const twoPages = R"(%!PS
<< /PageSize [300 200] >> setpagedevice
/Helvetica findfont 24 scalefont setfont
20 100 moveto (One) show showpage
20 100 moveto (Two) show showpage
)";

std::string Bytes(const std::string& path, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), std::streamsize(count));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// A compound file that `file` takes for a presentation.
bool IsPresentationFile(const std::string& path)
{
    if (Bytes(path, 8) != std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return false;
    return RunProgram({"file", "--mime-type", "-b", path}).output == "application/vnd.ms-powerpoint\n";
}

// Whether the trace holds the whole line. Conversions that tests beside
// this one run may end this call's named processes and say so, so a trace
// is searched, never compared whole.
bool HasLine(const std::string& printed, const std::string& line)
{
    return printed.rfind(line, 0) == 0 || printed.find("\n" + line) != std::string::npos;
}

class Conversion : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(temp());
        tmpdir_.Set(temp().c_str()); // temporary pictures go here
        CorvaneSetup("");
    }
    std::string temp() const { return folder.File("temp"); }

    int Convert(const std::string& pdf, const std::string& out, const char* password = "")
    {
        testing::internal::CaptureStdout();
        int result = Corvane(pdf.c_str(), out.c_str(), password);
        printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(FilesIn(temp()).empty()) << "temporary pictures left behind";
        return result;
    }

    ScratchFolder folder;
    std::string printed;

private:
    ScopedEnv tmpdir_{"TMPDIR", std::getenv("TMPDIR")};
};

TEST_F(Conversion, APageWithTextAndGraphicsGivesAPresentation)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::string out = folder.File("hello.ppt");
    EXPECT_EQ(Convert(pdf, out), kCorvaneOk) << printed;
    EXPECT_TRUE(IsPresentationFile(out));
}

// Keeps a copy of each page picture before the program runs, for PIL to read.
std::string keptPictures;

int KeepPicturesThenRun(const char* script)
{
    int n = 0;
    for (const std::string& picture : g_tempFiles)
        if (std::filesystem::exists(picture))
            std::filesystem::copy_file(picture, keptPictures + "/page" + std::to_string(++n) + ".png");
    return RunScript(script);
}

TEST_F(Conversion, ThePagePictureHasTheGraphicsButNoText)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    keptPictures = folder.File("kept");
    std::filesystem::create_directory(keptPictures);
    {
        ScopedScriptRunner keep(KeepPicturesThenRun);
        EXPECT_EQ(Convert(pdf, folder.File("hello.ppt")), kCorvaneOk);
    }
    ASSERT_TRUE(std::filesystem::exists(keptPictures + "/page1.png"));
    // 150 dpi: "Hello" lies in x 40..190, y 90..170; the blue rectangle in
    // x 417..541, y 333..375 (pixels from the top left).
    std::string check = "import sys; from PIL import Image\n"
                        "im = Image.open(sys.argv[1]).convert('RGB')\n"
                        "assert im.size == (625, 417), im.size\n"
                        "text = [im.getpixel((x, y)) for x in range(30, 200) for y in range(80, 180)]\n"
                        "assert all(p == (255, 255, 255) for p in text), 'text pixels'\n"
                        "assert im.getpixel((480, 354)) == (0, 0, 255), im.getpixel((480, 354))\n";
    CommandResult python = RunProgram({"/usr/bin/python3", "-c", check, keptPictures + "/page1.png"});
    EXPECT_EQ(python.status, 0) << python.output;
}

std::string capturedScript;

int CaptureScript(const char* script)
{
    capturedScript = script;
    return 0;
}

// The percentages of the program's progress calls, in order.
std::vector<int> ProgressPercentages(const std::string& script)
{
    std::vector<int> percentages;
    const std::string call = "nRet = ProgressCOM.ShowProgress(0, ";
    for (size_t at = script.find(call); at != std::string::npos; at = script.find(call, at + 1))
        percentages.push_back(std::atoi(script.c_str() + at + call.size()));
    return percentages;
}

TEST_F(Conversion, ProgressCountsPagesFromTheFirstToTheLast)
{
    std::string tenPages = "%!PS\n<< /PageSize [100 100] >> setpagedevice\n/Helvetica findfont 12 scalefont setfont\n";
    for (int page = 1; page <= 10; ++page)
        tenPages += "10 50 moveto (Page " + std::to_string(page) + ") show showpage\n";
    std::string pdf = MakePdf(folder, "ten", tenPages);
    ScopedScriptRunner capture(CaptureScript);
    struct Case {
        const char* pageSet;
        std::vector<int> percentages;
    };
    const Case cases[] = {
        {"", {9, 19, 29, 39, 49, 59, 69, 79, 89, 99}},
        {"2, 5", {19, 49}},
        {"10", {99}},
    };
    for (const Case& c : cases) {
        CorvaneSetup(c.pageSet);
        Convert(pdf, folder.File("ten.ppt"));
        EXPECT_EQ(ProgressPercentages(capturedScript), c.percentages) << "page set '" << c.pageSet << "'";
    }
    std::string one = MakePdf(folder, "one", helloPage);
    CorvaneSetup("");
    Convert(one, folder.File("one.ppt"));
    EXPECT_EQ(ProgressPercentages(capturedScript), std::vector<int>{99});
}

// The statement's number in the program, -1 when it has none.
int StatementNumber(const std::string& script, const std::string& statement)
{
    size_t at = script.find(statement);
    return at == std::string::npos ? -1 : std::atoi(script.c_str() + at + statement.size());
}

// Every picture statement's width and height, in order.
std::vector<std::pair<int, int>> PictureSizes(const std::string& script)
{
    std::vector<std::pair<int, int>> sizes;
    const std::string call = "ppSlide.Shapes.AddPicture ";
    for (size_t at = script.find(call); at != std::string::npos; at = script.find(call, at + 1)) {
        int left, top, width, height;
        size_t args = script.find(", 0, 1, ", at);
        if (std::sscanf(script.c_str() + args, ", 0, 1, %d, %d, %d, %d", &left, &top, &width, &height) == 4)
            sizes.emplace_back(width, height);
    }
    return sizes;
}

// A letter-size page beside an A0 page: the resolution comes from the
// largest page the page set selects, and holds for every slide.
TEST_F(Conversion, TheLargestSelectedPageSetsTheResolutionOfEveryPage)
{
    std::string pdf = MakePdf(folder, "mixed", R"(%!PS
<< /PageSize [300 200] >> setpagedevice 0 0 1 setrgbcolor 10 10 50 50 rectfill showpage
<< /PageSize [2384 3370] >> setpagedevice 0 0 1 setrgbcolor 10 10 500 500 rectfill showpage
)");
    ScopedScriptRunner capture(CaptureScript);
    struct Case {
        const char* pageSet;
        int slideWidth, slideHeight;
        std::vector<std::pair<int, int>> pictures;
    };
    // 4032 / 3370 slide points per page point once the A0 page is selected;
    // beside the small page, its 2852 x 4032 picture is scaled into the
    // small page's slide.
    const Case cases[] = {
        {"1", 625, 417, {{625, 417}}},
        {"", 359, 239, {{359, 239}, {169, 239}}},
        {"2", 2852, 4032, {{2852, 4032}}},
    };
    for (const Case& c : cases) {
        CorvaneSetup(c.pageSet);
        EXPECT_EQ(Convert(pdf, folder.File("mixed.ppt")), kCorvaneNothingSaved); // the program is not run
        EXPECT_EQ(StatementNumber(capturedScript, "ppPres.PageSetup.SlideWidth = "), c.slideWidth) << c.pageSet;
        EXPECT_EQ(StatementNumber(capturedScript, "ppPres.PageSetup.SlideHeight = "), c.slideHeight) << c.pageSet;
        EXPECT_EQ(PictureSizes(capturedScript), c.pictures) << c.pageSet;
    }
}

// 150 dpi while the long side stays within 4032 pixels; past that, the
// resolution at which it spans exactly 4032.
TEST(RenderResolution, LowersOnlyPagesPastTheLargestSlide)
{
    EXPECT_EQ(PixelSide(300, 150), 625);
    EXPECT_EQ(PixelSide(200, 150), 417);
    EXPECT_EQ(PixelSide(1e300, 150), INT_MAX);
    for (double points : {1.0, 612.0, 1935.0, 1935.5})
        EXPECT_EQ(ResolutionToFit(points), 150) << points;
    for (double points : {1935.6, 2384.0, 3370.0, 13000.0, 14400.0, 1e7, 1e300}) {
        double dpi = ResolutionToFit(points);
        EXPECT_LT(dpi, 150) << points;
        EXPECT_EQ(PixelSide(points, dpi), 4032) << points;
    }
}

// A document that does not open says why, in one line that names it.
TEST_F(Conversion, ADocumentThatCannotBeOpenedGivesMinusTwo)
{
    std::ofstream(folder.File("not.pdf")) << "this is no PDF";
    std::ofstream(folder.File("empty.pdf")).flush();
    const std::string locked = MakePdf(folder, "locked", helloPage, "-sOwnerPassword=owner -sUserPassword=user");
    const std::pair<std::string, std::string> inputs[] = {
        {folder.File("missing.pdf"), "No such file or directory"},
        {folder.File("not.pdf"), "it is damaged or is no PDF"},
        {folder.File("empty.pdf"), "it is empty"},
        {folder.Path(), "it is no regular file"},
        {locked, "the password does not open it"},
    };
    for (const auto& [pdf, reason] : inputs) {
        std::string out = folder.File("none.ppt");
        EXPECT_EQ(Convert(pdf, out, "wrong"), kCorvaneCannotOpen) << pdf;
        EXPECT_TRUE(HasLine(printed, "Can't open '" + pdf + "': " + reason + ".\n")) << printed;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(Conversion, OpenPasswordsDecideWhetherTheDocumentOpens)
{
    std::string locked = MakePdf(folder, "locked", helloPage, "-sOwnerPassword=owner -sUserPassword=user");
    std::string ownerOnly = MakePdf(folder, "owneronly", helloPage, "-sOwnerPassword=owner");
    struct Case {
        std::string pdf;
        const char* password;
        int result;
    };
    const Case cases[] = {
        {locked, "user", kCorvaneOk},
        {locked, "owner", kCorvaneOk},
        {locked, "wrong", kCorvaneCannotOpen},
        {locked, "", kCorvaneCannotOpen},
        {ownerOnly, "wrong", kCorvaneOk}, // opens on the second try, with no password
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string out = folder.File("pw" + std::to_string(n++) + ".ppt");
        EXPECT_EQ(Convert(c.pdf, out, c.password), c.result) << c.pdf << " with '" << c.password << "'";
        EXPECT_EQ(std::filesystem::exists(out), c.result == kCorvaneOk);
    }
}

// A password outside ASCII, as the settings hold it (UTF-8), opens files
// of every revision: AES-256 (6) takes it as it is, RC4 and AES-128 (2 to 4)
// its Windows-1252 or its PDFDocEncoding form, tried next; the two differ
// in the euro sign, typographic dashes and quotes. The files are qpdf's,
// which stores the older revisions' password in PDFDocEncoding, as other
// writers do.
TEST_F(Conversion, APasswordOutsideAsciiOpensFilesOfEveryRevision)
{
    const std::string plain = MakePdf(folder, "plain", helloPage);
    struct Password {
        std::string text, wrong, near;
    };
    const Password passwords[] = {
        {"p\xC3\xA4ssw\xC3\xB6rd", "p\xC3\xA4ssw\xC3\xB6rt", "passwoerd"}, // pässwörd
        // “€uro–pass”
        {"\xE2\x80\x9C\xE2\x82\xACuro\xE2\x80\x93pass\xE2\x80\x9D", "\xE2\x80\x9C\xE2\x82\xACuro-pass\xE2\x80\x9D",
         "\"Euro-pass\""},
    };
    for (const Password& p : passwords) {
        const std::string& password = p.text;
        struct Revision {
            const char* name;
            std::vector<std::string> keyArguments;
        };
        const Revision revisions[] = {
            {"2 (RC4 40)", {"40"}},
            {"3 (RC4 128)", {"128", "--use-aes=n"}},
            {"4 (AES-128)", {"128", "--use-aes=y"}},
            {"6 (AES-256)", {"256"}},
        };
        for (const Revision& revision : revisions) {
            const std::string pdf = folder.File(std::string("locked-") + revision.keyArguments[0] +
                                                revision.keyArguments.back() + ".pdf");
            std::vector<std::string> qpdf = {"qpdf", "--allow-weak-crypto", "--encrypt", password, "owner-" + password};
            qpdf.insert(qpdf.end(), revision.keyArguments.begin(), revision.keyArguments.end());
            qpdf.insert(qpdf.end(), {"--", plain, pdf});
            CommandResult made = RunProgram(qpdf);
            ASSERT_EQ(made.status, 0) << made.output;
            struct Case {
                std::string password;
                int result;
            };
            const Case cases[] = {
                {password, kCorvaneOk},
                {"owner-" + password, kCorvaneOk},
                {p.wrong, kCorvaneCannotOpen},
                {p.near, kCorvaneCannotOpen},
                {"", kCorvaneCannotOpen},
            };
            for (const Case& c : cases) {
                const std::string out = folder.File("unlocked.ppt");
                std::filesystem::remove(out);
                EXPECT_EQ(Convert(pdf, out, c.password.c_str()), c.result)
                    << "revision " << revision.name << " with '" << c.password << "'\n" << printed;
                EXPECT_EQ(IsPresentationFile(out), c.result == kCorvaneOk) << revision.name;
            }
        }
    }
}

int CaptureScriptThenRun(const char* script)
{
    capturedScript = script;
    return RunScript(script);
}

// A page tree that loops back on itself, so that its count names pages it
// does not hold: the core renders the pages it holds, and so does the
// conversion; a number it gives no page is left out, with a line that says
// so, and never fails the others.
TEST_F(Conversion, APageTreeThatLoopsConvertsThePagesItHolds)
{
    auto page = [](const char* word) {
        const std::string content = std::string("BT /F1 24 Tf 20 40 Td (") + word + ") Tj ET 0 0 1 rg 150 10 40 20 re f";
        return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    };
    const std::string root = "<< /Type /Pages /MediaBox [0 0 200 100] /Resources << /Font << /F1 4 0 R >> >> ";
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    struct Case {
        const char* what;
        std::vector<std::string> objects;
        int result;
        size_t slides;
        std::vector<int> leftOut;
    };
    const Case cases[] = {
        {"a node whose kids lead back to the root, two pages",
         {catalog, root + "/Kids [3 0 R 5 0 R] /Count 3 >>", "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>", font,
          "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 2 0 R] /Count 2 >>", page("One"),
          "<< /Type /Page /Parent 5 0 R /Contents 8 0 R >>", page("Two")},
         kCorvaneOk, 2, {3}},
        {"the root among its own kids, one sound first page",
         {catalog, root + "/Kids [3 0 R 2 0 R] /Count 2 >>", "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", font,
          page("One")},
         kCorvaneOk, 1, {2}},
        {"no page at all, only the loop",
         {catalog, root + "/Kids [2 0 R] /Count 1 >>", "<< >>", font}, kCorvaneNoSlide, 0, {1}},
    };
    ScopedScriptRunner capture(CaptureScriptThenRun);
    int n = 0;
    for (const Case& c : cases) {
        const std::string pdf = folder.File("loop" + std::to_string(n) + ".pdf");
        const std::string out = folder.File("loop" + std::to_string(n++) + ".ppt");
        std::ofstream(pdf, std::ios::binary) << PdfOfObjects(c.objects);
        capturedScript.clear();
        EXPECT_EQ(Convert(pdf, out), c.result) << c.what << "\n" << printed;
        EXPECT_EQ(Count(capturedScript, "ppPres.Slides.Add("), c.slides) << c.what;
        EXPECT_EQ(Count(capturedScript, "ppSlide.Shapes.AddPicture "), c.slides) << c.what;
        EXPECT_EQ(Count(capturedScript, "AddTextbox("), c.slides) << c.what;
        for (int leftOut : c.leftOut)
            EXPECT_TRUE(HasLine(printed, "Page " + std::to_string(leftOut) + " of '" + pdf +
                                             "' is left out: its page tree holds no such page.\n"))
                << c.what << "\n" << printed;
        EXPECT_EQ(Count(printed, "is left out"), c.leftOut.size()) << c.what;
        EXPECT_EQ(Count(printed, "Can't"), 0u) << c.what << "\n" << printed;
        EXPECT_TRUE(IsPresentationFile(out)) << c.what;
    }
}

TEST_F(Conversion, APageSetThatSelectsNothingGivesMinusFourAndStillSaves)
{
    std::string pdf = MakePdf(folder, "two", twoPages);
    const char* sets[] = {"abc", "3-9", "07"};
    int n = 0;
    for (const char* set : sets) {
        CorvaneSetup(set);
        std::string out = folder.File("empty" + std::to_string(n++) + ".ppt");
        EXPECT_EQ(Convert(pdf, out), kCorvaneNoSlide) << set;
        EXPECT_TRUE(IsPresentationFile(out)) << "the empty presentation is saved all the same";
    }
    CorvaneSetup("2");
    EXPECT_EQ(Convert(pdf, folder.File("second.ppt")), kCorvaneOk);
}

// A presentation that is not saved says so in one line that names the file
// and the reason the presentation application gave.
TEST_F(Conversion, NothingSavedAtTheOutputPathGivesMinusFive)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::ofstream(folder.File("file")) << "x";
    for (const std::string& folderName : {std::string("no/such/folder"), std::string("file")}) {
        const std::string out = folder.File(folderName + "/out.ppt");
        EXPECT_EQ(Convert(pdf, out), kCorvaneNothingSaved);
        const std::string reason = folderName == "file" ? "Not a directory" : "No such file or directory";
        EXPECT_TRUE(HasLine(printed, "Can't save '" + out + "': cannot create a file in the folder of '" + out +
                                         "': " + reason + ".\n"))
            << printed;
    }

    // A file that was there before and is not written again counts too:
    // here the program is not run at all, as when the application is missing.
    std::string stale = folder.File("stale.ppt");
    std::ofstream(stale) << "old";
    {
        ScopedScriptRunner notRun([](const char*) { return 0; });
        EXPECT_EQ(Convert(pdf, stale), kCorvaneNothingSaved);
        EXPECT_TRUE(HasLine(printed, "Can't save '" + stale + "': the program that saves it was not run.\n")) << printed;
    }
    EXPECT_EQ(Bytes(stale, 16), "old");
    EXPECT_EQ(Convert(pdf, stale), kCorvaneOk);
    EXPECT_TRUE(IsPresentationFile(stale));
}

// Under a temporary path too long for a picture's name (255 characters) or
// for the path itself (260 and more), no page picture can be written: the
// conversion fails as when its writer cannot be made, and saves nothing.
// The line names the folder and the reason, not the output.
TEST_F(Conversion, APagePictureThatCannotBeWrittenGivesMinusThree)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::string out = folder.File("hello.ppt");
    for (size_t length : {255u, 260u, 300u}) {
        std::string tmp = LongFolder(folder.Path(), length);
        ScopedEnv env("TMPDIR", tmp.c_str());
        EXPECT_EQ(Convert(pdf, out), kCorvaneNoWriter) << length;
        EXPECT_TRUE(HasLine(printed, "Can't create the picture of page 1 in '" + tmp + "/': File name too long.\n"))
            << length << "\n" << printed;
        EXPECT_FALSE(std::filesystem::exists(out)) << length;
        EXPECT_TRUE(FilesIn(tmp).empty()) << length;
    }
    EXPECT_EQ(Convert(pdf, out), kCorvaneOk) << printed;
}

// Mounts a tmpfs of 64 KiB on the folder, in a mount namespace of this
// process's own (a child's: it ends with it), and fills it: no block is left.
bool MountFullTemporaryFolder(const std::string& folder)
{
    if (unshare(CLONE_NEWNS) != 0) {
        // Not root: a user namespace of one's own maps us to root in it.
        const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        return false;
    std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
    if (!filler)
        return false;
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    return true;
}

// A temporary folder with no room left fails the page picture: the line
// names the picture and the system's reason, not the output; nothing goes
// to standard error (libpng's own message included) and nothing is left in
// the folder. The page is speckled, so that its picture is larger than a
// stream's buffer and the encoder's own writes fail.
TEST_F(Conversion, AFullTemporaryFolderNamesThePictureAndTheReason)
{
    const std::string pdf = MakePdf(folder, "speckled", R"(%!PS
<< /PageSize [300 200] >> setpagedevice
1 1 3000 { pop rand 100 mod 100 div setgray rand 300 mod rand 200 mod 2 2 rectfill } for
showpage
)");
    const std::string out = folder.File("full.ppt"), full = folder.File("full"), errors = folder.File("stderr");
    std::filesystem::create_directory(full);
    ChildRun run = RunInChild([&] {
        if (!MountFullTemporaryFolder(full))
            return 10;
        setenv("TMPDIR", full.c_str(), 1);
        if (!std::freopen(errors.c_str(), "w", stderr))
            return 12;
        int result = -Corvane(pdf.c_str(), out.c_str(), "");
        std::fflush(stderr);
        return FilesIn(full) != std::vector<std::string>{"filler"} ? 11 : result;
    });
    EXPECT_EQ(FileText(errors), "") << "standard error";
    ASSERT_TRUE(WIFEXITED(run.status)) << "the child ended by signal " << WTERMSIG(run.status);
    if (WEXITSTATUS(run.status) == 10)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(run.status), -kCorvaneNoWriter) << run.printed;
    const std::string line = "Can't write the picture of page 1 to '" + full + "/tpf";
    EXPECT_NE(run.printed.find(line), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("No space left on device"), std::string::npos) << run.printed;
    EXPECT_EQ(run.printed.find("Can't create '" + out), std::string::npos) << run.printed;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The per-load folder is made again when something removed it; one that
// cannot be made fails the conversion before anything is written.
TEST_F(Conversion, APerLoadFolderThatCannotBeMadeGivesMinusThree)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::string out = folder.File("hello.ppt");
    ASSERT_GT(std::filesystem::remove_all(g_tempFolder.Text()), 0u); // the folder and its mark
    EXPECT_EQ(Convert(pdf, out), kCorvaneOk) << printed;
    EXPECT_TRUE(std::filesystem::is_directory(g_tempFolder.Text()));

    std::ofstream(folder.File("file")) << "x";
    const std::pair<std::string, std::string> unmadeFolders[] = {
        {folder.File("file") + "/{GUID}/", "Not a directory"},
        {"", "there is no temporary path"},
    };
    for (const auto& [unmade, reason] : unmadeFolders) {
        ScopedValue<CString> gone(g_tempFolder, CString(unmade));
        std::string other = folder.File("other.ppt");
        EXPECT_EQ(Convert(pdf, other), kCorvaneNoWriter) << unmade;
        EXPECT_TRUE(HasLine(printed, "Can't create the temporary folder '" + unmade + "': " + reason + ".\n")) << printed;
        EXPECT_FALSE(std::filesystem::exists(other)) << unmade;
    }
}

// A temporary path that does not exist is not made: the per-load folder
// under it cannot be, so the conversion fails before anything is written,
// and nothing is left above where the folder would have been.
TEST_F(Conversion, ATemporaryPathThatDoesNotExistGivesMinusThree)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::string out = folder.File("hello.ppt");
    const std::string missing = folder.File("missing");
    for (const std::string& tmp : {missing, missing + "/deeper"}) {
        ScopedEnv env("TMPDIR", tmp.c_str());
        ScopedValue<CString> load(g_tempFolder, TempFolder());
        EXPECT_EQ(g_tempFolder.Text().rfind(tmp + "/", 0), 0u) << g_tempFolder.Text();
        EXPECT_EQ(Convert(pdf, out), kCorvaneNoWriter) << tmp;
        EXPECT_TRUE(HasLine(printed, "Can't create the temporary folder '" + std::string(g_tempFolder.Text()) +
                                         "': No such file or directory.\n"))
            << printed;
        EXPECT_FALSE(std::filesystem::exists(missing)) << tmp;
        EXPECT_FALSE(std::filesystem::exists(out)) << tmp;
    }
}

// A temporary disk that holds the page picture but not the core's language
// data (here a file-size limit under every file's size but the picture's):
// the copy that fails is the temporary folder failing, -3, with a line that
// names the folder and the reason, and the copies already made are removed.
// The child, forked after the load, keeps its copy under its own name.
TEST_F(Conversion, LanguageDataThatCannotBeCopiedGivesMinusThree)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::string out = folder.File("full.ppt");
    const std::string coreData = std::string(g_tempFolder.Text()) + "coredata";
    ChildRun run = RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
        rlimit size{64 << 10, 64 << 10};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            return 10;
        int result = -Corvane(pdf.c_str(), out.c_str(), "");
        return std::filesystem::exists(coreData + "-" + std::to_string(getpid())) ? 11 : result;
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << "the child ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), -kCorvaneNoWriter);
    EXPECT_TRUE(HasLine(run.printed, "Can't create the core's language data in '" + coreData + "-" +
                                         std::to_string(run.pid) + "': File too large.\n"))
        << run.printed;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(FilesIn(temp()).empty()) << "temporary pictures left behind";
    EXPECT_EQ(Convert(pdf, out), kCorvaneOk) << printed; // without the limit
}

// A source that is no regular file (a FIFO no program writes, a socket, a
// device, a folder) is never waited on or read: -2 at once. The alarm ends
// the test program should a regression block.
TEST_F(Conversion, ASourceThatIsNoRegularFileGivesMinusTwoAtOnce)
{
    const std::string fifo = folder.File("fifo.pdf"), socketName = folder.File("socket.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketName.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.c_str(), socketName.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string sources[] = {fifo, socketName, "/dev/zero", "/dev/null", folder.Path()};
    alarm(120);
    for (const std::string& source : sources) {
        std::string out = folder.File("none.ppt");
        EXPECT_EQ(Convert(source, out), kCorvaneCannotOpen) << source;
        EXPECT_FALSE(std::filesystem::exists(out)) << source;
    }
    alarm(0);
    close(listener);
}

// The document is read from its own path alone and never written. An
// output that names it (the same path, another spelling, a link either
// way) is refused with -5 before a page is rendered; a missing document is
// -2 even where the resource search would find a file of its name (beside
// the program, under the temporary folder); a PDF named like an embedded
// resource converts.
TEST_F(Conversion, TheSourceIsReadFromItsOwnPathAndNeverWritten)
{
    const std::string pdf = MakePdf(folder, "hello", helloPage), bytes = FileText(pdf);
    const std::string same = folder.File("same.ppt"), pid = std::to_string(getpid());
    const std::string shared = folder.File("shared"), besideProgram = ENGINE_TEST_BINARY_DIR "/beside-" + pid + ".pdf";
    std::filesystem::create_directory(shared);
    std::vector<std::string> documents = {same, folder.File("rc"), folder.File("GBK.unicodeMap"), besideProgram,
                                          shared + "/intemp-" + pid + ".pdf"};
    for (const std::string& document : documents)
        std::filesystem::copy_file(pdf, document);
    struct RemoveBesideProgram {
        std::string path;
        ~RemoveBesideProgram() { std::filesystem::remove(path); }
    } removeBesideProgram{besideProgram};
    ASSERT_EQ(symlink(same.c_str(), folder.File("link.ppt").c_str()), 0);
    ASSERT_EQ(link(same.c_str(), folder.File("hard.ppt").c_str()), 0);
    struct Case {
        const char* what;
        std::string source, output;
        std::string tmpdir; // empty: the test's own
        int result;
    };
    const Case cases[] = {
        {"the output is the source", same, same, "", kCorvaneNothingSaved},
        {"the output spells the source otherwise", same, folder.Path() + "/./same.ppt", "", kCorvaneNothingSaved},
        {"the output is a link to the source", same, folder.File("link.ppt"), "", kCorvaneNothingSaved},
        {"the source is a link to the output", folder.File("link.ppt"), same, "", kCorvaneNothingSaved},
        {"the output is a hard link of the source", same, folder.File("hard.ppt"), "", kCorvaneNothingSaved},
        {"missing, its name beside the program", folder.File("gone/beside-" + pid + ".pdf"), folder.File("1.ppt"), "",
         kCorvaneCannotOpen},
        {"missing, its name in the temporary folder", "intemp-" + pid + ".pdf", folder.File("2.ppt"), shared,
         kCorvaneCannotOpen},
        {"named like an embedded resource", folder.File("rc"), folder.File("rc.ppt"), "", kCorvaneOk},
        {"named like embedded language data", folder.File("GBK.unicodeMap"), folder.File("gbk.ppt"), "", kCorvaneOk},
    };
    for (const Case& c : cases) {
        std::optional<ScopedEnv> tmpdir;
        if (!c.tmpdir.empty())
            tmpdir.emplace("TMPDIR", c.tmpdir.c_str());
        g_lastDisplayedPage = 0;
        EXPECT_EQ(Convert(c.source, c.output), c.result) << c.what << "\n" << printed;
        if (c.result == kCorvaneOk) {
            EXPECT_TRUE(IsPresentationFile(c.output)) << c.what;
        } else {
            EXPECT_EQ(g_lastDisplayedPage, 0) << c.what << ": a page was rendered";
        }
        if (c.result == kCorvaneCannotOpen) {
            EXPECT_FALSE(std::filesystem::exists(c.output)) << c.what;
        } else if (c.result == kCorvaneNothingSaved) {
            EXPECT_NE(printed.find("Can't save '" + c.output + "': it is the document converted.\n"),
                      std::string::npos)
                << c.what << "\n" << printed;
        }
        for (const std::string& document : documents)
            EXPECT_EQ(FileText(document), bytes) << c.what << ": " << document << " changed";
        EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.ppt"))) << c.what;
        EXPECT_EQ(std::filesystem::hard_link_count(same), 2u) << c.what;
    }
}

// A presentation holds 4093 slides. More selected pages are refused before
// the first is rendered, with the reason; a page range converts such a
// document in parts.
TEST_F(Conversion, MorePagesThanAPresentationHoldsAreRefusedBeforeAnyIsRendered)
{
    const std::string pdf = folder.File("many.pdf");
    std::ofstream(pdf, std::ios::binary) << BlankPagesPdf(kMaxSlides + 1);
    ScopedScriptRunner capture(CaptureScript); // the program is not run: nothing is saved either way
    struct Case {
        const char* pageSet;
        int slides; // 0: refused
    };
    const Case cases[] = {
        {"", 0},
        {"1-9999", 0},
        {"2-4094", kMaxSlides},
        {"4090-4094", 5},
    };
    for (const Case& c : cases) {
        CorvaneSetup(c.pageSet);
        g_lastDisplayedPage = 0;
        capturedScript.clear();
        std::string out = folder.File("many.ppt");
        EXPECT_EQ(Convert(pdf, out), kCorvaneNothingSaved) << c.pageSet;
        if (c.slides == 0) {
            EXPECT_EQ(g_lastDisplayedPage, 0) << c.pageSet << ": a page was rendered";
            EXPECT_EQ(capturedScript, "") << c.pageSet << ": a program was made";
            EXPECT_NE(printed.find("Can't save '" + out + "': more pages are selected than the 4093 slides"),
                      std::string::npos)
                << printed;
        } else {
            EXPECT_EQ(Count(capturedScript, "ppPres.Slides.Add("), size_t(c.slides)) << c.pageSet;
        }
    }
}

// The writer reserves 20 MiB for its program up front. With the process's
// address space held to 8 MiB more than it uses once a conversion has run,
// the next conversion opens its document but cannot make its writer: it
// says so, returns -3 and saves nothing. Runs in a fresh process, whose
// limit ends with it and whose heap no earlier test has left free room in.
TEST_F(Conversion, AWriterThatCannotBeMadeGivesMinusThree)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
    const char* const childFolder = "CORVANE_TEST_LIMITED_FOLDER";
    if (const char* shared = std::getenv(childFolder)) { // the fresh process
        const std::string base = shared, pdf = base + "/hello.pdf";
        const std::string first = base + "/first.ppt", out = base + "/limited.ppt";
        int result = Corvane(pdf.c_str(), first.c_str(), "") != kCorvaneOk ? 10
                     : !LimitAddressSpace(rlim_t(8) << 20)                  ? 11
                                                                            : -Corvane(pdf.c_str(), out.c_str(), "");
        std::fflush(stdout);
        _exit(result);
    }
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::string first = folder.File("first.ppt"), out = folder.File("limited.ppt");
    ChildRun run = RunTestAfresh("Conversion.AWriterThatCannotBeMadeGivesMinusThree", childFolder, folder.Path());
    ASSERT_TRUE(WIFEXITED(run.status)) << "the child ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), -kCorvaneNoWriter);
    EXPECT_NE(run.printed.find("Can't create '" + out + "' file.\n"), std::string::npos) << run.printed;
    EXPECT_TRUE(IsPresentationFile(first));
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Prints every file and folder under the temporary path that another
// account could read or enter ("open <mode> <path>"), and how many page
// pictures are there. Links are passed by: their own mode means nothing.
// The test's own scratch folder is no concern of it.
std::string testsOwnFolder;

void ReportOpenTemporaryFiles(const char* step)
{
    if (std::strcmp(step, "deck written") != 0)
        return;
    int pictures = 0;
    using Walk = std::filesystem::recursive_directory_iterator;
    for (Walk entry(std::getenv("TMPDIR")); entry != Walk(); ++entry) {
        struct stat st;
        if (entry->path() == testsOwnFolder)
            entry.disable_recursion_pending();
        if (entry->path() == testsOwnFolder || lstat(entry->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        pictures += entry.depth() == 0 && entry->path().filename().string().rfind("tpf", 0) == 0;
        if ((st.st_mode & 077) != 0)
            std::printf("open %o %s\n", unsigned(st.st_mode & 0777), entry->path().c_str());
    }
    std::printf("pictures %d\n", pictures);
}

// While a conversion runs, the pages' pictures, the core's language data,
// the load's folder and its mark are for this account alone, under the
// usual umask too. Looked at while the deck is saved, when they all exist;
// in a fresh process, whose load folder is made under that temporary path.
TEST_F(Conversion, NothingMadeInTheTemporaryPathIsOpenToOtherAccounts)
{
    const char* const childFolder = "CORVANE_TEST_PRIVATE_FOLDER";
    if (const char* shared = std::getenv(childFolder)) { // the fresh process
        const std::string base = shared;
        setenv("TMPDIR", (base + "/temp").c_str(), 1); // where this load's folder is, not this fixture's
        testsOwnFolder = folder.Path();
        SetWriterStepHook(ReportOpenTemporaryFiles);
        int result = Corvane((base + "/pages.pdf").c_str(), (base + "/pages.ppt").c_str(), "");
        std::fflush(stdout);
        _exit(-result);
    }
    MakePdf(folder, "pages", helloPage);
    const mode_t umaskBefore = umask(022);
    // Under the fixture's temporary path.
    ChildRun run = RunTestAfresh("Conversion.NothingMadeInTheTemporaryPathIsOpenToOtherAccounts", childFolder,
                                 folder.Path());
    umask(umaskBefore);
    ASSERT_TRUE(WIFEXITED(run.status)) << "the child ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
    EXPECT_NE(run.printed.find("pictures 1\n"), std::string::npos) << run.printed;
    EXPECT_EQ(run.printed.find("open "), std::string::npos) << run.printed;
}

// The width and height a PNG file's header gives, "W H"; empty when the
// file is no PNG.
std::string PngSize(const std::string& path)
{
    const std::string header = Bytes(path, 24);
    if (header.size() < 24 || header.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0)
        return "";
    auto field = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value << 8 | uint8_t(header[i]);
        return std::to_string(value);
    };
    return field(16) + " " + field(20);
}

// Prints the slides of the program and the size of each page picture,
// then runs it.
int ReportPicturesThenRun(const char* script)
{
    std::printf("slides %zu\n", Count(script, "ppPres.Slides.Add("));
    for (const std::string& picture : g_tempFiles)
        std::printf("picture %s\n", PngSize(picture).c_str());
    return RunScript(script);
}

// A poster page between two letter pages, converted in a fresh process
// whose address space may grow by only so much, from too little for
// anything to enough for all. Memory that runs out anywhere is -3 with no
// presentation; otherwise every page is a slide with its whole picture.
TEST_F(Conversion, MemoryRunningOutIsMinusThreeOrEveryPageIsWhole)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
    const char* const childRun = "CORVANE_TEST_HEADROOM";
    if (const char* shared = std::getenv(childRun)) { // the fresh process: "<headroom> <folder>"
        char* folderName = nullptr;
        const rlim_t headroom = std::strtoull(shared, &folderName, 10);
        const std::string base = folderName + 1, pdf = base + "/three.pdf", out = base + "/three.ppt";
        ScopedScriptRunner report(ReportPicturesThenRun);
        malloc_trim(0);
        int result = LimitAddressSpace(headroom) ? -Corvane(pdf.c_str(), out.c_str(), "") : 10;
        std::fflush(stdout);
        _exit(result);
    }
    MakePdf(folder, "three", R"(%!PS
/Helvetica findfont 24 scalefont setfont
<< /PageSize [612 792] >> setpagedevice 72 700 moveto (Letter) show 0 0 1 setrgbcolor 72 72 200 100 rectfill showpage
<< /PageSize [4000 4000] >> setpagedevice 1 0 0 setrgbcolor 100 100 3000 3000 rectfill showpage
<< /PageSize [612 792] >> setpagedevice 72 700 moveto (Letter) show 0 1 0 setrgbcolor 72 72 200 100 rectfill showpage
)");
    const double dpi = ResolutionToFit(4000);
    const std::string letter = std::to_string(PixelSide(612, dpi)) + " " + std::to_string(PixelSide(792, dpi));
    const std::string whole = "slides 3\npicture " + letter + "\npicture 4032 4032\npicture " + letter + "\n";
    const std::string out = folder.File("three.ppt");
    int refused = 0, converted = 0;
    for (rlim_t headroom = rlim_t(16) << 20; headroom <= (rlim_t(256) << 20); headroom += rlim_t(16) << 20) {
        SCOPED_TRACE(std::to_string(headroom >> 20) + " MiB more");
        std::filesystem::remove(out);
        ChildRun run = RunTestAfresh("Conversion.MemoryRunningOutIsMinusThreeOrEveryPageIsWhole", childRun,
                                     std::to_string(headroom) + " " + folder.Path());
        ASSERT_TRUE(WIFEXITED(run.status)) << "the child ended by signal " << WTERMSIG(run.status) << "\n"
                                           << run.printed;
        const int result = -WEXITSTATUS(run.status);
        if (result == kCorvaneNoWriter) {
            ++refused;
            EXPECT_FALSE(std::filesystem::exists(out));
            // Memory that runs out while a picture is saved names the picture.
            const bool named = run.printed.find("Can't create '" + out + "' file.\n") != std::string::npos ||
                               run.printed.find("Can't write the picture of page ") != std::string::npos;
            EXPECT_TRUE(named) << run.printed;
        } else {
            ++converted;
            ASSERT_EQ(result, kCorvaneOk) << run.printed;
            EXPECT_NE(run.printed.find(whole), std::string::npos) << run.printed;
            EXPECT_TRUE(IsPresentationFile(out));
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(converted, 0);
}

// Memory that runs out while the page set is made leaves a set of no page,
// never the pages of an earlier or a partly read set, and never an
// exception for the caller's thread.
TEST(PageSetup, MemoryRunningOutSelectsNoPage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
    ChildRun run = RunInChild([] {
        std::string range;
        for (int n = 1; range.size() < (size_t(8) << 20); n += 2)
            range += std::to_string(n) + ",";
        CorvaneSetup("1-9");
        malloc_trim(0);
        if (!LimitAddressSpace(rlim_t(1) << 20))
            return 10;
        int result = CorvaneSetup(range.c_str());
        return result != kCorvaneNoWriter ? 11 : IsPageSelected(1) || IsPageSelected(2) ? 12 : 0;
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << "the child ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

// Calls from two threads at once are served one after the other, each
// converting its own document.
TEST_F(Conversion, CallsFromTwoThreadsAtOnceBothConvert)
{
    const std::string pdfs[2] = {MakePdf(folder, "one", helloPage), MakePdf(folder, "two", twoPages)};
    for (int round = 0; round < 3; ++round) {
        int results[2] = {1, 1};
        std::string outs[2];
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            outs[i] = folder.File("thread" + std::to_string(round) + std::to_string(i) + ".ppt");
            threads.emplace_back([&, i] { results[i] = Corvane(pdfs[i].c_str(), outs[i].c_str(), ""); });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(results[i], kCorvaneOk) << "round " << round << ", thread " << i;
            EXPECT_TRUE(IsPresentationFile(outs[i])) << outs[i];
        }
    }
    EXPECT_TRUE(FilesIn(temp()).empty()) << "temporary pictures left behind";
}

// Pipes through which a process tells a child forked from it to convert,
// and hears that it has.
int g_tellChild = -1, g_childDone = -1;

// At the call's first language-data file, lets the child convert in full.
void ChildConvertsMeanwhile(const char* step)
{
    char done = 0;
    if (g_tellChild >= 0 && std::strcmp(step, "passing file written") == 0) {
        if (write(g_tellChild, "g", 1) != 1 || read(g_childDone, &done, 1) != 1)
            std::abort();
        g_tellChild = -1;
    }
}

// A process forked after the load shares the load's folder: a conversion
// in it, run from start to end while its parent's conversion copies the
// language data, leaves the parent's copy alone, and both convert.
TEST_F(Conversion, AProcessForkedAfterTheLoadConvertsBesideItsParent)
{
    const std::string pdf = MakePdf(folder, "hello", helloPage);
    const std::string outs[2] = {folder.File("parent.ppt"), folder.File("child.ppt")};
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        if (read(go[0], &byte, 1) != 1)
            _exit(100);
        const int result = Corvane(pdf.c_str(), outs[1].c_str(), "");
        _exit(write(done[1], "d", 1) == 1 && result == kCorvaneOk ? 0 : 101);
    }
    g_tellChild = go[1];
    g_childDone = done[0];
    WriterStepHook previous = SetWriterStepHook(ChildConvertsMeanwhile);
    const int result = Convert(pdf, outs[0]);
    SetWriterStepHook(previous);
    const bool childTold = g_tellChild < 0;
    if (!childTold)
        (void)!write(go[1], "g", 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {go[0], go[1], done[0], done[1]})
        close(fd);
    ASSERT_TRUE(childTold) << "the parent's call copied no language data";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(result, kCorvaneOk) << printed;
    for (const std::string& out : outs)
        EXPECT_TRUE(IsPresentationFile(out)) << out;
}

std::atomic<bool> g_firstRunHeld{false};
std::atomic<bool> g_releaseFirstRun{false};
std::vector<size_t> g_slidesRun;

// Holds the first program until released, then runs it; notes the slides
// of each.
int HoldFirstRunThenRun(const char* script)
{
    g_slidesRun.push_back(Count(script, "ppPres.Slides.Add("));
    if (!g_firstRunHeld.exchange(true))
        while (!g_releaseFirstRun)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return RunScript(script);
}

// A call made while another thread's call runs waits until it has ended:
// the page set too is not changed under a running conversion.
TEST_F(Conversion, ACallWaitsForTheRunningOne)
{
    const std::string pdf = MakePdf(folder, "two", twoPages);
    const std::string first = folder.File("first.ppt"), second = folder.File("second.ppt");
    ScopedScriptRunner hold(HoldFirstRunThenRun);
    g_slidesRun.clear();
    g_firstRunHeld = false;
    g_releaseFirstRun = false;
    int firstResult = 1, secondResult = 1;
    std::atomic<bool> secondDone{false};
    std::thread running([&] { firstResult = Corvane(pdf.c_str(), first.c_str(), ""); });
    while (!g_firstRunHeld)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::thread waiting([&] {
        CorvaneSetup("2");
        secondResult = Corvane(pdf.c_str(), second.c_str(), "");
        secondDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(secondDone) << "the second call ran beside the first";
    g_releaseFirstRun = true;
    running.join();
    waiting.join();
    EXPECT_EQ(firstResult, kCorvaneOk);
    EXPECT_EQ(secondResult, kCorvaneOk);
    EXPECT_TRUE(IsPresentationFile(first));
    EXPECT_TRUE(IsPresentationFile(second));
    EXPECT_EQ(g_slidesRun, (std::vector<size_t>{2, 1})) << "the page set changed under the first call";
}

TEST_F(Conversion, AnExistingPresentationIsReplaced)
{
    std::string pdf = MakePdf(folder, "hello", helloPage);
    std::string out = folder.File("again.ppt");
    std::ofstream(out) << "old";
    EXPECT_EQ(Convert(pdf, out), kCorvaneOk);
    EXPECT_TRUE(IsPresentationFile(out));
}

// Conversions running beside this test end such processes too. A round
// counts only when this call's own trace shows that it found the process
// still running (exit code 259, STILL_ACTIVE) and ended it, and the process
// has ended by the time the call returns; a process that something else
// ended first is started afresh.
TEST_F(Conversion, EndsRunningPresentationApplicationsFirst)
{
    pid_t other = StartNamed(folder, "viewer.exe");
    std::string missing = folder.File("missing.pdf");
    int rounds = 0;
    for (int attempt = 0; attempt < 20 && rounds < 3; ++attempt) {
        pid_t application = StartNamed(folder, "POWERPNT.EXE");
        EXPECT_EQ(Convert(missing, folder.File("x.ppt")), kCorvaneCannotOpen);
        const std::string pid = std::to_string(application);
        const std::string trace = "POWERPNT.EXE (PID to terminate: " + pid + ")\nExit code for powerpnt.exe: 259\n"
                                  "Process: " + pid + ", was succesful terminated.\n";
        if (printed.find(trace) == std::string::npos && EndsWithin(application, 0)) {
            Stop(application); // ended by another conversion before this one looked
            continue;
        }
        EXPECT_NE(printed.find(trace), std::string::npos) << printed;
        EXPECT_TRUE(EndsWithin(application, 200)) << "still running after the call";
        EXPECT_TRUE(EndsKilled(application));
        ++rounds;
    }
    EXPECT_EQ(rounds, 3);
    EXPECT_TRUE(StillRunning(other)) << "a process named otherwise was ended";
    Stop(other);
}

} // namespace
