#include "app/ftp_window/drop_rules.h"
#include "app/ftp_panels/ftp_jobs.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"

const char* const kShellDropNotHere = "Files dropped here are not copied: drop them on the remote panel to upload them";

namespace {

// The panel's directory or its E_DIR row under the point. False (with a
// message) when the row's name would lead out of the directory.
bool TargetSubdirectory(const DropPlace& place, DropDecision* d) {
    if (place.rowType != E_DIR) return true;
    SString cleaned, message;
    if (CheckTypedName(place.side, "", place.rowName.c_str(), true, &cleaned, &message) == NAME_REFUSED) {
        d->message = message.Text();
        return false;
    }
    d->highlightRow = place.row;
    d->text = place.rowName;  // the listed name as it is, spaces and all
    return true;
}

}  // namespace

DropDecision DecidePanelDrop(int sourceSide, const DropPlace& place) {
    DropDecision d;
    if (!place.overPanel) return d;
    if (place.sameWindow && place.side == sourceSide) return d;  // back onto the source panel
    if (!place.sameWindow && place.side == sourceSide) return d;  // server to server, or local to local
    if (place.side == SIDE_LOCAL && place.localRootView) return d;  // drives and desktop take no files
    if (!TargetSubdirectory(place, &d)) return d;
    d.copy = true;
    d.cursor = DROP_CURSOR_ARROW;
    if (place.sameWindow) {
        d.job = sourceSide == SIDE_REMOTE ? JOB_DOWNLOAD : JOB_UPLOAD;
        d.worker = DROP_BY_SOURCE;
    } else if (sourceSide == SIDE_REMOTE) {
        // The source holds the connection the rows come from.
        d.job = JOB_DOWNLOAD_TO;
        d.worker = DROP_BY_SOURCE;
        d.text = JoinLocalPath(place.directory.c_str(), d.text.c_str()).Text();
    } else {
        // The target holds the connection the files go to.
        d.job = JOB_UPLOAD_PATHS;
        d.worker = DROP_BY_TARGET;
    }
    return d;
}

DropDecision DecideShellDrop(const DropPlace& place) {
    DropDecision d;
    if (!place.overPanel || place.side != SIDE_REMOTE) {
        d.message = kShellDropNotHere;
        return d;
    }
    if (!TargetSubdirectory(place, &d)) return d;
    d.copy = true;
    d.cursor = DROP_CURSOR_ARROW;
    d.job = JOB_UPLOAD_PATHS;
    d.worker = DROP_BY_TARGET;
    return d;
}
