#include "app/site/site.h"
#include "lib/base/text.h"
#include <string.h>
#include "app/site/site_password.h"
#include "lib/settings/program_options.h"
#include "lib/settings/settings.h"

const int kNewSiteEncryption = kSiteEncryptionIfAvailable;
const char* const kOldSiteCharset = "OEM";

namespace {

// Every stored field of a site, in the order Save writes them: its value
// name, the member, what Init gives it and the default of a missing value.
// A text with no initial value is left alone by Init; a number takes its
// initial value from the option when there is one, else the fixed value,
// and a missing value loads as loadOption's value, else the fixed one.
struct SiteField {
    const char* valueName;
    SString Site::*text;
    int Site::*number;
    unsigned char Site::*colour;
    const char* initialText;
    IntOption* initialOption;
    IntOption* loadOption;
    int fixed;
};

const SiteField siteFields[] = {
    {"ftp", nullptr, &Site::ftp, nullptr, nullptr, nullptr, nullptr, 1},
    {"telnet", nullptr, &Site::telnet, nullptr, nullptr, nullptr, nullptr, 1},
    {"host", &Site::host, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"ftphost", &Site::ftpHost, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"login", &Site::login, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"local dir", &Site::localDir, nullptr, nullptr, "C:\\", nullptr, nullptr, 0},
    {"remote dir", &Site::remoteDir, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"password", &Site::password, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    // New sites speak UTF-8; a stored site without the value (or with an
    // empty one) was made before the choice existed and is OEM (Load).
    {"charset", &Site::charset, nullptr, nullptr, "UTF-8", nullptr, nullptr, 0},
    {"port", nullptr, &Site::port, nullptr, nullptr, nullptr, nullptr, 23},
    {"local echo", nullptr, &Site::localEcho, nullptr, nullptr, &localEchoOption, &localEchoOption, 0},
    {"map cr to nl", nullptr, &Site::mapCrToNl, nullptr, nullptr, &mapCrToNlOption, &mapCrToNlOption, 0},
    {"map bs to del", nullptr, &Site::mapBsToDel, nullptr, nullptr, &mapBsToDelOption, &mapBsToDelOption, 0},
    {"normal color", nullptr, nullptr, &Site::normalColor, nullptr, &normalColorOption, &normalColorOption, 0},
    {"reverse color", nullptr, nullptr, &Site::reverseColor, nullptr, &reverseColorOption, &reverseColorOption, 0},
    {"width", nullptr, &Site::width, nullptr, nullptr, &screenWidthOption, &screenWidthOption, 0},
    {"height", nullptr, &Site::height, nullptr, nullptr, &screenHeightOption, &screenHeightOption, 0},
    // A stored site without the value is ANSI, whatever new sites get.
    {"emulation", nullptr, &Site::emulation, nullptr, nullptr, &emulationOption, nullptr, 0},
    // A stored site without the value keeps plain FTP; Init gives new sites
    // kNewSiteEncryption.
    {"encryption", nullptr, &Site::encryption, nullptr, nullptr, nullptr, nullptr, kSiteEncryptionPlain},
    {"certificate", &Site::certificate, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"plain login ok", nullptr, &Site::plainLoginOk, nullptr, nullptr, nullptr, nullptr, 0},
    // A stored site without a protocol is a Telnet site.
    {"protocol", nullptr, &Site::protocol, nullptr, nullptr, nullptr, nullptr, SiteTelnet},
    {"key file", &Site::keyFile, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"keepalive", nullptr, &Site::keepalive, nullptr, nullptr, nullptr, nullptr, SiteDefaultKeepalive},
    // A stored site without the value is an FTP site.
    {"ftp protocol", nullptr, &Site::ftpProtocol, nullptr, nullptr, nullptr, nullptr, SiteFtp},
    {"ftp charset", &Site::ftpCharset, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

bool IsPassword(const SiteField& f) { return f.text == &Site::password; }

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

namespace {

SString& NewSiteFolder() {
    static SString folder("C:\\");
    return folder;
}

}  // namespace

void Site::SetNewSiteLocalDir(const char* folder) {
    if (folder && *folder) NewSiteFolder() = folder;
}

SString Site::NewSiteLocalDir() { return NewSiteFolder(); }

void Site::Init() {
    for (const SiteField& f : siteFields) {
        int value = f.initialOption ? f.initialOption->value : f.fixed;
        if (f.text) {
            if (f.text == &Site::localDir) this->*f.text = NewSiteFolder();
            else if (f.initialText) this->*f.text = f.initialText;
        } else if (f.number) {
            this->*f.number = value;
        } else {
            this->*f.colour = (unsigned char)value;
        }
    }
    encryption = kNewSiteEncryption;
}

void Site::Load(const char* siteName, int oldLayout) {
    if (!siteName || !*siteName) {
        Init();
        return;
    }
    name = siteName;
    SString section = oldLayout ? SString(siteName) : SiteSection(siteName);
    const char* s = section;
    for (const SiteField& f : siteFields) {
        int fallback = f.loadOption ? f.loadOption->value : f.fixed;
        if (f.text) {
            SString stored = GetOption(s, f.valueName, "");
            if (f.text == &Site::charset && stored.IsEmpty()) stored = kOldSiteCharset;
            this->*f.text = IsPassword(f) ? RevealPassword(stored) : stored;
        } else if (f.number) {
            this->*f.number = GetIntOption(s, f.valueName, fallback);
        } else {
            this->*f.colour = (unsigned char)GetIntOption(s, f.valueName, fallback);
        }
    }
}

namespace {

SiteSaveResult SaveResultOf(PasswordProtection p) {
    return p == PasswordProtected ? SiteSaved : p == PasswordTooLong ? SitePasswordTooLong : SitePasswordNotProtected;
}

}  // namespace

const char* SiteHostProblem(const Site& site, SiteFieldId* field) {
    SiteFieldId f = SiteFieldNone;
    const char* message = nullptr;
    if (site.host.Length() > SiteHostLimit) {
        f = SiteFieldHost;
        message = "The host name is too long (at most 253 characters).";
    } else if (site.ftpHost.Length() > SiteFtpHostLimit) {
        f = SiteFieldFtpHost;
        message = "The FTP host name is too long (at most 253 characters).";
    }
    if (field) *field = f;
    return message;
}

const char* SiteFieldProblem(const Site& site, SiteFieldId* field) {
    if (const char* message = SiteHostProblem(site, field)) return message;
    // The rest is stored as it is and must read back whole.
    static const struct {
        SString Site::*text;
        SiteFieldId field;
        const char* message;
    } texts[] = {
        {&Site::login, SiteFieldLogin, "The user name is too long to be stored (at most 1023 characters)."},
        {&Site::localDir, SiteFieldLocalDir, "The local directory is too long to be stored (at most 1023 characters)."},
        {&Site::remoteDir, SiteFieldRemoteDir,
         "The remote directory is too long to be stored (at most 1023 characters)."},
        {&Site::charset, SiteFieldCharset, "The character set name is too long to be stored."},
        {&Site::ftpCharset, SiteFieldCharset, "The character set name is too long to be stored."},
        {&Site::keyFile, SiteFieldKeyFile, "The key file name is too long to be stored (at most 1023 characters)."},
    };
    for (const auto& t : texts) {
        if (FitsOption(site.*t.text)) continue;
        if (field) *field = t.field;
        return t.message;
    }
    if (field) *field = SiteFieldNone;
    return nullptr;
}

const char* SiteSaveMessage(SiteSaveResult result) {
    switch (result) {
    case SiteSaved: return "";
    case SitePasswordTooLong: return "The password is too long to be stored. The password stored before is kept.";
    case SitePasswordNotProtected:
        return "The password could not be protected for storing. The password stored before is kept.";
    case SiteFieldTooLong: return "A field of the site is too long to be stored. Nothing was stored.";
    }
    return "";
}

SiteSaveResult Site::CheckPassword(const char* plain) {
    SString stored;
    return SaveResultOf(ProtectPassword(plain, stored));
}

SiteSaveResult Site::Save() {
    // All or nothing: a site is never left half written.
    if (SiteFieldProblem(*this)) return SiteFieldTooLong;
    SString section = SiteSection(name);
    const char* s = section;
    SiteSaveResult result = SiteSaved;
    for (const SiteField& f : siteFields) {
        if (f.text && IsPassword(f)) {
            SString stored;
            result = SaveResultOf(ProtectPassword(this->*f.text, stored));
            if (result == SiteSaved) SetOption(s, f.valueName, stored);
        } else if (f.text) {
            SetOption(s, f.valueName, this->*f.text);
        } else if (f.number) {
            SetIntOption(s, f.valueName, this->*f.number);
        } else {
            SetIntOption(s, f.valueName, this->*f.colour);
        }
    }
    return result;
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
        // A site whose new section already holds values was moved before
        // (a move cut short before "Version" was written): loading it the
        // old way would overwrite it with defaults. Anything else moves,
        // also a site whose old values live only in "Zavirev.ini", which
        // the store's own listing does not show.
        SArray<SString> newTexts;
        SString section = SiteSection(n);
        if (ListOptions(newTexts, section) > 0) {
            // Already in the current layout, from a version before the
            // terminal's character set was chosen: it was OEM, and is
            // written so.
            if (GetOption(section, "charset", "").IsEmpty()) SetOption(section, "charset", kOldSiteCharset);
            continue;
        }
        Site site;
        site.Init();
        site.Load(n, 1);
        site.Save();
        if (IsProgramSection(n)) {
            for (const SiteField& f : siteFields) DeleteOption(n, f.valueName);
        } else {
            DeleteSection(n);
        }
    }
    versionOption.value = kSiteLayoutVersion;
    versionOption.changed = 1;
}
