// The sites window's decisions, apart from any window: the order of the
// buttons, what a press on each part of a button means, which sessions of a
// site are open (kept from the answers to the broadcast "WM_SHOW_SITE"), the
// entries of the "&Site" submenus, and adding sites from dropped shortcuts.
#pragma once
#include <vector>
#include "app/site/site.h"
#include "app/site/site_count.h"
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

// The parts of a site button from its left edge, and what a press does.
enum SitePart { SitePartNone = 0, SitePartTelnet = 1, SitePartFtp = 2, SitePartName = 3, SiteActionEdit = 4 };
enum { SitePartWidth = 24 };  // at 100 %
// The part under a point d pixels right of the button's left edge, the two
// session parts partWidth wide (the screen's scale of SitePartWidth).
int SitePartAt(int d, int partWidth = SitePartWidth);

// The tooltip of a site: "login on host", or the host alone.
SString SiteLabel(const Site& site);

// The lines a site button shows its name in, each at most maxWidth wide:
// broken after spaces, inside a word only where the word alone is wider
// than a line; at most maxLines, the last ending in "..." when the name
// does not fit them (*cut is then set). width(context, text, n) measures the
// first n bytes of text.
typedef int (*SiteTextWidth)(void* context, const char* text, int n);
enum { SiteNameLines = 3 };
std::vector<SString> WrapSiteName(const char* name, int maxWidth, int maxLines, SiteTextWidth width, void* context,
                                  bool* cut);
// The tooltip of a button whose name is cut: the whole name, then the label.
SString SiteCutNameTip(const Site& site);

// One site button's state.
struct SiteButtonState {
    SString label;
    Site site;
    int ftpOpen = 0;     // reports of open FTP windows; 0 none
    int telnetOpen = 0;  // the same for Telnet windows
    int pressed = 0;     // the part held down (SitePart), 0 none

    // Shows a copy of the site; the label follows.
    void SetSite(const Site& shown);
    // Starts a recount of one kind: forgets its count and gives the flags of
    // the broadcast that asks the open sessions to report.
    unsigned BeginRecount(int ftp);
    // Whether a press on the part opens or brings forward a session (the
    // site has that kind of connection).
    bool Offers(int part) const;
    int OpenCount(int ftp) const { return ftp ? ftpOpen : telnetOpen; }
};
typedef std::vector<SiteButtonState*> SiteButtons;

// Sorts site names without regard to case (ties keep a fixed order).
void SortSiteNames(SArray<SString>& names);
// The stored site names, sorted.
int ListSortedSites(SArray<SString>& names);
// The order of SortSiteNames: negative when a comes first.
int CompareSiteNames(const char* a, const char* b);
// Where a button for name goes among buttons kept in that order (skipping
// the button at index skip, the one being moved; -1 none): the index of the
// first button that sorts after it.
int SiteInsertIndex(const SiteButtons& buttons, const char* name, int skip = -1);

// The keys of the focused site button. The button a key moves the focus to
// (index among count buttons; Up/Down one, Home/End the ends, PageUp/PageDown
// by page buttons), or current when it does not move it.
enum SiteKey { SiteKeyUp, SiteKeyDown, SiteKeyHome, SiteKeyEnd, SiteKeyPageUp, SiteKeyPageDown };
int SiteFocusAfterKey(int current, int count, int key, int page);
// Type-ahead: the button whose name starts with typed (without regard to
// case), searching from current; a repeated single letter steps to the next
// name with that letter. -1 when none matches.
int SiteTypeAhead(const SiteButtons& buttons, int current, const char* typed);

// Takes a WM_SITE_COUNT: every button whose site name equals name exactly
// counts a report, or, without the report bit, is handed back in recount.
// changed receives every button whose count changed.
void ReceiveSiteCount(const SiteButtons& buttons, unsigned flags, const char* name, SiteButtons& changed,
                      SiteButtons& recount);

// Which commands of a site button's context menu are grayed.
struct SiteMenuGrays {
    bool openTelnet;  // 224: no Telnet, or a Telnet window is open
    bool openFtp;     // 213: no FTP, or an FTP window is open
    bool remove;      // 263: a session of the site is open
    bool edit;        // 223: the same (the open sessions know the site by its name)
};
// Why a site with open sessions is not edited: they know it by its name, so
// a rename would leave them untracked (and a press would open a second one).
extern const char* const EditWhileOpenMessage;
SiteMenuGrays SiteMenuGraysFor(const SiteButtonState& button);

// The "&Site" submenus: Telnet sites (300 + cell), FTP sites (400 + cell),
// and for edit (500 + cell) and delete (600 + cell) the sites with either.
// The button at index i of the list sits in table cell firstCell + i; cells
// past 99 have no command number and are left out.
enum SiteSubmenu { SubmenuTelnet = 0, SubmenuFtp = 1, SubmenuEdit = 2, SubmenuDelete = 3 };
enum { SiteCommandBase = 300, SiteCommandStride = 100, SiteCommandCells = 100 };
struct SiteMenuEntry {
    int command;
    SString name;
    bool telnetBitmap;  // "Telnet_bmp", else "Ftp_bmp"
    bool grayed;        // edit: a session of the site is open
};
std::vector<SiteMenuEntry> SiteSubmenuEntries(const SiteButtons& buttons, int submenu, int firstCell);
// A submenu command: its submenu and cell; false for other commands.
bool DecodeSiteCommand(int command, int* submenu, int* cell);

// One dropped Internet shortcut, after its URL has been read.
enum SiteDropResult {
    SiteDropAdded,        // a new site, stored; the window appends a button
    SiteDropOverwritten,  // an existing site, stored again
    SiteDropSkipped,      // the user answered No
    SiteDropCancelled,    // the user answered Cancel: no further file
    SiteDropBadUrl,       // "Unsupported URL type"
    SiteDropBadPort,      // a URL whose port is not from 1 to 65535
    SiteDropUnsafeName,   // the file name cannot be a site name
    SiteDropNoName,       // the file name gives no name (".url")
    SiteDropTooLong,      // the name or a field is too long: *message says which
};
// The warning for SiteDropNoName.
extern const char* const NoSiteNameMessage;
// The overwrite question: 1 Yes, 0 No, -1 Cancel (offered only when
// withCancel is set, that is while more files follow).
typedef int (*SiteOverwriteQuestion)(void* context, const char* question, int withCancel);
SiteDropResult AddDroppedSite(const char* filePath, const char* url, int moreFollow, SiteOverwriteQuestion ask,
                              void* context, Site& stored, const char** message = nullptr);
