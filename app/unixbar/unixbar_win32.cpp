// The UnixBar's entry points for the Telnet window.
#include "app/unixbar/unixbar_win32.h"
#include "lib/base/utf16_win32.h"
#include "app/unixbar/command_conf_dlg_win32.h"
#include "app/unixbar/unix_btn_win32.h"
#include "app/unixbar/unix_command.h"
#include "app/unixbar/unix_dlg_win32.h"
#include "app/unixbar/unix_request.h"
#include "app/unixbar/unixbar_conf_dlg_win32.h"
#include "app/unixbar/unixbar_config.h"
#include "app/unixbar/unixbar_ids.h"
#include "lib/base/text.h"
#include "lib/layout/space_area.h"
#include "lib/layout/toolbar_group.h"

// Links the Telnet window's menu, bar and command ids to the stored commands. A command id is
// turned into a key, Run adds the session's selection and user name, and ComposeUnixCommand
// resolves the key to a line, through a dialog where one is needed; a line that is not empty is
// typed into the session. The editing functions change only the store, so the bar shows their
// result after the caller runs BuildUnixBar again.
void AddUnixMenuEntries(HMENU windowMenu) { AppendUnixMenuEntries(GetSubMenu(windowMenu, 3)); }

void AppendUnixMenuEntries(HMENU unixMenu) {
    if (!unixMenu) return;
    for (const UnixBuiltin& b : UnixBuiltins) AppendMenuW(unixMenu, MF_STRING, b.menuId, WideArg(b.command + 1));
}

void BuildUnixBar(ToolBarGroup& bar, UnixBarStore& store) {
    // Removing the old areas first lets this be called again after a change without doubling the
    // buttons.
    bar.RemoveAll();
    SArray<CmdInfo> commands;
    ReadUnixBar(store, commands);
    for (const CmdInfo& c : commands) {
        UnixBtn* button = new UnixBtn(c.name, c.description);
        button->ownedByParent = 1;
        bar.AddArea(button);
    }
    // The space takes what the buttons leave, whichever way the bar runs.
    SpaceArea* space = new SpaceArea(0, 0);
    space->horzWeight = space->vertWeight = 1;
    space->ownedByParent = 1;
    bar.AddArea(space);
    bar.RequestLayout(LayoutPlace);
}

SString ComposeUnixCommand(HWND owner, const char* key, const char* selection, const char* userName,
                           UnixBarStore& store) {
    UnixRequest request = ResolveUnixRequest(key, store);
    if (!request.dialog) return request.line;
    UnixDlg dialog(key, request.command, request.title, selection, userName);
    // Cancel gives an empty line, which Run takes as nothing to send.
    if (dialog.DoModal(owner) != IDOK) return SString();
    return dialog.result;
}

static void Run(HWND owner, const char* key, UnixSession& session, UnixBarStore& store) {
    // Selection and user name are fetched before any dialog opens. The temporary strings live
    // until the whole statement ends, so the pointers passed on stay valid while the dialog runs.
    SString line = ComposeUnixCommand(owner, key, session.Selection(), session.UserName(), store);
    // An empty line is not typed at all, since TypeLine would still send Enter.
    if (!line.IsEmpty()) session.TypeLine(line);
}

UnixBarResult UnixBarCommand(HWND owner, int id, LPARAM lParam, UnixSession& session, UnixBarStore& store) {
    if (id == IDM_UNIX_BUTTON) {
        // Copied: the caption belongs to a button the dialog may outlive.
        SString name(lParam ? (const char*)lParam : "");
        Run(owner, name, session, store);
        return UnixBarDone;
    }
    // The whole range is claimed: 301 runs "!ls", while an id without a built-in, such as 350,
    // does nothing and still counts as handled. The key keeps its "!", so a button also named "ls"
    // cannot take its place.
    if (id > IDM_UNIX_BUTTON && id <= IDM_UNIX_LAST) {
        for (const UnixBuiltin& b : UnixBuiltins)
            if (b.menuId == id) Run(owner, b.command, session, store);
        return UnixBarDone;
    }
    if (id == IDM_UNIXBTN_RUN || id == IDM_UNIXBTN_PROPERTIES) {
        UnixBtn* button = UnixBtn::Current();
        // Without a current button there is nothing to run or edit, but the id is still reported
        // as handled.
        if (!button) return UnixBarDone;
        SString name = button->Text();
        if (id == IDM_UNIXBTN_RUN) {
            Run(owner, name, session, store);
            return UnixBarDone;
        }
        // OK asks for a rebuild even if no field was changed; Cancel does not.
        return EditUnixButton(owner, name, store) ? UnixBarRebuild : UnixBarDone;
    }
    return UnixBarNotMine;
}

bool ConfigureUnixBar(HWND owner, UnixBarStore& store) {
    UnixbarConfDlg dialog(store);
    // The dialog has already written the section when it returns IDOK.
    return dialog.DoModal(owner) == IDOK;
}

bool EditUnixButton(HWND owner, const char* name, UnixBarStore& store) {
    SString oldName(name);
    CmdInfo info;
    info.name = oldName;
    // A key without a value reads as empty, so the dialog then opens with an empty command and
    // description.
    SplitCommandValue(store.Read(oldName), info.command, info.description);
    CommandConfDlg dialog(info.name, info.command, info.description);
    SArray<SString> keys;
    store.Keys(keys);
    for (const SString& key : keys)
        if (!EqualNoCase(key, oldName)) dialog.taken.Add(key);
    // Up to here the store has only been read, so Cancel leaves the button as it was.
    if (dialog.DoModal(owner) != IDOK) return false;
    info.name = dialog.name;
    info.command = dialog.command;
    info.description = dialog.description;
    UpdateUnixCommand(store, oldName, info);
    return true;
}
