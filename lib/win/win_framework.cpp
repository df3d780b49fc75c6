#include "lib/win/win_framework.h"
#include "lib/win/dialog_object.h"
#include "lib/win/font_object.h"
#include "lib/win/gdi_object.h"
#include "lib/win/message_loop.h"
#include "lib/win/window_object.h"
#include "lib/win/wide_text.h"
#include "lib/base/fatal.h"
#include "lib/base/sformat.h"
#include <new>
#include <vector>

int WindowsVersion;
int ScreenWidth, ScreenHeight;
int ScreenDpi = FontPixelsPerInch;
// RunMessageLoop goes on while either count is non-zero, so an increase needs its matching
// decrease.
int LiveWindowCount;
int LiveDialogCount;
HINSTANCE ModuleInstance;
HMODULE CommonControlsLibrary;
char default_buf[DefaultBufSize];

ProcInstance DynamicDlgEnumProc1Instance;
ProcInstance DynamicDlgEnumProc2Instance;
ProcInstance DynamicDlgEnumProc3Instance;
ProcInstance DialogProcInstance;
ProcInstance WindowProcInstance;
ProcInstance TimerProcInstance;

namespace {

// Storage for an object whose lifetime the framework's start-up and
// shut-down control, so that the order of creation and release is exactly
// theirs whatever the order of static construction between files.
template <class T>
union Slot {
    // Being constexpr, this sets up the slot before constructors run at start-up, so it cannot
    // overwrite an object that Make has already built.
    constexpr Slot() : none() {}
    // Destroys nothing: the object's life ends in Unmake.
    ~Slot() {}
    char none;
    T object;
};

Slot<BrushObject> faceBrush, activeCaptionBrush, inactiveCaptionBrush;
Slot<PenObject> highlightPen, shadowPen, framePen, facePen;
Slot<FontObject> defaultFont;
Slot<Atom> windowObjectAtom;
bool started;

template <class T, class... A>
void Make(Slot<T>& slot, A... args) {
    new (&slot.object) T(args...);
}

template <class T>
void Unmake(Slot<T>& slot) {
    slot.object.~T();
}

FARPROC Proc(void* p) {
    return reinterpret_cast<FARPROC>(p);
}

// Runs the start-up before every other static object of the program and the
// shut-down after them.
struct FrameworkLifetime {
    FrameworkLifetime() { InitWindowFramework(); }
    ~FrameworkLifetime() { ExitWindowFramework(); }
};
// Lower priorities are constructed earlier and destroyed later; 101 is the lowest that GCC leaves
// to programs.
__attribute__((init_priority(101))) FrameworkLifetime lifetime;

}  // namespace

// These refer to storage that exists from the start, but the objects in it are alive only between
// InitWindowFramework and ExitWindowFramework.
BrushObject& FaceBrush = faceBrush.object;
BrushObject& ActiveCaptionBrush = activeCaptionBrush.object;
BrushObject& InactiveCaptionBrush = inactiveCaptionBrush.object;
PenObject& HighlightPen = highlightPen.object;
PenObject& ShadowPen = shadowPen.object;
PenObject& FramePen = framePen.object;
PenObject& FacePen = facePen.object;
FontObject& DefaultFont = defaultFont.object;
Atom& WindowObjectAtom = windowObjectAtom.object;

// Defined with the dialog and page code.
BOOL CALLBACK DynamicDlgEnumProc1(HWND child, LPARAM walk);
BOOL CALLBACK DynamicDlgEnumProc2(HWND child, LPARAM walk);
BOOL CALLBACK DynamicDlgEnumProc3(HWND child, LPARAM walk);

