/*
 * Implements the list-view messages over in-memory rows and columns, all handled by WindowProc.
 * Each row keeps one text per column, a state bit set and an LPARAM value. The selection mark is a
 * row index or -1, and it moves with insertions and deletions so that it stays on the same row.
 * Each change ends in Changed, RowInserted or RowDeleted, after the data is updated, so a derived
 * view reads the new state.
 */
#include "platform/win32/ListView.h"

#include <algorithm>
#include <cstring>

std::string ListViewControl::Text(int row, int column) const
{
    // Columns past a row's stored texts read as empty, so a row with only its first text still
    // answers for any column.
    if (!ValidRow(row) || column < 0 || size_t(column) >= rows_[size_t(row)].texts.size())
        return {};
    return rows_[size_t(row)].texts[size_t(column)];
}

bool ListViewControl::Selected(int row) const
{
    return ValidRow(row) && (rows_[size_t(row)].state & LVIS_SELECTED);
}

LPARAM ListViewControl::Param(int row) const
{
    return ValidRow(row) ? rows_[size_t(row)].param : 0;
}

LRESULT ListViewControl::InsertItem(const LVITEMA& item)
{
    if (item.iSubItem != 0 || item.iItem < 0)
        return -1;
    // An index past the end appends: with 3 rows, iItem 10 inserts at row 3, and that index is
    // returned.
    int row = std::min(item.iItem, RowCount());
    Row inserted;
    inserted.texts.push_back((item.mask & LVIF_TEXT) && item.pszText ? item.pszText : "");
    if (item.mask & LVIF_STATE)
        inserted.state = item.state & item.stateMask;
    if (item.mask & LVIF_PARAM)
        inserted.param = item.lParam;
    rows_.insert(rows_.begin() + row, std::move(inserted));
    // The mark stays on the row it marked; -1 never shifts, because row is at least 0.
    if (mark_ >= row)
        ++mark_;
    RowInserted(row);
    return row;
}

LRESULT ListViewControl::DeleteItem(int row)
{
    if (!ValidRow(row))
        return FALSE;
    rows_.erase(rows_.begin() + row);
    // Deleting the marked row clears the mark rather than moving it to a neighbour.
    if (mark_ == row)
        mark_ = -1;
    else if (mark_ > row)
        --mark_;
    RowDeleted(row);
    return TRUE;
}

LRESULT ListViewControl::SetItem(int row, const LVITEMA& item)
{
    if (!ValidRow(row) || item.iSubItem < 0)
        return FALSE;
    Row& target = rows_[size_t(row)];
    if (item.mask & LVIF_TEXT) {
        // Setting a later column grows the row: setting column 3 on a row with one text gives four
        // texts, with columns 1 and 2 empty.
        if (target.texts.size() <= size_t(item.iSubItem))
            target.texts.resize(size_t(item.iSubItem) + 1);
        target.texts[size_t(item.iSubItem)] = item.pszText ? item.pszText : "";
    }
    if (item.mask & LVIF_STATE)
        target.state = (target.state & ~item.stateMask) | (item.state & item.stateMask);
    if (item.mask & LVIF_PARAM)
        target.param = item.lParam;
    Changed(row);
    return TRUE;
}

// Copies at most cchTextMax-1 bytes and returns the count copied.
LRESULT ListViewControl::GetItemText(int row, LVITEMA& item) const
{
    // With no buffer or no room, nothing is written, not even the terminator.
    if (!item.pszText || item.cchTextMax <= 0)
        return 0;
    std::string text = Text(row, item.iSubItem);
    // With cchTextMax 4 and text "hello", "hel" and a terminator are copied, and 3 is returned.
    size_t n = std::min(text.size(), size_t(item.cchTextMax - 1));
    std::memcpy(item.pszText, text.data(), n);
    item.pszText[n] = 0;
    return LRESULT(n);
}

