// One running copy per user: a later start of the program hands its command
// line to the copy already running in the same user's session (a copy-data
// message to that copy's hidden window) and ends; the running copy opens
// what it names. The option "Options" "SeparateCopies" set to 1 starts
// separate copies instead.
#pragma once
#include <windows.h>
#include "app/program/startup.h"

// The user's choice of separate copies.
bool SeparateCopies();

// Hands the command line to a running copy of the same user and session;
// true when one took it (this start then ends).
bool HandToRunningCopy(int count, char** pieces);

// Makes the hidden window that takes later starts' command lines and hands
// each to open (called from the message loop, never inside the sender's
// message); StopListening removes it.
void ListenForLaterStarts(void (*open)(const StartupArgs& args));
void StopListening();
