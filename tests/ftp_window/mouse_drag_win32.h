// The mouse as the user moves it, for the drag-and-drop tests under Wine:
// real input through SendInput, points of list-view rows on the screen,
// the HDROP the shell sends, and a moment for Wine to show what was drawn.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <functional>
#include <string>
#include <vector>

// Pumps the thread's messages for ms milliseconds.
void PumpFor(int ms);
// A point of a row (by its name in column 0) on the screen: in its name, or
// further right by dx.
POINT RowPoint(HWND list, const std::string& name, int dx = 12);
// A point of the list below its rows.
POINT EmptyPoint(HWND list);
// Presses the left button on from, moves to to in steps (slowly at first,
// as a hand does), calls over() there with the button still down, then
// releases it.
void DragWithMouse(POINT from, POINT to, const std::function<void()>& over = nullptr);
// Escape pressed and released.
void PressEscape();
// Files dropped at a point of the window's client area, as the shell
// sends them with WM_DROPFILES.
HDROP MakeDrop(const std::vector<std::string>& files, POINT clientPoint);
// Waits until Wine has handed what was drawn to the display.
void Settle();
bool IsNoCursor();
