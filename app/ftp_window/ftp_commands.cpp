/*
 * Pure decisions behind the FTP window's commands and focus keys. The functions work only on their
 * arguments and on constant tables, touch no window and keep no state between calls, so their
 * order is free. A SelectionState goes into DecideCommands, which turns it into one flag per
 * command, and CommandEnabled then reads a flag by command id. Button texts and menu items come
 * from tables picked by side, and the focus functions map the present place to the next one.
 */
#include "app/ftp_window/ftp_commands.h"
#include <string.h>

CommandStates DecideCommands(const SelectionState& s) {
    CommandStates c;
    const SelectionCounts& n = s.counts;
    bool something = n.files > 0 || n.folders > 0;
    // Copying towards the local side needs a real directory there.
    bool localTargetOk = s.side == SIDE_REMOTE || s.singlePanel || !s.localRootView;
    c.mkdir = !(s.side == SIDE_LOCAL && s.localRootView);
    c.open = s.hasFocus;
    // CanEditLabel is also what the window asks when an in-place edit begins, so the command and
    // the edit agree on which rows can be renamed.
    c.rename = s.hasFocus && CanEditLabel(s.focusedType);
    c.view = s.hasFocus && s.focusedType == E_FILE;
    c.del = something;
    c.copy = c.bgCopy = something && localTargetOk;
    c.unzip = n.files > 0 && localTargetOk;
    // Drives count for this command alone: with one drive selected and nothing else, size is
    // enabled while delete, copy and unzip stay off.
    c.size = something || n.drives > 0;
    c.openInNewWindow =
        s.side == SIDE_REMOTE && s.hasFocus && (s.focusedType == E_DIR || s.focusedType == E_DIRLINK);
    return c;
}

bool CommandEnabled(const CommandStates& c, int id) {
    switch (id) {
    case CMD_MKDIR: return c.mkdir;
    case CMD_OPEN: return c.open;
    case CMD_RENAME: return c.rename;
    case CMD_VIEW: return c.view;
    case CMD_DELETE: return c.del;
    case CMD_COPY: return c.copy;
    case CMD_BG_COPY: return c.bgCopy;
    case CMD_UNZIP: return c.unzip;
    case CMD_SIZE: return c.size;
    case CMD_OPEN_NEW_WINDOW: return c.openInNewWindow;
    default: return true;
    }
}

bool CanEditLabel(int type) {
    return type == E_DIR || type == E_FILE || type == E_DIRLINK || type == E_FILELINK;
}

SString SummaryText(int files, long long bytes, const char* prefix) {
    SString out;
    // The space after the prefix is part of the format, so 2 files of 30 bytes with an empty
    // prefix give " 2 files, 30 bytes". A prefix keeps the text even for 0 files.
    if (files != 0 || *prefix) out.Format("%s %d files, %lld bytes", prefix, files, bytes);
    return out;
}

SString SelectionSummary(const SelectionCounts& n) {
    if (n.folders > 0 || n.roots > 0 || n.drives > 0) return SString();
    return SummaryText(n.files, (long long)n.bytes, "");
}

// Each row holds the id, then label and tip for the local side, then for the remote side. In the
// CMD_PANELS row the first pair is instead the text for single-panel mode. The array size is fixed
// by kButtonRows, so a new row needs that constant raised too.
const ButtonLabels kButtonTable[kButtonRows] = {
    {CMD_PANELS, "2 panels", "Two panels mode", "1 panel", "Single panel mode"},
    {CMD_REFRESH, "Refresh >", "Refresh local directory", "< Refresh", "Refresh remote directory"},
    {CMD_MKDIR, "Mkdir >", "Make local directory", "< Mkdir", "Make remote directory"},
    {CMD_RENAME, "Rename >", "Rename local file/directory", "< Rename", "Rename remote file/directory"},
    {CMD_DELETE, "Delete >", "Delete local file/directory", "< Delete", "Delete remote file/directory"},
    {CMD_OPEN, "Open >", "Open local file", "< Open", "Open remote file"},
    {CMD_VIEW, "View >", "View local file", "< View", "View remote file"},
    {CMD_SIZE, "Size >", "Caculate total directory size", "< Size", "Caculate total directory size"},
    {CMD_UNZIP, "UnZip >", "UnZip local archive", "UnZip >>", "Copy remote archive to local computer and UnZip"},
    {CMD_COPY, "<< Copy", "Copy local files to remote site", "Copy >>", "Copy remote files to local computer"},
    {CMD_BG_COPY, "<< Bg.Copy", "Copy local files to remote site in separate connect", "Bg.Copy >>",
     "Copy remote files to local computer in separate connect"},
    {0, nullptr, nullptr, nullptr, nullptr},
    {CMD_CLOSE, "Exit", "Exit FTP", "Exit", "Exit FTP"},
};

