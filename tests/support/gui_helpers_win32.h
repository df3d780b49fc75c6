// Small pieces the panel and FTP window GUI tests share: a name no earlier
// run used, pumping until something happened, and reading list views and
// dialogs of this process.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

std::string Unique();
// Every waiting message, through the program's translators.
void Pump();
// Pumps until done() or the time runs out; false on the time.
bool PumpUntil(const std::function<bool()>& done, int ms = 30000);

// A list view's cell text, row count and the row of a first-column text
// (-1 when none has it).
std::string ItemText(HWND list, int row, int column = 0);
int Count(HWND list);
int RowNamed(HWND list, const std::string& name);

// A window's text, asked with a time limit (the window's thread may be busy).
std::string WindowText(HWND h);
// A message box's text (its static control 0xFFFF).
std::string BoxText(HWND box);
