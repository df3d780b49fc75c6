#include "app/ftp_window/panel_drag_win32.h"
#include "lib/win/wide_text.h"
#include <windowsx.h>
#include "app/ftp_panels/ftp_paths.h"

namespace {

const char* const kBusy = "The window is busy: nothing was copied";

// Works in screen coordinates. A null or hidden control contains no point, so a list whose header
// is hidden loses no rows to it.
bool Inside(HWND control, POINT screen) {
    if (!control || !IsWindowVisible(control)) return false;
    RECT r;
    GetWindowRect(control, &r);
    return PtInRect(&r, screen) != FALSE;
}

// A row's drag image with a mask that shows all of it: the list view may
// make one without a mask, and merging such images gives a picture that is
// transparent throughout. Takes over (and frees) the part.
HIMAGELIST Opaque(HIMAGELIST part) {
    int cx = 0, cy = 0;
    if (!ImageList_GetIconSize(part, &cx, &cy) || cx <= 0 || cy <= 0) return part;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, cx, cy);
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    // A bitmap created without initial bits has undefined content, so the mask is filled before it
    // is used.
    PatBlt(dc, 0, 0, cx, cy, BLACKNESS);  // black in a mask: shown
    SelectObject(dc, picture);
    ImageList_Draw(part, 0, dc, 0, 0, ILD_NORMAL);
    // Takes the picture out of the device context before it goes to ImageList_Add and
    // DeleteObject, since a selected bitmap should be given to neither.
    SelectObject(dc, old);
    HIMAGELIST made = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, 1, 1);
    // ImageList_Add returns the index of the new image, so 0 is success in this empty list and -1
    // is failure. On failure the row's own image is kept and returned.
    if (made && ImageList_Add(made, picture, mask) == 0) {
        ImageList_Destroy(part);
        part = made;
    } else if (made) {
        ImageList_Destroy(made);
    }
    DeleteObject(picture);
    DeleteObject(mask);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return part;
}

// The selected rows that are on the screen, as one picture: each row's
// drag image below the first at its distance in rows (the rows between
// stay transparent). Null when no selected row is visible.
HIMAGELIST MakeDragImage(HWND list, POINT* upperLeft) {
    int top = ListView_GetTopIndex(list);
    // The count covers fully visible rows only, so this is the row cut off at the bottom edge,
    // which the loop still accepts. With top 10 and 20 rows per page, rows 10 to 30 qualify.
    int last = top + ListView_GetCountPerPage(list);
    int spacing = HIWORD(ListView_GetItemSpacing(list, TRUE));
    HIMAGELIST image = nullptr;
    int firstRow = -1;
    // The search begins after the index given, so top - 1 makes the top row itself the first
    // candidate. With top 0 that is -1, which means from the start of the list.
    for (int row = ListView_GetNextItem(list, top - 1, LVNI_SELECTED); row >= 0 && row <= last;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED)) {
        POINT at;
        HIMAGELIST part = ListView_CreateDragImage(list, row, &at);
        if (!part) continue;
        part = Opaque(part);
        if (!image) {
            image = part;
            *upperLeft = at;
            firstRow = row;
            continue;
        }
        // With the first picture from row 12 and a spacing of 18, row 15 goes (15 - 12) * 18 = 54
        // pixels down. The merge makes a new list and leaves both inputs to be freed here.
        HIMAGELIST merged = ImageList_Merge(image, 0, part, 0, 0, (row - firstRow) * spacing);
        ImageList_Destroy(part);
        if (!merged) break;  // keep what there is
        ImageList_Destroy(image);
        image = merged;
    }
    return image;
}

}  // namespace

PanelDrag::PanelDrag(FtpWindowLink& l, WindowFinder find) : link(l), findWindow(std::move(find)) {}

PanelDrag::~PanelDrag() {
    if (Dragging()) EndDrag();
}

void PanelDrag::Attach(HWND w) {
    window = w;
    DragAcceptFiles(window, TRUE);
}

// During a drag the mouse messages are used up here; without one they return false and the window
// handles them as usual.
bool PanelDrag::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (message) {
    case WM_MOUSEMOVE:
        if (!Dragging()) return false;
        DragMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return true;
    case WM_LBUTTONUP:
        if (!Dragging()) return false;
        DragDrop(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return true;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        if (!Dragging()) return false;
        CancelDrag();
        return true;
    case WM_DROPFILES:
        DropFiles(HDROP(wParam));
        return true;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        int side;
        if (header->hwndFrom == link.RemotePanel().ListHandle()) side = SIDE_REMOTE;
        else if (header->hwndFrom == link.LocalPanel().ListHandle()) side = SIDE_LOCAL;
        else return false;
        if (header->code == LVN_BEGINDRAG) {
            BeginPanelDrag(side, *reinterpret_cast<const NMLISTVIEW*>(lParam));
            return true;
        }
        // Capture redirects only the mouse. Keys still go to the list that has the focus, so
        // Escape arrives as that list's notification.
        if (header->code == LVN_KEYDOWN && Dragging() &&
            reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_ESCAPE) {
            CancelDrag();
            return true;
        }
        return false;  // the right button's drag is no copy: the window ignores it
    }
    default: return false;
    }
}

