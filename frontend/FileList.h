// The list of PDF files to convert: one row per file, in conversion order,
// column 0 the source path and column 1 its status. These are the list's
// rules over a list-view control (ListViewControl, or a window derived from
// it); the main window's commands call them.
#pragma once

#include "platform/win32/CString.h"
#include "platform/win32/wintypes.h"

#include <string>
#include <unordered_map>
#include <vector>

// Why AddFileToList refused a path.
enum {
    kAdded = 0,
    kPathTooShort = 1,  // 3 characters or fewer
    kNotPdf = 2,        // its last three letters are not "PDF" in any case
    kAlreadyListed = 3, // the same file as a listed path
};

// The file picker's name buffer, and what is shown when the chosen names do
// not fit into it.
const size_t kPickerBufferSize = 6000;
extern const char kTooManyFilesText[];
extern const char kTooManyFilesCaption[];

// The columns "Source PDF File" (the client width less the status column)
// and "Status" (90 pixels), both centred.
void InitFileList(HWND list, int clientWidth);

// Inserts the path as a new row at index; returns kAdded or the refusal.
// The rule looks at the text alone; the pickers, the folder scan and drops
// bring in regular files only (or links to them), before it.
int AddFileToList(HWND list, int index, const char* path);

// The paths a list holds, looked up as AddFileToList's rule compares them:
// one read of the rows, then each path in constant time. It is the list's
// as long as rows come only through Add.
class ListedPaths {
public:
    explicit ListedPaths(HWND list);
    bool Contains(const std::string& path) const;
    // AddFileToList through the index; the path joins it when added.
    int Add(HWND list, const std::string& path);

private:
    // Listed paths under their case-folded text.
    std::unordered_multimap<std::string, std::string> m_paths;
};

// A row's text however long it is.
CString GetRowText(HWND list, int row, int column);

// Selects row 0 (others keep their state) and makes it the selection mark.
void SelectFirst(HWND list);

// The files chosen in the picker: whether they fit the picker's buffer
// (else the window shows kTooManyFilesText with kTooManyFilesCaption and
// adds nothing), and what of them is listed, in its order (regular files),
// free to run on any thread.
bool PickedFilesFit(const std::vector<CString>& paths);
std::vector<CString> FindPickedPdfs(std::vector<CString> paths);

// Add Folder: the folder's PDFs, in its order, with sub-folders when
// IncSubDir is set; IncSubDir read on the UI thread, the search free to
// run on any thread.
int IncSubDirSetting();
std::vector<CString> FindFolderPdfs(const char* folder, int recurse);

// What a drop of files and folders lists, in its order, folders always
// with their sub-folders; runs on any thread. The window ignores a drop
// while a conversion runs.
std::vector<CString> FindDroppedPdfs(const std::vector<CString>& paths);

// Appends the paths found by the two searches above (regular files only),
// refusing those listed; returns how many were added.
int AddFoundPaths(HWND list, ListedPaths& listed, const std::vector<CString>& paths, size_t first, size_t count);

// Remove: every selected row. Remove All: every row.
void RemoveSelectedFiles(HWND list);
void RemoveAllFiles(HWND list);

// The row selected when exactly one is, else -1: the one row the moves move,
// wherever the selection mark stands.
int SingleSelectedRow(HWND list);

// Move the one selected row up or down by one, with its status; it becomes
// the selection mark. Nothing happens unless exactly one row is selected.
void MoveSelectedUp(HWND list);
void MoveSelectedDown(HWND list);

// Scrolls a row into view (LVM_ENSUREVISIBLE); the list without a screen
// has nothing to scroll and ignores it.
void EnsureRowVisible(HWND list, int row);

// Where a row's conversion stands, kept beside its status text: what the
// window decides goes by this value, never by the words shown.
enum RowState {
    kRowWaiting = 0, // not converted in this run
    kRowConverting,
    kRowFinishing, // converting, and the run stops after it
    kRowCompleted,
    kRowFailed,
};

// A new run starts with every status empty and every row waiting.
void ClearStatuses(HWND list);
// Writes column 1 of a row, its state as it was, or with its state.
void SetRowStatus(HWND list, int row, const char* status);
void SetRowStatus(HWND list, int row, RowState state, const char* status);
RowState GetRowState(HWND list, int row);
