#include "app/sites/site_dialog_rules.h"
#include <string.h>
#include "app/site/site_names.h"
#include "app/site/site_port.h"
#include "lib/base/text.h"
#include "lib/settings/settings.h"

int DefaultTerminalPort(int protocol) { return protocol == SiteSsh ? SiteSshPort : SiteTelnetPort; }

SString PortText(int port, int protocol) {
    SString text;
    if (port == DefaultTerminalPort(protocol)) text.Format("%d (default)", port);
    else text.Format("%d", port);
    return text;
}

int PortFromText(const char* text, int protocol) {
    int port = ReadPortNumber(text);
    return port ? port : DefaultTerminalPort(protocol);
}

const char* const kTerminalProtocolChoices[2] = {"Telnet", "SSH"};
const char* const kFtpProtocolChoices[2] = {"FTP", "SFTP"};

void TerminalProtocolChosen(SString& port, int before, int now) {
    if (before == now) return;
    // A port the user chose stays; one left at the old default (or none, or
    // text that names no port and so meant the default) follows.
    if (PortFromText(port, before) == DefaultTerminalPort(before)) port = PortText(DefaultTerminalPort(now), now);
}

void TerminalProtocolChosen(SiteForm& f, int before) { TerminalProtocolChosen(f.port, before, f.protocol); }

const char* const BadKeepaliveMessage = "The keepalive interval is a number of seconds from 0 (none) to 86400.";

int KeepaliveFromText(const char* text) {
    if (!text || !*text) return -1;
    long long n = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        if (n > 86400) return -1;
    }
    return int(n);
}

namespace {

// The code pages the terminal's character sets know by number, named as
// Windows names them.
const struct {
    const char* text;
    const char* value;
} kNamedCodePages[] = {
    {"Western European (Windows-1252)", "1252"},
    {"Central European (Windows-1250)", "1250"},
    {"Cyrillic (Windows-1251)", "1251"},
    {"Greek (Windows-1253)", "1253"},
    {"Turkish (Windows-1254)", "1254"},
    {"Hebrew (Windows-1255)", "1255"},
    {"Arabic (Windows-1256)", "1256"},
    {"Baltic (Windows-1257)", "1257"},
    {"Vietnamese (Windows-1258)", "1258"},
    {"Western European (ISO-8859-1)", "28591"},
    {"Central European (ISO-8859-2)", "28592"},
    {"Cyrillic (ISO-8859-5)", "28595"},
    {"Greek (ISO-8859-7)", "28597"},
    {"Latin 9 (ISO-8859-15)", "28605"},
    {"Cyrillic (KOI8-R)", "20866"},
    {"Ukrainian (KOI8-U)", "21866"},
    {"DOS United States (437)", "437"},
    {"DOS Western European (850)", "850"},
    {"DOS Cyrillic (866)", "866"},
    {"Japanese (Shift-JIS)", "932"},
    {"Chinese Simplified (GBK)", "936"},
    {"Korean (949)", "949"},
    {"Chinese Traditional (Big5)", "950"},
};

CharsetChoice Choice(const char* text, const char* value) {
    CharsetChoice c;
    c.text = text;
    c.value = value;
    return c;
}

}  // namespace

std::vector<CharsetChoice> CharsetChoices(bool forFtp, const char* stored) {
    std::vector<CharsetChoice> list;
    if (forFtp) list.push_back(Choice("Automatic", ""));
    list.push_back(Choice("UTF-8", "UTF-8"));
    if (!forFtp) list.push_back(Choice("OEM", "OEM"));
    list.push_back(Choice("Windows ANSI", "ANSI"));
    for (const auto& cp : kNamedCodePages) list.push_back(Choice(cp.text, cp.value));
    SString value(stored ? stored : "");
    if (!forFtp && value.IsEmpty()) value = "OEM";
    bool known = false;
    for (const CharsetChoice& c : list) known = known || EqualNoCase(c.value, value);
    if (!known) list.push_back(Choice(value, value));
    return list;
}

