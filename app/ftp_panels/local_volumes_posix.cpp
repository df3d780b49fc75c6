/*
 * Gives fixed answers to the local panel's shell questions, except for the desktop folder, which
 * is looked up under HOME.
 */
#include <stdlib.h>
#include "app/ftp_panels/local_volumes.h"
#include "app/ftp_panels/ftp_paths.h"
#include "lib/base/file_system.h"

int LocalDriveType(const char* root) { return 3; }

SString DesktopFolder() {
    const char* home = getenv("HOME");
    // Both an unset and an empty HOME give no desktop.
    if (!home || !*home) return SString();
    SString desktop = JoinLocalPath(home, "Desktop");
    return zfile::IsDirectory(zfile::Path(desktop.Text())) ? desktop : SString();
}

bool HasShortcutFiles() { return false; }

SString ShortcutTarget(const char* path, bool shortForm) { return SString(); }

ShortcutSession::ShortcutSession() {}

ShortcutSession::~ShortcutSession() {}
