/*
 * Shows a PanelModel in a virtual list view: the control knows only the number of rows and asks
 * HandleNotify for each cell's text and image as it paints. Registered as the model's view, the
 * panel turns each row change into a new count, a changed selection or a repaint. The drop
 * highlight is the one row state kept here, as an index that custom drawing compares with each
 * row. Before Create there is no control and the row methods do nothing; Create then picks up the
 * model's count and the chosen column mode.
 */
#include "app/ftp_panels/my_list_win32.h"
#include "lib/base/utf16_win32.h"
#include <string>
#include <wchar.h>
#include <stdio.h>
#include <string.h>
#include "app/ftp_panels/file_time_text.h"

namespace {

const int NameColumnWidth = 120;

// The row's UTF-8 text into the list view's UTF-16 buffer (capacity
// characters with the NUL), cut before a surrogate pair that does not fit.
void CopyText(wchar_t* to, int capacity, const char* text) {
    if (capacity <= 0) return;
    std::wstring wide = Utf16(text);
    size_t n = wide.size();
    if (n >= size_t(capacity)) {
        // Leaves room for the NUL: with capacity 4, "abcd" becomes "abc".
        n = size_t(capacity) - 1;
        // The last unit kept is the first half of a pair, so it goes too. With capacity 4, "ab"
        // plus one emoji is 4 units, cut to 3 and then to 2, leaving "ab".
        if (n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] < 0xDC00) n--;
    }
    wmemcpy(to, wide.data(), n);
    to[n] = 0;
}

}  // namespace

MyList::MyList(int id, PanelModel* m)
    : ControlArea<ListView>(WC_LISTVIEWA,
                            WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_OWNERDATA,
                            WS_EX_CLIENTEDGE, id),
      model(m) {
    horzWeight = vertWeight = 1;  // a panel takes the room its cell gets
    // The model must outlive the panel, whose destructor still calls it.
    model->SetView(this);
}

MyList::~MyList() {
    // Another view may have been set since; it must not be unhooked.
    if (model->View() == this) model->SetView(nullptr);
}

bool MyList::Create(AreaWindow window) {
    bool made = ControlArea<ListView>::Create(window);
    if (!made) return false;
    SendMessageW(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // A virtual list keeps only selection and focus itself: the drop
    // highlight is asked for as each row is drawn.
    SendMessageW(listView, LVM_SETCALLBACKMASK, LVIS_DROPHILITED, 0);
    LoadSmallImages("FTP");
    InsertColumn(0, "Name", NameColumnWidth, LVCFMT_LEFT);
    InsertColumn(1, "Size", 80, LVCFMT_RIGHT);
    InsertColumn(2, "Date", 100, LVCFMT_LEFT);
    // Rows may have arrived before the control existed, when RowsReplaced and RowAppended had
    // nothing to update.
    ListView_SetItemCountEx(listView, model->Count(), 0);
    if (nameFills) FitNameColumn();
    return true;
}

void MyList::Place(AreaDC dc, const Rect& r) {
    ControlArea<ListView>::Place(dc, r);
    if (nameFills) FitNameColumn();
}

void MyList::SetNameFillsPanel(bool on) {
    nameFills = on;
    if (!listView) return;
    if (on) FitNameColumn();
    else ListView_SetColumnWidth(listView, 0, NameColumnWidth);
}

void MyList::FitNameColumn() {
    if (!listView) return;
    RECT client;
    GetClientRect(listView, &client);
    int others = ListView_GetColumnWidth(listView, 1) + ListView_GetColumnWidth(listView, 2);
    int width = int(client.right) - others;
    // With the other columns at 80 and 100, a client width of 500 gives 320. A width of 250 would
    // leave 70, so the usual 120 is used and the list scrolls sideways.
    ListView_SetColumnWidth(listView, 0, width > NameColumnWidth ? width : NameColumnWidth);
}

Extent MyList::Size(AreaDC dc, int mode) {
    if (mode == SizeMaximum) return Extent{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return Extent{0, 0};
}

bool MyList::HandleNotify(NMHDR* header, LRESULT* result) {
    // The second test matters before Create: a null sender would otherwise equal the null
    // listView.
    if (header->hwndFrom != listView || !listView) return false;
    if (header->code == NM_CUSTOMDRAW) {
        // The drop target is drawn in the selection's colours by us: not
        // every list view draws the highlight state of a virtual list.
        NMLVCUSTOMDRAW* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        // Notices for single rows are requested only while a row is highlighted, so ordinary
        // painting is spared them.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
            *result = dropTarget >= 0 ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
            return true;
        }
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && int(draw->nmcd.dwItemSpec) == dropTarget) {
            draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
            draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
            draw->nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);  // our colours, not the selection's
            *result = CDRF_NEWFONT;
            return true;
        }
        *result = CDRF_DODEFAULT;
        return true;
    }
    // The panels are Unicode windows: the list view asks in UTF-16.
    if (header->code != LVN_GETDISPINFOW) return false;
    NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    LVITEMW& item = info->item;
    *result = 0;
    // The control's count can lag behind the model's, so it may ask for a row that is gone. That
    // counts as handled, with nothing filled in.
    if (item.iItem < 0 || item.iItem >= model->Count()) return true;
    const Entry& e = model->Entries()[item.iItem];
    // The entry's type serves directly as the index into the image list.
    if (item.mask & LVIF_IMAGE) item.iImage = e.type;
    if ((item.mask & LVIF_STATE) && (item.stateMask & LVIS_DROPHILITED)) {
        item.state &= ~LVIS_DROPHILITED;
        if (item.iItem == dropTarget) item.state |= LVIS_DROPHILITED;
    }
    if (item.mask & LVIF_TEXT) {
        switch (item.iSubItem) {
        case 0: CopyText(item.pszText, item.cchTextMax, EntryShownName(e)); break;
        case 1: CopyText(item.pszText, item.cchTextMax, EntrySizeText(e)); break;
        case 2: {
            char date[64] = "";
            if (EntryShowsDate(e)) {
                // A null pointer or a false flag shows the time as it came; the flag is read at
                // every paint.
                if (timesUtc && *timesUtc) FormatLocalFileTime(date, sizeof date, e.time);
                else FormatFileTime(date, sizeof date, e.time);
            }
            CopyText(item.pszText, item.cchTextMax, date);
            break;
        }
        default: CopyText(item.pszText, item.cchTextMax, ""); break;
        }
    }
    return true;
}

