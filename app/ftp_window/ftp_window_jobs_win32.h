// The FTP window's side of the file jobs: the core runs them on its
// workers; what needs the window (unpacking through Dunzip32.dll with its
// progress, opening and viewing through the shell) reaches it here, and
// every question and message goes through the window's own message boxes.
#pragma once

// Installs the file jobs, the unpacker and the shell runner; once.
void InstallFtpWindowJobs();
