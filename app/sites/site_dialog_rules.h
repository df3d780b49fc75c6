// The rules of the site dialogs apart from their windows: what the fields
// show for a site, what follows what while the user types, and what OK does
// with the fields (which message a bad value gets, which field then takes
// the focus, when the site is stored and the dialog closes). The dialogs
// copy their controls into a form, call these, and copy the form back.
#pragma once
#include "app/site/site.h"
#include "app/site/site_url.h"
#include "app/sites/sites_ids.h"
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
};

// Control identifiers of "NewConnect_Dlg".
enum NewConnItem {
    NewConnUrl = IDC_NEW_URL,
    NewConnTelnetHost = IDC_NEW_TELNET_HOST,
    NewConnFtpHost = IDC_NEW_FTP_HOST,
};

// What the site dialog's controls hold (texts as read: white space
// collapsed, but the password and the directories exactly as typed; check
// boxes 0 or 1; list selections by index).
struct SiteForm {
    SString name, host, login, password, port, width, height, ftpHost, localDir, remoteDir;
    int telnet = 0, ftp = 0, localEcho = 0, mapCrToNl = 0, mapBsToDel = 0;
    int emulation = 0, normalColor = 0, reverseColor = 0;
    int encryption = 0;  // kSiteEncryption...
};

// The "Encryption" list of the FTP page, in its order, and the site's
// value of each entry.
extern const char* const kEncryptionChoices[4];
int EncryptionOfChoice(int index);
int ChoiceOfEncryption(int encryption);

// What OK came to.
struct DialogVerdict {
    enum Kind { Close, Refill, Refuse } kind = Close;
    const char* message = nullptr;  // the box to show first, if any
    int warning = 0;                // 1 warning icon, 0 information icon
    int focus = 0;                  // the item that takes the focus
};

// Port field text for a port: "23 (default)" for 23.
SString PortText(int port);
// The port a field names: a plain number from 1 to 65535, else 23.
int PortFromText(const char* text);
// The terminal size that goes with an emulation (1 VT100: 80 x 24, ANSI 80 x 25).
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
    SString ftpHost, remoteDir, ftpLogin, ftpPassword;
};
// OK on the page shown (0 URL, 1 Telnet, 2 FTP); on Close, site is the
// connection to open.
DialogVerdict NewConnOk(int page, const NewConnForm& form, Site& site);
