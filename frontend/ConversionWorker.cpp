#include "frontend/ConversionWorker.h"

#include "engine/Corvane.h"
#include "frontend/AppSettings.h"
#include "frontend/FileList.h"
#include "frontend/OutputNaming.h"
#include "platform/win32/ListView.h"

#include <string>

namespace {

// What the run takes from the settings when it starts.
struct RunSettings {
    bool otherFolder = false;
    CString outputFolder;
    bool customRange = false;
    CString pageRange;
    CString password;
    BOOL overwrite = FALSE;
};

RunSettings TakeSettings()
{
    RunSettings run;
    CAppSettings* settings = CAppSettings::Instance();
    if (!settings)
        return run;
    int location = 0, page = 0, overwrite = 0;
    settings->GetOutputLocation(location);
    settings->GetOutputFolder(run.outputFolder);
    settings->GetCvtPage(page);
    settings->GetCvtPages(run.pageRange);
    settings->GetPDFPWD(run.password);
    settings->GetOverwrite(overwrite);
    run.otherFolder = location == 1;
    run.outputFolder = OutputFolderPath(run.outputFolder);
    run.customRange = page == 1;
    run.pageRange.Trim();
    run.overwrite = overwrite == 1;
    return run;
}

// The text before the path's last separator; empty when it has none.
CString SourceFolder(const CString& path)
{
    size_t separator = path.Text().rfind('/');
    return separator == std::string::npos ? CString() : CString(path.Text().substr(0, separator));
}

void NoteSourceFolder(ConversionJob& job, int row, const CString& folder)
{
    if (row == 0) {
        job.outcome.strFirstSourceFolder = folder;
        job.outcome.bSingleSourceFolder = TRUE;
    } else if (job.outcome.bSingleSourceFolder && !(folder == job.outcome.strFirstSourceFolder)) {
        job.outcome.bSingleSourceFolder = FALSE;
    }
}

// The folder without the separators at its end, "/" kept.
CString WithoutEndSeparators(const CString& folder)
{
    std::string text = folder.Text();
    while (text.size() > 1 && IsPathSeparator(text.back()))
        text.pop_back();
    return CString(text);
}

// The output path; an output folder that could not be made sends the deck
// beside its source, and the run notes the folder.
CString OutputPathFor(const RunSettings& run, ConversionJob& job, const CString& source, const CString& folder,
                      OutputClaim* claim)
{
    if (!run.otherFolder)
        return MakeOutputPath(folder, source, "ppt", run.overwrite, claim);
    CString output = MakeOutputPath(run.outputFolder, source, "ppt", run.overwrite, claim);
    const CString chosen = WithoutEndSeparators(run.outputFolder);
    if (!chosen.IsEmpty() && !(chosen == folder) && SourceFolder(output) == folder)
        job.outcome.strUnmadeOutputFolder = chosen;
    return output;
}

// setupResult is CorvaneSetup's: a page set that could not be made fails
// every row with its code, and no row is converted with a wrong set.
void ConvertRow(const RunSettings& run, int setupResult, ConversionJob& job, int row)
{
    HWND list = job.hwndList;
    // In view before it reads "Converting", so a row never shows that
    // status out of sight.
    EnsureRowVisible(list, row);
    SetRowStatus(list, row, kRowConverting, kConvertingStatus);
    CString source = GetRowText(list, row, 0);
    CString folder = SourceFolder(source);
    NoteSourceFolder(job, row, folder);
    OutputClaim claim;
    CString output = OutputPathFor(run, job, source, folder, &claim);
    int result = setupResult != 0 ? setupResult : Corvane(source, output, run.password);
    DropOutputClaim(output, claim);
    std::string status = result == 0 ? kCompletedStatus : "Error: " + std::to_string(result);
    SetRowStatus(list, row, result == 0 ? kRowCompleted : kRowFailed, status.c_str());
    ++(result == 0 ? job.outcome.nCompleted : job.outcome.nFailed);
}

} // namespace

DWORD ConversionWorker(LPVOID lpParameter)
{
    auto* job = static_cast<ConversionJob*>(lpParameter);
    RunSettings run = TakeSettings();
    job->outcome = RunOutcome();
    int count = int(SendMessageA(job->hwndList, LVM_GETITEMCOUNT, 0, 0));
    const int setupResult = CorvaneSetup(run.customRange ? run.pageRange : "");
    for (int row = 0; row < count; ++row) {
        ConvertRow(run, setupResult, *job, row);
        if (job->bStop)
            break;
    }
    SendMessageA(job->hwndMain, WM_CONVERSION_DONE, 0, 0);
    return 0;
}
