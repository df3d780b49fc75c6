// What a drag of panel rows, or a drop of shell files, means at a point:
// target, job, worker, directory, cursor and highlighted row.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp_panels/ftp_jobs.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/drop_rules.h"

namespace {

// Where the pointer is: over no panel, over a panel of the window the drag began in, or over a
// panel of another window.
enum Where { NOWHERE, SAME, OTHER };

// Builds the spot under the pointer. Without a row type the row fields keep their defaults, which
// stands for empty space in the panel. With one, the row is always 4, so row=4 in an expected text
// means that this row is highlighted and row=-1 that none is.
DropPlace Place(Where where, int side, int rowType = -1, const char* rowName = "", bool rootView = false) {
    DropPlace p;
    p.overPanel = where != NOWHERE;
    p.sameWindow = where == SAME;
    p.side = side;
    p.localRootView = rootView;
    if (rowType >= 0) {
        p.row = 4;
        p.rowType = rowType;
        p.rowName = rowName;
    }
    // The local directory must be absolute on the platform running the test, so its form is chosen
    // by whether "/" counts as absolute there.
    p.directory = side == SIDE_LOCAL ? JoinLocalPath(IsAbsoluteHere("/") ? "/b" : "C:\\b", "").Text() : "/pub";
    return p;
}

// Uses the same base directory and join as Place, so the expected full paths match on each
// platform.
std::string Local(const char* sub) {
    return JoinLocalPath(IsAbsoluteHere("/") ? "/b" : "C:\\b", sub).Text();
}

// Flattens a decision into one line, so a single comparison covers it and a failure shows the
// whole of it. Job, worker and text are left out when nothing is copied, so a refusal always reads
// "none no row=-1" if it is right. The message is not included and has to be checked separately.
std::string Describe(const DropDecision& d) {
    std::string s = d.copy ? "copy" : "none";
    s += d.cursor == DROP_CURSOR_ARROW ? " arrow" : " no";
    s += " row=" + std::to_string(d.highlightRow);
    if (d.copy) {
        // A job other than these four is printed by its number, so an unexpected one still shows
        // up in the failure.
        s += d.job == JOB_DOWNLOAD ? " download" : d.job == JOB_UPLOAD ? " upload" : d.job == JOB_DOWNLOAD_TO ? " download-to" : d.job == JOB_UPLOAD_PATHS ? " upload-paths" : " job=" + std::to_string(d.job);
        s += d.worker == DROP_BY_SOURCE ? " by=source" : " by=target";
        s += " text=" + d.text;
    }
    return s;
}

// Within one window the text is just the name of the directory row, or empty for the panel's own
// directory. A download to another window carries the full local path, because the source's worker
// does the job and its own local directory may differ. An upload to another window is done by the
// target's worker, so there the name alone is enough. Only a plain directory row becomes the
// target and is highlighted; files, shortcuts and the up row fall back to the panel's directory.
TEST(DropRules, PanelDrags) {
    struct Case {
        const char* what;
        int source;
        DropPlace place;
        std::string expect;
    } cases[] = {
        {"remote rows on empty space of the local panel", SIDE_REMOTE, Place(SAME, SIDE_LOCAL),
         "copy arrow row=-1 download by=source text="},
        {"remote rows on a local directory row", SIDE_REMOTE, Place(SAME, SIDE_LOCAL, E_DIR, "sub"),
         "copy arrow row=4 download by=source text=sub"},
        {"remote rows on a local file row: the panel's directory", SIDE_REMOTE, Place(SAME, SIDE_LOCAL, E_FILE, "a.txt"),
         "copy arrow row=-1 download by=source text="},
        {"remote rows on the up row: the panel's directory", SIDE_REMOTE, Place(SAME, SIDE_LOCAL, E_NONE, ""),
         "copy arrow row=-1 download by=source text="},
        {"remote rows on a directory shortcut: the panel's directory", SIDE_REMOTE,
         Place(SAME, SIDE_LOCAL, E_DIRLINK, "x.lnk"), "copy arrow row=-1 download by=source text="},
        {"local rows on a remote directory row", SIDE_LOCAL, Place(SAME, SIDE_REMOTE, E_DIR, "in coming"),
         "copy arrow row=4 upload by=source text=in coming"},
        {"local rows on the remote panel", SIDE_LOCAL, Place(SAME, SIDE_REMOTE), "copy arrow row=-1 upload by=source text="},
        {"back onto the source panel", SIDE_REMOTE, Place(SAME, SIDE_REMOTE, E_DIR, "sub"), "none no row=-1"},
        {"back onto the local source panel", SIDE_LOCAL, Place(SAME, SIDE_LOCAL), "none no row=-1"},
        {"the local root view", SIDE_REMOTE, Place(SAME, SIDE_LOCAL, E_FIXED, "C:\\", true), "none no row=-1"},
        {"a drive row of the root view is no directory", SIDE_REMOTE, Place(SAME, SIDE_LOCAL, E_DIR, "x", true),
         "none no row=-1"},
        {"outside every panel", SIDE_REMOTE, Place(NOWHERE, SIDE_LOCAL), "none no row=-1"},
        {"remote rows on another window's local panel", SIDE_REMOTE, Place(OTHER, SIDE_LOCAL),
         "copy arrow row=-1 download-to by=source text=" + Local("")},
        {"remote rows on another window's local directory row", SIDE_REMOTE, Place(OTHER, SIDE_LOCAL, E_DIR, "sub"),
         "copy arrow row=4 download-to by=source text=" + Local("sub")},
        {"local rows on another window's remote panel", SIDE_LOCAL, Place(OTHER, SIDE_REMOTE),
         "copy arrow row=-1 upload-paths by=target text="},
        {"local rows on another window's remote directory row", SIDE_LOCAL, Place(OTHER, SIDE_REMOTE, E_DIR, "up"),
         "copy arrow row=4 upload-paths by=target text=up"},
        {"server to server is refused", SIDE_REMOTE, Place(OTHER, SIDE_REMOTE, E_DIR, "sub"), "none no row=-1"},
        {"local to local is refused", SIDE_LOCAL, Place(OTHER, SIDE_LOCAL, E_DIR, "sub"), "none no row=-1"},
        {"another window's local root view", SIDE_REMOTE, Place(OTHER, SIDE_LOCAL, -1, "", true), "none no row=-1"},
        {"a remote directory name with a backslash leads elsewhere", SIDE_LOCAL,
         Place(SAME, SIDE_REMOTE, E_DIR, "..\\up"), "none no row=-1"},
        {"a remote directory name with a line break", SIDE_LOCAL, Place(OTHER, SIDE_REMOTE, E_DIR, "a\r\nDELE x"),
         "none no row=-1"},
    };
    // The trace puts the case's description into each failure, as all cases share one comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Describe(DecidePanelDrop(c.source, c.place)), c.expect);
    }
    // A refused target name says why.
    DropDecision bad = DecidePanelDrop(SIDE_LOCAL, Place(SAME, SIDE_REMOTE, E_DIR, "a\\b"));
    // Only a fragment of the message is looked for, so the rest of the wording may change.
    EXPECT_NE(bad.message.find("can't be used"), std::string::npos) << bad.message;
}

