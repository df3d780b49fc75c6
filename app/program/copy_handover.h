// A later start of the program hands its command line to the copy that
// already runs for the user, so that one process (and one sites window)
// holds every session. Here the block the command line travels in, apart
// from any window.
#pragma once
#include <stddef.h>
#include <string>
#include <vector>
#include "app/program/startup.h"

// The copy-data number of a handed-over command line ("ZVAR").
enum { HandoverDataId = 0x5A564152 };
// At most this many pieces and bytes are taken.
enum { HandoverMaxPieces = 64, HandoverMaxBytes = 65536 };

// The pieces of a command line (piece 0, the program, included) as one block.
std::string PackArguments(int count, char** pieces);
// The pieces of a block; false for anything PackArguments did not make
// (another mark, a piece without its end, too many pieces or bytes).
bool UnpackArguments(const char* data, size_t size, std::vector<std::string>& pieces);

// Whether a start is handed over: not when it traces the network into a file
// or plays a recording (those belong to a process of their own), nor when
// the user asked for separate copies.
bool HandsOver(const StartupArgs& args, bool separateCopies);
