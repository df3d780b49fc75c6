// The terminal's font when the user has chosen none: a modern fixed-pitch
// face where the system has one, else the classic "Terminal" font.
#pragma once

// Whether a font face of that name is installed.
typedef bool (*TerminalFaceInstalled)(void* context, const char* face);

// The font description ("Fonts" form) of the default terminal font:
// Consolas, then Lucida Console (both asked for in the OEM character set,
// which they carry, so line-drawing bytes show as lines), then "-12
// Terminal".
const char* DefaultTerminalFont(TerminalFaceInstalled installed, void* context);
