#include "lib/win/message_loop.h"
#include "lib/win/dialog_object.h"
#include "lib/win/win_framework.h"

namespace {

// A walk over a class-wide list that survives the visited object destroying
// itself or any other member: the successor is taken before each visit, and
// a member that is destroyed while it is some walk's successor moves that
// walk on. Walks nest (a Tick may run a modal loop that ticks again).
template <class T>
struct Walk {
    T* next;
    Walk* outer;
    static Walk* innermost;

    Walk() : next(SClassList<T>::First()), outer(innermost) { innermost = this; }
    ~Walk() { innermost = outer; }
    T* Take() {
        T* t = next;
        if (t) next = t->SClassList<T>::next;
        return t;
    }
    // Called by a member of the list as it leaves it.
    static void Leaving(T* t) {
        for (Walk* w = innermost; w; w = w->outer)
            if (w->next == t) w->next = t->SClassList<T>::next;
    }
};
template <class T>
Walk<T>* Walk<T>::innermost = nullptr;

}  // namespace

Timer::~Timer() {
    Walk<Timer>::Leaving(this);
}

MessageTranslator::~MessageTranslator() {
    Walk<MessageTranslator>::Leaving(this);
}

void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
    Walk<Timer> walk;
    while (Timer* t = walk.Take()) t->Tick(time);
}

void ProcessMessage(MSG& message) {
    {
        Walk<MessageTranslator> walk;
        while (MessageTranslator* t = walk.Take())
            if (t->Translate(message)) return;
    }
    for (DialogObject* d = SClassList<DialogObject>::First(); d; d = d->SClassList<DialogObject>::next) {
        if (d->Handle() && !d->IsModal() && IsDialogMessageA(d->Handle(), &message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

int RunMessageLoop(UINT interval) {
    UINT_PTR timer = 0;
    if (interval) timer = SetTimer(nullptr, 0, interval, &TimerProc);
    MSG message;
    message.wParam = 0;
    while (LiveDialogCount != 0 || LiveWindowCount != 0) {
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) break;
        if (got == -1) continue;  // nothing was taken; go on waiting
        ProcessMessage(message);
    }
    if (timer) KillTimer(nullptr, timer);
    return (int)message.wParam;
}
