// The SSH questions: a host key ("SSH_HostKey_Dlg") and one prompt
// ("SSH_Prompt_Dlg"), asked by the terminal window and the FTP window
// alike (res/telnet.rc holds the dialogs).
#pragma once
#define IDC_SSH_KEY_TEXT 120
#define IDC_SSH_ACCEPT 121
#define IDC_SSH_ONCE 122
#define IDC_SSH_PROMPT_TEXT 123
#define IDC_SSH_PROMPT_EDIT 124
#define IDC_SSH_PROMPT_LABEL 125