void InitWindowFramework() {
    if (started) return;
    started = true;
    ModuleInstance = GetModuleHandleW(nullptr);
    ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    if (HDC screen = GetDC(nullptr)) {
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        if (dpi > 0) ScreenDpi = dpi;
        ReleaseDC(nullptr, screen);
    }
    Make(faceBrush, COLOR_BTNFACE);
    Make(activeCaptionBrush, COLOR_ACTIVECAPTION);
    Make(inactiveCaptionBrush, COLOR_INACTIVECAPTION);
    Make(highlightPen, COLOR_BTNHIGHLIGHT);
    Make(shadowPen, COLOR_BTNSHADOW);
    Make(framePen, COLOR_WINDOWFRAME);
    Make(facePen, COLOR_BTNFACE);
    Make(defaultFont, "Default Font", MessageFontDescription());
    DynamicDlgEnumProc1Instance.proc = Proc((void*)&DynamicDlgEnumProc1);
    DynamicDlgEnumProc2Instance.proc = Proc((void*)&DynamicDlgEnumProc2);
    DynamicDlgEnumProc3Instance.proc = Proc((void*)&DynamicDlgEnumProc3);
    DialogProcInstance.proc = Proc((void*)&DialogObject::DialogProc);
    WindowProcInstance.proc = Proc((void*)&WindowObject::WindowProc);
    Make(windowObjectAtom, "Duduro_Window_Object_Pointer");
    TimerProcInstance.proc = Proc((void*)&TimerProc);
}

void ExitWindowFramework() {
    if (!started) return;
    started = false;
    // The exact reverse of the order of creation in InitWindowFramework.
    Unmake(windowObjectAtom);
    Unmake(defaultFont);
    Unmake(facePen);
    Unmake(framePen);
    Unmake(shadowPen);
    Unmake(highlightPen);
    Unmake(inactiveCaptionBrush);
    Unmake(activeCaptionBrush);
    Unmake(faceBrush);
}

namespace {

struct FontSwap {
    HGDIOBJ from, to;
};

BOOL CALLBACK SwapFontOf(HWND window, LPARAM swaps) {
    HGDIOBJ font = (HGDIOBJ)SendMessageW(window, WM_GETFONT, 0, 0);
    if (font)
        for (const FontSwap& s : *reinterpret_cast<std::vector<FontSwap>*>(swaps))
            if (s.from == font) {
                SendMessageW(window, WM_SETFONT, (WPARAM)s.to, TRUE);
                break;
            }
    return TRUE;
}

BOOL CALLBACK SwapFontsIn(HWND top, LPARAM swaps) {
    SwapFontOf(top, swaps);
    EnumChildWindows(top, SwapFontOf, swaps);
    return TRUE;
}

}  // namespace

bool ChangeProgramDpi(int dpi) {
    if (dpi <= 0 || dpi == ScreenDpi) return false;
    std::vector<FontSwap> swaps;
    for (GDIObject* g = GDIObject::First(); g; g = g->SClassList<GDIObject>::next)
        if (HGDIOBJ old = g->Rescale(ScreenDpi, dpi)) swaps.push_back({old, g->Current()});
    ScreenDpi = dpi;
    if (!swaps.empty()) EnumThreadWindows(GetCurrentThreadId(), SwapFontsIn, reinterpret_cast<LPARAM>(&swaps));
    return true;
}

int WindowDpi(HWND window) {
    typedef UINT(WINAPI * GetDpiForWindowCall)(HWND);
    static GetDpiForWindowCall call =
        (GetDpiForWindowCall)(void*)GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    UINT dpi = call && window ? call(window) : 0;
    return dpi > 0 ? (int)dpi : ScreenDpi;
}

int FormatDefaultBuf(const char* format, va_list args) {
    int n = FormatText(default_buf, sizeof default_buf, format, args);
    // 4096 bytes hold 4095 characters and the terminator, so a length of 4096 is already too much.
    if (n > DefaultBufSize - 1) Fatal("Format string too long (Dialog)");
    return n;
}

int FormattedMessageBox(HWND owner, UINT type, const char* format, va_list args) {
    FormatDefaultBuf(format, args);
    return MessageBoxUtf8(owner, default_buf, "Zavirev", type);
}

int SetFormattedText(HWND window, const char* format, va_list args) {
    int n = FormatDefaultBuf(format, args);
    SetWindowTextUtf8(window, default_buf);
    return n;
}