int ChoiceOfCharset(bool forFtp, const char* stored) {
    std::vector<CharsetChoice> list = CharsetChoices(forFtp, stored);
    SString value(stored ? stored : "");
    if (!forFtp && value.IsEmpty()) value = "OEM";
    for (size_t i = 0; i < list.size(); i++)
        if (EqualNoCase(list[i].value, value)) return int(i);
    return 0;
}

const char* const kEncryptionChoices[4] = {"Use explicit TLS if available", "Require explicit TLS",
                                           "Require implicit TLS", "Plain FTP (insecure)"};

int EncryptionOfChoice(int index) {
    static const int values[4] = {kSiteEncryptionIfAvailable, kSiteEncryptionExplicit, kSiteEncryptionImplicit,
                                  kSiteEncryptionPlain};
    return index >= 0 && index < 4 ? values[index] : kSiteEncryptionPlain;
}

int ChoiceOfEncryption(int encryption) {
    for (int i = 0; i < 4; i++)
        if (EncryptionOfChoice(i) == encryption) return i;
    return 3;
}

void EmulationSize(int emulation, int* width, int* height) {
    *width = 80;
    *height = emulation == SiteEmulationVt100 ? 24 : 25;
}

SiteDlgRules::SiteDlgRules(const char* edited, const Site& shown)
    : editedName(edited), mirrorFtpHost(0), updatingFtpHost(0) {
    // The rules work on their own site, so a cancelled dialog leaves the caller's record as it
    // was.
    site.Copy(shown);
}

const char* SiteDlgRules::Caption() const { return editedName.IsEmpty() ? "Add Site" : "Edit Site"; }

void SiteDlgRules::Fill(SiteForm& f) {
    f.name = site.name;
    f.host = site.host;
    f.login = site.login;
    f.password = site.password;
    f.port = PortText(site.port, site.protocol);
    f.protocol = site.protocol == SiteSsh ? SiteSsh : SiteTelnet;
    f.ftpProtocol = site.ftpProtocol == SiteSftp ? SiteSftp : SiteFtp;
    f.keyFile = site.keyFile;
    f.keepalive.Release();
    f.keepalive.Format("%d", site.keepalive);
    f.charset = site.charset.IsEmpty() ? SString("OEM") : site.charset;
    f.ftpCharset = site.ftpCharset;
    f.width.Release();
    f.width.Format("%d", site.width);
    f.height.Release();
    f.height.Format("%d", site.height);
    f.ftpHost = site.ftpHost.IsEmpty() ? site.host : site.ftpHost;
    f.localDir = site.localDir;
    f.remoteDir = site.remoteDir;
    f.telnet = site.telnet != 0;
    f.ftp = site.ftp != 0;
    f.localEcho = site.localEcho != 0;
    f.mapCrToNl = site.mapCrToNl != 0;
    f.mapBsToDel = site.mapBsToDel != 0;
    f.emulation = site.emulation;
    f.encryption = site.encryption;
    f.normalColor = site.normalColor;
    f.reverseColor = site.reverseColor;
    mirrorFtpHost = site.ftpHost.IsEmpty();
    updatingFtpHost = 0;
}

const char* SiteDlgRules::DesktopShortcutRefusal() const {
    return editedName.IsEmpty() ? "Press OK first to store the site." : nullptr;
}

int SiteDlgRules::FirstPage() const { return site.ftp && !site.telnet ? 1 : 0; }

// Reads only the emulation and writes only the two sizes, so the caller may pass an otherwise
// empty form.
void SiteDlgRules::EmulationChosen(SiteForm& f) {
    int w, h;
    EmulationSize(f.emulation, &w, &h);
    f.width.Release();
    f.width.Format("%d", w);
    f.height.Release();
    f.height.Format("%d", h);
}

void SiteDlgRules::AnonymousLogin(SiteForm& f) {
    f.login = "anonymous";
    f.password.Release();
}

