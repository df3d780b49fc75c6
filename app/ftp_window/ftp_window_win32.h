// The FTP window ("FTPWindow"): the remote panel on the left, the local one
// on the right, a path box and a caption above each, the column of command
// buttons with the Text/Binary choice between them and the status line
// below. The same class serves the reduced forms (a background copy, the
// single-file download), which show a caption and the status line only.
//
// The window decides nothing of its own: the core (FtpCore through
// FtpWindowLink) runs the jobs, app/ftp_window's portable functions say
// which commands are enabled, what the buttons read, where the focus goes
// and how the window is laid out; this class shows and forwards.
//
// The window class is registered by the first OpenFtpWindow or
// OpenBackgroundWindow (RegisterFtpWindowClass does it earlier, and hands
// the window's file jobs, unpacker and shell runner to the core).
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_window_link_win32.h"
#include "app/ftp_window/panel_drag_win32.h"
#include "app/ftp_window/ftp_window_ids.h"
#include "app/site/site.h"
#include "lib/base/sclasslist.h"
#include "lib/layout/display_areas_win32.h"
#include "lib/layout/space_area.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/win/message_loop.h"

// Room that takes whatever its cell gets, up to the screen.
class StretchArea : public Area {
public:
    StretchArea() { vertWeight = 1; }
    void Paint(AreaDC, const Rect&) override {}
    Extent Size(AreaDC dc, int mode) override;
};

// A caption of the reduced forms ("source -> destination", the item
// count): a static control, which paints itself. (Under Wine the drawn
// areas of such a small window stay unseen until its width changes once.)
class CaptionControl : public WinControlArea {
public:
    CaptionControl() : WinControlArea("STATIC", SS_LEFT | SS_NOPREFIX, 0, 0) { horzWeight = 1; }
    void SetText(const char* text);
    const SString& Text() const { return text; }
    bool Create(AreaWindow window) override;
    // Wrapped at about 360 pixels; as wide as the screen at most.
    Extent Size(AreaDC dc, int mode) override;

private:
    SString text;
};

class FTPWindow : public ApplicationWindow, public MessageTranslator, public SClassList<FTPWindow> {
public:
    FTPWindow(const Site& site, int mode = MODE_NORMAL);
    ~FTPWindow() override;

    // Builds the layout of the mode, creates and shows the window (it then
    // deletes itself when destroyed). False when it could not be made: the
    // caller deletes the object.
    bool CreateFtpWindow(int show = SW_SHOW);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DpiChanged(int fromDpi, int toDpi) override;
    // The sizes of areas given in pixels at 100 %, at the present scale.
    void ApplyDpiSizes();
    int BackgroundColor(Area* child) override;
    // The accelerators "FTPKeys", for the panels, the path boxes and the
    // window itself only.
    int Translate(MSG& message) override;

    // 0 remote, 1 local: the buttons' labels and tooltips follow.
    void SetActiveSide(int side);
    void SetSinglePanel(bool on);
    // The buttons' states and the selection summary for the active panel.
    void UpdateCommands();
    // A command of a button, menu or accelerator.
    void Command(int id);
    // The panel's context menu at the cursor.
    void ShowContextMenu(int side);
    // The status line's menu (right click or the menu key on it): "Stop",
    // enabled while a job runs. point: screen coordinates, -1 for the cursor.
    void ShowStatusMenu(LPARAM point);
    void OpenSubdirectoryWindow();

    FtpWindowLink& Link() { return link; }
    FtpCore& Core() { return link.Core(); }
    int ActiveSide() const { return activeSide; }
    bool SinglePanel() const { return singlePanel; }
    int Mode() const { return mode; }
    bool LabelEditMakesDir() const { return labelEditMakesDir; }
    const Site& WindowSite() const { return site; }
    MyList& Panel(int side) { return side == SIDE_REMOTE ? link.RemotePanel() : link.LocalPanel(); }
    HWND PathBox(int side) const { return side == SIDE_REMOTE ? remotePath.Handle() : localPath.Handle(); }
    // The button with that command, or null.
    ButtonArea* Button(int id);
    // The reduced forms' captions.
    const SString& TransferCaption() const { return transferCaption.Text(); }
    const SString& ItemsCaption() const { return itemsCaption.Text(); }

    static const char* ClassName();

private:
    friend HWND OpenBackgroundWindow(const Site&, const EntryArray&, const char*, const char*, int);
    void BuildNormalLayout();
    void BuildReducedLayout(const char* transfer, const char* items);
    void ShowNormalParts(bool visible);
    void OnCreate();
    void OnNotify(NMHDR* header, LRESULT* result);
    void PanelKey(int side, WORD key);
    void EndLabelEdit(int side, const NMLVDISPINFOW* info);
    bool StartSideJob(int side, int code, const char* text = "", int number = 0, const char* subject = "");
    bool StartActiveJob(int code, const char* text = "", int number = 0);
    void MoveFocus(bool previous);
    void Enter();
    void PathBoxEnter(int side);
    void NewDirectoryRow();
    void EditFocusedLabel();
    void Copy();
    void SetTransferMode(int text);
    void UpdateMenu(HMENU menu);
    void TellSitesWindow(WPARAM wParam);
    void ShowSite(WPARAM wParam);
    void EnterDownloadForm(const char* source, const char* target);
    int SideOfPanel(HWND control);
    int FocusPlaceOf(HWND control);
    void FocusOn(int place);
    Site DuplicateSite();

    Site site;
    int mode;
    int activeSide = SIDE_LOCAL;
    bool singlePanel = false;
    bool labelEditMakesDir = false;
    std::string editName;  // the row being edited in place, by its name when the edit began
    bool closing = false;
    bool closeAfterUpload = false;  // changed copies are being sent back before the window closes
    enum { kCopyWatchTimer = 1 };
    bool updatePosted = false;  // a WM_FTP_UPDATE of the panels' own is on its way
    int shownWidth = -1;

    FtpWindowLink link;
    std::vector<HFONT> scaledFonts;  // the panels' and status line's fonts after a change of scale
    PanelDrag drag;  // rows dragged between panels and windows, files from the shell
    WinControlArea remotePath, localPath;
    TextArea remoteCaption, localCaption;
    CaptionControl transferCaption, itemsCaption;
    TableGroup buttonColumn, modeGroup;
    WinControlArea textRadio, binaryRadio;
    SpaceArea topSpace, buttonStretch, reducedSpace;
    StretchArea reducedStretch;
    std::unique_ptr<ButtonArea> buttons[13];
};

// A new FTP window for a copy of the site; its handle, or null when it
// could not be made.
HWND OpenFtpWindow(const Site& site);
// A background copy window: side 0 downloads the rows from the remote
// directory into the local one, side 1 uploads them; it connects on its
// own and closes itself when done.
HWND OpenBackgroundWindow(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                          const char* localDirectory, int side);
// The FTP window of the handle, null for any other window.
FTPWindow* FtpWindowFromHandle(HWND window);
// Registers the class and installs the window's jobs in the core; safe to
// call more than once.
void RegisterFtpWindowClass();
