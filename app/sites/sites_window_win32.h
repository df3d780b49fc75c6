// The sites window: the program's home window, a toolbar over one button per
// stored site.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include "app/sites/site_list.h"
#include "lib/layout/toolbar_group.h"
#include "lib/layout/window_object_group_win32.h"

class SiteButtonArea;

class SitesWindow : public ApplicationWindow {
public:
    SitesWindow();

    // Creates the window (class "SitesWindow", menu "Main_Menu"); null on failure.
    HWND Open();

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    Extent Size(AreaDC dc, int mode) override;
    int BackgroundColor(Area* child) override;

    // The buttons in table order; the button in a table cell (row), or null.
    SiteButtons Buttons();
    SiteButtonArea* ButtonAtCell(int cell);
    int ButtonCount() { return Rows() - 1; }

    // What a button's parts and commands do (SitePart and SiteActionEdit).
    void Perform(SiteButtonArea* button, int action);
    // Asks the open sessions of one kind to report again.
    void Recount(SiteButtonArea* button, int ftp);
    void DeleteSite(SiteButtonArea* button);
    void NewSite();
    void DropFiles(HDROP drop);

    SiteButtonArea* current;  // the button whose menu or command is handled

private:
    void Build();
    void Append(SiteButtonArea* button);
    void RebuildSubmenus(HMENU popup);
    void SiteCount(unsigned flags, const char* name);
    // Asks every session window of one kind to report and brings forward
    // those that report the button's site; true when any did.
    bool ShowSiteSessions(SiteButtonArea* button, int ftp);
    void Command(int command);
};

// Shows the sites window: restores or raises it when it exists, else
// creates it. Returns its handle, null when it could not be made.
HWND ShowSitesWindow();
