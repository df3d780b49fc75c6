// Small helpers of the SFTP tests: the environment, whole files, random
// bytes.
#pragma once
#include <stdlib.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// Gives the tests environment values, whole-file reads and writes in binary mode, and
// pseudo-random bytes that repeat for the same seed; an unset variable and a file that cannot be
// opened both read as an empty string.
inline std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

inline std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(g());
    return s;
}
