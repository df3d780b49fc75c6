#include <windows.h>
#include "lib/base/utf16_win32.h"
#include <objbase.h>
#include "app/ftp_panels/local_volumes.h"
#include "lib/win/shell_links_win32.h"

int LocalDriveType(const char* root) { return int(GetDriveTypeW(WideArg(root))); }

// Listings ask often and from the workers: the path asked once is kept.
SString DesktopFolder() { return CachedDesktopPath(); }

bool HasShortcutFiles() { return true; }

// The shell's own resolution (without asking the user): a shortcut whose
// target is gone comes back empty, and the listing leaves it out.
SString ShortcutTarget(const char* path, bool shortForm) { return ResolveShortcut(path, shortForm ? 0 : 1); }

ShortcutSession::ShortcutSession() : started(SUCCEEDED(CoInitialize(nullptr))) {}

ShortcutSession::~ShortcutSession() {
    if (started) CoUninitialize();
}
