// The process entry. WinMain measures the GDI objects, starts the common
// controls, splits the command line and calls the application's main
// function, which the program (or a test program) defines.
#pragma once
#include <windows.h>

// The application's main function: the number of pieces of the command line
// and the pieces (the first is the program path). Its result is the exit code.
int ApplicationMain(int count, char** pieces);

enum { MaxCommandLinePieces = 64 };

// The major Windows version from a GetVersion result: a minor version of 95
// or more counts as 4.
int WindowsVersionOf(DWORD version);

// WinMain's work with the version and command line given, so that tests can
// run the entry as under an older Windows.
int RunApplication(DWORD version, const char* commandLine);
