/*
 * Holds the rules behind the site buttons: labels, wrapped names, order, keyboard focus, menu
 * commands and dropped shortcuts. SiteButtonState keeps a copy of a site with counts of its open
 * sessions, and the menu functions gray their commands by those counts. A recount starts with
 * BeginRecount, which zeroes one count, and ReceiveSiteCount then adds one for each report that
 * comes back. The insert position counts on buttons already being in CompareSiteNames order. Text
 * width and the overwrite question come in as callbacks, so nothing here touches a window.
 */
#include "app/sites/site_list.h"
#include <string.h>
#include "app/site/site_names.h"
#include "app/site/site_url.h"

namespace {

// Folds only A to Z. The unsigned parameter keeps bytes above 127 positive, so they sort after
// ASCII.
int Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int CompareNoCase(const char* a, const char* b) {
    for (;; a++, b++) {
        int x = Lower((unsigned char)*a), y = Lower((unsigned char)*b);
        // Equal bytes end the loop only at the terminator, so a name that is a prefix of another
        // sorts before it.
        if (x != y || !x) return x - y;
    }
}

}  // namespace

// Both borders belong to the part on their left: with a width of 24, 24 is Telnet, 25 to 48 is FTP
// and 49 is the name.
int SitePartAt(int d, int partWidth) {
    if (d <= partWidth) return SitePartTelnet;
    if (d <= 2 * partWidth) return SitePartFtp;
    return SitePartName;
}

SString SiteLabel(const Site& site) {
    if (site.login.IsEmpty()) return site.host;
    return site.login + " on " + site.host;
}

SString SiteCutNameTip(const Site& site) {
    SString tip = site.name;
    SString label = SiteLabel(site);
    if (!label.IsEmpty()) {
        tip += " - ";
        tip += label;
    }
    return tip;
}

