// What the UnixBar and the Unix command dialogs need from the Telnet window
// they work for: the terminal's selection, the site's user name, and typing
// a composed line followed by Enter into the session.
#pragma once
#include "lib/base/sstring.h"

class UnixSession {
public:
    virtual ~UnixSession() {}
    virtual SString Selection() = 0;
    virtual SString UserName() = 0;
    // Types line and then Enter, as if the user had.
    virtual void TypeLine(const char* line) = 0;
};
