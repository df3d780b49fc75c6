// Saves what a window looks like on the screen, frame included, as a PNG
// under the build tree ($ZV_BINARY_DIR/screenshots/<name>.png, or
// ./screenshots without it; $ZV_SCREENSHOT_DIR chooses another folder), so
// that a person can look at what a test made.
// Windows builds only.
#pragma once

#ifdef _WIN32
#include <windows.h>
// Returns whether the file was written.
bool SaveScreenshot(HWND window, const char* name);
// The path a screenshot of that name is saved to.
const char* ScreenshotPath(const char* name);
#endif
