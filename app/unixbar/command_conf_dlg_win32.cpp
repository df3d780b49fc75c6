// The dialog that edits one UnixBar command.
#include "app/unixbar/command_conf_dlg_win32.h"
#include "lib/win/wide_text.h"
#include "app/unixbar/unixbar_config.h"
#include "app/unixbar/unixbar_ids.h"
#include "lib/win/help_pages.h"
#include "lib/win/help_win32.h"

CommandConfDlg::CommandConfDlg(const char* name, const char* command, const char* description)
    : DialogObject("Command_Dlg"), name(name), command(command), description(description) {}

LRESULT CommandConfDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // A name becomes an INI key and a settings key; a command and its
        // description share one INI value of at most 4095 characters.
        LimitItems(64, IDC_CMD_NAME, 0);
        // Command and description together reach at most 2048 + 1024 = 3072 characters, which
        // leaves 1023 of the shared value.
        LimitItems(2048, IDC_CMD_COMMAND, 0);
        LimitItems(1024, IDC_CMD_DESCRIPTION, 0);
        SetDlgItemTextUtf8(hwnd, IDC_CMD_NAME, name);
        SetDlgItemTextUtf8(hwnd, IDC_CMD_COMMAND, command);
        SetDlgItemTextUtf8(hwnd, IDC_CMD_DESCRIPTION, description);
        // A command starting with "!" is shown but can't be changed; OK still reads it back from
        // the disabled field.
        if (command.At(0) == '!') EnableItems(FALSE, IDC_CMD_COMMAND, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            if (RequireItems(IDC_CMD_NAME, IDC_CMD_COMMAND, IDC_CMD_DESCRIPTION, 0)) return 1;
            // Collected apart from the members, so a failed check leaves them as they were and the
            // dialog open.
            CmdInfo edited;
            edited.name = GetItemText(IDC_CMD_NAME);
            edited.command = GetItemText(IDC_CMD_COMMAND);
            edited.description = GetItemText(IDC_CMD_DESCRIPTION);
            SString why;
            // Indexed by the result of CheckCommandFields, where 0 means no fault; the order here
            // must match its numbers.
            static const int fields[] = {0, IDC_CMD_NAME, IDC_CMD_COMMAND, IDC_CMD_DESCRIPTION};
            if (int fault = CheckCommandFields(edited, taken, why)) {
                // The text goes in as an argument, so a percent sign in it isn't taken as a
                // format.
                Message(MB_OK | MB_ICONWARNING, "%.1000s", why.Text());
                SetFocus(Item(fields[fault]));
                return 1;
            }
            // Stored before End, so the new values are in place when the dialog closes with IDOK.
            // After IDCANCEL the members still hold the old ones.
            name = edited.name;
            command = edited.command;
            description = edited.description;
            End(IDOK);
            return 1;
        }
        case IDCANCEL:
            End(IDCANCEL);
            return 1;
        case IDC_UNIX_HELP:
            ShowHelp(hwnd, HelpUnixCommand);
            return 1;
        }
        return 0;
    }
    return 0;
}
