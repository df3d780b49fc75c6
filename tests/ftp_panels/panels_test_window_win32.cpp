/*
 * Hosts the two panels and the status line of one link in a top-level window. The constructor puts
 * the link's members into the layout, sets the link's callbacks, creates the window and only then
 * attaches the link to the handle. Messages go to the link first; what it leaves goes through the
 * close and destroy handling here and on to the base class. Background copies open as more windows
 * of this class, collected in opened.
 */
#include "tests/ftp_panels/panels_test_window_win32.h"

namespace {

template <class T>
T* Owned(T* a) {
    a->ownedByParent = 0;  // members of the link, not of the table
    return a;
}

}  // namespace

const char* PanelsTestWindow::ClassName() {
    static WindowClass holder;
    // The name doubles as the registered flag, so registration is tried only while it is null.
    if (!holder.name)
        RegisterWindowClass(holder, "ZvFtpPanelsTest", 0, nullptr, DEFAULT_CURSOR, HBRUSH(COLOR_BTNFACE + 1));
    return holder.name;
}

PanelsTestWindow::PanelsTestWindow(const Site& site, const char* title, int mode)
    : ApplicationWindow(""), link(site, mode) {
    horzMargin = vertMargin = 4;
    columnSpacing = rowSpacing = 4;
    SetCell(0, 0, Owned(&link.RemotePanel()));
    SetCell(1, 0, Owned(&link.LocalPanel()));
    SetCell(0, 1, Owned(&link.Status()), 2, 1);
    link.destroyWindow = Destroy;
    link.openBackgroundWindow = [this](const Site& s, const EntryArray& rows, const char* remote, const char* local,
                                       int m) {
        PanelsTestWindow* w = new PanelsTestWindow(s, "Background", m);
        if (!w->Handle()) {
            delete w;
            return false;
        }
        // Both directories and the rows are set before the connect job starts, so the job finds
        // them in place.
        w->link.Core().SetRemoteDirectory(remote);
        w->link.Core().SetLocalDirectory(local);
        w->link.Core().SetBackgroundRows(rows);
        ShowWindow(w->Handle(), SW_SHOWNOACTIVATE);
        w->link.Core().StartRemoteJob(JOB_CONNECT);
        opened.push_back(w);
        return true;
    };
    // The single-file download window: the caption names the copy.
    link.onModeChanged = [this](int mode, const char* source, const char* target) {
        SetTitle("%s -> %s", source, target);
        char caption[600] = "";
        GetWindowTextA(Handle(), caption, sizeof caption);
        reducedCaption = caption;
        RequestLayout(2);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    };
    Create(ClassName(), title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, nullptr, nullptr);
    SetWindowPos(Handle(), nullptr, 40, 40, 640, 360, SWP_NOZORDER);
    link.Attach(Handle());
}

PanelsTestWindow::~PanelsTestWindow() {
    // link is destroyed before the base class, so its panels leave the layout while they still
    // exist.
    RemoveAll();
    if (Handle()) DestroyWindow(Handle());
}

void PanelsTestWindow::Destroy(HWND w) { DestroyWindow(w); }

LRESULT PanelsTestWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result;
    if (link.HandleMessage(message, wParam, lParam, &result)) return result;
    if (message == WM_CLOSE) {
        // When the link refuses, the window stays open; returning 0 keeps the default handling
        // from destroying it anyway.
        if (link.RequestClose()) DestroyWindow(Handle());
        return 0;
    }
    if (message == WM_DESTROY) destroyed = true;
    return ApplicationWindow::HandleMessage(message, wParam, lParam);
}
