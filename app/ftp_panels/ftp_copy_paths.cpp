// The copies that drag and drop adds: the remote selection into a local
// directory of another window, and local files and directories given by
// their paths (rows of another window, files from the shell) up to the
// server. Both run on the remote worker through the walks of ftp_copy.cpp.
#include <string.h>
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_panels/local_listing.h"

void FtpCore::DownloadSelectionTo(const char* localDirectory) {
    EntryArray rows;
    Collect(remotePanel, rows, true);
    DownloadRows(rows, false, localDirectory);
}

void FtpCore::UploadPaths(const std::vector<std::string>& paths, const char* remoteSubdirectory) {
    EntryArray rows;
    std::vector<std::string> dirs;
    for (std::string path : paths) {
        // "C:\dir\" names the directory; a bare root has no name to give it
        // on the server and stays behind.
        while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':')
            path.pop_back();
        Entry e = LookupLocal(path.c_str());
        if (e.type != E_FILE && e.type != E_DIR) continue;  // gone meanwhile, or a root
        if (e.name.IsEmpty()) continue;
        rows.Add(e);
        SString dir = LocalParent(path.c_str());
        if (dir.IsEmpty() && (path[0] == '/' || path[0] == '\\')) dir = path.substr(0, 1).c_str();  // in "/"
        dirs.push_back(dir.Text());
    }
    UploadRows(rows, dirs, false, remoteSubdirectory, false);
}
