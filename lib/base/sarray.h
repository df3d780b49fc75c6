// SArray<T>: elements stored by value, contiguously, in an SBuffer starting
// at its read position. Elements are moved as raw bytes when the buffer grows
// or compacts, so T must not hold pointers into itself (SString, integers and
// plain records of them are fine).
#pragma once
#include <new>
#include <algorithm>
#include "lib/base/sbuffer.h"

template <class T>
class SArray : public SBuffer {
public:
    SArray() : count(0) {}
    SArray(const SArray& other) : SBuffer(), count(0) { *this = other; }
    ~SArray() { Clear(); }

    SArray& operator=(const SArray& other) {
        if (this == &other) return *this;
        Clear();
        for (int i = 0; i < other.count; i++) Add(other[i]);
        return *this;
    }

    int Count() const { return count; }
    T& operator[](int i) { return Items()[i]; }
    const T& operator[](int i) const { return Items()[i]; }

    // Appends a copy of the element; returns its index.
    int Add(const T& element) {
        T copy(element);  // element may live inside this array's storage
        Write(nullptr, int(sizeof(T)));
        new (&Items()[count]) T(copy);
        return count++;
    }

    // Puts a copy of the element in front of the others.
    void InsertFirst(const T& element) {
        T copy(element);
        if (Insert(0, int(sizeof(T))) == int(sizeof(T))) {
            new (&Items()[0]) T(copy);
            count++;
        }
    }

    void RemoveAt(int i) {
        if (i < 0 || i >= count) return;
        Items()[i].~T();
        Remove(i * int(sizeof(T)), int(sizeof(T)));
        count--;
    }

    void Clear() {
        for (int i = 0; i < count; i++) Items()[i].~T();
        count = 0;
        Reset();
    }

    // Binary search over elements sorted as compare(key, element) orders
    // them; the index of a matching element, or -1.
    template <class K, class C>
    int Search(const K& key, C compare) const {
        int lo = 0, hi = count - 1;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            int c = compare(key, Items()[mid]);
            if (c == 0) return mid;
            if (c < 0) hi = mid - 1; else lo = mid + 1;
        }
        return -1;
    }

    // Linear search: the first index where compare(key, element) is 0, or -1.
    template <class K, class C>
    int Find(const K& key, C compare) const {
        for (int i = 0; i < count; i++)
            if (compare(key, Items()[i]) == 0) return i;
        return -1;
    }

    // In-place quicksort (introsort, not stable) by compare(a, b) < 0.
    template <class C>
    void Sort(C compare) {
        if (count < 2) return;
        std::sort(Items(), Items() + count,
                  [&](const T& a, const T& b) { return compare(a, b) < 0; });
    }

    T* begin() { return Items(); }
    T* end() { return Items() + count; }
    const T* begin() const { return Items(); }
    const T* end() const { return Items() + count; }

private:
    T* Items() const { return reinterpret_cast<T*>(Data()); }
    int count;
};
