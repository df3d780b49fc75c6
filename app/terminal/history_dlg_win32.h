// The command-history dialog ("History_Dlg"): an editable drop-down list
// of the typed commands, most recent first. OK takes the list's text as the
// user left it, Cancel nothing.
#pragma once
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"
#include "lib/win/dialog_object.h"

class HistoryDlg : public DialogObject {
public:
    // dropDown: the list opens at once (Alt+Down) or stays closed (Alt+Up).
    HistoryDlg(const SArray<SString>& history, bool dropDown);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // What OK took; empty after Cancel.
    const SString& Chosen() const { return chosen; }

private:
    const SArray<SString>& history;
    bool dropDown;
    SString chosen;
};
