/*
 * Sets up and drives the main dialog for the window tests. SetUp gives each test a fresh work
 * folder named after its suite and test, points the registry variable at a file in that folder,
 * installs the recording shell and the message loop, and opens the dialog; TearDown undoes these
 * in reverse order. Clicks and drops are queued as events, then followed by Settle and a wait for
 * any background adding, so a test reads the list only once the files are in. Column reads each
 * row's own text, while ShownColumn reads what the view draws and maps a path cut in the middle
 * back to its whole.
 */
#include "MainWindowFixture.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <wx/dataobj.h>

#include "frontend/App.h"
#include "frontend/DialogTemplate.h"
#include "frontend/FileNames.h"

void MainWindowFixture::SetUp() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::path(GUI_SCREENSHOT_DIR) / "work" / (std::string(info->test_suite_name()) + "." + info->name());
    // Removing the folder first clears files and registry left there by an earlier run of the same
    // test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The third argument, 1, overwrites any registry path already set in the environment.
    setenv("VANTREL_REGISTRY", (dir / "registry").c_str(), 1);
    SetShell(&shell);
    AddMessageLoop(&loop);
    // The pump is made only after its loop has been added.
    pump = std::make_unique<WxMessagePump>(loop);
    OpenDialog();
}

void MainWindowFixture::TearDown() {
    // The dialog goes first, while the pump and loop it may still post to are in place.
    CloseDialogNow();
    pump.reset();
    RemoveMessageLoop();
    SetShell(nullptr);
}

void MainWindowFixture::OpenDialog() {
    auto* created = new CMainDialog;
    ASSERT_TRUE(created->Create());
    // The weak reference is set only once Create has succeeded.
    dialog = created;
    dialog->Show();
    Settle(*pump);
}

void MainWindowFixture::CloseDialogNow() {
    if (dialog)
        dialog->Destroy();
    if (auto* app = dynamic_cast<CVantrelApp*>(wxTheApp))
        app->FreeClosedWindows();
}

// Files found in a folder come in the background: a command is done when
// they are listed.
void MainWindowFixture::Click(int id) {
    PostCommand(dialog, id);
    Settle(*pump);
    WaitForTheAddedFiles();
}

void MainWindowFixture::WaitForTheAddedFiles() {
    if (dialog && dialog->IsAddingFiles()) {
        // The condition also holds if the dialog is gone, since the weak reference is then null.
        // The wait allows up to 120 seconds for a large folder.
        ASSERT_EQ(RunUntil(*pump, [&] { return !dialog || !dialog->IsAddingFiles(); }, 120000), kConditionMet);
    }
    Settle(*pump);
}

namespace {

// A file's URI as a file manager puts it in a drop: every byte but the
// unreserved ones and '/' as %XX.
std::string FileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        // For example, a space (0x20) becomes "%20" and a Latin-1 é (0xE9) becomes "%E9", so names
        // that are not UTF-8 reach the toolkit byte for byte.
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace

wxArrayString MainWindowFixture::NamesAsDropped(const std::vector<std::string>& paths) {
    // The names come out of the toolkit's own reading of an XDND drop's
    // text/uri-list, with its file-name decoding.
    std::string uris;
    for (const std::string& path : paths)
        uris += FileUri(path) + "\r\n";
    wxFileDataObject data;
    // The size passed counts the terminating zero as well as the text.
    EXPECT_TRUE(data.SetData(uris.size() + 1, uris.c_str()));
    return data.GetFilenames();
}

void MainWindowFixture::Drop(const std::vector<std::string>& paths) {
    const wxArrayString names = NamesAsDropped(paths);
    ASSERT_EQ(names.size(), paths.size());
    // The event is made on the heap because QueueEvent takes ownership of it.
    auto* drop = new wxDropFilesEvent(MakeDropFilesEvent(names));
    drop->SetEventObject(dialog);
    dialog->GetEventHandler()->QueueEvent(drop);
    Settle(*pump);
    WaitForTheAddedFiles();
}

std::vector<std::string> MainWindowFixture::Column(int column) {
    std::vector<std::string> rows;
    for (int row = 0; row < dialog->FileList().GetRowCount(); row++)
        rows.push_back(dialog->FileList().GetRowText(row, column));
    return rows;
}

// A path cut to fit its column reads as the whole path when what is left
// of it begins and ends as the whole path does, and the end holds the name.
std::string MainWindowFixture::WholeShownPath(const std::string& shown, const std::string& path) {
    const std::string whole = FileNameForDisplay(path).utf8_string(), cut = "...";
    const size_t at = shown.find(cut);
    if (at == std::string::npos)
        return shown;
    const std::string head = shown.substr(0, at), tail = shown.substr(at + cut.size());
    // When there is no slash, rfind returns npos and npos + 1 wraps to 0, so the name is then the
    // whole path.
    const std::string name = whole.substr(whole.rfind('/') + 1);
    const bool fits = whole.size() > head.size() + tail.size() && whole.compare(0, head.size(), head) == 0 &&
                      whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
    // For example, whole "/home/u/deck.pdf" shown as "/home...deck.pdf" gives head "/home" and
    // tail "deck.pdf". The tail holds the whole name, so the whole path is returned; a tail of
    // "k.pdf" would leave the shown text as it is.
    return fits && tail.size() >= name.size() ? whole : shown;
}

std::vector<std::string> MainWindowFixture::ShownColumn(int column) {
    CFileListCtrl& view = dialog->FileList();
    std::vector<std::string> rows;
    for (int row = 0; row < view.GetItemCount(); row++) {
        const std::string shown = static_cast<wxListCtrl&>(view).GetItemText(row, column).utf8_string();
        rows.push_back(column == 0 ? WholeShownPath(shown, view.GetRowText(row, 0)) : shown);
    }
    return rows;
}

bool MainWindowFixture::ViewShowsTheSelection() {
    CFileListCtrl& list = dialog->FileList();
    for (int row = 0; row < list.GetItemCount(); row++) {
        bool shown = list.GetItemState(row, wxLIST_STATE_SELECTED) != 0;
        // The toolkit's view of the selection must match the list's own LVM_GETITEMSTATE answer
        // for every row.
        if (shown != (SendMessageA(list.GetHwnd(), LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED) != 0))
            return false;
    }
    return true;
}

bool MainWindowFixture::IsEnabled(int id) {
    // Resource ids are mapped to the toolkit's window ids first; a control that cannot be found
    // counts as disabled.
    wxWindow* control = dialog->FindWindow(ToolkitId(id));
    return control && control->IsEnabled();
}

std::string MainWindowFixture::MakeFile(const std::string& relative, const std::string& content) {
    std::filesystem::path path = dir / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
    return path.string();
}
