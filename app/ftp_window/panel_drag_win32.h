// Dragging rows out of an FTP window's panels and dropping files from the
// shell onto it: the drag image of the selected rows, the highlighted
// directory row and the cursor while the mouse moves (over this window or
// another FTP window), and the copy job when the button is released. What
// a point means is decided by drop_rules.h; this only finds out what lies
// under the pointer, shows the answer and starts the job.
//
// A window owns one, attached to its FtpWindowLink, and passes its
// messages through HandleMessage.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <functional>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_window_link_win32.h"
#include "app/ftp_window/drop_rules.h"

class PanelDrag {
public:
    // The FTP window behind a top-level window (its link), or null for any
    // other window.
    typedef std::function<FtpWindowLink*(HWND window)> WindowFinder;

    PanelDrag(FtpWindowLink& link, WindowFinder findWindow);
    ~PanelDrag();
    // Once the window exists: it accepts files from the shell from now on.
    void Attach(HWND window);

    // The window's WM_MOUSEMOVE, WM_LBUTTONUP, WM_CANCELMODE,
    // WM_CAPTURECHANGED, WM_DROPFILES and, from its panels, LVN_BEGINDRAG
    // and Escape (LVN_KEYDOWN) during a drag. True when handled.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // From the left button's LVN_BEGINDRAG of a panel: nothing without
    // selected files or folders.
    void BeginPanelDrag(int side, const NMLISTVIEW& info);
    // The pointer in client coordinates of this window.
    void DragMove(int x, int y);
    void DragDrop(int x, int y);
    // Escape, another window taking the mouse, a dialog: nothing is copied.
    void CancelDrag();
    void DropFiles(HDROP drop);

    bool Dragging() const { return draggingFromRemote || draggingFromLocal; }
    // What the last DragMove showed (for tests).
    DropCursor Cursor() const { return cursor; }

private:
    struct Hit {
        DropPlace place;
        FtpWindowLink* link = nullptr;  // the window under the point
        MyList* panel = nullptr;        // its panel there
    };
    // The FTP window under a point of the screen and its panel there.
    Hit HitTest(POINT screen);
    // The panel of hit.link holding the point, if any, and its row there.
    void HitPanel(Hit& hit, POINT screen);
    void ClearHighlight();
    void EndDrag();
    bool Start(const DropDecision& d, FtpWindowLink* target, const std::vector<std::string>& paths);
    void Tell(FtpWindowLink* where, const char* text);

    FtpWindowLink& link;
    WindowFinder findWindow;
    HWND window = nullptr;
    bool draggingFromRemote = false, draggingFromLocal = false;
    bool imageShown = false;  // a drag image is on the screen (none when no selected row is visible)
    POINT dragOffset = {0, 0};  // client to window coordinates of the drag image
    // The panel showing the drop highlight; found again through its handle,
    // since that window may close during the drag.
    HWND highlightList = nullptr;
    DropCursor cursor = DROP_CURSOR_NO;
};
