#include "app/ftp_panels/my_status_win32.h"
#include "lib/win/wide_text.h"
#include <stdio.h>
#include <algorithm>
#include "app/ftp_panels/ftp_ids.h"
#include "lib/win/font_object.h"
#include "lib/win/win_framework.h"

// The layout places the line: the control keeps the rectangle it is given.
MyStatus::MyStatus()
    : ControlArea<StatusLine>(STATUSCLASSNAMEA, SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
                              IDC_STATUS_LINE) {
    horzWeight = 1;
}

bool MyStatus::Create(AreaWindow window) {
    if (!ControlArea<StatusLine>::Create(window)) return false;
    // The window's own font, as its buttons and path boxes have: the
    // control's default face is another one at some scales (under Wine at
    // 150 % a wider one, and the progress no longer fitted its part).
    if (statusBar) SendMessageW(statusBar, WM_SETFONT, WPARAM(DefaultFont.Handle()), FALSE);
    return true;
}

Extent MyStatus::Size(AreaDC dc, int mode) {
    return Extent{mode == SizeMaximum ? GetSystemMetrics(SM_CXSCREEN) : DpiScaled(300), DpiScaled(18)};
}

void MyStatus::Place(AreaDC dc, const Rect& rect) {
    ControlArea<StatusLine>::Place(dc, rect);
    int w = rect.Width();
    if (twoPart) {
        // The small reduced windows keep messages and progress only; their
        // title names the protection.
        int edges[2] = {w - DpiScaled(220), -1};
        SetParts(2, edges);
    } else {
        // The security part keeps a fixed width at the right end, beside
        // the size grip; the others share what is left, the progress part
        // at least the width of the progress of a large copy in the font it
        // is drawn in (wider than a third at some scales), at most half.
        int rest = w - DpiScaled(kSecurityPartWidth);
        int progress = rest / 3;
        if (dc) {
            static const char sample[] = "100% copied (1048576 from 1048576 Kbytes)";
            HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
            int needed = TextExtentUtf8(dc, sample, int(sizeof sample - 1)).cx + DpiScaled(8);
            SelectObject(dc, old);
            progress = std::min(std::max(progress, needed), rest / 2);
        }
        int edges[4] = {(rest - progress) / 2, rest - progress, rest, -1};
        SetParts(4, edges);
        SetText(SecurityPart(), securityText);
    }
    ShowProgressPart();
}

void MyStatus::SetSecurity(const char* text) {
    snprintf(securityText, sizeof securityText, "%s", text ? text : "");
    if (!twoPart) SetText(SecurityPart(), securityText);
}

void MyStatus::SetStatusText(const char* text) {
    SetText(0, text);
    // Paints at once, so the text shows even if this thread is busy next.
    if (statusBar) UpdateWindow(statusBar);
}

void MyStatus::SetStatusFormat(const char* format, const char* text) {
    char buf[260];
    snprintf(buf, sizeof buf, format, text);
    SetStatusText(buf);
}

void MyStatus::SetSummary(int files, int64_t bytes, const char* prefix) {
    // In the two-part form part 1 is the progress bar, which a summary would overwrite.
    if (twoPart) return;
    char buf[128] = "";
    if (files || *prefix) snprintf(buf, sizeof buf, "%s %d files, %lld bytes", prefix, files, (long long)bytes);
    SetText(1, buf);
}

void MyStatus::SetProgress(int64_t done, int64_t total) {
    if (total <= 0) {
        progressText[0] = 0;
        percentage = 0;
    } else {
        // Keeps the percentage at 100 or less.
        if (done > total) done = total;
        // Adding half the total rounds to the nearest percent: 2 of 3 gives 201 / 3 = 67.
        percentage = int((done * 100 + total / 2) / total);
        snprintf(progressText, sizeof progressText, "%d%% copied (%lld from %lld Kbytes)", percentage,
                 (long long)((done + 512) / 1024), (long long)((total + 512) / 1024));
    }
    ShowProgressPart();
}

// An empty text clears the label, but the bar still follows percent.
void MyStatus::SetUnzipProgress(int percent, const char* text) {
    SetText(0, text);
    percentage = percent;
    if (*text) snprintf(progressText, sizeof progressText, "unzip: %d%%", percent);
    else progressText[0] = 0;
    ShowProgressPart();
}

void MyStatus::ShowProgressPart() {
    if (!statusBar) return;
    SendMessageW(statusBar, SB_SETTEXTA, WPARAM(ProgressPart() | SBT_OWNERDRAW), LPARAM(percentage));
}

void MyStatus::DrawProgress(const DRAWITEMSTRUCT* item) {
    RECT r = item->rcItem;
    HDC dc = item->hDC;
    int x = r.left + (r.right - r.left) * percentage / 100;
    HGDIOBJ oldFont = SelectObject(dc, DefaultFont.Handle());
    COLORREF oldText = GetTextColor(dc), oldBack = GetBkColor(dc);
    int len = int(strlen(progressText));
    SIZE extent = TextExtentUtf8(dc, "0", 1);
    int tx = r.left + 2, ty = r.top + ((r.bottom - r.top) - extent.cy) / 2;
    if (percentage > 0) {
        RECT done = {r.left, r.top, x, r.bottom};
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ExtTextOutUtf8(dc, tx, ty, ETO_CLIPPED | ETO_OPAQUE, &done, progressText, UINT(len));
    }
    if (percentage < 100) {
        RECT rest = {x, r.top, r.right, r.bottom};
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        ExtTextOutUtf8(dc, tx, ty, ETO_CLIPPED | ETO_OPAQUE, &rest, progressText, UINT(len));
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldFont);
}
