// Ctrl+A (select all) and Ctrl+Backspace (delete the word before the caret)
// in every one-line edit field of the program, the edit part of combo boxes
// included, in windows and in modal dialogs alike.
#pragma once
#include <windows.h>

// Handles the key when message is one of them for a one-line edit field;
// true when it was handled and must go no further.
bool HandleEditKeys(const MSG& message);
