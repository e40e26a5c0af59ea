// Files coming into the list in the background: each search (a dropped
// folder, Add Folder) runs on a thread of its own, and what it found is
// listed on the UI thread a slice at a time, so the window answers clicks
// and draws while a large folder comes in. Searches queue up and are
// listed in the order they were asked for. The window shows a busy cursor
// and a line with the count while one is under way.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "frontend/FileList.h"
#include "platform/win32/CString.h"

class CFileListCtrl;
class wxWindow;

class CFileAdder {
public:
    using Search = std::function<std::vector<CString>()>;

    // `statusId` is the control that shows the count; `busyChanged` is
    // called when the adder becomes busy and when the last search has been
    // listed.
    CFileAdder(wxWindow* window, CFileListCtrl& list, int statusId, std::function<void()> busyChanged);
    // Lists nothing more; a search in progress ends alone.
    ~CFileAdder();
    CFileAdder(const CFileAdder&) = delete;
    CFileAdder& operator=(const CFileAdder&) = delete;

    void Add(Search search);
    bool IsBusy() const { return m_bSearching || !m_queue.empty() || m_pListing != nullptr; }

private:
    struct Shared;
    void StartNext();
    void SearchDone();
    void ListSlice();
    void ShowStatus();
    void Finish();

    wxWindow* m_pWindow;
    CFileListCtrl& m_list;
    int m_nStatusId;
    std::function<void()> m_busyChanged;
    std::deque<Search> m_queue;
    bool m_bSearching = false;
    std::thread m_thread;
    std::shared_ptr<Shared> m_pShared;
    // The search being listed: its paths, how far, and the list's index.
    std::vector<CString> m_found;
    size_t m_nNext = 0;
    std::unique_ptr<ListedPaths> m_pListing;
    // The user's selection changes when the adder turned busy.
    unsigned m_nSelectionChanges = 0;
};
