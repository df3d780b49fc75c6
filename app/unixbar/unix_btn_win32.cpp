// The UnixBar's buttons.
#include "app/unixbar/unix_btn_win32.h"
#include "app/unixbar/unixbar_ids.h"

// Bar buttons that share one pointer: asking a button for its context menu stores it there, and
// destroying that same button clears it, so Current never returns a destroyed button.
UnixBtn* UnixBtn::current = nullptr;

UnixBtn::UnixBtn(const char* name, const char* description) : ButtonArea(IDM_UNIX_BUTTON, name, description) {}

UnixBtn::~UnixBtn() {
    if (current == this) current = nullptr;
}

Extent UnixBtn::Size(AreaDC dc, int mode) {
    Extent e = ButtonArea::Size(dc, mode);
    if (e.width < 40) e.width = 40;
    return e;
}

const char* UnixBtn::PopupMenu(int, int) {
    current = this;
    return "UnixBtn_Menu";
}

UnixBtn* UnixBtn::Current() { return current; }
