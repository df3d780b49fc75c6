// Site: everything the program remembers about one remote computer, and its
// storage in the settings store. The list of sites is the set of text values
// of the section "Profiles"; each site's fields live in the section "Sites\"
// followed by its name (sites of the older layout had the name alone).
#pragma once
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

enum SiteSaveResult {
    SiteSaved,
    SitePasswordTooLong,
    SitePasswordNotProtected,
    SiteFieldTooLong,  // a field does not fit (SiteFieldProblem); nothing was written
};
// What a dialog tells the user about a result other than SiteSaved.
const char* SiteSaveMessage(SiteSaveResult result);

// The longest host name (a DNS name has at most 253 characters); an FTP
// host may carry ":port" after it.
enum { SiteHostLimit = 253, SiteFtpHostLimit = SiteHostLimit + 6 };

// The fields of a site that a check can point at.
enum SiteFieldId {
    SiteFieldNone,
    SiteFieldName,
    SiteFieldHost,
    SiteFieldFtpHost,
    SiteFieldLogin,
    SiteFieldLocalDir,
    SiteFieldRemoteDir,
    SiteFieldCharset,
    SiteFieldKeyFile,
};

// The terminal connection of a site. Sites stored before SSH existed have
// no value and are Telnet sites.
enum SiteProtocol { SiteTelnet = 0, SiteSsh = 1 };
enum { SiteTelnetPort = 23, SiteSshPort = 22, SiteDefaultKeepalive = 60 };
// The file-transfer connection of a site. Sites stored before SFTP existed
// have no value and are FTP sites; an SFTP host without ":port" uses 22.
enum SiteFtpProtocol { SiteFtp = 0, SiteSftp = 1 };
// The terminal emulation of a site (the stored "emulation" value).
enum SiteEmulation { SiteEmulationAnsi = 0, SiteEmulationVt100 = 1, SiteEmulationXterm = 2 };

struct Site;
// The first text field of the site that is too long to be used or stored
// (a host over its limit, another text that would not read back whole from
// the settings store): the message that says so, and the field in *field;
// null when every field fits. The name and the password have checks of
// their own (site_names.h, Site::CheckPassword).
const char* SiteFieldProblem(const Site& site, SiteFieldId* field = nullptr);
// The same for the host alone (the hosts of a one-off connection).
const char* SiteHostProblem(const Site& site, SiteFieldId* field = nullptr);

// The site's "Encryption" on the FTP page.
enum SiteEncryption {
    kSiteEncryptionPlain = 0,     // "Plain FTP (insecure)"
    kSiteEncryptionIfAvailable,   // "Use explicit TLS if available"
    kSiteEncryptionExplicit,      // "Require explicit TLS"
    kSiteEncryptionImplicit,      // "Require implicit TLS"
};
// What a new site gets.
extern const int kNewSiteEncryption;
// The terminal's character set of a site stored without one: "OEM", as the
// terminal was before the choice existed.
extern const char* const kOldSiteCharset;
// The "Version" value once every stored site is in the current form: 256
// moved the sites into their "Sites\" sections, 257 wrote the character
// set of sites stored without one.
enum { kSiteLayoutVersion = 257 };

struct Site {
    SString name;       // unique among the sites; names the site's section
    SString host;       // Telnet host, and the FTP host when ftpHost is empty
    SString ftpHost;    // a different host for FTP; empty: the same as host
    SString login;
    SString password;   // plain text in memory; protected when stored
    SString localDir;   // starting directory of the local FTP panel
    SString remoteDir;  // starting directory of the remote FTP panel
    SString charset;    // the terminal's character set ("UTF-8", "OEM", "ANSI", a code page number);
                        // new sites "UTF-8", sites stored without one load as "OEM"
    int ftp = 0;        // FTP connection available
    int telnet = 0;     // Telnet connection available
    int port = 0;       // Telnet port
    int localEcho = 0;
    int mapCrToNl = 0;   // send CR as CR LF
    int mapBsToDel = 0;  // send Backspace as DEL
    unsigned char normalColor = 0;   // terminal attribute: foreground low 4 bits, background high 4
    unsigned char reverseColor = 0;
    int width = 0;       // terminal columns
    int height = 0;      // terminal rows
    int emulation = 0;   // SiteEmulation: 0 ANSI, 1 VT100, 2 xterm
    // FTP over TLS: kSiteEncryption...; a site stored before the setting
    // existed is plain FTP.
    int encryption = 0;
    SString certificate;   // SHA-256 of the certificate the user trusts for this site
    int plainLoginOk = 0;  // "if available": the clear login was allowed for good
    int protocol = 0;    // the terminal connection: SiteTelnet or SiteSsh
    SString keyFile;     // SSH: the private key file (OpenSSH's format); empty: none
    int keepalive = SiteDefaultKeepalive;  // SSH: seconds between keepalives, 0 none
    int ftpProtocol = SiteFtp;  // the file-transfer connection: SiteFtp or SiteSftp
    // The character set of FTP names: empty ("Automatic": UTF-8 when the
    // server offers it, else the system's ANSI code page), "UTF-8", or a
    // code page as for charset. Kept apart from the terminal's set: a site
    // whose terminal stays OEM still gets its server's UTF-8 names.
    SString ftpCharset;

    // The values of a new site; the texts other than localDir stay as they are.
    void Init();
    void Copy(const Site& other) { *this = other; }
    // An empty name only applies Init. Otherwise reads every field of the
    // named site from "Sites\<name>" (from "<name>" with oldLayout set),
    // missing values taking their defaults.
    void Load(const char* siteName, int oldLayout = 0);
    // Writes every field to "Sites\<name>"; leaves "Profiles" alone. A
    // password that cannot be stored leaves the stored one as it was (the
    // other fields are written) and gives the reason. A site with a field
    // that does not fit (SiteFieldProblem) writes nothing at all.
    SiteSaveResult Save();
    // Makes the terminal settings of this site those of new sites.
    void SetAsDefaults();

    // Whether the password can be stored (a dialog asks before it closes).
    static SiteSaveResult CheckPassword(const char* password);

    static void AddToList(const char* siteName);
    static bool Exists(const char* siteName);
    static void RemoveSite(const char* siteName);
    // Appends the names of the stored sites (in no particular order).
    static int ListSites(SArray<SString>& names);
    // Moves every site of the older layout into its "Sites\" section, and
    // writes "OEM" for the terminal of every site stored without a
    // character set; sets "Version" to kSiteLayoutVersion. Run while
    // "Version" is below it.
    static void MigrateSites();
    // The local folder Init gives new sites ("C:\\" until the program sets
    // the user's Downloads folder at start); stored sites keep theirs.
    static void SetNewSiteLocalDir(const char* folder);
    static SString NewSiteLocalDir();
};

// The section that holds a site: "Sites\" and the name.
SString SiteSection(const char* siteName);
