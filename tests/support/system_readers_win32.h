// The system's own readers, for tests that hold our results against them.
#pragma once
#include <string>

// GetPrivateProfileStringA into a buffer of size characters.
std::string SystemProfileString(const char* section, const char* key, const char* def, const char* path,
                                int size = 4096);
// CryptUnprotectData of a protected blob; false when the system refuses it.
bool SystemUnprotect(const unsigned char* data, int n, std::string& plain);
