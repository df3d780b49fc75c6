// SClassList<T>: links every live instance of T into one class-wide list,
// newest first, with no container and no allocation. T derives publicly from
// SClassList<T> and passes `this` to its constructor.
//
// Walk with `for (T* t = SClassList<T>::first; t; t = t->SClassList<T>::next)`.
// A walk whose visit may destroy the visited object must read `next` before
// the visit. Used from the user-interface thread only.
#pragma once

template <class T>
class SClassList {
public:
    T* next;  // the next older instance, or null
    T* prev;  // the next newer instance, or null
    static T* first;  // the newest live instance, or null

    explicit SClassList(T* self) : next(first), prev(nullptr) {
        if (first) Links(first)->prev = self;
        first = self;
    }
    ~SClassList() {
        if (prev) Links(prev)->next = next; else first = next;
        if (next) Links(next)->prev = prev;
    }
    SClassList(const SClassList&) = delete;
    SClassList& operator=(const SClassList&) = delete;

    static T* First() { return first; }

private:
    static SClassList* Links(T* t) { return static_cast<SClassList*>(t); }
};

template <class T>
T* SClassList<T>::first = nullptr;
