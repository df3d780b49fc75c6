// Path and name rules the FTP panels and transfers share: joining, slashes,
// absolute local paths, cleaning remote paths, display URLs, and which
// remote names may become local file names.
#pragma once
#include <stddef.h>
#include "lib/base/sstring.h"

void ToForwardSlashes(SString& text);
void ToBackSlashes(SString& text);

// directory + "\" + name, with no separator added when either side already
// has one or is empty; an empty name gives the directory.
SString JoinPath(const char* directory, const char* name);
// The same for remote paths, with "/" (the only separator on a server; a
// backslash in either part is an ordinary character and stays).
SString JoinRemotePath(const char* directory, const char* name);

// "\\server\..." or a drive path "X:\..." (the first ":" or "\" is a ":"
// followed by "\").
bool IsAbsoluteLocalPath(const char* path);

// The absolute remote path of path seen from current: "." pieces dropped,
// each ".." taking away the piece before it (a ".." with none before stays).
// Pieces are separated by "/" only.
SString ResolveRemotePath(const char* current, const char* path);

// "ftp://host/dir/name" for display.
SString MakeFtpUrl(const char* host, const char* remoteDirectory, const char* name);

// Local paths of this system: JoinPath on Windows, "/" separators
// elsewhere; absolute is IsAbsoluteLocalPath there, a leading "/" here.
SString JoinLocalPath(const char* directory, const char* name);
bool IsAbsoluteHere(const char* path);
// An absolute local path with "." and ".." pieces resolved, separators of
// this system, no trailing separator except at a root ("C:", "\\srv\share", "/").
SString NormalizeLocalPath(const char* path);

// The directory part of a local path: everything before its last "\" (or
// "/" natively); empty when there is none.
SString LocalParent(const char* path);

// A name that a server listed may become a local file name only when it is
// one plain name: not empty, ".", "..", no "/", "\", ":" or control
// character, none of < > | ? * " (Windows refuses them), not ending in a
// dot or a space (Windows drops those, so "notes.txt." would land on
// "notes.txt", and "trail " and "trail." on one file), no longer than one
// directory entry may be, and not a device name of Windows (CON, NUL,
// COM1, ..., with or without an extension).
bool IsSafeLocalName(const char* name);
// The length of a name as this system's directory entries count it (UTF-16
// units on Windows, bytes elsewhere).
size_t LocalNameLength(const char* name);
