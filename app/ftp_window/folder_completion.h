// The folder names the local path box offers while a path is typed, apart
// from any window.
#pragma once
#include <string>
#include <vector>

// The subfolders of a folder given with its final "\" or "/" (UTF-8), each
// as that folder text followed by the subfolder's name, sorted; nothing
// when the folder cannot be read.
std::vector<std::string> FolderCompletions(const std::string& folder);
