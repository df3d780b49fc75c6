// Opening and viewing files from the FTP window through the shell. A file
// that came from a server asks first when its type runs code, and carries
// the Internet-zone mark where the volume keeps streams, so that Windows
// applies its own checks as well.
#pragma once
#include <windows.h>
#include "lib/base/sstring.h"

// How the user is told and asked (message boxes over the window in the
// program; tests record them). withDetail: the system's text for the last
// error is appended.
struct ShellPrompts {
    void (*tell)(HWND owner, const char* text, bool withDetail, void* user);
    bool (*ask)(HWND owner, const char* question, void* user);  // Yes
    void* user;
};
ShellPrompts MessageBoxPrompts();
// A prompt's text as shown: with withDetail, the system's words for the
// last error follow it.
SString PromptText(const char* text, bool withDetail);

// Opens path with its program; directory is the working directory. server
// is where the file was downloaded from, empty for a local file (a local
// file of a type that runs code still asks when it came from a server, as
// CameFromInternet tells). 1 when the shell started it.
int OpenWithShell(HWND window, const char* path, const char* directory, const char* server, const char* url,
                  const ShellPrompts& prompts);
// The Quick Viewer, and Notepad where it is missing (it is on no Windows
// since XP). 1 when a viewer started.
int ViewFile(HWND window, const char* path, const ShellPrompts& prompts);
// Writes the Zone.Identifier stream (Internet zone, the source's URL) when
// the volume of path keeps named streams; true when written.
bool MarkInternetZone(const char* path, const char* url);
// A download has just written path (the core's DownloadLanded): a file of a
// type that runs code gets the Internet-zone mark, and is remembered for
// the rest of this run where the volume keeps no streams.
void MarkDownload(const char* path, const char* server, const char* url);
// Whether path came from a server: remembered from this run, or marked for
// the Internet zone by any program; *source says where from (a server or
// its URL, else "the Internet").
bool CameFromInternet(const char* path, SString* source);
