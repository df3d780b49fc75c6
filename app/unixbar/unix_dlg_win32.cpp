// The Unix command dialog around the portable composition rules.
#include "app/unixbar/unix_dlg_win32.h"
#include "lib/win/wide_text.h"
#include "app/unixbar/unix_state.h"
#include "app/unixbar/unixbar_ids.h"
#include <string.h>

// Shows a Unix command dialog and keeps it in step with the composition rules. The controls
// themselves hold the state: Recompose reads them with ReadState, lets ComposeUnixLine work on the
// copy, and puts back the differences with WriteState before it updates labels, preview and
// Execute. WM_INITDIALOG fills the controls while ready is still 0, so their change notices are
// ignored; after that, edits and clicks recompose. The outcome is left in result: the tidied
// preview after Execute, empty after cancel.
UnixDlg::UnixDlg(const char* key, const char* command, const char* title, const char* selection,
                 const char* userName)
    : DialogObject(UnixTemplateOf(command)),
      key(key),
      command(command),
      title(title),
      selection(selection),
      userName(userName),
      ready(0) {}

// Whether the control is an edit field (labels share the id range).
static bool IsEdit(HWND item) {
    // A missing control gives false, so ReadState leaves its slot absent and empty.
    return item && _stricmp(WindowClassName(item), "Edit") == 0;
}

static bool IsButton(HWND item) {
    return item && _stricmp(WindowClassName(item), "Button") == 0;
}

static SString WindowText(HWND item) {
    return WindowTextUtf8(item);
}

UnixDialogState UnixDlg::ReadState() {
    UnixDialogState s;
    s.kind = UnixKindOf(command);
    s.command = command;
    for (int i = 0; i < UnixFieldCount; i++) {
        HWND item = Item(IDC_UNIX_FIELD + i);
        if (!IsEdit(item)) continue;
        s.hasField[i] = true;
        s.fieldEnabled[i] = IsWindowEnabled(item) != 0;
        s.fields[i] = WindowText(item);
    }
    for (int i = 0; i < UnixButtonCount; i++) {
        HWND item = Item(IDC_UNIX_BUTTON + i);
        if (!IsButton(item)) continue;
        s.hasButton[i] = true;
        s.buttonEnabled[i] = IsWindowEnabled(item) != 0;
        s.buttons[i] = (int)SendMessageW(item, BM_GETCHECK, 0, 0);
    }
    return s;
}

// Copies what differs from the controls, so unchanged fields send no
// change notices and unchanged buttons do not flicker.
void UnixDlg::WriteState(const UnixDialogState& s) {
    for (int i = 0; i < UnixFieldCount; i++) {
        if (!s.hasField[i]) continue;
        HWND item = Item(IDC_UNIX_FIELD + i);
        // Setting a text raises EN_CHANGE, which would start another Recompose once ready is set.
        // The composition rules leave field texts alone, so in practice this acts during
        // initialization.
        if (strcmp(WindowText(item), s.fields[i]) != 0) SetWindowTextUtf8(item, s.fields[i]);
        if ((IsWindowEnabled(item) != 0) != s.fieldEnabled[i]) EnableWindow(item, s.fieldEnabled[i]);
    }
    for (int i = 0; i < UnixButtonCount; i++) {
        if (!s.hasButton[i]) continue;
        HWND item = Item(IDC_UNIX_BUTTON + i);
        if ((int)SendMessageW(item, BM_GETCHECK, 0, 0) != s.buttons[i])
            SendMessageW(item, BM_SETCHECK, s.buttons[i], 0);
        if ((IsWindowEnabled(item) != 0) != s.buttonEnabled[i]) EnableWindow(item, s.buttonEnabled[i]);
    }
}

void UnixDlg::Recompose(int clicked) {
    UnixDialogState s = ReadState();
    UnixComposition out = ComposeUnixLine(s, clicked);
    // This comes before the focus is set below: a field the rules have just enabled cannot take
    // the focus while its control is still disabled.
    WriteState(s);
    for (const UnixLabel& label : out.labels)
        if (label.id && strcmp(WindowText(Item(label.id)), label.text) != 0) SetDlgItemTextUtf8(hwnd, label.id, label.text);
    SetDlgItemTextUtf8(hwnd, IDC_UNIX_PREVIEW, out.line);
    if (out.execute >= 0) EnableWindow(Item(IDOK), out.execute);
    // The warning comes before the focus change, so the field has the focus once the box is
    // closed.
    if (!out.warning.IsEmpty()) Message(MB_OK | MB_ICONWARNING, "%s", out.warning.Text());
    if (out.focus && Item(out.focus)) SetFocus(Item(out.focus));
}

LRESULT UnixDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        UnixDialogState s = ReadState();
        // The template's own texts (find's ".") count as initial values.
        InitialUnixState(s, selection, userName);
        // Saved values are loaded over the initial ones, so this order decides which of them win.
        LoadUnixState(key, s);
        WriteState(s);
        if (s.kind == UnixUser) {
            // The match is case-sensitive, as in ComposeUser: a command "ls #A" asks for the
            // argument but not for the user.
            BOOL argument = strstr(command, "#A") != nullptr, user = strstr(command, "#U") != nullptr;
            ShowItems(argument, 122, 120, 0);
            ShowItems(user, 123, 121, 0);
        }
        if (!title.IsEmpty()) SetWindowTextUtf8(hwnd, title);
        // From here on WM_COMMAND reacts to edits and clicks; the first composition is called
        // directly.
        ready = 1;
        Recompose(0);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        if (GetDlgCtrlID((HWND)lParam) == IDC_UNIX_PREVIEW) {
            HDC dc = (HDC)wParam;
            SetTextColor(dc, UnixPreviewColor);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // The brush belongs to the system and must not be deleted; it matches the text
            // background set above.
            return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
        }
        return 0;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK) {
            // The result is the preview as shown, not a line composed anew, and it is read before
            // End.
            result = FinishUnixLine(WindowText(Item(IDC_UNIX_PREVIEW)));
            SaveUnixState(key, ReadState());
            End(IDOK);
            return 1;
        }
        if (id == IDCANCEL) {
            result = SString();
            End(IDCANCEL);
            return 1;
        }
        if (!ready) return 0;
        if (id >= IDC_UNIX_FIELD && id < IDC_UNIX_FIELD + UnixFieldCount && code == EN_CHANGE) {
            Recompose(0);
            return 1;
        }
        if (id >= IDC_UNIX_BUTTON && id < IDC_UNIX_BUTTON + UnixButtonCount && code == BN_CLICKED) {
            Recompose(id);
            return 1;
        }
        return 0;
    }
    }
    return 0;
}
