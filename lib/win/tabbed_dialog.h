// Tabbed dialogs made from plain dialog templates by a convention of control
// identifiers (see dialog_object.h). Used by DialogObject::DialogProc.
#pragma once
#include <windows.h>

// At WM_INITDIALOG: creates the tab control (or prepares the page buttons),
// moves every page onto page 0's place and shows the first page unless the
// dialog's handler answers WM_FIRST_PAGE with non-zero.
void PreparePages(HWND dialog, int firstPage);
// Shows page n and hides the others; nothing when n is already shown.
void SelectPage(HWND dialog, int n);
// The page shown ("Page"), -1 when none.
int PageShown(HWND dialog);
// Page handling of a message the dialog's handler left at 0.
INT_PTR HandlePageMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// For WM_CTLCOLORSTATIC and WM_CTLCOLORBTN: the brush (with the background
// colour set on dc) of a control lying on the pages when the tab control
// draws its pages in another colour than the dialog's; null otherwise.
HBRUSH PageControlBrush(HWND dialog, HDC dc, HWND control);
// At WM_NCDESTROY: removes the page property and the page brush.
void ForgetPages(HWND dialog);

BOOL CALLBACK DynamicDlgEnumProc1(HWND child, LPARAM walk);
BOOL CALLBACK DynamicDlgEnumProc2(HWND child, LPARAM walk);
BOOL CALLBACK DynamicDlgEnumProc3(HWND child, LPARAM walk);
