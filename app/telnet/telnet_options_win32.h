// TelnetOptions: the "Preferences" dialog of a Telnet window ("Options_Dlg"):
// local echo, CR and Backspace mapping, screen size and the normal and
// reverse colours, applied to the session, to its site or as the defaults.
#pragma once
#include <windows.h>
#include "lib/win/dialog_object.h"

class Telnet;

class TelnetOptions : public DialogObject {
public:
    explicit TelnetOptions(Telnet* session) : DialogObject("Options_Dlg"), session(session) {}

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Initialise();
    // Checks the fields and applies them; false (and nothing applied) when
    // a field is wrong.
    bool Apply(int button);
    void DrawItem(const DRAWITEMSTRUCT& item);

    Telnet* session;
};
