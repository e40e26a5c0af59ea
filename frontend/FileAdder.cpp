#include "frontend/FileAdder.h"

#include <chrono>
#include <mutex>

#include <wx/app.h>
#include <wx/window.h>

#include "frontend/DialogTemplate.h"
#include "frontend/FileListCtrl.h"

namespace {

// How long one slice lists before the window gets its events again, and
// how many paths go between looks at the clock.
constexpr auto kSliceTime = std::chrono::milliseconds(30);
constexpr size_t kPathsPerLook = 64;

// "20 001", as a long count reads best.
std::string Grouped(size_t count) {
    std::string digits = std::to_string(count), text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ' ';
        text += digits[i];
    }
    return text;
}

}  // namespace

// What the search thread hands back. `adder` is cleared when the adder
// goes: a search still under way then ends alone, touching nothing more.
struct CFileAdder::Shared {
    std::mutex lock;
    CFileAdder* adder = nullptr;
    std::vector<CString> found;
};

CFileAdder::CFileAdder(wxWindow* window, CFileListCtrl& list, int statusId, std::function<void()> busyChanged)
    : m_pWindow(window), m_list(list), m_nStatusId(statusId), m_busyChanged(std::move(busyChanged)) {}

// A search may take long (a large tree, a slow drive): the window closes
// without waiting for it.
CFileAdder::~CFileAdder() {
    if (m_pShared) {
        std::lock_guard<std::mutex> hold(m_pShared->lock);
        m_pShared->adder = nullptr;
    }
    if (m_thread.joinable())
        m_thread.detach();
}

void CFileAdder::Add(Search search) {
    const bool wasBusy = IsBusy();
    m_queue.push_back(std::move(search));
    if (wasBusy)
        return;
    m_nSelectionChanges = m_list.SelectionChanges();
    StartNext();
    if (m_busyChanged)
        m_busyChanged();
}

void CFileAdder::StartNext() {
    if (m_queue.empty()) {
        Finish();
        return;
    }
    Search search = std::move(m_queue.front());
    m_queue.pop_front();
    m_bSearching = true;
    ShowStatus();
    if (m_thread.joinable())
        m_thread.join();
    m_pShared = std::make_shared<Shared>();
    m_pShared->adder = this;
    m_thread = std::thread([shared = m_pShared, search = std::move(search)] {
        shared->found = search();
        std::lock_guard<std::mutex> hold(shared->lock);
        if (!shared->adder)
            return;
        wxTheApp->CallAfter([shared] {
            if (shared->adder)
                shared->adder->SearchDone();
        });
    });
}

// The rows already listed are read once; each path found is then one
// lookup, and the list-editing commands wait until the search is listed.
void CFileAdder::SearchDone() {
    m_thread.join();
    m_bSearching = false;
    m_found = std::move(m_pShared->found);
    m_pShared.reset();
    m_nNext = 0;
    m_pListing = std::make_unique<ListedPaths>(m_list.GetHwnd());
    ListSlice();
}

void CFileAdder::ListSlice() {
    const auto start = std::chrono::steady_clock::now();
    {
        CFileListCtrl::HeldView held(m_list);
        while (m_nNext < m_found.size() && std::chrono::steady_clock::now() - start < kSliceTime) {
            AddFoundPaths(m_list.GetHwnd(), *m_pListing, m_found, m_nNext, kPathsPerLook);
            m_nNext += kPathsPerLook;
        }
    }
    if (m_nNext < m_found.size()) {
        ShowStatus();
        m_pWindow->CallAfter([this] { ListSlice(); });
        return;
    }
    m_pListing.reset();
    m_found.clear();
    // A selection the user made meanwhile is left as it is.
    if (m_list.SelectionChanges() == m_nSelectionChanges)
        SelectFirst(m_list.GetHwnd());
    StartNext();
}

void CFileAdder::ShowStatus() {
    std::string text = "Looking for\nPDF files...";
    if (m_pListing)
        text = "Adding files:\n" + Grouped(std::min(m_nNext, m_found.size())) + " of " + Grouped(m_found.size());
    SetItemText(m_pWindow, m_nStatusId, wxString::FromUTF8(text));
    m_pWindow->SetCursor(wxCursor(wxCURSOR_ARROWWAIT));
    m_list.SetCursor(wxCursor(wxCURSOR_ARROWWAIT));
}

void CFileAdder::Finish() {
    SetItemText(m_pWindow, m_nStatusId, wxString());
    m_pWindow->SetCursor(wxNullCursor);
    m_list.SetCursor(wxNullCursor);
    if (m_busyChanged)
        m_busyChanged();
}
