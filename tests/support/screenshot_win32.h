// Saves what a window looks like on the screen, frame included, as a PNG
// under the build tree ($ZV_BINARY_DIR/screenshots/<name>.png, or
// ./screenshots without it; $ZV_SCREENSHOT_DIR chooses another folder), so
// that a person can look at what a test made, and checks a saved picture.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Returns whether the file was written.
bool SaveScreenshot(HWND window, const char* name);
// One picture of the screen area that the windows cover together (a
// window and its tooltip, say).
bool SaveScreenshot(const std::vector<HWND>& windows, const char* name);
// The screen as it is, without asking the window to paint first: for what
// is drawn over a window outside its painting (a drag image).
bool SaveScreenshotAsShown(HWND window, const char* name);
// The path a screenshot of that name is saved to; on a screen of other than
// 96 pixels per inch the name ends in "_<DPI>dpi" ("sites_window_144dpi").
const char* ScreenshotPath(const char* name);
// Empty when the text of every visible label, push button, check box and
// radio button among the window's children fits its control, as measured
// in the control's font on its own device context (so at the screen's DPI);
// else which control's text is cut, by how much.
std::string CheckTextsFit(HWND window);
// The screen's pixels per inch (LOGPIXELSY), as the test runs.
int ScreenPixelsPerInch();
// The width of an icon's image in pixels, 0 for none.
int IconSize(HICON icon);
// Empty when the window's caption (small) and task-bar (large) icons have
// the sizes Windows uses at the screen's pixels per inch (16 and 32 at
// 100 %, 24 and 48 at 150 %, 32 and 64 at 200 %; dpi 0: the screen's),
// else what is wrong.
std::string CheckWindowIcons(HWND window, int dpi = 0);
// Tells a window it moved to a monitor of dpi pixels per inch, as Windows
// does (Wine never does): WM_DPICHANGED with the window's rectangle scaled
// from fromDpi about its top-left corner.
void SendDpiChanged(HWND window, int fromDpi, int dpi);
// Reads the saved picture back: empty when it is width x height and shows
// more than one colour, else what is wrong with it.
std::string CheckScreenshot(const char* name, int width, int height);
// CheckScreenshot for the window's present size.
std::string CheckScreenshot(const char* name, HWND window);
// Empty when the area of the picture of window, given in the client
// coordinates of its child part, shows more than one colour: that something
// was drawn there (a row's icon and text, say), else what is wrong.
std::string CheckScreenshotShows(const char* name, HWND window, HWND part, RECT area);
