// A small window that hosts two panels and a status line on one core, the
// way the FTP window will: for the Wine tests of the panels, the worker
// messages, the dialogs and closing during a job.
#pragma once
#include <windows.h>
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
    // Background copy windows this one opened (the test deletes them).
    std::vector<PanelsTestWindow*> opened;
    static const char* ClassName();

private:
    static void Destroy(HWND w);
};
