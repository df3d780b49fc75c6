// The window side of the text conversion: UTF-8 texts in and out of
// windows, dialog items, message boxes and list controls through the
// system's wide calls (lib/base/utf16_win32.h does the converting).
#pragma once
#include <windows.h>
#include "lib/base/sstring.h"
#include "lib/base/utf16_win32.h"

// The window's whole text as UTF-8.
SString WindowTextUtf8(HWND window);
BOOL SetWindowTextUtf8(HWND window, const char* text);
// Into buffer (size bytes with the NUL), cut at a character boundary;
// returns the bytes written, as GetWindowText returns its count.
int GetWindowTextUtf8(HWND window, char* buffer, int size);
int GetDlgItemTextUtf8(HWND dialog, int id, char* buffer, int size);
BOOL SetDlgItemTextUtf8(HWND dialog, int id, const char* text);
int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type);
// A window class's name, as UTF-8 (ASCII for every class the program uses).
SString WindowClassName(HWND window);
// The program file's full path as UTF-8.
SString ModulePath(HMODULE module = nullptr);

// Drawing UTF-8 text (length in bytes, -1: up to the NUL).
SIZE TextExtentUtf8(HDC dc, const char* text, int length = -1);
BOOL TextOutUtf8(HDC dc, int x, int y, const char* text, int length = -1);
BOOL ExtTextOutUtf8(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int length = -1);
int DrawTextUtf8(HDC dc, const char* text, int length, RECT* rect, UINT format);
// The longest prefix of text of at most length bytes that ends between two
// characters.
int Utf8Prefix(const char* text, int length);
// Sends a message whose lParam is a text (CB_ADDSTRING, LB_INSERTSTRING,
// EM_REPLACESEL...), the text given as UTF-8.
LRESULT SendTextMessage(HWND window, UINT message, WPARAM wParam, const char* text);
// A list box item's text (LB_GETTEXT) as UTF-8.
SString ListBoxItemText(HWND list, int index);
