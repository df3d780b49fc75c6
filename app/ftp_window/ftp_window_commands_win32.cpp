// What the FTP window does with the user's input: commands of the buttons,
// menus and accelerators, the panels' notifications, the focus cycle, the
// enabled commands and the selection summary. The decisions are those of
// ftp_commands.h and file_ops.h; this file applies them.
#include <windows.h>
#include "lib/win/wide_text.h"
#include <commctrl.h>
#include <windowsx.h>
#include <string.h>
#include <string>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"
#include "app/ftp_window/ftp_commands.h"
#include "app/ftp_window/ftp_window_links_win32.h"
#include "app/ftp_window/ftp_window_win32.h"
#include "lib/win/help_win32.h"
#include "lib/win/menu_object.h"
#include "lib/win/win_framework.h"

namespace {

// Built at the first call instead of at program start, then shared by all FTP windows.
AcceleratorObject& Accelerators() {
    static AcceleratorObject table("FTPKeys");
    return table;
}

}  // namespace

// Accelerators

int FTPWindow::Translate(MSG& m) {
    // WM_SYSKEYDOWN is let through as well because key combinations with Alt arrive that way. A
    // result of 0 means the key was not used here.
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return 0;
    // Escape stops the running job, unless it ends a drag (the mouse is
    // captured) or an in-place edit of a panel's row.
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE && hwnd && Core().Busy() && !GetCapture() &&
        (m.hwnd == hwnd || IsChild(hwnd, m.hwnd)) && SideOfPanel(GetParent(m.hwnd)) < 0) {
        Command(CMD_STOP);
        return 1;
    }
    if (!hwnd || mode != MODE_NORMAL) {
        // The reduced forms know Alt+X only.
        if (hwnd && m.hwnd == hwnd) return Accelerators().Translate(hwnd, m);
        return 0;
    }
    // Only the window itself, the two lists and the two path boxes get the accelerators. The edit
    // control of a row is none of these, so Enter and Tab typed during a rename reach that control
    // instead of running a command.
    if (m.hwnd != hwnd && FocusPlaceOf(m.hwnd) == FOCUS_ELSEWHERE) return 0;
    return Accelerators().Translate(hwnd, m);
}

// Where the keyboard focus is

int FTPWindow::SideOfPanel(HWND control) {
    // The null test matters: Translate passes the result of GetParent, which may be null, and it
    // must not match a list that has no handle yet.
    if (control && control == link.RemotePanel().ListHandle()) return SIDE_REMOTE;
    if (control && control == link.LocalPanel().ListHandle()) return SIDE_LOCAL;
    return -1;
}

int FTPWindow::FocusPlaceOf(HWND control) {
    // GetFocus returns null when no window of this thread has the focus; without this test that
    // could match a control not yet created.
    if (!control) return FOCUS_ELSEWHERE;
    if (control == link.RemotePanel().ListHandle()) return FOCUS_REMOTE_PANEL;
    if (control == link.LocalPanel().ListHandle()) return FOCUS_LOCAL_PANEL;
    if (control == remotePath.Handle()) return FOCUS_REMOTE_PATH;
    if (control == localPath.Handle()) return FOCUS_LOCAL_PATH;
    return FOCUS_ELSEWHERE;
}

void FTPWindow::FocusOn(int place) {
    HWND target = nullptr;
    switch (place) {
    case FOCUS_REMOTE_PANEL: target = link.RemotePanel().ListHandle(); break;
    case FOCUS_LOCAL_PANEL: target = link.LocalPanel().ListHandle(); break;
    case FOCUS_REMOTE_PATH: target = remotePath.Handle(); break;
    case FOCUS_LOCAL_PATH: target = localPath.Handle(); break;
    default: return;
    }
    // A control that is missing or hidden is skipped and the focus stays where it was, since keys
    // sent to an invisible window would seem lost to the user.
    if (target && IsWindowVisible(target)) SetFocus(target);
}

void FTPWindow::MoveFocus(bool previous) {
    int from = FocusPlaceOf(GetFocus());
    // With the window itself focused, the keys lead into the active panel.
    if (from == FOCUS_ELSEWHERE) {
        // This first step is the same for Tab and Shift+Tab; the direction counts only once the
        // focus is in one of the four places.
        FocusOn(activeSide == SIDE_REMOTE ? FOCUS_REMOTE_PANEL : FOCUS_LOCAL_PANEL);
        return;
    }
    FocusOn(NextFocus(static_cast<::FocusPlace>(from), previous, singlePanel));
}

