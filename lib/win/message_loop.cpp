#include "lib/win/message_loop.h"
#include "lib/win/edit_keys_win32.h"
#include "lib/win/dialog_object.h"
#include "lib/base/list_walk.h"
#include "lib/win/win_framework.h"

Timer::~Timer() {
    ListWalk<Timer>::Leaving(this);
}

MessageTranslator::~MessageTranslator() {
    ListWalk<MessageTranslator>::Leaving(this);
}

void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
    ListWalk<Timer> walk;
    while (Timer* t = walk.Take()) t->Tick(time);
}

void ProcessMessage(MSG& message) {
    if (HandleEditKeys(message)) return;
    {
        ListWalk<MessageTranslator> walk;
        while (MessageTranslator* t = walk.Take())
            if (t->Translate(message)) return;
    }
    ListWalk<DialogObject> dialogs;
    while (DialogObject* d = dialogs.Take())
        if (d->Handle() && !d->IsModal() && IsDialogMessageW(d->Handle(), &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int RunMessageLoop(UINT interval) {
    UINT_PTR timer = 0;
    if (interval) timer = SetTimer(nullptr, 0, interval, &TimerProc);
    MSG message;
    message.wParam = 0;
    while (LiveDialogCount != 0 || LiveWindowCount != 0) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) break;
        if (got == -1) continue;  // nothing was taken; go on waiting
        ProcessMessage(message);
    }
    if (timer) KillTimer(nullptr, timer);
    return (int)message.wParam;
}
