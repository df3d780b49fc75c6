// The file-management jobs of the FTP window's workers: rename, new
// directory and delete on either side, run by the core's worker threads on
// the decisions of this module. Install once at start-up.
#pragma once
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_window/name_ops.h"

class FtpFileJobs {
public:
    static void Install();
    // What unpacks one archive for JOB_UNZIP: the window gives
    // UnzipArchive with its handle (Dunzip32.dll); true when unpacked, its
    // own messages shown. Without one, UnZip does nothing.
    typedef bool (*Unpacker)(FtpCore& core, const char* archive, const char* destination);
    static void SetUnpacker(Unpacker unpacker);
    // What opens (view = false) or views a file for JOB_OPEN and JOB_VIEW:
    // the window gives OpenWithShell / ViewFile with its handle. server and
    // url name where a downloaded copy came from (empty for local files).
    typedef void (*ShellRunner)(FtpCore& core, bool view, const char* path, const char* directory,
                                const char* server, const char* url);
    static void SetShellRunner(ShellRunner runner);
    static void Run(FtpCore& core, int side, int code, const SString& text, int number, const char* subject);

private:
    class Prompter;  // the delete questions through the core's message boxes
    // The row is the one named subject (row says where it was when the job
    // was asked for; notices may have moved it since).
    static void Rename(FtpCore& core, int side, const SString& text, int row, const char* subject);
    static void MakeDirectory(FtpCore& core, int side, const SString& text, int row, const char* subject);
    // Shows a rename's or new directory's outcome on the row of that name;
    // true when the row now carries the new name.
    static bool ShowNameOutcome(FtpCore& core, PanelModel& panel, const char* name, const NameOutcome& o);
    // permanent: Shift+Delete, never to the Recycle Bin.
    static void Delete(FtpCore& core, int side, bool permanent);
    // singlePanel: the window shows only the remote panel (the job's number).
    static void Unzip(FtpCore& core, int side, bool singlePanel);
    static void Open(FtpCore& core, int side, bool view);
    class UnzipJobHost;  // UnzipHost through the core
};
