#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include "app/ftp_panels/local_volumes.h"

int LocalDriveType(const char* root) { return int(GetDriveTypeA(root)); }

SString DesktopFolder() {
    char path[MAX_PATH];
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return SString();
    return SString(path);
}

bool HasShortcutFiles() { return true; }

SString ShortcutTarget(const char* path, bool shortForm) {
    // Workers call this on their own threads: each call brings COM up for
    // itself.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SString target;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH];
            if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) && SUCCEEDED(file->Load(wide, STGM_READ))) {
                char buf[MAX_PATH];
                WIN32_FIND_DATAA fd;
                if (link->GetPath(buf, MAX_PATH, &fd, shortForm ? SLGP_SHORTPATH : 0) == S_OK) target = buf;
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return target;
}
