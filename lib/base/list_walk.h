// A walk over a class-wide list (SClassList) that survives the visited
// object destroying itself or any other member: the successor is taken
// before each visit, and a member that is destroyed while it is some walk's
// successor moves that walk on (its destructor calls Leaving). Walks nest (a
// Tick may run a modal loop that ticks again).
#pragma once
#include "lib/base/sclasslist.h"

template <class T>
struct ListWalk {
    T* next;
    ListWalk* outer;
    static ListWalk* innermost;

    ListWalk() : next(SClassList<T>::First()), outer(innermost) { innermost = this; }
    ~ListWalk() { innermost = outer; }
    ListWalk(const ListWalk&) = delete;
    ListWalk& operator=(const ListWalk&) = delete;

    T* Take() {
        T* t = next;
        if (t) next = t->SClassList<T>::next;
        return t;
    }
    static void Leaving(T* t) {
        for (ListWalk* w = innermost; w; w = w->outer)
            if (w->next == t) w->next = t->SClassList<T>::next;
    }
};

template <class T>
ListWalk<T>* ListWalk<T>::innermost = nullptr;
