// Resource names and control ids of the terminal's dialogs (res/terminal.rc).
#pragma once

#define HISTORY_DLG "History_Dlg"
#define IDC_HISTORY_TEXT 100  // the editable drop-down list of commands
