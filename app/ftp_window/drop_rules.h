// What dragging rows, or dropping files from the shell, over a point of the
// screen means: which panel is the target, whether anything is copied,
// which window's worker runs which job into which directory, the cursor and
// the row that shows the drop target. The window only finds out what lies
// under the pointer and applies the answer.
#pragma once
#include <string>
#include "app/ftp_panels/ftp_entry.h"
#include "app/ftp_window/ftp_window_ids.h"

// What lies under the pointer.
struct DropPlace {
    bool overPanel = false;      // a visible panel of an FTP window
    bool sameWindow = false;     // that window is the one the drag started in
    int side = SIDE_REMOTE;      // which of its panels
    bool localRootView = false;  // its local directory is empty (drives and desktop)
    int row = -1;                // the row under the point, -1 for none
    int rowType = E_NONE;        // its kind
    std::string rowName;         // its name
    std::string directory;       // the directory that panel shows
};

enum DropCursor { DROP_CURSOR_ARROW, DROP_CURSOR_NO };

// Whose remote worker runs the job.
enum DropWorker { DROP_BY_SOURCE, DROP_BY_TARGET };

struct DropDecision {
    bool copy = false;
    DropCursor cursor = DROP_CURSOR_NO;
    int highlightRow = -1;   // the E_DIR row that receives the rows, -1 for none
    int job = 0;             // JOB_DOWNLOAD, JOB_UPLOAD, JOB_DOWNLOAD_TO or JOB_UPLOAD_PATHS
    DropWorker worker = DROP_BY_SOURCE;
    // The job's text: for JOB_DOWNLOAD, JOB_UPLOAD and JOB_UPLOAD_PATHS the
    // subdirectory of the target's directory (empty for the directory
    // itself); for JOB_DOWNLOAD_TO the local directory the rows go into.
    std::string text;
    // Why nothing is copied where the user should be told (a shell drop, a
    // target name that would lead elsewhere); empty otherwise.
    std::string message;
};

// Rows of the panel on sourceSide dragged to place.
// - the other panel of the same window: a download or upload of that
//   window, as the Copy button does, into the directory or the E_DIR row;
// - a panel of another FTP window: remote rows onto its local panel are
//   downloaded by the source window into that window's local directory;
//   local rows onto its remote panel are uploaded by that window (its
//   connection) into its remote directory; remote onto remote (server to
//   server) and local onto local are refused;
// - the source panel itself, the local root view, anything else: nothing.
DropDecision DecidePanelDrop(int sourceSide, const DropPlace& place);

// Files dropped from the shell onto a window: uploaded by that window when
// they land on its remote panel, otherwise not copied (with a message).
DropDecision DecideShellDrop(const DropPlace& place);

// Texts of the status line when a shell drop copies nothing.
extern const char* const kShellDropNotHere;
