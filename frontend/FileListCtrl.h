// The main dialog's file list on screen: the toolkit's report view showing
// the list control that the file list's rules and the worker drive by
// messages. Every change of the rows is mirrored into the view, with the
// view's current row kept on the selection mark, and the user's selection
// goes back into the rows. As in the Windows list, the mark is the row last
// clicked or moved to, a plain click or key selects that row alone, Ctrl
// with a click toggles it, and Shift with a click or a key selects from the
// mark (with Ctrl too, adding to the selection). LVM_ENSUREVISIBLE scrolls
// a row into view. Files dropped on the view go to the dialog.
#pragma once

#include <functional>
#include <string>

#include <wx/dnd.h>
#include <wx/listctrl.h>

#include "frontend/MessageLoop.h"
#include "platform/win32/ListView.h"

// Sent to the list's parent, as a command from the list, whenever the user
// changed the selection.
wxDECLARE_EVENT(EVT_FILE_LIST_SELECTION, wxCommandEvent);

class CFileListCtrl : public wxListCtrl, public ListViewControl, public MessageFilter {
public:
    CFileListCtrl(wxWindow* parent, int id, const wxRect& rect);

    HWND GetHwnd() { return Handle(); }
    // The list declines every message.
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    // Messages from the worker run on the UI thread while it waits.
    LRESULT Deliver(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Shows the columns that InitFileList gave the rows.
    void ShowColumns();
    int GetRowCount() const { return RowCount(); }
    std::string GetRowText(int row, int column) const { return Text(row, column); }
    int GetSelectedCount();
    // How many times the user has changed the selection so far.
    unsigned SelectionChanges() const { return m_nSelectionChanges; }
    int GetSelectionMark() const { return SelectionMark(); }

    // While one is held, changes of the rows are not shown one by one: the
    // view is built again once when the last one goes, keeping its scroll
    // position, or, when rows were only appended, given the new rows.
    // Remove takes many rows at once under one, a large add each slice.
    class HeldView {
    public:
        explicit HeldView(CFileListCtrl& list) : m_list(list) { m_list.HoldView(); }
        ~HeldView() { m_list.ReleaseView(); }
        HeldView(const HeldView&) = delete;
        HeldView& operator=(const HeldView&) = delete;

    private:
        CFileListCtrl& m_list;
    };

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Changed(int row) override;
    void RowInserted(int row) override;
    void RowDeleted(int row) override;

private:
    static bool MovesSelection(UINT msg);
    void HoldView();
    void ReleaseView();
    void ShowAllRows();
    void ShowAppendedRows();
    bool ViewIsHeld(bool appended = false);
    int AnchorRow() const;
    void FocusAnchorRow();
    void ShowCurrentRow(int row);
    void SelectRow(int row, bool selected);
    void ShowRow(int row);
    void OnSelectionChanged(wxListEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnColumnResized(wxListEvent& event);
    wxString FittedPath(const wxString& path);
    void ToggleRow(int row);
    void TellSelectionChanged();
    void OnChar(wxKeyEvent& event);
    int KeyTarget(int keyCode) const;
    bool SelectRange(int anchor, int target, bool adding);
    void ClearSelection();
    bool SelectCurrentRow();

    // Set while the view shows what the rows hold, and while the rows take
    // what the user did in the view.
    bool m_bMirroring = false;
    bool m_bFollowingView = false;
    // HeldView scopes open, and whether the rows changed under them.
    int m_nHeld = 0;
    bool m_bViewStale = false;
    bool m_bOnlyAppended = true;
    unsigned m_nSelectionChanges = 0;
};

// One drop target class serves the dialog and its list: it hands the
// dropped paths to the window given, as the toolkit's drop-files event
// queued, so the drop is over at once for the program it came from.
class CFileDropTarget : public wxFileDropTarget {
public:
    // `accepting` is asked as a drag comes over and on the drop; while it
    // says no, the drag shows that nothing is taken. Null accepts always.
    CFileDropTarget(wxWindow* receiver, std::function<bool()> accepting)
        : m_pReceiver(receiver), m_accepting(std::move(accepting)) {}
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

private:
    bool Accepting() const { return !m_accepting || m_accepting(); }

    wxWindow* m_pReceiver;
    std::function<bool()> m_accepting;
};

// A drop-files event carrying `names`, as a drop delivers it.
wxDropFilesEvent MakeDropFilesEvent(const wxArrayString& names);