bool ButtonText(int id, int side, bool singlePanel, const char** label, const char** tip) {
    for (const ButtonLabels& b : kButtonTable) {
        // The spacer row has null texts, so id 0 is never matched. For an id without a row, label
        // and tip are left as they were.
        if (b.id != id || id == 0) continue;
        // The toggle names the mode it switches to.
        bool first = id == CMD_PANELS ? singlePanel : side == SIDE_LOCAL;
        *label = first ? b.localLabel : b.remoteLabel;
        *tip = first ? b.localTip : b.remoteTip;
        return true;
    }
    return false;
}

namespace {
const int kRemoteMenu[] = {CMD_OPEN, CMD_VIEW, CMD_OPEN_NEW_WINDOW, 0, CMD_COPY, CMD_BG_COPY, CMD_UNZIP, 0,
                           CMD_DELETE, CMD_RENAME, 0, CMD_SIZE};
const int kLocalMenu[] = {CMD_OPEN, CMD_VIEW, CMD_UNZIP, 0, CMD_COPY, CMD_BG_COPY, 0,
                          CMD_DELETE, CMD_RENAME, 0, CMD_SIZE};
}  // namespace

const char* ContextMenuName(int side) { return side == SIDE_LOCAL ? "FtpRight_Menu" : "FtpLeft_Menu"; }

int ContextMenuItems(int side, const int** items) {
    if (side == SIDE_LOCAL) {
        *items = kLocalMenu;
        // The count includes the zeros that stand for separators: 11 entries here, 12 for the
        // remote menu.
        return int(sizeof kLocalMenu / sizeof *kLocalMenu);
    }
    *items = kRemoteMenu;
    return int(sizeof kRemoteMenu / sizeof *kRemoteMenu);
}

// With two panels, Tab lands in a panel and Shift+Tab in a path box: from the remote panel, Tab
// gives the local panel and Shift+Tab the remote path. With a single panel both keys swap between
// the remote panel and the remote path, as the local places are not used.
FocusPlace NextFocus(FocusPlace from, bool previous, bool singlePanel) {
    if (from == FOCUS_ELSEWHERE) return FOCUS_ELSEWHERE;
    if (!previous) {
        if (from == FOCUS_REMOTE_PANEL || from == FOCUS_LOCAL_PATH)
            return singlePanel ? FOCUS_REMOTE_PATH : FOCUS_LOCAL_PANEL;
        return FOCUS_REMOTE_PANEL;
    }
    if (from == FOCUS_LOCAL_PANEL || from == FOCUS_REMOTE_PATH) return singlePanel ? FOCUS_REMOTE_PANEL : FOCUS_LOCAL_PATH;
    return FOCUS_REMOTE_PATH;
}

FocusPlace PanelTabTarget(int side, bool singlePanel) {
    if (side == SIDE_LOCAL) return FOCUS_REMOTE_PANEL;
    return singlePanel ? FOCUS_ELSEWHERE : FOCUS_LOCAL_PANEL;
}

bool BackspaceGoesUp(int side, const char* directory) {
    if (side == SIDE_REMOTE) return strcmp(directory, "/") != 0;
    return *directory != 0;
}

bool FocusActivates(int side, bool singlePanel) { return !(side == SIDE_REMOTE && singlePanel); }
