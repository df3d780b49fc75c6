/*
 * Checks SArray with integers and with SString texts: order after adding and removing, growth,
 * sorting and searching. The comparison functions below serve Find, Search and Sort and return a
 * negative, zero or positive number in the manner of strcmp. The reference count of a shared text
 * shows whether the arrays give up their elements.
 */
#include <gtest/gtest.h>
#include <string.h>
#include "lib/base/sarray.h"
#include "lib/base/sstring.h"

namespace {
// Compares instead of subtracting, because the difference of two ints can overflow.
int CompareLong(const int& a, const int& b) { return a < b ? -1 : a > b; }
int CompareText(const SString& a, const SString& b) { return strcmp(a, b); }
// The key has another type than the elements, so a plain text can be looked up without making an
// SString of it.
int KeyText(const char* const& key, const SString& e) { return strcmp(key, e); }
}  // namespace

TEST(SArray, AddInsertRemoveKeepOrderAndReleaseTexts) {
    // Declared outside the block so that its count can still be read after both arrays are gone.
    SString shared("shared");
    {
        SArray<SString> a;
        a.Add("b");
        a.Add(shared);
        a.InsertFirst("a");
        EXPECT_EQ(2, shared.RefCount());  // the array holds one share
        ASSERT_EQ(3, a.Count());
        EXPECT_STREQ("a", a[0]);
        EXPECT_STREQ("b", a[1]);
        EXPECT_STREQ("shared", a[2]);
        a.RemoveAt(1);
        ASSERT_EQ(2, a.Count());
        EXPECT_STREQ("shared", a[1]);
        a.RemoveAt(5);   // out of range: nothing
        a.RemoveAt(-1);
        EXPECT_EQ(2, a.Count());
        a.Add(a[0]);     // an element of the array itself
        EXPECT_STREQ("a", a[2]);
        SArray<SString> copy;
        copy = a;
        EXPECT_EQ(3, copy.Count());
        // One share each for the variable, a and copy.
        EXPECT_EQ(3, shared.RefCount());
    }
    EXPECT_EQ(1, shared.RefCount());  // both arrays released their shares
}

TEST(SArray, ManyElementsSurviveGrowthAndCompaction) {
    SArray<SString> a;
    char name[16];
    for (int i = 0; i < 3000; i++) {
        snprintf(name, sizeof name, "n%d", i);
        a.Add(name);
    }
    for (int i = 0; i < 2000; i++) a.RemoveAt(0);  // consumes from the front
    ASSERT_EQ(1000, a.Count());
    // n0 to n1999 are gone, so index i now holds the number 2000 + i.
    EXPECT_STREQ("n2000", a[0]);
    EXPECT_STREQ("n2999", a[999]);
}

TEST(SArray, EmptyArraySearchesFindNothing) {
    SArray<int> a;
    EXPECT_EQ(-1, a.Find(3, CompareLong));
    EXPECT_EQ(-1, a.Search(3, CompareLong));
    a.Sort(CompareLong);
    EXPECT_EQ(0, a.Count());
    // Neither the searches nor the sort allocated storage.
    EXPECT_EQ(0, a.Capacity());
}

TEST(SArray, SortSearchAndFind) {
    SArray<int> a;
    int values[] = {5, 3, 9, 1, 7, 3, 8};
    for (int v : values) a.Add(v);
    EXPECT_EQ(1, a.Find(3, CompareLong));  // the first match, unsorted
    EXPECT_EQ(-1, a.Find(4, CompareLong));
    a.Sort(CompareLong);
    int sorted[] = {1, 3, 3, 5, 7, 8, 9};
    for (int i = 0; i < 7; i++) EXPECT_EQ(sorted[i], a[i]);
    EXPECT_EQ(6, a.Search(9, CompareLong));
    EXPECT_EQ(0, a.Search(1, CompareLong));
    // 6 would belong between 5 and 7; a miss gives -1, not the place to insert.
    EXPECT_EQ(-1, a.Search(6, CompareLong));
    int at = a.Search(3, CompareLong);
    // The two 3s stand at 1 and 2, and the search may hit either.
    EXPECT_TRUE(at == 1 || at == 2);

    SArray<SString> t;
    for (const char* s : {"pear", "apple", "fig"}) t.Add(s);
    t.Sort(CompareText);
    EXPECT_STREQ("apple", t[0]);
    EXPECT_STREQ("pear", t[2]);
    EXPECT_EQ(1, t.Search("fig", KeyText));
}

TEST(SArray, SortsLargeOrderedInputs) {
    SArray<int> a;
    // Runs from 100000 down to 1, an order that makes a quicksort with an end element as pivot
    // quadratic.
    for (int i = 0; i < 100000; i++) a.Add(100000 - i);
    a.Sort(CompareLong);
    for (int i = 0; i < 100000; i++) ASSERT_EQ(i + 1, a[i]);
}