void PanelDrag::BeginPanelDrag(int side, const NMLISTVIEW& info) {
    // A second start during a drag would replace the image and flags of the running one, and
    // before Attach there is no window to capture the mouse.
    if (Dragging() || !window) return;
    MyList& panel = side == SIDE_REMOTE ? link.RemotePanel() : link.LocalPanel();
    SelectionCounts counts = panel.Model()->CountSelection();
    if (counts.files == 0 && counts.folders == 0) return;
    HWND list = panel.ListHandle();
    POINT upperLeft = {0, 0};
    HIMAGELIST image = MakeDragImage(list, &upperLeft);
    RECT frame;
    GetWindowRect(window, &frame);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // The image list calls want positions from the window's outer corner, while mouse messages
    // count from the client area. With the frame at (100, 100) and the client origin at (108, 131)
    // the offset is (8, 31), so client point (50, 40) becomes (58, 71).
    dragOffset.x = origin.x - frame.left;
    dragOffset.y = origin.y - frame.top;
    if (image) {
        // The hot spot is the place in the picture where the mouse took hold of it: a press at
        // (60, 45) on a picture whose corner is at (4, 36) gives (56, 9).
        ImageList_BeginDrag(image, 0, info.ptAction.x - upperLeft.x, info.ptAction.y - upperLeft.y);
        ImageList_Destroy(image);  // the drag keeps its own copy
        POINT cursorAt;
        GetCursorPos(&cursorAt);
        ImageList_DragEnter(window, cursorAt.x - frame.left, cursorAt.y - frame.top);
    }
    imageShown = image != nullptr;
    (side == SIDE_REMOTE ? draggingFromRemote : draggingFromLocal) = true;
    cursor = DROP_CURSOR_NO;
    // From here on the moves and the release come to this window even when the pointer is over
    // another one.
    SetCapture(window);
}

// The point usually lies on a child control, so the search goes up to the top-level window. This
// window is recognised directly and others through findWindow; a window that is not ours leaves
// the hit empty.
PanelDrag::Hit PanelDrag::HitTest(POINT screen) {
    Hit hit;
    HWND under = WindowFromPoint(screen);
    HWND top = under ? GetAncestor(under, GA_ROOT) : nullptr;
    if (!top) return hit;
    hit.link = top == window ? &link : findWindow ? findWindow(top) : nullptr;
    if (hit.link) HitPanel(hit, screen);
    return hit;
}

// Fills the place only as far as the point allows: nothing outside both panels, the panel and its
// directory over the column titles or empty space, and the row too when there is one under the
// point.
void PanelDrag::HitPanel(Hit& hit, POINT screen) {
    FtpWindowLink& l = *hit.link;
    for (int side : {SIDE_REMOTE, SIDE_LOCAL}) {
        MyList& panel = side == SIDE_REMOTE ? l.RemotePanel() : l.LocalPanel();
        HWND list = panel.ListHandle();
        if (!Inside(list, screen)) continue;
        DropPlace& p = hit.place;
        p.overPanel = true;
        p.sameWindow = &l == &link;
        p.side = side;
        p.directory = (side == SIDE_LOCAL ? l.Core().LocalDirectory() : l.Core().RemoteDirectory()).Text();
        p.localRootView = side == SIDE_LOCAL && p.directory.empty();
        hit.panel = &panel;
        if (Inside(ListView_GetHeader(list), screen)) return;  // the column titles are no row
        POINT at = screen;
        ScreenToClient(list, &at);
        int row = panel.ItemFromPoint(at.x, at.y);
        if (row >= 0 && row < panel.Model()->Count()) {
            const Entry& e = panel.Model()->Entries()[row];
            p.row = row;
            p.rowType = e.type;
            p.rowName = e.name.Text();
        }
        return;
    }
}

