#include "app/telnet/telnet_clock_win32.h"
#include "lib/win/wide_text.h"
#include "app/telnet/telnet_commands.h"
#include "lib/layout/info_window_win32.h"
#include "lib/win/font_object.h"

void TelnetClockArea::Start(DWORD now) {
    startTick = lastTick = now;
    running = true;
    Invalidate(rect);
}

Extent TelnetClockArea::Size(AreaDC dc, int) {
    const TEXTMETRICW& m = TipsFont.Metrics();
    return Extent{8 * int(m.tmAveCharWidth) + 8, int(m.tmHeight) + 4};
}

void TelnetClockArea::Paint(AreaDC dc, const Rect&) {
    SString text = ClockText(Elapsed());
    HGDIOBJ oldFont = SelectObject(dc, TipsFont.Handle());
    COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &r, face);
    DrawTextUtf8(dc, text, text.Length(), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    SelectObject(dc, oldFont);
}

void TelnetClockArea::Tick(DWORD now) {
    // Repaints when the shown second changes: with the 500 ms application
    // timer, waiting for more than a second since the last repaint would
    // skip every other second.
    if (!running || (now - startTick) / 1000 == (lastTick - startTick) / 1000) return;
    lastTick = now;
    Invalidate(rect);
}
