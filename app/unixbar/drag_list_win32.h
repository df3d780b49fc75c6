// A list box whose entries the user reorders by dragging them with the left
// button. Each move tells the parent with WM_COMMAND: wParam the list's
// control identifier (notification 0), lParam the low 16 bits of the list's
// handle with 10 in the high 16 bits.
#pragma once
#include <windows.h>

// What a drag list keeps in its window property.
struct DragListInfo {
    WNDPROC previous;  // the list box's own procedure
    int dragged;       // the entry being dragged, -1 none
};

// In a namespace of their own: the common controls have a MakeDragList too.
namespace draglist {
// Subclasses the list box once; a second call does nothing.
void MakeDragList(HWND list);
LRESULT CALLBACK DragListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace draglist

enum { DragListMoved = 10 };  // high word of lParam in the move notice