void FTPWindow::Enter() {
    // The place with the keyboard focus decides, not activeSide, so Enter in a path box changes
    // that box's side even while the other side is active.
    switch (FocusPlaceOf(GetFocus())) {
    case FOCUS_REMOTE_PANEL: Core().StartRemoteJob(JOB_OPEN); break;
    case FOCUS_LOCAL_PANEL: Core().StartLocalJob(JOB_OPEN); break;
    case FOCUS_REMOTE_PATH: PathBoxEnter(SIDE_REMOTE); break;
    case FOCUS_LOCAL_PATH: PathBoxEnter(SIDE_LOCAL); break;
    default: break;
    }
}

void FTPWindow::PathBoxEnter(int side) {
    // Static, so the one buffer serves all FTP windows and is overwritten by the next Enter in a
    // path box.
    static char text[4097];
    GetWindowTextUtf8(PathBox(side), text, sizeof text);
    StartSideJob(side, JOB_CHDIR, text);
    // The focus moves to the panel whether or not the job could start.
    FocusOn(side == SIDE_REMOTE ? FOCUS_REMOTE_PANEL : FOCUS_LOCAL_PANEL);
}

// Jobs

bool FTPWindow::StartSideJob(int side, int code, const char* text, int number, const char* subject) {
    // Remote and local jobs start through separate calls, each with its own busy state. False
    // means the job was not taken, which EndLabelEdit uses to undo a placeholder row.
    return side == SIDE_REMOTE ? Core().StartRemoteJob(code, text, number, subject) != 0
                               : Core().StartLocalJob(code, text, number, subject) != 0;
}

bool FTPWindow::StartActiveJob(int code, const char* text, int number) {
    return StartSideJob(activeSide, code, text, number);
}

