#include "frontend/DesktopShell.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "frontend/DefaultOpener.h"
#include "frontend/FileNames.h"

namespace {

DesktopShell g_desktop;
DesktopShell* g_shell = &g_desktop;

long IconStyle(UINT type) {
    // Only the icon bits count; any other icon value gives 0, a box without an icon.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return wxICON_ERROR;
    case MB_ICONEXCLAMATION:
        return wxICON_WARNING;
    case MB_ICONINFORMATION:
        return wxICON_INFORMATION;
    }
    return 0;
}

// `owner` may have closed since the box was asked for: the box then has
// no owner.
void SayNothingCouldOpen(wxWindow* owner, const std::string& target) {
    // The owner is used only while it is still a listed top-level window that is not being
    // deleted.
    auto* top = owner && wxTopLevelWindows.Find(owner) && !owner->IsBeingDeleted()
                    ? dynamic_cast<wxTopLevelWindow*>(owner)
                    : nullptr;
    // The box takes its owner's title as caption; without an owner the caption is empty.
    const std::string caption = top ? top->GetTitle().utf8_string() : std::string();
    Shell().MessageBox(top, "Nothing could open " + FileNameForDisplay(target).utf8_string() + ".", caption,
                       MB_ICONERROR);
}

}  // namespace

int DesktopShell::MessageBox(wxWindow* owner, const std::string& text, const std::string& caption, UINT type) {
    wxMessageDialog box(owner, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | IconStyle(type));
    box.ShowModal();
    // The box has only an OK button, so IDOK is returned whatever closed it.
    return IDOK;
}

bool DesktopShell::PickPdfFiles(wxWindow* owner, std::vector<std::string>& paths) {
    wxFileDialog picker(owner, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, "PDF Files (*.pdf)|*.pdf;*.PDF",
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (picker.ShowModal() != wxID_OK)
        return false;
    wxArrayString chosen;
    picker.GetPaths(chosen);
    for (const wxString& path : chosen)
        paths.push_back(FileSystemName(path));
    return true;
}

bool DesktopShell::PickFolder(wxWindow* owner, const std::string& prompt, std::string& path) {
    wxDirDialog picker(owner, wxString::FromUTF8(prompt), wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (picker.ShowModal() != wxID_OK)
        return false;
    path = FileSystemName(picker.GetPath());
    return true;
}

// The opener's thread hands a failure to the UI thread; the window is
// waited for without freezing it.
bool DesktopShell::Open(const std::string& target, std::function<void()> failed) {
    return StartOpener(target, [failed = std::move(failed)](bool opened) {
        // The callback runs on the opener's thread; CallAfter moves the failure to the UI thread,
        // and nothing runs when no app exists.
        if (!opened && failed && wxTheApp)
            wxTheApp->CallAfter(failed);
    });
}

bool OpenOrSay(wxWindow* window, const std::string& target) {
    // Taken now, since `window` itself may be gone when a late failure is reported.
    wxWindow* owner = window ? wxGetTopLevelParent(window) : nullptr;
    auto say = [owner, target] { SayNothingCouldOpen(owner, target); };
    // The same message serves both cases: passed on for a late failure, or shown here when nothing
    // could start.
    if (Shell().Open(target, say))
        return true;
    say();
    return false;
}

DesktopShell& Shell() { return *g_shell; }

DesktopShell* SetShell(DesktopShell* shell) {
    DesktopShell* old = g_shell;
    // Null restores the static desktop shell, so g_shell is never null.
    g_shell = shell ? shell : &g_desktop;
    return old;
}