// Any negative row means none. The index changes before the repaints, because drawing compares
// each row with it.
void MyList::HighlightDropTarget(int row) {
    if (dropTarget < 0 && row < 0) return;
    if (row == dropTarget) return;  // already shown: no repaint under the moving image
    // The drag image is hidden until UpdateWindow has forced the repaint; otherwise it would later
    // restore the old pixels it had saved from under itself.
    ImageList_DragShowNolock(FALSE);
    int old = dropTarget;
    dropTarget = row;
    if (old >= 0) ListView_RedrawItems(listView, old, old);
    if (row >= 0) ListView_RedrawItems(listView, row, row);
    UpdateWindow(listView);
    ImageList_DragShowNolock(TRUE);
}

void MyList::RowsReplaced(int count) {
    if (!listView) return;
    // Row numbers mean nothing in the new listing.
    dropTarget = -1;
    // Index -1 addresses every row. The control keeps selection by row number, so the old one
    // would otherwise fall on unrelated new rows.
    ListView_SetItemState(listView, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(listView, count, 0);
    // Also forgets the anchor from which a Shift selection extends.
    SendMessageW(listView, LVM_SETSELECTIONMARK, 0, -1);
    InvalidateRect(listView, nullptr, TRUE);
}

// The model must already hold the row, since the count is taken from it. The flags keep the other
// rows from being repainted and the list from scrolling while a listing grows.
void MyList::RowAppended(int row) {
    if (!listView) return;
    ListView_SetItemCountEx(listView, model->Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    ListView_RedrawItems(listView, row, row);
}

void MyList::RowRemoved(int row) {
    if (!listView) return;
    // A virtual list moves the selection of the rows below up by one.
    ListView_DeleteItem(listView, row);
    // The rows below have moved up, so their cells must be asked for again.
    InvalidateRect(listView, nullptr, TRUE);
}

void MyList::RowChanged(int row) {
    if (listView) ListView_RedrawItems(listView, row, row);
}

int MyList::FocusedRow() {
    return listView ? ListView_GetNextItem(listView, -1, LVNI_FOCUSED) : -1;
}

std::vector<int> MyList::SelectedRows() {
    std::vector<int> rows;
    if (!listView) return rows;
    // Each search starts after the row last found, so the result is in ascending order.
    for (int i = ListView_GetNextItem(listView, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(listView, i, LVNI_SELECTED))
        rows.push_back(i);
    return rows;
}

// The control takes row -1 as all rows, so a caller must not pass it to mean none.
void MyList::SetSelected(int row, bool selected) {
    if (listView) ListView_SetItemState(listView, row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void MyList::FocusRow(int row) {
    if (listView) FocusItem(row);
}
