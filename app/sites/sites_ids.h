// Numbers shared by the sites window's code and its resources (res/sites.rc):
// commands, and the controls of the site dialogs. Plain defines, so that the
// resource compiler reads them too.
#pragma once

// Commands of "Main_Menu", "Site_Menu" and the toolbar.
#define CMD_SITES_CLOSE 212
#define CMD_SITE_OPEN_FTP 213
#define CMD_SITE_NEW 214
#define CMD_SITE_EDIT 223
#define CMD_SITE_OPEN_TELNET 224
#define CMD_NEW_CONNECTION 227
#define CMD_SITE_DELETE 263
#define CMD_SITES_HELP 290
#define CMD_HELP_CONTENTS 291

// "Connect_Dlg"
#define IDC_SITE_NAME 101
#define IDC_SITE_HOST 102
#define IDC_SITE_LOGIN 103
#define IDC_SITE_PASSWORD 104
#define IDC_SITE_REMOTE_DIR 105
#define IDC_SITE_TELNET 106
#define IDC_SITE_ANONYMOUS 107
#define IDC_SITE_PORT 108
#define IDC_SITE_NORMAL 109
#define IDC_SITE_REVERSE 110
#define IDC_SITE_MAP_CR 111
#define IDC_SITE_LOCAL_ECHO 112
#define IDC_SITE_HEIGHT 113
#define IDC_SITE_WIDTH 114
#define IDC_SITE_EMULATION 115
#define IDC_SITE_LOCAL_DIR 116
#define IDC_SITE_FTP 117
#define IDC_SITE_FTP_HOST 119
#define IDC_SITE_MAP_BS 120
#define IDC_SITE_DESKTOP 121
#define IDC_SITE_ENCRYPTION 122
#define IDC_SITE_PROTOCOL 123
#define IDC_SITE_KEY_FILE 124
#define IDC_SITE_KEY_BROWSE 125
#define IDC_SITE_KEEPALIVE 126
#define IDC_SITE_CHARSET 127
#define IDC_SITE_FTP_PROTOCOL 128
#define IDC_SITE_FTP_CHARSET 129
#define IDC_DIALOG_HELP 199

// "NewConnect_Dlg"
#define IDC_NEW_URL 101
#define IDC_NEW_TELNET_HOST 102
#define IDC_NEW_TELNET_LOGIN 103
#define IDC_NEW_TELNET_PASSWORD 104
#define IDC_NEW_EMULATION 105
#define IDC_NEW_PORT 106
#define IDC_NEW_FTP_HOST 107
#define IDC_NEW_FTP_LOGIN 108
#define IDC_NEW_FTP_PASSWORD 109
#define IDC_NEW_REMOTE_DIR 110
#define IDC_NEW_ANONYMOUS 111
#define IDC_NEW_PROTOCOL 112
#define IDC_NEW_KEY_FILE 113
#define IDC_NEW_KEY_BROWSE 114
#define IDC_NEW_KEEPALIVE 115
#define IDC_NEW_CHARSET 116
#define IDC_NEW_FTP_PROTOCOL 117
#define IDC_NEW_FTP_CHARSET 118
