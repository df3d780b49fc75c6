// Control, menu and command identifiers of the Unix command dialogs and the
// UnixBar, shared by the code and res/unixbar.rc (so plain #defines).
#pragma once

// Every Unix command dialog: the preview beside "Command:", Execute, Cancel,
// edit fields 120..139, check boxes and radio buttons 150..169.
#define IDC_UNIX_PREVIEW 101
#define IDC_UNIX_FIELD 120
#define IDC_UNIX_BUTTON 150

// Commands of the Telnet window: a UnixBar button's name (300), the built-in
// commands of the "&Unix" menu (301..312); 300..399 are all Unix commands.
#define IDM_UNIX_BUTTON 300
#define IDM_UNIX_LS 301
#define IDM_UNIX_CP 302
#define IDM_UNIX_MV 303
#define IDM_UNIX_RM 304
#define IDM_UNIX_MKDIR 305
#define IDM_UNIX_RMDIR 306
#define IDM_UNIX_PS 307
#define IDM_UNIX_KILL 308
#define IDM_UNIX_CHMOD 309
#define IDM_UNIX_CHOWN 310
#define IDM_UNIX_CHGRP 311
#define IDM_UNIX_FIND 312
#define IDM_UNIX_LAST 399

// The button context menu "UnixBtn_Menu".
#define IDM_UNIXBTN_RUN 269
#define IDM_UNIXBTN_PROPERTIES 270

// "Command_Dlg": name, command, description, help.
#define IDC_CMD_NAME 101
#define IDC_CMD_COMMAND 102
#define IDC_CMD_DESCRIPTION 103
#define IDC_CMD_HINT 104
#define IDC_UNIX_HELP 199

// "ConfigUnix_Dlg": the list, its headings, New, Edit, Delete.
#define IDC_UNIXBAR_LIST 101
#define IDC_UNIXBAR_NEW 102
#define IDC_UNIXBAR_EDIT 103
#define IDC_UNIXBAR_DELETE 104
#define IDC_UNIXBAR_HEAD_NAME 105
#define IDC_UNIXBAR_HEAD_COMMAND 106
#define IDC_UNIXBAR_HEAD_DESCRIPTION 107
