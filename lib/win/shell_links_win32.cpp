#include "lib/win/shell_links_win32.h"
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <mutex>
#include <string>
#include "lib/base/utf16_win32.h"

namespace {

// CoInitialize for the duration of one call; uninitialises only what it
// initialised.
class ComScope {
public:
    // S_FALSE, meaning COM was already initialised on this thread, also counts as success and must
    // be balanced; a failure, such as a different threading mode, must not be.
    ComScope() : ok(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComScope() {
        if (ok) CoUninitialize();
    }

private:
    bool ok;
};

SString FromWide(const wchar_t* wide) {
    std::string s = Utf8(wide);
    return SString(s.c_str(), int(s.size()));
}

IShellLinkW* NewShellLink() {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return nullptr;
    return link;
}

}  // namespace

SString DesktopFolderPath() {
    SString result;
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &list)) || !list) return result;
    wchar_t path[MAX_PATH];
    if (SHGetPathFromIDListW(list, path)) result = FromWide(path);
    CoTaskMemFree(list);
    return result;
}

SString DownloadsFolderPath() {
    SString result;
    // {374DE290-123F-4565-9164-39C4925E467B}; looked up by name, so the
    // program still starts on systems without known folders.
    static const GUID downloads = {0x374de290, 0x123f, 0x4565, {0x91, 0x64, 0x39, 0xc4, 0x92, 0x5e, 0x46, 0x7b}};
    typedef HRESULT(WINAPI * KnownFolderPath)(const GUID&, DWORD, HANDLE, PWSTR*);
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    KnownFolderPath get =
        shell ? reinterpret_cast<KnownFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")))
              : nullptr;
    PWSTR path = nullptr;
    if (!get || FAILED(get(downloads, 0, nullptr, &path)) || !path) return result;
    result = FromWide(path);
    CoTaskMemFree(path);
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
    wchar_t target[MAX_PATH] = L"";
    IShellLinkW* link = NewShellLink();
    if (!link) return SString();
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file &&
        SUCCEEDED(file->Load(WideArg(shortcutPath), STGM_READ)) && SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI))) {
        WIN32_FIND_DATAW found;
        if (FAILED(link->GetPath(target, MAX_PATH, &found, longForm ? SLGP_UNCPRIORITY : SLGP_SHORTPATH)))
            target[0] = 0;
    }
    if (file) file->Release();
    link->Release();
    // A target that is gone counts as not found (some shells resolve
    // without looking), and the short form is asked of the file system
    // when the link gave the long one.
    if (!target[0] || GetFileAttributesW(target) == INVALID_FILE_ATTRIBUTES) return SString();
    if (!longForm) {
        wchar_t shortForm[MAX_PATH];
        DWORD n = GetShortPathNameW(target, shortForm, MAX_PATH);
        if (n > 0 && n < MAX_PATH) return FromWide(shortForm);
    }
    return FromWide(target);
}

bool CreateShortcutIn(const char* folder, const char* name, const char* target, const char* arguments,
                      const char* description, const char* workingDir, int showCommand, int iconIndex) {
    if (!folder || !*folder) return false;
    SString path(folder);
    path += "\\";
    path += name;
    path += ".lnk";
    std::wstring wide = Utf16(path.Text());
    if (wide.size() >= MAX_PATH) return false;
    ComScope com;
    IShellLinkW* link = NewShellLink();
    if (!link) return false;
    link->SetPath(WideArg(target));
    if (arguments) link->SetArguments(WideArg(arguments));
    if (description) link->SetDescription(WideArg(description));
    link->SetShowCmd(showCommand);
    if (workingDir) link->SetWorkingDirectory(WideArg(workingDir));
    link->SetIconLocation(WideArg(target), iconIndex);
    bool saved = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        saved = SUCCEEDED(file->Save(wide.c_str(), FALSE));
        file->Release();
    }
    link->Release();
    return saved;
}

bool CreateDesktopShortcut(const char* name, const char* target, const char* arguments, const char* description,
                           const char* workingDir, int showCommand, int iconIndex) {
    // An unknown desktop gives an empty folder, which CreateShortcutIn refuses.
    return CreateShortcutIn(DesktopFolderPath(), name, target, arguments, description, workingDir, showCommand,
                            iconIndex);
}
