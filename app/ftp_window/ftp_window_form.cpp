/*
 * Turns window mode, paths, sizes and progress into text and numbers, without touching a window or
 * keeping state between calls. The mode drives most choices: it picks the placement name, the
 * layout and from that the column count, and whether there is a menu. The progress text takes its
 * percentage from the same rounding helper.
 */
#include "app/ftp_window/ftp_window_form.h"
#include "app/ftp_panels/ftp_paths.h"

SString FtpWindowTitle(const char* siteName) {
    SString out;
    out.AppendFormat("%s - Zavirev", siteName);
    return out;
}

SString FtpWindowTitle(const char* siteName, const char* protocol) {
    SString out;
    if (!protocol || !*protocol)
        out.AppendFormat("%s (not encrypted) - Zavirev", siteName);
    else
        out.AppendFormat("%s (%s) - Zavirev", siteName, protocol);
    return out;
}

SString FtpPlacementName(const char* siteName, int mode) {
    SString out;
    out.AppendFormat("FTP %s", siteName);
    // Both background directions share one suffix, so a site's uploads and downloads use the same
    // placement key.
    if (mode == MODE_BG_UPLOAD || mode == MODE_BG_DOWNLOAD) out += " Bg";
    else if (mode == MODE_DOWNLOAD) out += " Dl";
    return out;
}

FtpLayout LayoutFor(int mode, bool singlePanel) {
    // Tested first, so singlePanel has no effect outside normal mode.
    if (mode != MODE_NORMAL) return LAYOUT_REDUCED;
    return singlePanel ? LAYOUT_SINGLE_PANEL : LAYOUT_NORMAL;
}

int LayoutColumns(FtpLayout layout) {
    switch (layout) {
    case LAYOUT_NORMAL: return 3;
    case LAYOUT_SINGLE_PANEL: return 2;
    default: return 1;
    }
}

bool ModeHasMenu(int mode) { return mode == MODE_NORMAL; }
bool ModeTwoPartStatus(int mode) { return mode != MODE_NORMAL; }

ReducedCaptions BackgroundCaptions(int mode, const char* server, const char* remoteDirectory,
                                   const char* localDirectory, const EntryArray& rows) {
    ReducedCaptions c;
    // Zero rows also give "...", not just several.
    const char* name = rows.Count() == 1 ? rows[0].name.Text() : "...";
    SString remote = MakeFtpUrl(server, remoteDirectory, name);
    SString local = JoinPath(localDirectory, name);
    bool download = mode == MODE_BG_DOWNLOAD;
    c.transfer.AppendFormat("%s -> %s", download ? remote.Text() : local.Text(),
                            download ? local.Text() : remote.Text());
    // Stays empty for one row or none, and BuildReducedLayout then leaves out the items line.
    if (rows.Count() > 1) c.items.Format("%lld items", (long long)rows.Count());
    return c;
}

ReducedCaptions DownloadCaptions(const char* remotePath, const char* localFile) {
    ReducedCaptions c;
    c.transfer.AppendFormat("%s -> %s", remotePath, localFile);
    return c;
}

int StatusPartEdges(int width, bool twoPart, int edges[4]) {
    if (twoPart) {
        edges[0] = width - 220;
        edges[1] = -1;
        return 2;
    }
    // Width 731 leaves 601, giving edges 200, 400, 601 and -1: the third part takes the division's
    // remainder.
    int rest = width - kStatusSecurityWidth;
    edges[0] = rest / 3;
    edges[1] = 2 * (rest / 3);
    edges[2] = rest;
    edges[3] = -1;
    return 4;
}

// Adding half of total does the rounding: 2 of 3 gives (200 + 1) / 3 = 67, and 999 of 1000 already
// reads 100.
int ProgressPercent(int64_t done, int64_t total) {
    if (total <= 0) return 0;
    if (done <= 0) return 0;
    if (done >= total) return 100;
    // 64-bit sizes: done x 100 stays far inside the range for any real file.
    return int((done * 100 + total / 2) / total);
}

SString ProgressText(int64_t done, int64_t total) {
    SString out;
    if (total > 0)
        out.Format("%d%% copied (%lld from %lld Kbytes)", ProgressPercent(done, total), (long long)((done + 512) / 1024),
                   (long long)((total + 512) / 1024));
    return out;
}

SString UnzipProgressText(int percent, const char* item) {
    SString out;
    // The item only switches the text on and must not be null.
    if (*item) out.Format("unzip: %d%%", percent);
    return out;
}

// Clamping keeps the split inside the bar: 10 to 210 at 25 percent gives 60.
int ProgressSplit(int left, int right, int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return left + (right - left) * percent / 100;
}
