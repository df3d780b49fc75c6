// What the local panel needs from the shell beyond files: the drive type of
// a root, the desktop folder, and the targets of shortcut (.lnk) files.
#pragma once
#include "lib/base/sstring.h"

// The platform's drive type (0 unknown, 1 no root, 2 removable, 3 fixed,
// 4 remote, 5 CD-ROM, 6 RAM disk); natively every root is fixed.
int LocalDriveType(const char* root);
// The user's desktop folder; empty when there is none.
SString DesktopFolder();
// Whether this system has shortcut files at all (Windows).
bool HasShortcutFiles();
// The target of a shortcut file, in short (8.3) or long form; empty when it
// cannot be resolved.
SString ShortcutTarget(const char* path, bool shortForm);
// Keeps what reading shortcut targets needs (COM, on Windows) ready on this
// thread while it lives, so that a listing of many shortcut files sets it
// up once instead of for every file.
class ShortcutSession {
public:
    ShortcutSession();
    ~ShortcutSession();
    ShortcutSession(const ShortcutSession&) = delete;
    ShortcutSession& operator=(const ShortcutSession&) = delete;

private:
    bool started = false;
};
