// Measures adding a dropped folder of 5 000, 10 000 and 20 000 PDF files
// to the main window's file list as the toolkit shows it: the folder is
// searched on its thread and listed a slice at a time, as a drop does.
// Needs an X server:
//   xvfb-run -a FileListAddBenchmark [folder for the files]
// Prints the seconds of each add and the time per file, which stays flat
// while the add is linear.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "ListOnScreen.h"
#include "frontend/FileAdder.h"

namespace {

namespace fs = std::filesystem;

const int kStatusId = 100;

void MakeFolder(const fs::path& folder, int files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < files; i++)
        std::ofstream(folder / ("report" + std::to_string(100000 + i) + ".pdf")) << "%PDF-1.4\n";
}

// Seconds from the drop to the last row shown.
double TimeAdd(wxFrame* frame, CFileListCtrl& view, const fs::path& folder) {
    SendMessageA(view.GetHwnd(), LVM_DELETEALLITEMS, 0, 0);
    wxTheApp->Yield();
    CFileAdder adder(frame, view, kStatusId, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CString> dropped{CString(folder.string())};
    adder.Add([dropped] { return FindDroppedPdfs(dropped); });
    while (adder.IsBusy()) {
        wxTheApp->Yield();
        wxMilliSleep(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "FileListAddBenchmark";
    argc = 1;
    const ListOnScreen shown = ShowList(argc, argv);
    if (!shown.view)
        return 1;
    wxFrame* frame = shown.frame;
    CFileListCtrl* view = shown.view;
    new wxStaticText(frame, kStatusId, "", wxPoint(0, 400), wxSize(300, 40));

    std::printf("%8s %10s %14s\n", "files", "seconds", "us per file");
    for (int files : {5000, 10000, 20000}) {
        const fs::path folder = base / std::to_string(files);
        MakeFolder(folder, files);
        const double seconds = TimeAdd(frame, *view, folder);
        if (view->GetRowCount() != files)
            std::fprintf(stderr, "listed %d of %d\n", view->GetRowCount(), files);
        std::printf("%8d %10.3f %14.1f\n", files, seconds, seconds * 1e6 / files);
    }
    fs::remove_all(base);
    frame->Destroy();
    wxEntryCleanup();
    return 0;
}
