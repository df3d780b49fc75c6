// The FTP window's status line: messages, the selection summary, the copy
// progress, which it draws itself in inverse colours over the part that is
// done, and how the connection is protected. Used on the window's thread only.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "lib/layout/window_areas_win32.h"

// Wide enough for "Encrypted: TLS 1.3" in the default font.
const int kSecurityPartWidth = 130;

class MyStatus : public ControlArea<StatusLine> {
public:
    MyStatus();

    bool Create(AreaWindow window) override;
    // 18 pixels high; the screen's width as maximum, else 300.
    Extent Size(AreaDC dc, int mode) override;
    void Place(AreaDC dc, const Rect& rect) override;

    void SetStatusText(const char* text);
    void SetStatusFormat(const char* format, const char* text);
    void SetSummary(int files, int64_t bytes, const char* prefix);
    void SetProgress(int64_t done, int64_t total);
    void SetUnzipProgress(int percentage, const char* text);
    void DrawProgress(const DRAWITEMSTRUCT* item);
    // The last part of the normal form: how the connection is protected,
    // until it changes (kept, not shown, in the reduced forms).
    void SetSecurity(const char* text);
    const char* Security() const { return securityText; }

    int twoPart = 0;  // 1 in the reduced windows: messages and progress only
    char progressText[64] = "";
    char securityText[64] = "";
    int percentage = 0;

private:
    void ShowProgressPart();
    int ProgressPart() const { return twoPart ? 1 : 2; }
    int SecurityPart() const { return 3; }  // normal form only
};