namespace {

// How many of the n bytes at text fit maxWidth (with suffix after them),
// at least one when anything is asked for.
int FitCount(const char* text, int n, const char* suffix, int maxWidth, SiteTextWidth width, void* context) {
    // Binary search for the largest count that fits; fit stays 0 when not even one byte does.
    int fit = 0, lo = 1, hi = n;
    while (lo <= hi) {  // the widths grow with the count
        int mid = (lo + hi) / 2;
        SString candidate(text, mid);
        candidate += suffix;
        if (width(context, candidate, candidate.Length()) <= maxWidth) {
            fit = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // Returning 1 even when that byte is too wide makes WrapSiteName advance on every pass, so its
    // loop ends.
    return fit > 0 || n == 0 ? fit : 1;
}

}  // namespace

std::vector<SString> WrapSiteName(const char* name, int maxWidth, int maxLines, SiteTextWidth width, void* context,
                                  bool* cut) {
    std::vector<SString> lines;
    *cut = false;
    const char* p = name ? name : "";
    int left = int(strlen(p));
    while (left > 0 && int(lines.size()) < maxLines) {
        while (left > 1 && *p == ' ') p++, left--;
        // With one unit per byte and a width of 6, "Main office" fits 6 bytes ("Main o"). The
        // search for a space goes back to 5, giving the lines "Main" and "office".
        int n = FitCount(p, left, "", maxWidth, width, context);
        if (n < left) {
            // Break after the last space that fits, if there is one.
            int space = n;
            while (space > 0 && p[space] != ' ' && p[space - 1] != ' ') space--;
            // When no space was found, n stays as it was and the word is split where the width
            // ends.
            if (space > 0) n = space;
        }
        if (n < left && int(lines.size()) + 1 == maxLines) {
            // Measured afresh from the start of the line, because the dots need room and the break
            // after a space no longer matters.
            int keep = FitCount(p, left, "...", maxWidth, width, context);
            while (keep > 1 && p[keep - 1] == ' ') keep--;
            SString last(p, keep);
            last += "...";
            lines.push_back(last);
            *cut = true;
            return lines;
        }
        int shown = n;
        while (shown > 1 && p[shown - 1] == ' ') shown--;
        lines.push_back(SString(p, shown));
        // Moves on by n, not by shown, so the spaces trimmed from the line are used up as well.
        p += n;
        left -= n;
    }
    return lines;
}

// The label is stored, not worked out on demand, so a site changed without this call would keep
// its old label. The open counts are left alone.
void SiteButtonState::SetSite(const Site& shown) {
    site.Copy(shown);
    label = SiteLabel(site);
}

// Call this before the broadcast goes out: reports add to the count, so two open windows counted
// earlier as 2 would otherwise become 4.
unsigned SiteButtonState::BeginRecount(int ftp) {
    (ftp ? ftpOpen : telnetOpen) = 0;
    return (ftp ? SiteFlagFtp : 0) | SiteFlagReport;
}

bool SiteButtonState::Offers(int part) const {
    if (part == SitePartTelnet) return site.telnet != 0;
    if (part == SitePartFtp) return site.ftp != 0;
    return part == SitePartName || part == SiteActionEdit;
}

int CompareSiteNames(const char* a, const char* b) {
    int c = CompareNoCase(a, b);
    // Names differing only in case fall back to byte order ("Alpha" before "alpha"), so 0 means
    // identical names.
    return c ? c : strcmp(a, b);
}

void SortSiteNames(SArray<SString>& names) {
    names.Sort([](const SString& a, const SString& b) { return CompareSiteNames(a, b); });
}

// The index is for the list without the skipped button. Moving "beta" out of alpha, beta, delta to
// become "epsilon" gives 2, not 3.
int SiteInsertIndex(const SiteButtons& buttons, const char* name, int skip) {
    int index = 0;
    for (int i = 0; i < int(buttons.size()); i++) {
        if (i == skip) continue;
        if (CompareSiteNames(buttons[size_t(i)]->site.name, name) > 0) return index;
        index++;
    }
    return index;
}

int SiteFocusAfterKey(int current, int count, int key, int page) {
    if (count <= 0) return -1;
    if (page < 1) page = 1;
    int next = current;
    // With no valid current button, End and Up enter at the last one and other keys at the first.
    if (current < 0 || current >= count) next = key == SiteKeyEnd || key == SiteKeyUp ? count - 1 : 0;
    else if (key == SiteKeyUp) next = current - 1;
    else if (key == SiteKeyDown) next = current + 1;
    else if (key == SiteKeyHome) next = 0;
    else if (key == SiteKeyEnd) next = count - 1;
    else if (key == SiteKeyPageUp) next = current - page;
    else if (key == SiteKeyPageDown) next = current + page;
    // Moves stop at the ends without wrapping: PageDown by 5 from 8 among 10 buttons gives 13, cut
    // to 9.
    return next < 0 ? 0 : next >= count ? count - 1 : next;
}

static bool StartsWithNoCase(const char* name, const char* prefix, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (!name[i] || Lower((unsigned char)name[i]) != Lower((unsigned char)prefix[i])) return false;
    return true;
}

int SiteTypeAhead(const SiteButtons& buttons, int current, const char* typed) {
    int count = int(buttons.size());
    size_t n = typed ? strlen(typed) : 0;
    if (!count || !n) return -1;
    // "aaa" steps through the names starting with "a", as one "a" pressed
    // three times would.
    bool repeated = true;
    for (size_t i = 1; i < n; i++)
        if (typed[i] != typed[0]) repeated = false;
    if (current < 0 || current >= count) current = 0;
    size_t match = n;
    int first = current;
    if (repeated && n > 1) {
        match = 1;
        first = current + 1;
    } else if (n == 1) {
        // One letter starts past the current button, which is then tried last; a longer prefix
        // starts at it, so focus stays while the name still matches.
        first = current + 1;
    }
    for (int k = 0; k < count; k++) {
        int i = (first + k) % count;
        if (StartsWithNoCase(buttons[size_t(i)]->site.name, typed, match)) return i;
    }
    return -1;
}

int ListSortedSites(SArray<SString>& names) {
    int n = Site::ListSites(names);
    SortSiteNames(names);
    return n;
}

void ReceiveSiteCount(const SiteButtons& buttons, unsigned flags, const char* name, SiteButtons& changed,
                      SiteButtons& recount) {
    if (!name) return;
    int ftp = (flags & SiteFlagFtp) != 0;
    for (SiteButtonState* b : buttons) {
        // Exact comparison, unlike the sorting: names that differ in case are separate sites here.
        if (strcmp(b->site.name, name) != 0) continue;
        if (flags & SiteFlagReport) {
            (ftp ? b->ftpOpen : b->telnetOpen)++;
            changed.push_back(b);
        } else {
            // The count is not touched here; the caller has to start the recount for this button.
            recount.push_back(b);
        }
    }
}

SiteMenuGrays SiteMenuGraysFor(const SiteButtonState& b) {
    SiteMenuGrays g;
    g.openTelnet = !b.site.telnet || b.telnetOpen != 0;
    g.openFtp = !b.site.ftp || b.ftpOpen != 0;
    g.remove = b.telnetOpen != 0 || b.ftpOpen != 0;
    g.edit = g.remove;
    return g;
}

const char* const EditWhileOpenMessage = "The site has open sessions. Close them to edit the site.";

std::vector<SiteMenuEntry> SiteSubmenuEntries(const SiteButtons& buttons, int submenu, int firstCell) {
    std::vector<SiteMenuEntry> entries;
    for (size_t i = 0; i < buttons.size(); i++) {
        int cell = firstCell + int(i);
        // Cells rise with i, so once one is past the range the rest are too.
        if (cell < 0 || cell >= SiteCommandCells) break;
        const Site& s = buttons[i]->site;
        bool listed = submenu == SubmenuTelnet ? s.telnet != 0
                      : submenu == SubmenuFtp  ? s.ftp != 0
                                               : (s.telnet || s.ftp);
        if (!listed) continue;
        bool telnetBitmap = submenu == SubmenuTelnet || (submenu != SubmenuFtp && s.telnet);
        bool grayed = submenu == SubmenuEdit && SiteMenuGraysFor(*buttons[i]).edit;
        // For example, submenu 2 and cell 3 give 300 + 200 + 3 = 503, which DecodeSiteCommand
        // splits again.
        entries.push_back(
            SiteMenuEntry{SiteCommandBase + submenu * SiteCommandStride + cell, s.name, telnetBitmap, grayed});
    }
    return entries;
}

// Accepts 300 to 699. The outputs are written only on success: 512 gives submenu 2, cell 12.
bool DecodeSiteCommand(int command, int* submenu, int* cell) {
    if (command < SiteCommandBase || command >= SiteCommandBase + 4 * SiteCommandStride) return false;
    *submenu = (command - SiteCommandBase) / SiteCommandStride;
    *cell = (command - SiteCommandBase) % SiteCommandStride;
    return true;
}

const char* const NoSiteNameMessage = "The shortcut's file name gives no site name: rename the file, please.";

// The checks run before anything is saved, and stored is filled only when the site was added or
// overwritten.
SiteDropResult AddDroppedSite(const char* filePath, const char* url, int moreFollow, SiteOverwriteQuestion ask,
                              void* context, Site& stored, const char** message) {
    Site site;
    site.Init();
    SiteUrlFault fault;
    if (!ParseSiteUrl(url, site, &fault)) return fault == SiteUrlBadPort ? SiteDropBadPort : SiteDropBadUrl;
    SString name = SiteNameFromFilePath(filePath);
    if (name.IsEmpty()) return SiteDropNoName;
    if (!IsSafeSiteName(name)) return SiteDropUnsafeName;
    // Nothing is stored that would not read back whole.
    const char* problem = name.Length() > SiteNameLimit ? LongSiteNameMessage : SiteFieldProblem(site);
    if (problem) {
        if (message) *message = problem;
        return SiteDropTooLong;
    }
    site.name = name;
    SiteDropResult result = SiteDropAdded;
    if (Site::Exists(name)) {
        SString question("Site '");
        question += name;
        question += "' already exists, overwrite ?.";
        // Without a callback the answer counts as No, so an existing site is not replaced unasked.
        int answer = ask ? ask(context, question, moreFollow) : 0;
        // Cancel has a meaning only while more files follow; for the last file a negative answer
        // counts as skipped.
        if (answer < 0 && moreFollow) return SiteDropCancelled;
        if (answer <= 0) return SiteDropSkipped;
        result = SiteDropOverwritten;
    }
    site.Save();
    Site::AddToList(name);
    stored.Copy(site);
    return result;
}
