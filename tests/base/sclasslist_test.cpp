/*
 * Checks that SClassList links each object in front of a list when it is constructed and takes it
 * out when it is destroyed. Walk and WalkBack collect the ids in both directions, so a broken next
 * or prev link shows up. The list head is static for each type and outlives a test, so every test
 * must destroy the objects it makes.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "lib/base/sclasslist.h"

namespace {
struct Item : SClassList<Item> {
    explicit Item(int n) : SClassList<Item>(this), id(n) {}
    int id;
};

// The list part as a later base, as window and dialog objects have it.
struct Holder {
    virtual ~Holder() {}
    int handle = 7;
};
// Holder comes first and has data, so the list part does not start where the object does. The list
// must therefore store the Late pointer it is given, not its own address.
struct Late : Holder, SClassList<Late> {
    explicit Late(int n) : SClassList<Late>(this), id(n) {}
    int id;
};

template <class T>
std::vector<int> Walk() {
    std::vector<int> ids;
    for (T* t = SClassList<T>::first; t; t = t->SClassList<T>::next) ids.push_back(t->id);
    return ids;
}
template <class T>
std::vector<int> WalkBack() {
    std::vector<int> ids;
    // Finds the oldest object through next, then returns through prev.
    T* last = SClassList<T>::first;
    while (last && last->SClassList<T>::next) last = last->SClassList<T>::next;
    for (T* t = last; t; t = t->SClassList<T>::prev) ids.push_back(t->id);
    return ids;
}
}  // namespace

TEST(SClassList, NewestFirstAndUnlinkAnywhere) {
    EXPECT_EQ(nullptr, SClassList<Item>::first);
    EXPECT_TRUE(Walk<Item>().empty());
    auto p = std::make_unique<Item>(1);
    auto q = std::make_unique<Item>(2);
    auto r = std::make_unique<Item>(3);
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Walk<Item>());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), WalkBack<Item>());

    r.reset();  // the newest
    EXPECT_EQ(q.get(), SClassList<Item>::first);
    // As the new head, q must not point back to the destroyed r.
    EXPECT_EQ(nullptr, q->prev);
    p.reset();  // the oldest
    EXPECT_EQ(nullptr, q->next);
    EXPECT_EQ((std::vector<int>{2}), Walk<Item>());
    q.reset();  // the only one
    EXPECT_EQ(nullptr, SClassList<Item>::first);

    // Initialized from left to right, so c is the newest and b lies between the others.
    auto a = std::make_unique<Item>(1), b = std::make_unique<Item>(2), c = std::make_unique<Item>(3);
    b.reset();  // the middle
    EXPECT_EQ((std::vector<int>{3, 1}), Walk<Item>());
    EXPECT_EQ((std::vector<int>{1, 3}), WalkBack<Item>());
}

TEST(SClassList, WalkSurvivesDestroyingTheVisitedObject) {
    std::vector<Item*> items;
    for (int i = 1; i <= 5; i++) items.push_back(new Item(i));
    std::vector<int> visited;
    for (Item* t = SClassList<Item>::first; t;) {
        // Saved first, because t may be deleted before the step.
        Item* next = t->next;
        visited.push_back(t->id);
        if (t->id % 2) delete t;  // odd ones close themselves during the walk
        t = next;
    }
    EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1}), visited);
    EXPECT_EQ((std::vector<int>{4, 2}), Walk<Item>());
    // Indexes 1 and 3 hold the ids 2 and 4, the ones the walk left alive.
    delete items[1];
    delete items[3];
    EXPECT_EQ(nullptr, SClassList<Item>::first);
}

TEST(SClassList, LaterBaseLinksTheCompleteObject) {
    auto x = std::make_unique<Late>(1);
    auto y = std::make_unique<Late>(2);
    EXPECT_EQ(y.get(), SClassList<Late>::first);
    // The base is named because the link belongs to the list part, while its value points to a
    // whole Late.
    EXPECT_EQ(x.get(), y->SClassList<Late>::next);
    EXPECT_EQ(7, SClassList<Late>::first->handle);  // a T*, not the list part
    EXPECT_EQ((std::vector<int>{2, 1}), Walk<Late>());
    y.reset();
    EXPECT_EQ((std::vector<int>{1}), Walk<Late>());
    // Removing the head must also clear the back link of the object behind it.
    EXPECT_EQ(nullptr, x->SClassList<Late>::prev);
}
