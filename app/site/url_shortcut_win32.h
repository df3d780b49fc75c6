// Internet shortcut files dropped on a window: the Win32 drop reader over
// the portable shortcut reader.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include "app/site/url_shortcut.h"

// The address of file number index of a drop, or an empty text after a
// warning box over owner when the file is not a usable shortcut (or empty
// with no box when the drop has no such file).
SString ReadUrlShortcut(HWND owner, HDROP drop, UINT index);
// The whole name of file number index of a drop, however long; empty when
// the drop has no such file.
SString DroppedFileName(HDROP drop, UINT index);
