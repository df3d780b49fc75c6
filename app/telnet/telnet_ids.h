// Command and control identifiers of the Telnet window, its menus, toolbar
// and preferences dialog. Plain defines: the resource script includes this.
#pragma once

#define IDC_TERMINAL 100
#define IDM_DISCONNECT 201
#define IDM_SAVE_SESSION 203
#define IDM_PASTE 204
#define IDM_COPY 205
#define IDM_SELECT_ALL 206
#define IDM_FONT 207
#define IDM_STOP_LOGGING 208
#define IDM_START_LOGGING 209
#define IDM_PREFERENCES 211
#define IDM_CLOSE 212
#define IDM_FTP_SESSION 213
#define IDM_NEW_CONNECTION 214
#define IDM_SEND 215
#define IDM_SHOW_HISTORY 216
#define IDM_UNIXBAR_RIGHT 217
#define IDM_UNIXBAR_TOP 218
#define IDM_TOOLBAR 219
#define IDM_UNIXBAR_CONFIG 222
#define IDM_DUPLICATE 224
#define IDM_SHOW_SITES 225
#define IDM_CLEAR_HISTORY 226
#define IDM_HELP 291
#define IDM_UNIX_FIRST 300
#define IDM_UNIX_LAST 399

// "Options_Dlg"
#define IDC_OPT_LOCAL_ECHO 101
#define IDC_OPT_REVERSE 102
#define IDC_OPT_NORMAL 103
#define IDC_OPT_WIDTH 104
#define IDC_OPT_HEIGHT 105
#define IDC_OPT_MAP_CR 106
#define IDC_OPT_FOR_SITE 107
#define IDC_OPT_AS_DEFAULT 108
#define IDC_OPT_MAP_BS 109
#define IDC_OPT_HELP 199

// The SSH questions' controls (the FTP window asks them too).
#include "app/ssh/ssh_ids.h"
