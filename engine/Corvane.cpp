#include "engine/Corvane.h"

#include "engine/BaseFonts.h"
#include "engine/CallLock.h"
#include "engine/DisplayPage.h"
#include "engine/DocumentOpen.h"
#include "engine/EngineApp.h"
#include "engine/EngineOutputDevs.h"
#include "engine/OutputWritten.h"
#include "engine/PageBitmap.h"
#include "engine/PageSet.h"
#include "engine/RenderResolution.h"
#include "engine/ScriptHost.h"
#include "engine/ScriptWriter.h"
#include "engine/ScriptWriterTempFiles.h"
#include "engine/TempFolder.h"
#include "engine/TerminateProcesses.h"
#include "engine/TextBoxes.h"
#include "engine/resources/CoreData.h"
#include "engine/resources/DisplayFonts.h"
#include "engine/resources/InstalledFonts.h"
#include "engine/resources/PlainFiles.h"
#include "platform/com/ComRuntime.h"

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr int pictureOn = 1;

void SilentError(ErrorCategory, Goffset, const char*) {}

// The private folder, inside this load's temporary folder, that the core
// takes its language data from.
// The process that loaded the library.
const pid_t g_loadProcess = getpid();

// The core's language data for this call. A process forked after the load
// shares the load's folder: it keeps a copy of its own, so that conversions
// in both never rewrite or remove each other's.
std::string CoreDataFolder()
{
    const std::string folder = std::string(g_tempFolder) + "coredata";
    return getpid() == g_loadProcess ? folder : folder + "-" + std::to_string(getpid());
}

// The conversion cannot make the files it needs: no presentation is written.
int CannotCreate(const char* outputPath)
{
    std::printf("Can't create '%s' file.\n", outputPath);
    return kCorvaneNoWriter;
}

// A folder the conversion works in cannot be made: nothing is written.
int CannotMakeFolder(const char* what, const std::string& folder, int error)
{
    const char* reason = folder.empty() ? "there is no temporary path"
                         : error != 0   ? std::strerror(error)
                                        : "it cannot be made";
    std::printf("Can't create %s '%s': %s.\n", what, folder.c_str(), reason);
    return kCorvaneNoWriter;
}

// A presentation the application would refuse to save: nothing is written.
int CannotSave(const char* outputPath, const char* reason)
{
    std::printf("Can't save '%s': %s.\n", outputPath, reason);
    return kCorvaneNothingSaved;
}

int SelectedPageCount(PDFDoc* doc)
{
    int count = 0;
    for (int n = 1; n <= doc->getNumPages(); ++n)
        count += IsPageSelected(n);
    return count;
}

struct WriterDiscard {
    void operator()(ScriptWriter* writer) const { DiscardScriptWriter(writer); }
};
using WriterHandle = std::unique_ptr<ScriptWriter, WriterDiscard>;

// trunc(((n - first + 1) * 100 - 1) / (last - first + 1)): 99 for the last page.
int ProgressPercentage(int n, int first, int last)
{
    return int((double(n - first + 1) * 100.0 - 1.0) / double(last - first + 1));
}

// The page picture could not be written: what, where and why.
void PictureNotWritten(int page, const PictureResult& picture)
{
    if (picture.outcome == PictureOutcome::NoName)
        std::printf("Can't create the picture of page %d in '%s': %s.\n", page, picture.path.c_str(),
                    picture.reason.c_str());
    else
        std::printf("Can't write the picture of page %d to '%s': %s.\n", page, picture.path.c_str(),
                    picture.reason.c_str());
}

// How writing the document's slides ended.
enum class SlidesOutcome {
    Written, // at least one slide
    NoSlide, // no selected page gave a slide
    Failed,  // a page could not be written; its line is printed
};

// A page number the page tree gives no page (it loops, or its count is
// wrong): the core has nothing to render, the other pages convert.
void PageLeftOut(const char* pdfPath, int page)
{
    std::printf("Page %d of '%s' is left out: its page tree holds no such page.\n", page, pdfPath);
}

// Renders and writes every selected page.
SlidesOutcome WriteSlides(PDFDoc* doc, ScriptWriter* writer, const char* pdfPath, const char* outputPath)
{
    const int first = 1, last = doc->getNumPages();
    const double dpi = DocumentResolution(doc);
    auto raster = std::make_unique<EngineSplashOutputDev>();
    raster->startDoc(doc);
    int slides = 0;
    for (int n = first; n <= last; ++n) {
        if (!IsPageSelected(n))
            continue;
        if (!doc->getPage(n)) {
            PageLeftOut(pdfPath, n);
            continue;
        }
        DisplayPage(doc, raster.get(), n, dpi);
        auto text = std::make_unique<EngineTextOutputDev>();
        DisplayPage(doc, text.get(), n, dpi);
        PageBitmap bitmap = PageBitmapOf(raster->getBitmap());
        const PixelSize size = PagePixelSize(doc, n, dpi);
        if (size.width > 0 && (bitmap.width != size.width || bitmap.height != size.height)) {
            CannotCreate(outputPath); // the core's stand-in for a bitmap it had no memory for
            return SlidesOutcome::Failed;
        }
        TextDevicePage pageText(text.get());
        SlideResult slide = WriteSlide(writer, &bitmap, &pageText, TextMode::Blocks, pictureOn,
                                       ProgressPercentage(n, first, last));
        switch (slide.outcome) {
        case SlideOutcome::Written:
            ++slides;
            break;
        case SlideOutcome::Skipped:
            break;
        case SlideOutcome::NoMemory:
            CannotCreate(outputPath);
            return SlidesOutcome::Failed;
        case SlideOutcome::PictureFailed:
            PictureNotWritten(n, slide.picture);
            return SlidesOutcome::Failed;
        }
    }
    return slides > 0 ? SlidesOutcome::Written : SlidesOutcome::NoSlide;
}

