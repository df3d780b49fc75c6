// The file-management jobs of the FTP window's workers: rename, new
// directory and delete on either side, run by the core's worker threads on
// the decisions of this module. Install once at start-up.
#pragma once
#include "app/ftp_panels/ftp_core.h"

class FtpFileJobs {
public:
    static void Install();
    static void Run(FtpCore& core, int side, int code, const SString& text, int number);

private:
    class Prompter;  // the delete questions through the core's message boxes
    static void Rename(FtpCore& core, int side, const SString& text, int row);
    static void MakeDirectory(FtpCore& core, int side, const SString& text, int row);
    static void Delete(FtpCore& core, int side);
};
