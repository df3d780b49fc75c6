// What the packaging test asks of Windows itself, under Wine:
//
//   package_probe start SECONDS SHOT EXE [ARGS...]
//       Starts EXE (its folder as the working directory), waits for a
//       visible top-level window of that process, prints "window CLASS|TITLE",
//       saves a picture of it as $ZV_SCREENSHOT_DIR/SHOT.bmp ("-" for none)
//       and closes the program.
//       Exit 0 when a window showed, 1 when none did, 2 when it could not start.
//       With ZV_PROBE_PAGES=N, Next is pressed and a picture taken N-1 times
//       more (SHOT_2, SHOT_3, ...): the pages of a wizard. With
//       ZV_PROBE_HOLD=SECONDS the program is left running that long (or
//       until it ends) before it is closed.
//   package_probe link FILE.lnk
//       Prints "target PATH" and "arguments ARGS" of a shell link, read
//       through the shell's own link object. Exit 0 when it resolved.
//   package_probe version FILE
//       Prints "version X.Y.Z" from the file's version resource.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The window as it is on the screen, frame included, into
// $ZV_SCREENSHOT_DIR/NAME.bmp. Nothing is invalidated first: the window
// belongs to another process, which would repaint after the copy.
bool SaveScreenshot(HWND window, const char* name) {
    const char* chosen = getenv("ZV_SCREENSHOT_DIR");
    std::string path = chosen && *chosen ? chosen : ".";
    if (path[0] == '/') path = "Z:" + path;  // a Unix path, through Wine's drive Z:
    path = path + "/" + name + ".bmp";
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;  // bottom-up, as BMP files store rows
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (dib) {
        HGDIOBJ old = SelectObject(dc, dib);
        BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
        GdiFlush();
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;  // "BM"
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + DWORD(w) * h * 4;
        FILE* out = fopen(path.c_str(), "wb");
        if (out) {
            saved = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1 &&
                    fwrite(bits, size_t(w) * h * 4, 1, out) == 1;
            saved = fclose(out) == 0 && saved;
        }
        SelectObject(dc, old);
        DeleteObject(dib);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return saved;
}

// The program's own window is preferred to a dialog box: a message box
// that a window shows at once (a refused connection) may lie above it. A
// dialog counts when it is all the program shows (an installer's pages).
struct Search {
    DWORD pid;
    HWND found;
    HWND dialog;
};

BOOL CALLBACK ProcessWindow(HWND w, LPARAM param) {
    Search* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->pid && IsWindowVisible(w)) {
        char cls[32] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "#32770") != 0) {
            s->found = w;
            return FALSE;
        }
        if (!s->dialog) s->dialog = w;
    }
    return TRUE;
}

std::string Quoted(const char* arg) {
    if (*arg && !strpbrk(arg, " \t\"")) return arg;
    std::string out = "\"";
    for (const char* p = arg; *p; p++) {
        if (*p == '"') out += '\\';
        out += *p;
    }
    return out + "\"";
}

int Start(int seconds, const char* shot, int argc, char** argv) {
    std::string command;
    for (int i = 0; i < argc; i++) command += (i ? " " : "") + Quoted(argv[i]);
    std::string folder = argv[0];
    size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(argv[0], line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        printf("cannot start %s (error %lu)\n", argv[0], GetLastError());
        return 2;
    }
    Search s = {pi.dwProcessId, nullptr, nullptr};
    int dialogSeen = 0;  // polls in a row that found only a dialog
    for (int waited = 0; waited < seconds * 10 && !s.found; waited++) {
        if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
        s.dialog = nullptr;
        EnumWindows(ProcessWindow, reinterpret_cast<LPARAM>(&s));
        dialogSeen = s.dialog ? dialogSeen + 1 : 0;
        if (!s.found && dialogSeen >= 10) s.found = s.dialog;
    }
    int result = 1;
    if (s.found) {
        // A moment for the first paint before the picture.
        Sleep(500);
        char cls[256] = "", title[256] = "";
        GetClassNameA(s.found, cls, sizeof cls);
        GetWindowTextA(s.found, title, sizeof title);
        printf("window %s|%s\n", cls, title);
        if (strcmp(shot, "-") != 0) printf("screenshot %s\n", SaveScreenshot(s.found, shot) ? "saved" : "failed");
        // A wizard's further pages: Next (id 1) pressed, then each page shot.
        const char* pages = getenv("ZV_PROBE_PAGES");
        for (int page = 2; strcmp(shot, "-") != 0 && pages && page <= atoi(pages); page++) {
            PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(s.found, IDOK)));
            Sleep(1000);
            std::string name = std::string(shot) + "_" + std::to_string(page);
            printf("screenshot %s %s\n", name.c_str(), SaveScreenshot(s.found, name.c_str()) ? "saved" : "failed");
        }
        result = 0;
        // ZV_PROBE_HOLD=SECONDS leaves the program running that long first
        // (or until it ends).
        const char* hold = getenv("ZV_PROBE_HOLD");
        if (hold) WaitForSingleObject(pi.hProcess, DWORD(atoi(hold)) * 1000);
        PostMessageA(s.found, WM_CLOSE, 0, 0);
    } else {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        printf("no window (process %s, exit code %lu)\n", code == STILL_ACTIVE ? "running" : "ended", code);
    }
    if (WaitForSingleObject(pi.hProcess, 3000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    fflush(stdout);
    return result;
}

int Link(const char* file) {
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    int result = 1;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            wchar_t wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, file, -1, wide, MAX_PATH);
            char target[MAX_PATH] = "", args[1024] = "";
            if (SUCCEEDED(persist->Load(wide, STGM_READ)) &&
                SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                SUCCEEDED(link->GetArguments(args, sizeof args))) {
                printf("target %s\narguments %s\n", target, args);
                result = 0;
            }
            persist->Release();
        }
        link->Release();
    }
    if (result) printf("cannot read %s\n", file);
    CoUninitialize();
    return result;
}

int Version(const char* file) {
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(file, &ignored);
    std::vector<char> block(size ? size : 1);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfoA(file, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        printf("no version in %s\n", file);
        return 1;
    }
    printf("version %lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
           fixed->dwFileVersionLS >> 16);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc >= 5 && strcmp(argv[1], "start") == 0) return Start(atoi(argv[2]), argv[3], argc - 4, argv + 4);
    if (argc == 3 && strcmp(argv[1], "link") == 0) return Link(argv[2]);
    if (argc == 3 && strcmp(argv[1], "version") == 0) return Version(argv[2]);
    fprintf(stderr, "usage: package_probe start SECONDS SHOT EXE [ARGS...] | link FILE.lnk | version FILE\n");
    return 2;
}