// The row's value, and its text and state as asked.
LRESULT ListViewControl::GetItem(LVITEMA& item) const
{
    if (!ValidRow(item.iItem))
        return FALSE;
    if (item.mask & LVIF_PARAM)
        item.lParam = Param(item.iItem);
    if (item.mask & LVIF_STATE)
        item.state = rows_[size_t(item.iItem)].state & item.stateMask;
    if (item.mask & LVIF_TEXT)
        GetItemText(item.iItem, item);
    return TRUE;
}

void ListViewControl::SetState(int row, UINT state, UINT mask)
{
    // Row -1 applies the change to every row, each reporting its own Changed.
    if (row == -1) {
        for (int i = 0; i < RowCount(); ++i)
            SetState(i, state, mask);
        return;
    }
    if (!ValidRow(row))
        return;
    UINT& current = rows_[size_t(row)].state;
    current = (current & ~mask) | (state & mask);
    Changed(row);
}

LRESULT ListViewControl::NextItem(int start, UINT flags) const
{
    // The search starts after start, so -1 begins at row 0. With LVNI_SELECTED it skips to the
    // next selected row; otherwise it returns the next row.
    for (int row = std::max(start + 1, 0); row < RowCount(); ++row)
        if (!(flags & LVNI_SELECTED) || Selected(row))
            return row;
    return -1;
}

LRESULT ListViewControl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<LVITEMA*>(lParam);
    // Most messages carry the row in wParam and an LVITEMA pointer in lParam.
    int row = int(intptr_t(wParam));
    switch (msg) {
    case LVM_GETITEMCOUNT:
        return RowCount();
    case LVM_INSERTITEMA:
        return item ? InsertItem(*item) : -1;
    case LVM_GETITEMA:
        return item ? GetItem(*item) : FALSE;
    case LVM_SETITEMA:
        return item ? SetItem(item->iItem, *item) : FALSE;
    case LVM_SETITEMTEXTA:
        if (!item)
            return FALSE;
        // Only the text and column are taken from the caller's item; the row comes from wParam.
        return SetItem(row, LVITEMA{LVIF_TEXT, row, item->iSubItem, 0, 0, item->pszText, 0, 0, 0});
    case LVM_GETITEMTEXTA:
        return item ? GetItemText(row, *item) : 0;
    case LVM_DELETEITEM:
        return DeleteItem(row);
    case LVM_DELETEALLITEMS:
        // Columns stay; only rows and the mark go, reported as one Changed(-1) rather than one
        // RowDeleted per row.
        rows_.clear();
        mark_ = -1;
        Changed(-1);
        return TRUE;
    case LVM_GETNEXTITEM:
        return NextItem(row, UINT(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_SETITEMSTATE:
        if (!item)
            return FALSE;
        SetState(row, item->state, item->stateMask);
        return TRUE;
    case LVM_GETITEMSTATE:
        // lParam is the mask of state bits asked for.
        return ValidRow(row) ? LRESULT(rows_[size_t(row)].state & UINT(lParam)) : 0;
    case LVM_GETSELECTIONMARK:
        return mark_;
    case LVM_SETSELECTIONMARK: {
        int old = mark_;
        // An out-of-range mark is stored as -1; the previous mark is returned either way.
        mark_ = int(lParam) >= -1 && int(lParam) < RowCount() ? int(lParam) : -1;
        return old;
    }
    case LVM_INSERTCOLUMNA: {
        auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
        if (!column)
            return -1;
        // The column position comes from wParam and is clamped into range, so a large index
        // appends.
        int at = std::clamp(row, 0, int(columns_.size()));
        columns_.insert(columns_.begin() + at,
                        Column{(column->mask & LVCF_TEXT) && column->pszText ? column->pszText : "",
                               (column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT,
                               (column->mask & LVCF_WIDTH) ? column->cx : 0});
        Changed(-1);
        return at;
    }
    default:
        // Any other message, LVM_ENSUREVISIBLE included, does nothing and returns 0.
        return 0;
    }
}
