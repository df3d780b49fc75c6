// Windows build only: the command record and the call into Dunzip32.dll.
#pragma once
#include "app/unzip/dunzip.h"

// Fills the 142-byte record as the FTP window does.
void FillRecord(unsigned char* record, const char* archive, const char* destination, DunzipStatus minor,
                void* minorUser, DunzipStatus major, void* majorUser);
// Loads Dunzip32.dll by name, calls "dunzip" with the record and frees it;
// stackDelta says how far the stack pointer moved beyond the pushed
// argument (0 for a callee that removes it). Throws when the DLL or its
// entry point is missing.
extern "C" int CallWithStackCheck(void* entry, unsigned char* record, int* delta);
int CallDunzip(unsigned char* record, int* stackDelta);
