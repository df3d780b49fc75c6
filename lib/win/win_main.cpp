// The entry point, in its own object so that a program links it by naming it
// (it needs ApplicationMain).
#include "lib/win/win_main.h"
#include "lib/base/utf16_win32.h"
#include "lib/base/sstring.h"
#include "lib/win/command_line.h"
#include "lib/win/gdi_object.h"
#include "lib/win/win_framework.h"

int WindowsVersionOf(DWORD version) {
    int major = LOBYTE(LOWORD(version));
    int minor = HIBYTE(LOWORD(version));
    return minor >= 95 ? 4 : major;
}

int RunApplication(DWORD version, const char* commandLine) {
    GDIObject::MeasureAll();
    WindowsVersion = WindowsVersionOf(version);
    CommonControlsLibrary = nullptr;
    if (WindowsVersion >= 4) {
        // The common controls live in "comctl32.dll" on every Windows since
        // the first that had them under the name "commctrl.dll".
        CommonControlsLibrary = LoadLibraryW(L"commctrl.dll");
        if (!CommonControlsLibrary) CommonControlsLibrary = LoadLibraryW(L"comctl32.dll");
        if (CommonControlsLibrary) {
            typedef void(WINAPI * InitProc)();
            InitProc init = (InitProc)(void*)GetProcAddress(CommonControlsLibrary, "InitCommonControls");
            if (init) init();
        }
    }
    SString line(commandLine);
    char* pieces[MaxCommandLinePieces];
    int count = SplitCommandLine(line.Writable(), pieces, MaxCommandLinePieces);
    int result = ApplicationMain(count, pieces);
    if (CommonControlsLibrary) {
        FreeLibrary(CommonControlsLibrary);
        CommonControlsLibrary = nullptr;
    }
    return result;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
        // The command line is read in UTF-16 and split as UTF-8, the form of
    // every text inside the program.
    return RunApplication(GetVersion(), Utf8(GetCommandLineW()).c_str());
}
