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
    void DpiChanged(int fromDpi, int toDpi) override;
    Extent Size(AreaDC dc, int mode) override;
    void Paint(AreaDC dc, const Rect& update) override;
    void Place(AreaDC dc, const Rect& rect) override;
    int BackgroundColor(Area* child) override;

    // The buttons in table order; the button in a table cell (row), or null.
    SiteButtons Buttons();
    SiteButtonArea* ButtonAtCell(int cell);
    int ButtonCount() { return Rows() - 1; }
    // The button with the site of that name (exactly), or null.
    SiteButtonArea* ButtonNamed(const char* name);

    // What a button's parts and commands do (SitePart and SiteActionEdit).
    void Perform(SiteButtonArea* button, int action);
    // Asks the open sessions of one kind to report again.
    void Recount(SiteButtonArea* button, int ftp);
    void DeleteSite(SiteButtonArea* button);
    void NewSite();
    void DropFiles(HDROP drop);

    // The button that has the keyboard focus (marked while the window is
    // active), or null; moving it scrolls it into sight.
    void FocusButton(SiteButtonArea* button);
    SiteButtonArea* FocusedButton() const { return focused; }

    SiteButtonArea* current;  // the button whose menu or command is handled

    // The text an empty window shows below its toolbar.
    static const char* const EmptyText;

private:
    void Build();
    // Adds a button at its place in the sorted order.
    void Insert(SiteButtonArea* button);
    // Moves a button whose name changed to its place in the sorted order.
    void PlaceSorted(SiteButtonArea* button);
    // After sites were added or removed: the window takes the height of its
    // rows (up to three quarters of the work area) unless the user sized it.
    void Fit();
    int KeyDown(WPARAM key);
    void TypeAhead(const char* c);
    void KeyboardMenu();
    SiteButtonArea* focused = nullptr;
    int userSized;
    SString typed;
    DWORD typedAt = 0;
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
