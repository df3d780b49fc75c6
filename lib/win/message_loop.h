// The one message loop of the user-interface thread, its translators and
// the application timer that drives every Timer object.
#pragma once
#include <windows.h>
#include "lib/base/sclasslist.h"

// Ticks on every beat of the application timer. Newest timers tick first.
// A timer may destroy itself or another timer from Tick.
class Timer : public SClassList<Timer> {
public:
    Timer() : SClassList<Timer>(this) {}
    // time: the tick count (GetTickCount scale) of this beat.
    virtual void Tick(DWORD time) {}
    virtual ~Timer();
};

// Sees each message taken from the queue before the dialog manager and the
// window procedure. Newest translators are asked first. A translator may
// destroy itself or another one from Translate.
class MessageTranslator : public SClassList<MessageTranslator> {
public:
    MessageTranslator() : SClassList<MessageTranslator>(this) {}
    // Returns non-zero when it has dealt with the message, which then goes
    // no further.
    virtual int Translate(MSG& message) { return 0; }
    virtual ~MessageTranslator();
};

// Runs until no framework window or dialog is left (or a quit message);
// interval is the application timer's period in ms, 0 for none. Returns the
// wParam of the last message taken (0 when none was taken).
int RunMessageLoop(UINT interval);

// The platform timer callback: ticks every Timer.
void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// One pass of the loop over a message already taken: translators, then the
// modeless dialogs, then translate and dispatch. Exposed so that a loop of
// another shape (a wait for one event) handles messages the same way.
void ProcessMessage(MSG& message);
