// The rules of the site dialogs apart from their windows: what the fields
// show for a site, what follows what while the user types, and what OK does
// with the fields (which message a bad value gets, which field then takes
// the focus, when the site is stored and the dialog closes). The dialogs
// copy their controls into a form, call these, and copy the form back.
#pragma once
#include "app/site/site.h"
#include "app/site/site_url.h"
#include "app/sites/sites_ids.h"
#include <vector>
#include "lib/base/sstring.h"

// Control identifiers of "Connect_Dlg".
enum SiteDlgItem {
    SiteItemName = IDC_SITE_NAME,
    SiteItemHost = IDC_SITE_HOST,
    SiteItemLogin = IDC_SITE_LOGIN,
    SiteItemPassword = IDC_SITE_PASSWORD,
    SiteItemRemoteDir = IDC_SITE_REMOTE_DIR,
    SiteItemLocalDir = IDC_SITE_LOCAL_DIR,
    SiteItemTelnet = IDC_SITE_TELNET,
    SiteItemPort = IDC_SITE_PORT,
    SiteItemWidth = IDC_SITE_WIDTH,
    SiteItemHeight = IDC_SITE_HEIGHT,
    SiteItemFtp = IDC_SITE_FTP,
    SiteItemFtpHost = IDC_SITE_FTP_HOST,
    SiteItemKeyFile = IDC_SITE_KEY_FILE,
    SiteItemKeepalive = IDC_SITE_KEEPALIVE,
};

// Control identifiers of "NewConnect_Dlg".
enum NewConnItem {
    NewConnUrl = IDC_NEW_URL,
    NewConnTelnetHost = IDC_NEW_TELNET_HOST,
    NewConnFtpHost = IDC_NEW_FTP_HOST,
    NewConnKeyFile = IDC_NEW_KEY_FILE,
    NewConnKeepalive = IDC_NEW_KEEPALIVE,
};

// What the site dialog's controls hold (texts as read: white space
// collapsed, but the password and the directories exactly as typed; check
// boxes 0 or 1; list selections by index).
struct SiteForm {
    SString name, host, login, password, port, width, height, ftpHost, localDir, remoteDir;
    int telnet = 0, ftp = 0, localEcho = 0, mapCrToNl = 0, mapBsToDel = 0;
    int emulation = 0, normalColor = 0, reverseColor = 0;
    int encryption = 0;  // kSiteEncryption...
    int protocol = SiteTelnet, ftpProtocol = SiteFtp;
    SString keyFile, keepalive;    // the key file exactly as typed
    SString charset, ftpCharset;   // the stored values of the chosen entries
};

// The "Encryption" list of the FTP page, in its order, and the site's
// value of each entry.
extern const char* const kEncryptionChoices[4];
int EncryptionOfChoice(int index);
int ChoiceOfEncryption(int encryption);

// The "Character set" lists: the terminal's (UTF-8, OEM, Windows ANSI and
// the named code pages) and the FTP names' (Automatic first, no OEM). Each
// entry's text and the value a site stores for it. A stored value the list
// does not know (written by hand or by another version) is shown as an
// entry of its own at the end and kept as it is.
struct CharsetChoice {
    SString text;
    SString value;
};
std::vector<CharsetChoice> CharsetChoices(bool forFtp, const char* stored);
// The entry of a stored value in CharsetChoices(forFtp, stored); values
// are compared without case, an empty terminal set is "OEM".
int ChoiceOfCharset(bool forFtp, const char* stored);

// The "Protocol" lists, in the order of the protocols' values.
extern const char* const kTerminalProtocolChoices[2];  // "Telnet", "SSH"
extern const char* const kFtpProtocolChoices[2];       // "FTP", "SFTP"
// The port a terminal protocol uses when none is given (23 or 22).
int DefaultTerminalPort(int protocol);
// The terminal page's protocol changed from before to the form's: a port
// still at the old protocol's default (or empty) becomes the new one's.
void TerminalProtocolChosen(SiteForm& form, int before);
void TerminalProtocolChosen(SString& port, int before, int now);
// The keepalive field: seconds from 0 (none) to 86400; -1 for anything else.
int KeepaliveFromText(const char* text);
extern const char* const BadKeepaliveMessage;

// What OK came to.
struct DialogVerdict {
    enum Kind { Close, Refill, Refuse } kind = Close;
    const char* message = nullptr;  // the box to show first, if any
    int warning = 0;                // 1 warning icon, 0 information icon
    int focus = 0;                  // the item that takes the focus
};

// Port field text for a port: "23 (default)" for 23 on Telnet, "22
// (default)" for 22 on SSH.
SString PortText(int port, int protocol = SiteTelnet);
// The port a field names: a plain number from 1 to 65535, else the
// protocol's default.
int PortFromText(const char* text, int protocol = SiteTelnet);
// The terminal size that goes with an emulation (1 VT100: 80 x 24, ANSI and
// xterm 80 x 25).
void EmulationSize(int emulation, int* width, int* height);

class SiteDlgRules {
public:
    SiteDlgRules(const char* editedName, const Site& site);

    SString editedName;   // the stored name of the site edited; empty when adding
    int mirrorFtpHost;    // the FTP host field follows the host field
    int updatingFtpHost;  // set while the dialog writes the FTP host field
    Site site;

    // "Edit Site" or "Add Site".
    const char* Caption() const;
    // The fields for the site, and the mirroring restarted from it.
    void Fill(SiteForm& form);
    // The page shown first: FTP (1) for a site with FTP and no Telnet.
    int FirstPage() const;

    // The host field changed: true when its text is to be copied into the
    // FTP host field (with updatingFtpHost set meanwhile).
    bool HostChanged() const { return mirrorFtpHost != 0; }
    // The FTP host field changed: a change the user made ends the mirroring.
    void FtpHostChanged() {
        if (!updatingFtpHost) mirrorFtpHost = 0;
    }
    // A new emulation choice resets the size fields.
    static void EmulationChosen(SiteForm& form);
    // "Add icon to desktop": the shortcut starts the stored site, so a site
    // being added, which has none yet, gets this message instead; null when
    // the shortcut can be made (for editedName).
    const char* DesktopShortcutRefusal() const;
    static void AnonymousLogin(SiteForm& form);

    // OK: checks the form, takes it into site and, when every check passes,
    // stores the site (renaming it when its name changed). ask answers the
    // "ftp." question.
    DialogVerdict Ok(const SiteForm& form, YesNoQuestion ask, void* context);
};

// What the new-connection dialog's controls hold.
struct NewConnForm {
    SString url;
    SString telnetHost, port, telnetLogin, telnetPassword;
    int emulation = 0;
    int protocol = SiteTelnet;
    SString keyFile, keepalive, charset;
    SString ftpHost, remoteDir, ftpLogin, ftpPassword;
    int ftpProtocol = SiteFtp;
    SString ftpCharset;
};
// OK on the page shown (0 URL, 1 Telnet, 2 FTP); on Close, site is the
// connection to open.
DialogVerdict NewConnOk(int page, const NewConnForm& form, Site& site);
