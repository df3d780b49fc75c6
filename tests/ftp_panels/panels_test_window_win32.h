// A small window that hosts two panels and a status line on one core, the
// way the FTP window will: for the Wine tests of the panels, the worker
// messages, the dialogs and closing during a job.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_window_link_win32.h"
#include "lib/layout/window_object_group_win32.h"

class PanelsTestWindow : public ApplicationWindow {
public:
    PanelsTestWindow(const Site& site, const char* title, int mode = MODE_NORMAL);
    ~PanelsTestWindow() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    FtpWindowLink link;
    bool destroyed = false;
    // The caption the window took in its reduced form, kept for the test
    // (the window may be gone before the test looks at it again).
    std::string reducedCaption;
    // Background copy windows this one opened (the test deletes them).
    std::vector<PanelsTestWindow*> opened;
    static const char* ClassName();

private:
    static void Destroy(HWND w);
};
