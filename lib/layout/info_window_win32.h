// The application-wide tooltip: a small bordered popup with black text on
// yellow, shown near the pointer once it has rested for a second over an
// area with a tip. It notes the user's activity as a message translator,
// polls as a timer and asks the window under the pointer ("WM_INFO") to
// supply the tip.
#pragma once
#include <windows.h>
#include "lib/base/sstring.h"
#include "lib/win/message_loop.h"
#include "lib/win/window_object.h"

class FontObject;

class InfoWindow : public WindowObject, public MessageTranslator, public Timer {
public:
    explicit InfoWindow(DWORD now);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int Translate(MSG& message) override;
    void Tick(DWORD time) override;

    int ShowTip(HWND owner, const char* text, int x, int y);
    void ProbeTip(int x, int y);

    const SString& Text() const { return text; }
    HWND Owner() const { return owner; }
    DWORD LastActivity() const { return lastActivity; }

private:
    SString text;
    DWORD lastActivity;
    HWND owner;
};

extern FontObject& TipsFont;
extern InfoWindow& TipWindow;

// Shows text for the owner window near the screen point, or hides the tip
// when the text is null or empty. Returns 1 while a tip is shown.
int ShowTip(HWND owner, const char* text, int x, int y);
void HideTip();
// Asks the framework window under the screen point for a tip.
void ProbeTip(int x, int y);
