#include "app/sites/site.h"
#include "lib/base/text.h"
#include <string.h>
#include "app/sites/site_password.h"
#include "lib/settings/program_options.h"
#include "lib/settings/settings.h"

namespace {

// The value names of a site, in the order Save writes them.
const char* const siteValueNames[] = {
    "ftp", "telnet", "host", "ftphost", "login", "local dir", "remote dir", "password", "charset",
    "port", "local echo", "map cr to nl", "map bs to del", "normal color", "reverse color",
    "width", "height", "emulation",
};

// Sections of the program itself. An old-layout site of such a name shared
// its key with the program's own values, so migration must not delete it.
bool IsProgramSection(const char* name) {
    static const char* const sections[] = {"Options", "Fonts", "Windows", "Profiles", "Sites", "UNIX"};
    for (const char* s : sections)
        if (EqualNoCase(name, s)) return true;
    return false;
}

}  // namespace

SString SiteSection(const char* siteName) {
    SString s("Sites\\");
    s += siteName ? siteName : "";
    return s;
}

void Site::Init() {
    localDir = "C:\\";
    ftp = 1;
    telnet = 1;
    port = 23;
    localEcho = localEchoOption.value;
    mapCrToNl = mapCrToNlOption.value;
    mapBsToDel = mapBsToDelOption.value;
    normalColor = (unsigned char)normalColorOption.value;
    reverseColor = (unsigned char)reverseColorOption.value;
    width = screenWidthOption.value;
    height = screenHeightOption.value;
    emulation = emulationOption.value;
}

void Site::Load(const char* siteName, int oldLayout) {
    if (!siteName || !*siteName) {
        Init();
        return;
    }
    name = siteName;
    SString section = oldLayout ? SString(siteName) : SiteSection(siteName);
    const char* s = section;
    host = GetOption(s, "host", "");
    ftpHost = GetOption(s, "ftphost", "");
    login = GetOption(s, "login", "");
    password = RevealPassword(GetOption(s, "password", ""));
    localDir = GetOption(s, "local dir", "");
    remoteDir = GetOption(s, "remote dir", "");
    charset = GetOption(s, "charset", "");
    ftp = GetIntOption(s, "ftp", 1);
    telnet = GetIntOption(s, "telnet", 1);
    port = GetIntOption(s, "port", 23);
    localEcho = GetIntOption(s, "local echo", localEchoOption.value);
    mapCrToNl = GetIntOption(s, "map cr to nl", mapCrToNlOption.value);
    mapBsToDel = GetIntOption(s, "map bs to del", mapBsToDelOption.value);
    normalColor = (unsigned char)GetIntOption(s, "normal color", normalColorOption.value);
    reverseColor = (unsigned char)GetIntOption(s, "reverse color", reverseColorOption.value);
    width = GetIntOption(s, "width", screenWidthOption.value);
    height = GetIntOption(s, "height", screenHeightOption.value);
    emulation = GetIntOption(s, "emulation", 0);
}

void Site::Save() {
    SString section = SiteSection(name);
    const char* s = section;
    SetIntOption(s, "ftp", ftp);
    SetIntOption(s, "telnet", telnet);
    SetOption(s, "host", host);
    SetOption(s, "ftphost", ftpHost);
    SetOption(s, "login", login);
    SetOption(s, "local dir", localDir);
    SetOption(s, "remote dir", remoteDir);
    SetOption(s, "password", ProtectPassword(password));
    SetOption(s, "charset", charset);
    SetIntOption(s, "port", port);
    SetIntOption(s, "local echo", localEcho);
    SetIntOption(s, "map cr to nl", mapCrToNl);
    SetIntOption(s, "map bs to del", mapBsToDel);
    SetIntOption(s, "normal color", normalColor);
    SetIntOption(s, "reverse color", reverseColor);
    SetIntOption(s, "width", width);
    SetIntOption(s, "height", height);
    SetIntOption(s, "emulation", emulation);
}

void Site::SetAsDefaults() {
    struct {
        IntOption& option;
        int value;
    } copies[] = {
        {screenWidthOption, width},         {screenHeightOption, height},
        {normalColorOption, normalColor},   {reverseColorOption, reverseColor},
        {mapCrToNlOption, mapCrToNl},       {mapBsToDelOption, mapBsToDel},
        {localEchoOption, localEcho},       {emulationOption, emulation},
    };
    for (auto& c : copies) {
        c.option.value = c.value;
        c.option.changed = 1;
    }
}

void Site::AddToList(const char* siteName) {
    SetOption("Profiles", siteName, "");
}

bool Site::Exists(const char* siteName) {
    return GetOption("Profiles", siteName, "*")[0] != '*';
}

void Site::RemoveSite(const char* siteName) {
    DeleteSection(SiteSection(siteName));
    DeleteOption("Profiles", siteName);
}

int Site::ListSites(SArray<SString>& names) {
    return ListOptions(names, "Profiles");
}

void Site::MigrateSites() {
    SArray<SString> names;
    ListSites(names);
    for (const SString& n : names) {
        // A site with nothing under its old key is already in the current
        // layout (a move cut short before "Version" was written): loading
        // it the old way would overwrite it with defaults.
        SArray<SString> oldTexts;
        if (ListOptions(oldTexts, n) == 0) continue;
        Site site;
        site.Init();
        site.Load(n, 1);
        site.Save();
        if (IsProgramSection(n)) {
            for (const char* v : siteValueNames) DeleteOption(n, v);
        } else {
            DeleteSection(n);
        }
    }
    versionOption.value = 256;
    versionOption.changed = 1;
}
