// Unpacks an archive the way the program will: through Dunzip32.dll and its
// command record in the Windows build, through the engine directly in the
// host build. The same tests run over both.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct UnpackLog {
    int cancelAtCall = 0;  // the progress call (from 1) that asks to stop; 0: never
    std::vector<std::pair<std::string, int>> progress;  // item, percent
    std::vector<std::pair<std::string, int>> entries;   // entry, its result
};

int Unpack(const std::string& archive, const std::string& destination, UnpackLog* log);

// A path of the host (as the test environment gives them) as this build's
// programs see it: unchanged natively, on drive Z: under Wine.
std::string NativePath(const std::string& hostPath);
