// The shell's services for the desktop folder and shortcut (".lnk") files,
// through its COM link objects. Each call initialises COM on its own thread
// for its own duration, so the FTP workers may call them too.
#pragma once
#include "lib/base/sstring.h"

// The file-system path of the desktop folder, asked afresh; empty when the
// shell cannot say.
SString DesktopFolderPath();
// The user's Downloads folder (the shell's known folder), in the system code
// page; empty where the shell has no known folders (before Windows Vista) or
// the path cannot be written in that code page.
SString DownloadsFolderPath();
// The same, asked once per process and kept (safe to call from any thread).
SString CachedDesktopPath();

// The target of a shortcut file, in its long form or its 8.3 short form;
// empty when the file cannot be read or its target cannot be found without
// asking the user.
SString ResolveShortcut(const char* shortcutPath, int longForm);

// Writes the shortcut desktop\name.lnk (replacing one of the same name).
// arguments, description and workingDir may be null. The icon is number
// iconIndex of target. False when the desktop is unknown or the file could
// not be written.
bool CreateDesktopShortcut(const char* name, const char* target, const char* arguments, const char* description,
                           const char* workingDir, int showCommand, int iconIndex);
// The same into a folder given by the caller.
bool CreateShortcutIn(const char* folder, const char* name, const char* target, const char* arguments,
                      const char* description, const char* workingDir, int showCommand, int iconIndex);
