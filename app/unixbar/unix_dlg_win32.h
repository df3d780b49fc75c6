// UnixDlg: the dialog of one Unix command request. It reads its controls
// into a UnixDialogState, lets the portable rules compose the line after
// every change and shows what they say; Execute returns the line.
#pragma once
#include "app/unixbar/unix_compose.h"
#include "lib/base/sstring.h"
#include "lib/win/dialog_object.h"

class UnixDlg : public DialogObject {
public:
    // key: where the request came from (a button's name or "!ls"), command:
    // the built-in name or the user command, title: caption or empty.
    UnixDlg(const char* key, const char* command, const char* title, const char* selection,
            const char* userName);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    SString key;
    SString command;
    SString title;
    SString selection;
    SString result;
    SString userName;

private:
    UnixDialogState ReadState();
    void WriteState(const UnixDialogState& state);
    void Recompose(int clicked);

    int ready;  // set once the initial values are in: field changes before that are not changes
};

// The colour of the preview, dark red.
const COLORREF UnixPreviewColor = RGB(128, 0, 0);
