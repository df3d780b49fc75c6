// CommandConfDlg ("Command_Dlg", "Unix Command"): a UnixBar command's name,
// command and description. A built-in command ("!ls") keeps its command.
#pragma once
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"
#include "lib/win/dialog_object.h"

class CommandConfDlg : public DialogObject {
public:
    CommandConfDlg(const char* name, const char* command, const char* description);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    SString name;
    SString command;
    SString description;
    // Names of the other commands, which this one may not take.
    SArray<SString> taken;
};
