// Numbers the FTP window shares with its resources: command ids of the
// buttons, menus and accelerators, child control ids, window modes and the
// two sides.
#pragma once
#include "app/ftp_panels/ftp_jobs.h"  // the window modes and messages

enum FtpCommand {
    CMD_TEXT_MODE = 114,
    CMD_BINARY_MODE = 115,
    CMD_COPY = 205,
    CMD_CLOSE = 212,
    CMD_DUPLICATE = 213,
    CMD_NEW_CONNECTION = 214,
    CMD_TELNET = 224,
    CMD_SITE_LIST = 225,
    CMD_RENAME = 260,
    CMD_OPEN = 261,
    CMD_MKDIR = 262,
    CMD_DELETE = 263,
    CMD_FOCUS_NEXT = 266,
    CMD_ENTER = 267,
    CMD_FOCUS_PREVIOUS = 268,
    CMD_REFRESH = 271,
    CMD_WORKERS_IDLE = 272,
    CMD_SIZE = 273,
    CMD_VIEW = 274,
    CMD_BG_COPY = 275,
    CMD_UNZIP = 277,
    CMD_PANELS = 278,
    CMD_OPEN_NEW_WINDOW = 280,
    CMD_STOP = 282,  // Escape while a job runs, the status line's menu
    CMD_HELP = 291,
};

enum FtpControl {
    ID_REMOTE_PANEL = 101,
    ID_LOCAL_PANEL = 102,
    ID_REMOTE_PATH = 111,
    ID_LOCAL_PATH = 112,
    ID_STATUS = 113,
    ID_TEXT_RADIO = 114,
    ID_BINARY_RADIO = 115,
};

enum FtpSide { SIDE_REMOTE = 0, SIDE_LOCAL = 1 };
