/*
 * Makes a site's desktop shortcuts and finds them again; both functions take the link's name from
 * SiteShortcutName, so a lookup must pass the site name the shortcut was made under.
 */
#include "app/sites/site_shortcut_win32.h"
#include <windows.h>
#include "app/site/site_names.h"
#include "lib/base/file_system.h"
#include "lib/win/shell_links_win32.h"
#include "lib/win/wide_text.h"

SiteShortcutResult CreateSiteShortcut(const char* siteName, int forFtp) {
    if (!IsSafeSiteName(siteName)) return SiteShortcutUnsafeName;
    SString program = ModulePath();
    if (program.IsEmpty()) return SiteShortcutFailed;
    bool made = CreateDesktopShortcut(SiteShortcutName(siteName, forFtp), program,
                                      SiteShortcutArguments(siteName, forFtp), SiteShortcutDescription, nullptr,
                                      SW_SHOWNORMAL, forFtp ? 1 : 0);
    return made ? SiteShortcutCreated : SiteShortcutFailed;
}

std::vector<SString> SiteShortcutsOnDesktop(const char* siteName) {
    std::vector<SString> found;
    if (!IsSafeSiteName(siteName)) return found;  // none was ever made
    SString desktop = DesktopFolderPath();
    // With no folder the path would start with a backslash and be looked up at the root of the
    // current drive.
    if (desktop.IsEmpty()) return found;
    for (int forFtp = 0; forFtp <= 1; forFtp++) {
        SString name = SiteShortcutName(siteName, forFtp);
        SString path = desktop;
        path += "\\";
        path += name;
        path += ".lnk";
        // The result holds the bare name, without folder or extension: "Home (ftp)" when "Home
        // (ftp).lnk" exists.
        if (zfile::Exists(path.Text())) found.push_back(name);
    }
    return found;
}
