// UnixBtn: one button of the UnixBar. Its caption is the command's name, its
// tooltip the description; pressing it sends command 300 with the caption.
// Its context menu is "UnixBtn_Menu", whose two commands act on the button
// it was opened on.
#pragma once
#include "lib/layout/display_areas_win32.h"

class UnixBtn : public ButtonArea {
public:
    UnixBtn(const char* name, const char* description);
    ~UnixBtn() override;

    // As a button, but never narrower than 40 pixels.
    Extent Size(AreaDC dc, int mode) override;
    // "UnixBtn_Menu", noting this button as the current one.
    const char* PopupMenu(int x, int y) override;

    // The button whose context menu was opened last, null once it is gone.
    static UnixBtn* Current();

private:
    static UnixBtn* current;
};
