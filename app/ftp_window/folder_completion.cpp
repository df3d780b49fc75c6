/*
 * Completes a typed folder path by listing that folder on disk and keeping only its directories.
 */
#include "app/ftp_window/folder_completion.h"
#include <algorithm>
#include "lib/base/file_system.h"

std::vector<std::string> FolderCompletions(const std::string& folder) {
    std::vector<std::string> out;
    // back() needs a non-empty string, so emptiness is tested first; "C:\Us" has no final
    // separator and yields nothing.
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) return out;
    std::vector<zfile::Entry> entries;
    if (!zfile::ListDirectory(zfile::Utf8Path(folder), &entries)) return out;
    for (const zfile::Entry& e : entries)
        if (e.info.attributes & zfile::kAttrDirectory) out.push_back(folder + e.name);
    std::sort(out.begin(), out.end());
    return out;
}
