#include "lib/win/shell_links_win32.h"
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <mutex>
#include <string>

namespace {

// CoInitialize for the duration of one call; uninitialises only what it
// initialised.
class ComScope {
public:
    ComScope() : ok(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComScope() {
        if (ok) CoUninitialize();
    }

private:
    bool ok;
};

// The path in wide characters of the system code page; false when it does
// not fit MAX_PATH.
bool WidePath(const char* path, WCHAR (&wide)[MAX_PATH]) {
    return MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) > 0;
}

IShellLinkA* NewShellLink() {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return nullptr;
    return link;
}

}  // namespace

SString DesktopFolderPath() {
    SString result;
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &list)) || !list) return result;
    char path[MAX_PATH];
    if (SHGetPathFromIDListA(list, path)) result = path;
    CoTaskMemFree(list);
    return result;
}

SString DownloadsFolderPath() {
    SString result;
    // {374DE290-123F-4565-9164-39C4925E467B}; looked up by name, so the
    // program still starts on systems without known folders.
    static const GUID downloads = {0x374de290, 0x123f, 0x4565, {0x91, 0x64, 0x39, 0xc4, 0x92, 0x5e, 0x46, 0x7b}};
    typedef HRESULT(WINAPI * KnownFolderPath)(const GUID&, DWORD, HANDLE, PWSTR*);
    HMODULE shell = GetModuleHandleA("shell32.dll");
    KnownFolderPath get =
        shell ? reinterpret_cast<KnownFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")))
              : nullptr;
    PWSTR path = nullptr;
    if (!get || FAILED(get(downloads, 0, nullptr, &path)) || !path) return result;
    char text[MAX_PATH * 2];
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, text, sizeof text, nullptr, &lossy);
    CoTaskMemFree(path);
    if (n > 0 && !lossy) result = text;
    return result;
}

SString CachedDesktopPath() {
    // Filled once under the lock; afterwards every thread only reads it.
    // Each caller gets a text of its own: an SString copy would share the
    // cached text and its reference count, which is not atomic, with every
    // other thread that asked (the workers of every FTP window).
    static std::once_flag filled;
    static std::string* path;
    std::call_once(filled, [] { path = new std::string(DesktopFolderPath().Text()); });
    return SString(path->c_str());
}

SString ResolveShortcut(const char* shortcutPath, int longForm) {
    ComScope com;
    char target[MAX_PATH] = "";
    IShellLinkA* link = NewShellLink();
    if (!link) return SString();
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file &&
        WidePath(shortcutPath, wide) && SUCCEEDED(file->Load(wide, STGM_READ)) &&
        SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI))) {
        WIN32_FIND_DATAA found;
        if (FAILED(link->GetPath(target, MAX_PATH, &found, longForm ? SLGP_UNCPRIORITY : SLGP_SHORTPATH)))
            target[0] = 0;
    }
    if (file) file->Release();
    link->Release();
    // A target that is gone counts as not found (some shells resolve
    // without looking), and the short form is asked of the file system
    // when the link gave the long one.
    if (!target[0] || GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) return SString();
    if (!longForm) {
        char shortForm[MAX_PATH];
        DWORD n = GetShortPathNameA(target, shortForm, MAX_PATH);
        if (n > 0 && n < MAX_PATH) return SString(shortForm);
    }
    return SString(target);
}

bool CreateShortcutIn(const char* folder, const char* name, const char* target, const char* arguments,
                      const char* description, const char* workingDir, int showCommand, int iconIndex) {
    if (!folder || !*folder) return false;
    SString path(folder);
    path += "\\";
    path += name;
    path += ".lnk";
    WCHAR wide[MAX_PATH];
    if (path.Length() >= MAX_PATH || !WidePath(path, wide)) return false;
    ComScope com;
    IShellLinkA* link = NewShellLink();
    if (!link) return false;
    link->SetPath(target);
    if (arguments) link->SetArguments(arguments);
    if (description) link->SetDescription(description);
    link->SetShowCmd(showCommand);
    if (workingDir) link->SetWorkingDirectory(workingDir);
    link->SetIconLocation(target, iconIndex);
    bool saved = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        saved = SUCCEEDED(file->Save(wide, FALSE));
        file->Release();
    }
    link->Release();
    return saved;
}

bool CreateDesktopShortcut(const char* name, const char* target, const char* arguments, const char* description,
                           const char* workingDir, int showCommand, int iconIndex) {
    return CreateShortcutIn(DesktopFolderPath(), name, target, arguments, description, workingDir, showCommand,
                            iconIndex);
}
