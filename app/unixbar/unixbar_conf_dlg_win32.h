// UnixbarConfDlg ("ConfigUnix_Dlg", "Configure UnixBar"): the bar's commands
// in an owner-drawn list of three columns, reordered by dragging, with New,
// Edit and Delete; OK writes the section anew in list order.
#pragma once
#include "app/unixbar/unixbar_config.h"
#include "lib/base/sarray.h"
#include "lib/win/dialog_object.h"

class UnixbarConfDlg : public DialogObject {
public:
    explicit UnixbarConfDlg(UnixBarStore& store);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Every record read or added; the list's item data are indices into it.
    SArray<CmdInfo> commands;

    // Columns of the list, in pixels from its left edge. A name ends where
    // the command begins, so a long one never runs into it.
    enum { NameLeft = 8, CommandLeft = 70, NameWidth = CommandLeft - NameLeft, CommandWidth = 130,
           DescriptionLeft = 200 };

private:
    void DrawItem(const DRAWITEMSTRUCT* item);
    int SelectedCaret();
    void New();
    void Edit();
    void Delete();
    void Save();

    UnixBarStore& store;
};
