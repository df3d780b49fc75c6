// Numbers shared by the FTP window, its workers and its dialogs: job codes,
// window modes, the messages between workers and windows, and the
// message-box buttons and styles (the Win32 values, so that the portable
// core and the windows speak the same numbers).
#pragma once
#include "app/site/site_count.h"

enum FtpJob {
    JOB_CONNECT = 1,
    JOB_REFRESH = 2,
    JOB_OPEN = 3,
    JOB_VIEW = 4,
    JOB_CHDIR = 5,
    JOB_SORT = 6,
    JOB_DOWNLOAD = 7,
    JOB_UPLOAD = 8,
    JOB_UNZIP = 9,
    JOB_RENAME = 10,
    JOB_MKDIR = 11,
    JOB_DELETE = 12,
    JOB_SIZE = 13,
    JOB_CLOSE = 14,
    // Our own, for drag and drop: the remote panel's selection into a local
    // directory given as the text (another window's), and local files and
    // directories given by their full paths uploaded into the remote
    // subdirectory the text names (rows of another window, files from the
    // shell).
    JOB_DOWNLOAD_TO = 20,
    JOB_UPLOAD_PATHS = 21,
    // Our own: the temporary copies of Open and View that the user changed
    // and chose to send back, given by their paths, each to the remote
    // directory and name it came from.
    JOB_UPLOAD_BACK = 22,
};

enum FtpWindowMode {
    MODE_NORMAL = 0,
    MODE_BG_UPLOAD = 1,
    MODE_BG_DOWNLOAD = 2,
    MODE_DOWNLOAD = 3,
};

// WM_SITE_COUNT (1124) is the session report of app/site/site_count.h.
enum FtpWindowMessage {
    WM_FTP_PROGRESS = 1024 + 101,
    WM_FTP_STATUS = 1024 + 102,
    WM_FTP_NOTIFY = 1024 + 103,
    WM_FTP_UPDATE = 1024 + 104,
    WM_FTP_UNZIP = 1024 + 106,
    // Our own: a worker hands a panel change to the window's thread.
    WM_FTP_RUN = 1024 + 107,
};

// WM_COMMAND id a worker posts as it ends (the arrow cursor comes back).
enum { CMD_JOBS_ENDED = 272 };

// Message-box styles and answers.
enum : unsigned {
    kBoxOk = 0x0,
    kBoxOkCancel = 0x1,
    kBoxAbortRetryIgnore = 0x2,
    kBoxYesNoCancel = 0x3,
    kBoxYesNo = 0x4,
    kBoxRetryCancel = 0x5,
    kBoxQuestion = 0x20,
    kBoxWarning = 0x30,
    kBoxDefaultSecond = 0x100,  // the second button is the default (No of Yes/No)
};
enum {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerAbort = 3,
    kAnswerRetry = 4,
    kAnswerIgnore = 5,
    kAnswerYes = 6,
    kAnswerNo = 7,
};

// Answers of the overwrite dialog.
enum {
    kOverwriteCancel = 2,
    kOverwrite = 6,
    kOverwriteSkip = 7,
    kOverwriteRename = 103,
    kOverwriteAll = 105,
    kOverwriteSkipAll = 106,  // skip this and every later existing file of the command
    kOverwriteNewer = 107,    // from now on overwrite only where the new file is newer
};

// What a copy command does with an existing file, kept for the whole
// command (and its rerun after a reconnect).
enum {
    kPolicyOverwriteAll = 0,
    kPolicyAsk = 1,
    kPolicySkipAll = 2,
    kPolicyNewer = 3,
};