namespace {

// The calls without a message are those for a required field left empty.
DialogVerdict Refuse(int focus, const char* message = nullptr, int warning = 0) {
    DialogVerdict v;
    v.kind = DialogVerdict::Refuse;
    v.focus = focus;
    v.message = message;
    v.warning = warning;
    return v;
}

// The control that shows a field of the site dialog.
int SiteItemOf(SiteFieldId field) {
    switch (field) {
    case SiteFieldName: return SiteItemName;
    case SiteFieldFtpHost: return SiteItemFtpHost;
    case SiteFieldLogin: return SiteItemLogin;
    case SiteFieldLocalDir: return SiteItemLocalDir;
    case SiteFieldRemoteDir: return SiteItemRemoteDir;
    case SiteFieldKeyFile: return SiteItemKeyFile;
    default: return SiteItemHost;
    }
}

}  // namespace

DialogVerdict SiteDlgRules::Ok(const SiteForm& f, YesNoQuestion ask, void* context) {
    if (f.host.IsEmpty()) return Refuse(SiteItemHost);
    site.host = f.host;
    site.name = f.name;
    switch (ClassifyUrl(f.host)) {
    case -1:
        return Refuse(SiteItemHost, "Unsupported protocol in URL");
    case 1: {
        SiteUrlFault fault;
        if (!ParseSiteUrl(f.host, site, &fault))
            return Refuse(SiteItemHost, SiteUrlFaultMessage(fault, "Bad URL syntax, correct it please."));
        if (const char* problem = SiteFieldProblem(site)) return Refuse(SiteItemHost, problem, 1);
        // An FTP URL's own FTP host (one with a port) stays.
        if (mirrorFtpHost && !site.ftp) site.ftpHost.Release();
        // An empty name takes the host the URL names: the URL itself, with
        // its ":" and "/", cannot name a site.
        if (site.name.IsEmpty()) site.name = IsSafeSiteName(f.host) ? f.host : site.host;
        DialogVerdict v;
        v.kind = DialogVerdict::Refill;
        return v;
    }
    default:
        if (f.host.Length() > SiteHostLimit) return Refuse(SiteItemHost, SiteHostProblem(site), 1);
        break;
    }
    if (f.name.IsEmpty()) return Refuse(SiteItemName);
    bool renamed = strcmp(f.name, editedName) != 0;
    // A new name reaches a key path, a file name and a command line; names
    // already stored keep working as they are.
    if (renamed && !IsSafeSiteName(f.name)) return Refuse(SiteItemName, UnsafeSiteNameMessage, 1);
    if (renamed && f.name.Length() > SiteNameLimit) return Refuse(SiteItemName, LongSiteNameMessage, 1);
    if (renamed && Site::Exists(f.name)) return Refuse(SiteItemName, "Site already exists, select other name.", 1);

    site.protocol = f.protocol == SiteSsh ? SiteSsh : SiteTelnet;
    site.port = PortFromText(f.port, site.protocol);
    site.keyFile = f.keyFile;
    site.login = f.login;
    site.password = f.password;
    site.localDir = f.localDir;
    site.remoteDir = f.remoteDir;
    site.telnet = f.telnet;
    site.ftp = f.ftp;
    site.ftpHost = f.ftpHost;
    SiteFieldId tooLong;
    if (const char* problem = SiteFieldProblem(site, &tooLong)) return Refuse(SiteItemOf(tooLong), problem, 1);
    SuggestFtpHost(site, ask, context);
    site.localEcho = f.localEcho;
    site.mapCrToNl = f.mapCrToNl;
    site.mapBsToDel = f.mapBsToDel;
    site.width = ReadDecimal(f.width);
    site.height = ReadDecimal(f.height);
    site.emulation = f.emulation;
    site.encryption = f.encryption;
    site.ftpProtocol = f.ftpProtocol == SiteSftp ? SiteSftp : SiteFtp;
    site.charset = f.charset.IsEmpty() ? SString("OEM") : f.charset;
    site.ftpCharset = f.ftpCharset;
    site.normalColor = (unsigned char)f.normalColor;
    site.reverseColor = (unsigned char)f.reverseColor;
    if (site.width < 1 || site.width > 256) return Refuse(SiteItemWidth, "Incorrect screen width", 1);
    if (site.height < 1 || site.height > 256) return Refuse(SiteItemHeight, "Incorrect screen height", 1);
    int keepalive = KeepaliveFromText(f.keepalive);
    if (keepalive < 0) return Refuse(SiteItemKeepalive, BadKeepaliveMessage, 1);
    site.keepalive = keepalive;
    // Nothing is stored when the password could not be.
    SiteSaveResult password = Site::CheckPassword(site.password);
    if (password != SiteSaved) return Refuse(SiteItemPassword, SiteSaveMessage(password), 1);

    if (!editedName.IsEmpty() && renamed) Site::RemoveSite(editedName);
    site.Save();
    Site::AddToList(site.name);
    return DialogVerdict();
}