void FTPWindow::SetTransferMode(int text) {
    // The core's mode and both radio buttons are set together, so they can't disagree after a
    // call. The buttons are set by message, which sends no click back to the window.
    Core().SetTransferMode(text);
    SendMessageW(textRadio.Handle(), BM_SETCHECK, text ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(binaryRadio.Handle(), BM_SETCHECK, text ? BST_UNCHECKED : BST_CHECKED, 0);
}

void FTPWindow::Copy() {
    if (activeSide == SIDE_LOCAL) {
        // An upload is a remote job although its files are local, so it is the remote worker that
        // has to be free.
        Core().StartRemoteJob(JOB_UPLOAD);
        return;
    }
    // The busy test spares the user a folder dialog for a copy that the remote worker could not
    // take on now. Leaving the dialog without a folder ends the copy.
    if (singlePanel && !Core().RemoteBusy()) {
        // One panel only: the user names the local folder first.
        SString folder;
        if (!link.AskFolder("Copy remote files to:", &folder)) return;
        Core().EnterLocalDirectory(folder);
    }
    Core().StartRemoteJob(JOB_DOWNLOAD);
}

Site FTPWindow::DuplicateSite() {
    // Works on a copy, so the directories visited since connecting go to the new window without
    // changing this window's own site.
    Site copy;
    copy.Copy(site);
    copy.localDir = link.Core().LocalDirectory();
    copy.remoteDir = link.Core().RemoteDirectory();
    return copy;
}

void FTPWindow::OpenSubdirectoryWindow() {
    MyList& panel = link.RemotePanel();
    int row = panel.FocusedRow();
    // The focused row comes from the list control and the entries from the model, so the index is
    // checked against the model before it is used.
    if (row < 0 || row >= panel.Model()->Count()) return;
    const Entry& f = panel.Model()->Entries()[row];
    if (f.type != E_DIR && f.type != E_DIRLINK) return;
    Site copy = DuplicateSite();
    // Replaces the current remote directory that DuplicateSite filled in; the local directory
    // stays as it is there.
    copy.remoteDir = JoinPath(Core().RemoteDirectory(), f.name);
    if (!OpenFtpWindow(copy)) Core().ReportError(kBoxWarning, "%s", kMsgCantCreateFtpWindow);
}

// The new directory's row: named "Dir%d", edited in place; the end of the
// edit makes the directory.
void FTPWindow::NewDirectoryRow() {
    // The local root view shows drives and the desktop and has no directory in which a new one
    // could be made.
    if (activeSide == SIDE_LOCAL && Core().LocalDirectory().IsEmpty()) return;
    // Tested before the row is added, so that the user doesn't type a name for a job that can't
    // start. The worker may still become busy during the edit; EndLabelEdit deals with that.
    if (activeSide == SIDE_REMOTE ? Core().RemoteBusy() : Core().LocalBusy()) return;
    MyList& panel = Panel(activeSide);
    PanelModel& model = *panel.Model();
    Entry e;
    e.type = E_DIR;
    e.name = NewDirectoryName(model.Entries());
    int row = model.AppendEntry(e);
    // Set before the edit starts, because ListView_EditLabel sends LVN_BEGINLABELEDITW before it
    // returns, and OnNotify clears the flag there if the row can't be edited.
    labelEditMakesDir = true;
    // A list view must have the focus before it can start an in-place edit.
    SetFocus(panel.ListHandle());
    // With no edit control there will be no end of an edit either, so the placeholder row and the
    // flag are taken back here.
    if (!ListView_EditLabel(panel.ListHandle(), row)) {
        model.RemoveEntry(row);
        labelEditMakesDir = false;
    }
}

void FTPWindow::EditFocusedLabel() {
    // Without this, a flag still set would turn the coming rename into the making of a directory.
    labelEditMakesDir = false;
    MyList& panel = Panel(activeSide);
    int row = panel.FocusedRow();
    if (row < 0) return;
    SetFocus(panel.ListHandle());
    ListView_EditLabel(panel.ListHandle(), row);
}

void FTPWindow::EndLabelEdit(int side, const NMLVDISPINFOW* info) {
    int row = info->item.iItem;
    // Read and cleared at once, before any return, so each edit uses the flag no more than once
    // and the next one counts as a rename by default.
    bool makesDir = labelEditMakesDir;
    labelEditMakesDir = false;
    if (row < 0) return;
    std::string typed = Utf8(info->item.pszText);
    const char* text = typed.c_str();
    // The row goes by the name it had when the edit began: a notice may
    // have moved it since, and may move it again before the worker runs.
    std::string name = editName;
    editName.clear();
    if (StartSideJob(side, makesDir ? JOB_MKDIR : JOB_RENAME, text, row, name.c_str())) return;
    // The worker is busy: no directory is made, so its row goes.
    PanelModel& model = *Panel(side).Model();
    // Looked up by name because the row number may be out of date; a negative result means the
    // placeholder is already gone. A refused rename needs no undoing, since the typed text was
    // never stored in the model.
    int placeholder = model.FindByName(name.c_str());
    if (makesDir && placeholder >= 0) model.RemoveEntry(placeholder);
}

// Commands

void FTPWindow::Command(int id) {
    switch (id) {
    case CMD_TEXT_MODE: SetTransferMode(1); return;
    case CMD_BINARY_MODE: SetTransferMode(0); return;
    case CMD_COPY: Copy(); return;
    case CMD_STOP:
        // Without a running job the status line must not claim that something is being stopped.
        if (Core().Busy()) {
            Link().Status().SetStatusText("Stopping ...");
            Core().Stop();
        }
        return;
    case CMD_CLOSE:
        // Changed copies of Open and View first, on the open connection.
        if (Core().OfferChangedCopies(true)) {
            // The window stays open while the changed copies are dealt with; the flag records that
            // closing is still wanted.
            closeAfterUpload = true;
            return;
        }
        // With the remote worker busy the window still closes: the running
        // call is aborted, as when the window is closed from its frame.
        if (!Core().StartRemoteJob(JOB_CLOSE)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return;
    case CMD_DUPLICATE:
        if (site.ftp) OpenFtpWindow(DuplicateSite());
        return;
    case CMD_NEW_CONNECTION:
        // The links to other windows are optional function pointers. A command whose pointer isn't
        // set does nothing, and UpdateMenu grays its item by the same test.
        if (ftpWindowLinks.newConnection) ftpWindowLinks.newConnection(hwnd);
        return;
    case CMD_TELNET:
        if (site.telnet && ftpWindowLinks.openTelnet) ftpWindowLinks.openTelnet(DuplicateSite());
        return;
    case CMD_SITE_LIST:
        if (ftpWindowLinks.showSites) ftpWindowLinks.showSites();
        return;
    case CMD_RENAME: EditFocusedLabel(); return;
    case CMD_OPEN: StartActiveJob(JOB_OPEN); return;
    case CMD_MKDIR: NewDirectoryRow(); return;
    case CMD_DELETE: StartActiveJob(JOB_DELETE); return;
    case CMD_FOCUS_NEXT: MoveFocus(false); return;
    case CMD_ENTER: Enter(); return;
    case CMD_FOCUS_PREVIOUS: MoveFocus(true); return;
    case CMD_REFRESH: StartActiveJob(JOB_REFRESH); return;
    case CMD_SIZE: StartActiveJob(JOB_SIZE); return;
    case CMD_VIEW: StartActiveJob(JOB_VIEW); return;
    case CMD_BG_COPY: Core().StartBackgroundCopy(activeSide, singlePanel && activeSide == SIDE_REMOTE); return;
    case CMD_UNZIP: StartActiveJob(JOB_UNZIP, "", singlePanel ? 1 : 0); return;
    case CMD_PANELS:
        // Done before the switch to single-panel mode, in which the remote side is the active one,
        // so that the focus is already in that panel when the layout changes.
        if (!singlePanel && link.RemotePanel().ListHandle()) SetFocus(link.RemotePanel().ListHandle());
        SetSinglePanel(!singlePanel);
        return;
    case CMD_OPEN_NEW_WINDOW:
        if (activeSide == SIDE_REMOTE) OpenSubdirectoryWindow();
        return;
    case CMD_HELP: ShowHelp(hwnd, HelpFtpWindow); return;
    default: return;
    }
}

// What the selection enables

namespace {

SelectionState StateOf(MyList& panel, int side, bool singlePanel, bool localRootView) {
    SelectionState s;
    s.side = side;
    s.singlePanel = singlePanel;
    s.localRootView = localRootView;
    PanelModel& model = *panel.Model();
    int row = panel.FocusedRow();
    // The list's row may lie outside the model, so both ends are checked. Without a focused row
    // focusedType stays E_NONE, which is also the type of the up row; hasFocus tells the two
    // apart.
    s.hasFocus = row >= 0 && row < model.Count();
    if (s.hasFocus) s.focusedType = model.Entries()[row].type;
    s.counts = model.CountSelection();
    return s;
}

// The ids UpdateCommands keeps up to date. A new command that depends on the selection has to be
// added here as well as to the decisions in ftp_commands.h, or its button won't follow the
// selection.
const int kGovernedCommands[] = {CMD_MKDIR, CMD_OPEN, CMD_RENAME, CMD_VIEW, CMD_DELETE,
                                 CMD_COPY,  CMD_BG_COPY, CMD_UNZIP, CMD_SIZE};

}  // namespace

void FTPWindow::UpdateCommands() {
    if (mode != MODE_NORMAL || closing) return;
    MyList& panel = Panel(activeSide);
    if (!panel.ListHandle()) return;
    SelectionState s = StateOf(panel, activeSide, singlePanel, Core().LocalDirectory().IsEmpty());
    CommandStates states = DecideCommands(s);
    for (int id : kGovernedCommands) EnableCommand(id, CommandEnabled(states, id));
    // Copy and UnZip of a server's archive switch to binary on their own.
    bool text = Core().TextMode() != 0;
    // The core's mode wins over the buttons: its own value is passed back to SetTransferMode, so
    // in effect only the radio buttons change.
    if ((SendMessageW(textRadio.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED) != text) SetTransferMode(text);
    // Folders, roots and drives have no known size: no summary with them.
    const SelectionCounts& n = s.counts;
    if (n.folders > 0 || n.roots > 0 || n.drives > 0) link.Status().SetSummary(0, 0, "");
    else link.Status().SetSummary(n.files, n.bytes, "");
}

void FTPWindow::UpdateMenu(HMENU menu) {
    // MF_BYCOMMAND finds an item by its id wherever it stands in the menu. The conditions here
    // mirror the tests in Command.
    EnableMenuItem(menu, CMD_DUPLICATE, MF_BYCOMMAND | (site.ftp ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, CMD_TELNET,
                   MF_BYCOMMAND | (site.telnet && ftpWindowLinks.openTelnet ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, CMD_NEW_CONNECTION,
                   MF_BYCOMMAND | (ftpWindowLinks.newConnection ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, CMD_SITE_LIST, MF_BYCOMMAND | (ftpWindowLinks.showSites ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, CMD_PANELS, MF_BYCOMMAND | (singlePanel ? MF_CHECKED : MF_UNCHECKED));
}

void FTPWindow::ShowStatusMenu(LPARAM point) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING | (Core().Busy() ? MF_ENABLED : MF_GRAYED), CMD_STOP, L"&Stop");
    // These macros keep the sign, which screens to the left of or above the primary one need, as
    // their coordinates are negative.
    POINT at = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    // WM_CONTEXTMENU passes -1 when the menu is opened from the keyboard; the mouse position then
    // stands in for the missing point.
    if (point == LPARAM(-1)) GetCursorPos(&at);
    // Without TPM_RETURNCMD the choice reaches hwnd as a WM_COMMAND that carries only the id, so
    // the menu can be destroyed right afterwards.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
}

void FTPWindow::ShowContextMenu(int side) {
    MenuObject menu(ContextMenuName(side));
    if (!menu.Handle()) return;
    MyList& panel = Panel(side);
    // Taken from the panel that was clicked, which need not be the active one yet.
    CommandStates states = DecideCommands(StateOf(panel, side, singlePanel, Core().LocalDirectory().IsEmpty()));
    const int* items;
    int count = ContextMenuItems(side, &items);
    for (int i = 0; i < count; i++)
        if (items[i])
            EnableMenuItem(menu.Handle(), UINT(items[i]),
                           MF_BYCOMMAND | (CommandEnabled(states, items[i]) ? MF_ENABLED : MF_GRAYED));
    // Matches the double click, which also starts JOB_OPEN.
    menu.SetDefaultItem(CMD_OPEN);
    // The command runs for the panel the menu belongs to.
    if (side != activeSide && FocusActivates(side, singlePanel)) SetActiveSide(side);
    menu.PopupAtCursor(hwnd, TPM_RIGHTBUTTON);
}

// The panels' notifications

void FTPWindow::PanelKey(int side, WORD key) {
    switch (key) {
    // When there is no other panel to go to, the target is FOCUS_ELSEWHERE and FocusOn leaves the
    // focus alone.
    case VK_TAB: FocusOn(PanelTabTarget(side, singlePanel)); break;
    // Shift+Delete deletes for good, as in Explorer.
    case VK_DELETE: StartSideJob(side, JOB_DELETE, "", GetKeyState(VK_SHIFT) < 0 ? 1 : 0); break;
    case VK_BACK: {
        SString dir = side == SIDE_REMOTE ? Core().RemoteDirectory() : Core().LocalDirectory();
        if (BackspaceGoesUp(side, dir)) StartSideJob(side, JOB_CHDIR, "..");
        break;
    }
    default: break;
    }
}

void FTPWindow::OnNotify(NMHDR* header, LRESULT* result) {
    *result = 0;
    int side = SideOfPanel(header->hwndFrom);
    // Notifications from other controls end here with a result of 0.
    if (side < 0) return;
    switch (header->code) {
    case NM_DBLCLK:
    case NM_RETURN: StartSideJob(side, JOB_OPEN); break;
    case NM_SETFOCUS:
        if (FocusActivates(side, singlePanel)) SetActiveSide(side);
        break;
    case NM_RCLICK: ShowContextMenu(side); break;
    case LVN_KEYDOWN: PanelKey(side, reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey); break;
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED:
        // Selecting many rows sends one notification after another; the flag lets a single posted
        // message stand for all of them. If posting fails the flag stays false, so the next change
        // tries again.
        if (side == activeSide && !updatePosted) updatePosted = PostMessageW(hwnd, WM_FTP_UPDATE, 0, 0) != 0;
        break;
    // The clicked column's index travels as the job's number.
    case LVN_COLUMNCLICK: StartSideJob(side, JOB_SORT, "", reinterpret_cast<NMLISTVIEW*>(header)->iSubItem); break;
    case LVN_BEGINLABELEDITW: {
        int row = reinterpret_cast<NMLVDISPINFOW*>(header)->item.iItem;
        PanelModel& model = *Panel(side).Model();
        bool editable = row >= 0 && row < model.Count() && CanEditLabel(model.Entries()[row].type);
        *result = editable ? FALSE : TRUE;
        // Refusing the edit means no LVN_ENDLABELEDITW will follow to clear the flag.
        if (!editable) labelEditMakesDir = false;
        // Remembers which entry is being edited; EndLabelEdit finds it by this name even if the
        // rows have moved meanwhile.
        editName = editable ? model.Entries()[row].name.Text() : "";
        break;
    }
    case LVN_ENDLABELEDITW:
        EndLabelEdit(side, reinterpret_cast<NMLVDISPINFOW*>(header));
        *result = FALSE;  // the panel shows the rows of its model, never the typed text
        break;
    default: break;
    }
}
