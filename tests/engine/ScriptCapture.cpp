/*
 * Provides the shared fixtures for the engine tests. Capture sits behind a ScriptCapture and
 * records the script text and the number of runs instead of running anything. WriteFixtureSlides
 * takes a PDF through the core's raster and text devices page by page and hands each page to
 * WriteSlide. PrivateTempFolder makes a fresh folder, points TMPDIR at it for its lifetime and
 * removes it afterwards. The remaining helpers split script text, run shell commands and register
 * fonts on demand.
 */
#include "ScriptCapture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <TextOutputDev.h>
#include <splash/SplashBitmap.h>

#include "engine/PageBitmap.h"
#include "engine/ScriptWriter.h"
#include "engine/TextBoxes.h"
#include "engine/resources/InstalledFonts.h"

namespace {

// Shared by every ScriptCapture: constructing one clears both values, so a new capture never sees
// an earlier test's script.
std::string g_captured;
int g_runs = 0;

int Capture(const char* script)
{
    g_captured = script;
    ++g_runs;
    // The fixed 7 lets tests check that FinishAndRunScript passes back whatever the runner
    // returned.
    return 7;
}

void IgnoreCoreErrors(ErrorCategory, Goffset, const char*) { }

} // namespace

ScriptCapture::ScriptCapture() : runner_(Capture)
{
    g_captured.clear();
    g_runs = 0;
}

ScriptCapture::~ScriptCapture() = default;

const std::string& ScriptCapture::Text()
{
    return g_captured;
}

int ScriptCapture::Runs()
{
    return g_runs;
}

std::string FixturePdf(const std::string& name)
{
    return std::string(WRITER_FIXTURES) + "/" + name;
}

int WriteFixtureSlides(ScriptWriter* writer, const std::string& pdfPath, TextMode textMode,
                       const std::vector<int>& pages)
{
    // The core needs globalParams before a PDFDoc can be opened, so it is made here only if no
    // test made one first.
    if (!globalParams)
        globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(IgnoreCoreErrors);
    PDFDoc doc(std::make_unique<GooString>(pdfPath));
    if (!doc.isOk())
        return -1;
    SplashColor white = { 255, 255, 255 };
    SplashOutputDev raster(splashModeBGR8, 1, false, white, true);
    raster.startDoc(&doc);
    const int count = doc.getNumPages();
    std::vector<int> selected = pages;
    // The condition checks pages.empty() on every pass, so an empty list selects pages 1 to count
    // and a non-empty one adds nothing.
    for (int n = 1; pages.empty() && n <= count; ++n)
        selected.push_back(n);
    int written = 0;
    for (int n : selected) {
        doc.displayPage(&raster, n, 150, 150, 0, false, true, false);
        TextOutputDev text(nullptr, true, 0.0, false, false);
        doc.displayPage(&text, n, 150, 150, 0, false, true, false);
        // The progress stays under 100 even on the last page; with count 3, page 1 gives int(99 /
        // 3) = 33 and page 3 gives int(299 / 3) = 99.
        int percentage = int((n * 100.0 - 1) / count);
        PageBitmap bitmap = PageBitmapOf(raster.getBitmap());
        TextDevicePage pageText(&text);
        // Counts only slides that came out as Written; skipped or failed pages add 0.
        written += WriteSlide(writer, &bitmap, &pageText, textMode, 1, percentage).outcome == SlideOutcome::Written;
    }
    return written;
}

std::vector<std::string> Lines(const std::string& script)
{
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string TextBoxPart(const std::string& script)
{
    std::size_t from = script.find("\nSet ppShape = ");
    std::size_t to = script.find("\nppApp.Presentations(1).SaveAs");
    // Returns an empty string if either marker is missing or the save line comes before the first
    // text box; otherwise the slice starts at the newline before "Set ppShape" and stops just
    // before the save line.
    if (from == std::string::npos || to == std::string::npos || to < from)
        return std::string();
    return script.substr(from, to - from);
}

int RunTool(const std::string& command, std::string* output)
{
    CommandResult run = RunProgram({"/bin/sh", "-c", command});
    if (output)
        *output = run.output;
    return run.status;
}

namespace {

std::string MakePrivateFolder()
{
    // Static, so the base is read once, on the first call; later calls are not moved by the TMPDIR
    // an earlier PrivateTempFolder set.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string templ = (base / "engine-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place; on failure the path is empty, which the destructor
    // treats as nothing to remove.
    return mkdtemp(templ.data()) ? templ : std::string();
}

} // namespace

// tmpdir_ takes path_.c_str(), so path_ has to be made first.
PrivateTempFolder::PrivateTempFolder() : path_(MakePrivateFolder()), tmpdir_("TMPDIR", path_.c_str())
{
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (!path_.empty())
        std::filesystem::remove_all(path_);
}

void LoadInstalledFontFamilies()
{
    if (!globalParams)
        globalParams = std::make_unique<GlobalParams>();
    RegisterWindowsFonts(globalParams.get());
}
