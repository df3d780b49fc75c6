// The process-wide objects of the window framework: screen size, the shared
// system-colour brushes and pens, the default font, the window-object
// property atom and the counts of live framework windows and dialogs. They
// are made by the framework's start-up during static construction (before
// any other static object of the program) and released by its shut-down
// after everything else.
#pragma once
#include <windows.h>
#include <stdarg.h>
#include "lib/base/utf16_win32.h"
#include "lib/win/font_description.h"

class BrushObject;
class PenObject;
class FontObject;

// Holds one global atom and deletes it at destruction.
class Atom {
public:
    explicit Atom(const char* name) : atom(GlobalAddAtomW(WideArg(name))) {}
    ~Atom() { if (atom) GlobalDeleteAtom(atom); }
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;
    ATOM Value() const { return atom; }
    operator ATOM() const { return atom; }
    // The atom as a property or class name for the platform calls.
    const wchar_t* Name() const { return MAKEINTATOM(atom); }

private:
    ATOM atom;
};

// The address of a callback procedure as handed to the platform.
struct ProcInstance {
    FARPROC proc;
};

extern int WindowsVersion;
extern int ScreenWidth, ScreenHeight;
// The screen's pixels per inch (LOGPIXELSY of the display, 96 at 100 %),
// measured when the framework starts: fonts, layouts and pictures are sized
// by it.
extern int ScreenDpi;
// A length in pixels at 100 % on this screen.
inline int DpiScaled(int pixels) { return ScaleToDpi(pixels, ScreenDpi); }
// The pixels per inch of the monitor a window is on, where the system tells
// (GetDpiForWindow, Windows 10 1607 and later), else ScreenDpi.
int WindowDpi(HWND window);
// Moves the program to another number of pixels per inch (a window went to
// a monitor of another scale): every font object is made again at that
// scale, keeping its size in points, the windows of this thread that showed
// one of the old fonts are given the new one, and ScreenDpi becomes dpi.
// The windows lay themselves out again (WM_DPICHANGED). Returns whether
// anything changed.
bool ChangeProgramDpi(int dpi);
extern BrushObject& FaceBrush;
extern BrushObject& ActiveCaptionBrush;
extern BrushObject& InactiveCaptionBrush;
extern PenObject& HighlightPen;
extern PenObject& ShadowPen;
extern PenObject& FramePen;
extern PenObject& FacePen;
extern FontObject& DefaultFont;
extern Atom& WindowObjectAtom;
extern int LiveWindowCount;
extern int LiveDialogCount;

extern ProcInstance DynamicDlgEnumProc1Instance;
extern ProcInstance DynamicDlgEnumProc2Instance;
extern ProcInstance DynamicDlgEnumProc3Instance;
extern ProcInstance DialogProcInstance;
extern ProcInstance WindowProcInstance;
extern ProcInstance TimerProcInstance;

// The module whose resources and window classes the framework uses.
extern HINSTANCE ModuleInstance;

// The common-controls library loaded at entry, or null.
extern HMODULE CommonControlsLibrary;

// Run by static construction and destruction; not called by the program.
void InitWindowFramework();
void ExitWindowFramework();

// The shared result area of the framework's text operations: a returned
// text points into it and stays valid until the next such call.
enum { DefaultBufSize = 4096 };
extern char default_buf[DefaultBufSize];

// Formats into default_buf; a result longer than 4095 characters is fatal
// ("Format string too long (Dialog)"). Returns the length.
int FormatDefaultBuf(const char* format, va_list args);
// What Window and Dialog share: a formatted message box captioned "Zavirev"
// over owner (returns the button), and a formatted window text (returns the
// length formatted).
int FormattedMessageBox(HWND owner, UINT type, const char* format, va_list args);
int SetFormattedText(HWND window, const char* format, va_list args);

// A programming error in the window framework, reported with its source
// WINOBJ and the given line.
#include "lib/base/sassert.h"
#define WINOBJ_ASSERT(condition, line, text) S_ASSERT(condition, text, "WINOBJ", line)