// Files from the shell have no source panel, so only the place matters. They can only be uploaded,
// and the target window's worker does it. The row rules are those of panel drags: docs gives row=4
// and text=docs, while a file row gives the panel's directory.
TEST(DropRules, ShellDrops) {
    struct Case {
        const char* what;
        DropPlace place;
        std::string expect;
        // Whether the user must be given a reason.
        bool told;
    } cases[] = {
        {"on the remote panel", Place(SAME, SIDE_REMOTE), "copy arrow row=-1 upload-paths by=target text=", false},
        {"on a remote directory row", Place(SAME, SIDE_REMOTE, E_DIR, "docs"),
         "copy arrow row=4 upload-paths by=target text=docs", false},
        {"on a remote file row", Place(SAME, SIDE_REMOTE, E_FILE, "a.txt"), "copy arrow row=-1 upload-paths by=target text=",
         false},
        {"on the local panel", Place(SAME, SIDE_LOCAL, E_DIR, "sub"), "none no row=-1", true},
        {"beside the panels", Place(NOWHERE, SIDE_REMOTE), "none no row=-1", true},
        {"on a remote row whose name leads elsewhere", Place(SAME, SIDE_REMOTE, E_DIR, "a/b"), "none no row=-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropDecision d = DecideShellDrop(c.place);
        EXPECT_EQ(Describe(d), c.expect);
        // Checked both ways: a refusal needs a message and an accepted drop must have none.
        EXPECT_EQ(!d.message.empty(), c.told) << d.message;
    }
    // For the local panel the exact text is pinned, not just that there is one.
    EXPECT_EQ(DecideShellDrop(Place(SAME, SIDE_LOCAL)).message, kShellDropNotHere);
}

}  // namespace
