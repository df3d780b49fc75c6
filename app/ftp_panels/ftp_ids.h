// Numbers of the FTP panels' controls and dialog items, shared by the code
// and res/ftp.rc.
#pragma once

// The panels and the status line in the FTP window.
#define IDC_REMOTE_PANEL 101
#define IDC_LOCAL_PANEL 102
#define IDC_STATUS_LINE 113

// "Password_Dlg"
#define IDC_PASSWORD_LOGIN 103
#define IDC_PASSWORD_PASSWORD 104

// "Overwrite_Dlg"; its buttons are IDOK-style answers: 6 Overwrite, 7 Skip,
// 2 Cancel, 105 Overwrite All.
#define IDC_OVERWRITE_EXISTING 101
#define IDC_OVERWRITE_NEW 102
#define IDC_OVERWRITE_RENAME 103
#define IDC_OVERWRITE_NAME 104
#define IDC_OVERWRITE_ALL 105
#define IDC_OVERWRITE_SKIP_ALL 106
#define IDC_OVERWRITE_NEWER 107

// "Certificate_Dlg": ends with IDCANCEL, IDC_CERT_TRUST or IDC_CERT_ONCE.
#define IDC_CERT_ICON 101
#define IDC_CERT_HEADING 102
#define IDC_CERT_TEXT 103
#define IDC_CERT_TRUST 104
#define IDC_CERT_ONCE 105

// "Plain_Login_Dlg": ends with IDYES or IDNO.
#define IDC_PLAIN_QUESTION 101
#define IDC_PLAIN_DONT_ASK 102