void PanelDrag::DragMove(int x, int y) {
    if (!Dragging()) return;
    POINT screen = {x, y};
    ClientToScreen(window, &screen);
    Hit hit = HitTest(screen);
    DropDecision d = DecidePanelDrop(draggingFromRemote ? SIDE_REMOTE : SIDE_LOCAL, hit.place);
    if (hit.panel && d.highlightRow >= 0) {
        // Only one list carries the highlight at a time, so a mark left in another list goes
        // before the new row is marked.
        if (highlightList != hit.panel->ListHandle()) ClearHighlight();
        hit.panel->HighlightDropTarget(d.highlightRow);
        highlightList = hit.panel->ListHandle();
    } else {
        ClearHighlight();
    }
    cursor = d.cursor;
    SetCursor(LoadCursor(nullptr, cursor == DROP_CURSOR_ARROW ? IDC_ARROW : IDC_NO));
    if (imageShown) ImageList_DragMove(x + dragOffset.x, y + dragOffset.y);
}

void PanelDrag::DragDrop(int x, int y) {
    if (!Dragging()) return;
    // Read before EndDrag, which clears both flags. The drag is ended first so that the image,
    // capture and highlight are gone before a message is shown or a job starts.
    int side = draggingFromRemote ? SIDE_REMOTE : SIDE_LOCAL;
    EndDrag();
    POINT screen = {x, y};
    ClientToScreen(window, &screen);
    Hit hit = HitTest(screen);
    DropDecision d = DecidePanelDrop(side, hit.place);
    if (!d.copy) {
        if (!d.message.empty()) Tell(&link, d.message.c_str());
        return;
    }
    std::vector<std::string> paths;
    if (d.job == JOB_UPLOAD_PATHS) {
        // Another window uploads this window's rows: it gets them as paths.
        EntryArray rows;
        link.LocalPanel().Model()->CollectSelection(rows, true);
        SString dir = link.Core().LocalDirectory();
        for (const Entry& e : rows)
            if (e.type == E_FILE || e.type == E_DIR)  // shortcuts stay behind, as in any upload
                paths.push_back(JoinLocalPath(dir, e.name).Text());
        // A selection of nothing but shortcuts leaves no paths, and no job is started.
        if (paths.empty()) return;
    }
    Start(d, hit.link, paths);
}

void PanelDrag::CancelDrag() {
    if (Dragging()) EndDrag();
}

void PanelDrag::EndDrag() {
    // Cleared first: releasing the capture sends WM_CAPTURECHANGED.
    draggingFromRemote = draggingFromLocal = false;
    if (imageShown) {
        ImageList_DragLeave(window);
        ImageList_EndDrag();
        imageShown = false;
    }
    // When another window has already taken the mouse, its capture is left alone.
    if (GetCapture() == window) ReleaseCapture();
    ClearHighlight();
}

void PanelDrag::ClearHighlight() {
    HWND list = highlightList;
    // Forgotten before the checks, so the handle of a list that has since closed is not tried
    // again.
    highlightList = nullptr;
    if (!list || !IsWindow(list)) return;
    HWND top = GetAncestor(list, GA_ROOT);
    // Looks up the owning window afresh instead of keeping a panel pointer, which would dangle
    // once that window closed. The handle is then compared with both of its lists.
    FtpWindowLink* l = top == window ? &link : findWindow ? findWindow(top) : nullptr;
    if (!l) return;
    for (MyList* panel : {&l->RemotePanel(), &l->LocalPanel()})
        if (panel->ListHandle() == list) panel->HighlightDropTarget(-1);
}

// The job runs in this window or in the target, as the decision says. A zero from the core means
// that no job was started, and the busy text goes to the window that should have run it.
bool PanelDrag::Start(const DropDecision& d, FtpWindowLink* target, const std::vector<std::string>& paths) {
    FtpWindowLink* runner = d.worker == DROP_BY_SOURCE ? &link : target;
    if (!runner) return false;
    int started = d.job == JOB_UPLOAD_PATHS ? runner->Core().StartUploadPaths(paths, d.text.c_str())
                                            : runner->Core().StartRemoteJob(d.job, d.text.c_str());
    if (!started) Tell(runner, kBusy);
    return started != 0;
}

void PanelDrag::Tell(FtpWindowLink* where, const char* text) { where->SetStatusText(text); }

void PanelDrag::DropFiles(HDROP drop) {
    POINT at = {0, 0};
    BOOL inClient = DragQueryPoint(drop, &at);
    std::vector<std::string> paths;
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        if (!length || DragQueryFileW(drop, i, &path[0], length + 1) != length) continue;
        path.resize(length);
        paths.push_back(Utf8(path));
    }
    DragFinish(drop);
    if (Dragging()) return;  // our own drag is running; no second copy
    Hit hit;
    if (inClient) {
        // The drop came to this window: only its own panels count, whatever
        // lies above it on the screen.
        ClientToScreen(window, &at);
        hit.link = &link;
        HitPanel(hit, at);
    }
    DropDecision d = DecideShellDrop(hit.place);
    if (!d.copy || paths.empty()) {
        if (!d.message.empty()) Tell(&link, d.message.c_str());
        return;
    }
    Start(d, &link, paths);
}
