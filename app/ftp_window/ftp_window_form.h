// The FTP window's forms as plain decisions: the title and placement name,
// which pieces each layout shows, the reduced windows' captions, the status
// line's parts and the progress part's text and bar.
#pragma once
#include <stdint.h>
#include "app/ftp_panels/ftp_entry.h"
#include "app/ftp_window/ftp_window_ids.h"
#include "lib/base/sstring.h"

// "<site> - Zavirev" in every mode.
SString FtpWindowTitle(const char* siteName);
// Once connected: the protocol that protects the connection ("TLS 1.3"),
// or "not encrypted" for plain FTP, so a clear connection shows.
SString FtpWindowTitle(const char* siteName, const char* protocol);
// The key of the saved placement: "FTP <site>", " Bg" for a background
// window, " Dl" once it became a single download window.
SString FtpPlacementName(const char* siteName, int mode);

enum FtpLayout { LAYOUT_NORMAL, LAYOUT_SINGLE_PANEL, LAYOUT_REDUCED };
FtpLayout LayoutFor(int mode, bool singlePanel);
// Columns of the normal table (remote, buttons and, with two panels, local).
int LayoutColumns(FtpLayout layout);
// The main menu belongs to normal windows only; the reduced ones show a
// caption and a two-part status line.
bool ModeHasMenu(int mode);
bool ModeTwoPartStatus(int mode);

// Captions of a reduced window: "source -> destination" and, for a
// background window with several rows, "%lld items" (empty otherwise).
struct ReducedCaptions {
    SString transfer;
    SString items;
};
ReducedCaptions BackgroundCaptions(int mode, const char* server, const char* remoteDirectory,
                                   const char* localDirectory, const EntryArray& rows);
ReducedCaptions DownloadCaptions(const char* remotePath, const char* localFile);

// Right edges of the status line's parts for a width. A normal window has
// three equal parts (messages, selection, progress) and last the security
// part, kStatusSecurityWidth pixels; the small reduced forms two (messages
// and a 220-pixel progress), their title naming the protection; -1 is "to
// the end".
const int kStatusSecurityWidth = 130;
int StatusPartEdges(int width, bool twoPart, int edges[4]);

// done x 100 / total rounded to the nearest whole percent (0 when total <= 0),
// at most 100.
int ProgressPercent(int64_t done, int64_t total);
// "%d%% copied (%lld from %lld Kbytes)", empty when total <= 0.
SString ProgressText(int64_t done, int64_t total);
// "unzip: %d%%" while an item is being unpacked, else empty.
SString UnzipProgressText(int percent, const char* item);
// Where the finished part of the bar ends inside [left, right).
int ProgressSplit(int left, int right, int percent);