namespace {

// A URL typed into a host field fills the fields it gives; a plain host name
// (also one beginning with "ftp") stays as typed with its login and password.
// False for a URL whose port is out of range.
bool TakeHostUrl(const char* text, Site& site) {
    SiteUrlFault fault;
    if (ClassifyUrl(text) == 1 && !ParseSiteUrl(text, site, &fault)) return fault != SiteUrlBadPort;
    return true;
}

}  // namespace

DialogVerdict NewConnOk(int page, const NewConnForm& f, Site& site) {
    if (page == 0) {
        if (f.url.IsEmpty()) return Refuse(NewConnUrl);
        SiteUrlFault fault;
        if (!ParseSiteUrl(f.url, site, &fault))
            return Refuse(NewConnUrl, SiteUrlFaultMessage(fault, "Bad URL syntax, correct it please."));
        if (const char* problem = SiteHostProblem(site)) return Refuse(NewConnUrl, problem, 1);
        site.name = SiteUrlName(f.url);
    } else if (page == 1) {
        if (f.telnetHost.IsEmpty()) return Refuse(NewConnTelnetHost);
        // No keepalive field: the default.
        int keepalive = f.keepalive.IsEmpty() ? int(SiteDefaultKeepalive) : KeepaliveFromText(f.keepalive);
        if (keepalive < 0) return Refuse(NewConnKeepalive, BadKeepaliveMessage, 1);
        site.host = f.telnetHost;
        site.protocol = f.protocol == SiteSsh ? SiteSsh : SiteTelnet;
        site.port = PortFromText(f.port, site.protocol);
        site.login = f.telnetLogin;
        site.password = f.telnetPassword;
        site.emulation = f.emulation;
        site.charset = f.charset.IsEmpty() ? SString("OEM") : f.charset;
        site.keyFile = f.keyFile;
        site.keepalive = keepalive;
        // An ssh:// or telnet:// URL in the host field names its protocol.
        if (!TakeHostUrl(f.telnetHost, site)) return Refuse(NewConnTelnetHost, BadPortMessage);
        if (const char* problem = SiteHostProblem(site)) return Refuse(NewConnTelnetHost, problem, 1);
        SiteFieldId tooLong;
        if (SiteFieldProblem(site, &tooLong) && tooLong == SiteFieldKeyFile)
            return Refuse(NewConnKeyFile, SiteFieldProblem(site), 1);
        site.telnet = 1;
        site.ftp = 0;
        site.name = site.host;
    } else {
        if (f.ftpHost.IsEmpty()) return Refuse(NewConnFtpHost);
        site.host = f.ftpHost;
        site.remoteDir = f.remoteDir;
        site.login = f.ftpLogin;
        site.password = f.ftpPassword;
        site.ftpProtocol = f.ftpProtocol == SiteSftp ? SiteSftp : SiteFtp;
        site.ftpCharset = f.ftpCharset;
        if (!TakeHostUrl(f.ftpHost, site)) return Refuse(NewConnFtpHost, BadPortMessage);
        if (const char* problem = SiteHostProblem(site)) return Refuse(NewConnFtpHost, problem, 1);
        site.ftp = 1;
        site.telnet = 0;
        site.name = site.host;
    }
    return DialogVerdict();
}
