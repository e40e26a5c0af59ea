// The file list on screen for the benchmarks: the toolkit started, a frame
// holding the list with its columns, shown.
#pragma once

#include <cstdio>

#include <wx/app.h>
#include <wx/frame.h>

#include "frontend/FileList.h"
#include "frontend/FileListCtrl.h"

struct ListOnScreen {
    wxFrame* frame = nullptr;
    CFileListCtrl* view = nullptr;
};

// Null members when there is no display to show it on.
inline ListOnScreen ShowList(int& argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run -a\n");
        return {};
    }
    wxTheApp->CallOnInit();
    ListOnScreen shown;
    shown.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(640, 480));
    shown.view = new CFileListCtrl(shown.frame, wxID_ANY, wxRect(0, 0, 630, 390));
    InitFileList(shown.view->GetHwnd(), 600);
    shown.view->ShowColumns();
    shown.frame->Show();
    wxTheApp->Yield();
    return shown;
}