// Why the program left no presentation at the output path.
std::string UnsavedReason(const ScriptReport& report)
{
    std::string reason = report.error;
    if (report.ending == ScriptEnding::NotRun)
        reason = "the program that saves it was not run";
    else if (reason.empty())
        reason = "the presentation application saved nothing";
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n'))
        reason.pop_back();
    return reason;
}

int Convert(const char* pdfPath, const char* outputPath, const char* password, const OutputWatch& output)
{
    std::unique_ptr<PDFDoc> doc = OpenDocument(pdfPath, password);
    if (!doc)
        return kCorvaneCannotOpen;
    if (SelectedPageCount(doc.get()) > kMaxSlides)
        return CannotSave(outputPath, ("more pages are selected than the " + std::to_string(kMaxSlides) +
                                       " slides a presentation holds").c_str());
    WriterHandle writer(CreateScriptWriter(outputPath));
    if (!writer)
        return CannotCreate(outputPath);
    const SlidesOutcome slides = WriteSlides(doc.get(), writer.get(), pdfPath, outputPath);
    if (slides == SlidesOutcome::Failed)
        return kCorvaneNoWriter;
    doc.reset();  // the program needs none of the document: its memory goes to the program's run
    FinishAndRunScript(writer.release());
    if (!output.Written()) {
        const int unsaved = CannotSave(outputPath, UnsavedReason(LastScriptReport()).c_str());
        return slides == SlidesOutcome::Written ? unsaved : kCorvaneNoSlide;
    }
    return slides == SlidesOutcome::Written ? kCorvaneOk : kCorvaneNoSlide;
}

// The core's settings for one call, over its private copy of the language
// data; both go when the call ends, however it ends.
class CoreSettings {
public:
    CoreSettings() : coreData_(CoreDataFolder()) {}
    ~CoreSettings()
    {
        ForgetDisplayFonts(globalParams.get());
        globalParams.reset();
        RemoveCoreDataFolder(coreData_);
    }
    CoreSettings(const CoreSettings&) = delete;
    CoreSettings& operator=(const CoreSettings&) = delete;

    bool Install()
    {
        if (PrepareCoreDataFolder(coreData_) < 0)
            return false;
        // The core keeps the folder's text: it outlives the settings object.
        globalParams = std::make_unique<GlobalParams>(coreData_.c_str());
        SetupBaseFonts(globalParams.get(), BaseFontFolder());
        globalParams->setTextEncoding("UTF-8");
        RegisterWindowsFonts(globalParams.get());
        return true;
    }

private:
    const std::string coreData_;
};

int ConvertWithCore(const char* pdfPath, const char* outputPath, const char* password, const OutputWatch& output)
{
    errno = 0;
    if (!TempFolderReady(g_tempFolder))
        return CannotMakeFolder("the temporary folder", g_tempFolder.Text(), errno);
    CoreSettings core;
    errno = 0;
    if (!core.Install())
        return CannotMakeFolder("the core's language data in", CoreDataFolder(), errno);
    return Convert(pdfPath, outputPath, password, output);
}

// An output that is the document itself is refused before anything else.
int Run(const char* pdfPath, const char* outputPath, const char* password, std::optional<OutputWatch>& output)
{
    if (IsSameFile(pdfPath, outputPath))
        return CannotSave(outputPath, "it is the document converted");
    TerminateProcessesByName("powerpnt.exe");
    CoInitialize(nullptr);
    setErrorCallback(SilentError);
    output.emplace(outputPath);
    return ConvertWithCore(pdfPath, outputPath, password, *output);
}

} // namespace

extern "C" int Corvane(const char* pdfPath, const char* outputPath, const char* password)
{
    if (!pdfPath || !outputPath)
        return kCorvaneCannotOpen;
    auto call = LockEngineCall();
    std::optional<OutputWatch> output;
    int result;
    try {
        result = Run(pdfPath, outputPath, password, output);
    } catch (const std::bad_alloc&) {
        // Memory run out: what the call made went as it unwound; the
        // presentation goes too if it was saved.
        if (output && output->Written())
            std::remove(outputPath);
        result = CannotCreate(outputPath);
    }
    DeleteTempFiles();
    return result;
}
