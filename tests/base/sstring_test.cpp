/*
 * Checks a string whose copies share one counted block until one of them changes, and which holds
 * no block while empty. Comparing Text() pointers tells a shared block from a private one, while
 * the STREQ checks compare characters. Formatting that may fail runs inside FatalMessageOf, which
 * hands back the fatal message, or an empty string when the call went through.
 */
#include <gtest/gtest.h>
#include <string.h>
#include "lib/base/sstring.h"
#include "tests/support/fatal_catcher.h"

TEST(SString, EmptyTextHoldsNoStorage) {
    SString a;
    SString b("");
    SString c(nullptr);
    SString d("text");
    d = "";
    for (const SString* s : {&a, &b, &c, &d}) {
        EXPECT_FALSE(s->HasStorage());
        EXPECT_STREQ("", s->Text());
        EXPECT_NE(nullptr, (const char*)*s);
        EXPECT_EQ(0, s->Length());
    }
}

TEST(SString, CopiesShareAndChangesCopyFirst) {
    SString a("hello");
    SString b(a);
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(2, a.RefCount());

    b += " world";
    EXPECT_STREQ("hello", a.Text());
    EXPECT_STREQ("hello world", b.Text());
    EXPECT_EQ(1, a.RefCount());

    SString c = a;
    char* w = c.Writable();
    EXPECT_NE(a.Text(), c.Text());  // shared block copied before writing
    w[0] = 'j';
    EXPECT_STREQ("hello", a.Text());
    EXPECT_STREQ("jello", c.Text());
    EXPECT_EQ(c.Writable(), c.Text());  // a private block is written in place
}

TEST(SString, WritableOfEmptyIsScratchTerminator) {
    SString e;
    char* w = e.Writable();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0, w[0]);
    EXPECT_FALSE(e.HasStorage());
}

TEST(SString, AssignmentForms) {
    SString s;
    s.Assign("abcdef", 3);
    EXPECT_STREQ("abc", s.Text());
    // The count is an upper limit: copying stops at the terminator after two characters although
    // ten are allowed.
    s.Assign("ab", 10);
    EXPECT_STREQ("ab", s.Text());
    s.Assign("abc", 0);
    EXPECT_FALSE(s.HasStorage());
    s = "xyz";
    // The source points into the block being replaced, so its characters must be taken before that
    // block is let go.
    s = s.Text() + 1;  // from inside its own block
    EXPECT_STREQ("yz", s.Text());
    s = s;
    EXPECT_STREQ("yz", s.Text());
    s.Spaces(4);
    EXPECT_STREQ("    ", s.Text());
    s.Spaces(0);
    EXPECT_FALSE(s.HasStorage());
}

TEST(SString, AppendAndConcatenate) {
    SString s("ab");
    s += "";
    s += (const char*)nullptr;
    EXPECT_STREQ("ab", s.Text());
    s += s;
    EXPECT_STREQ("abab", s.Text());
    SString t = "<" + s + ">";
    EXPECT_STREQ("<abab>", t.Text());
    EXPECT_STREQ("abab!", (s + "!").Text());
}

TEST(SString, FormatAppends) {
    SString s("n=");
    // The return value counts the characters added, 2 for "42", not the new length of 4.
    EXPECT_EQ(2, s.Format("%d", 42));
    EXPECT_STREQ("n=42", s.Text());
    s.Format(" %s", "x");
    EXPECT_STREQ("n=42 x", s.Text());
}

TEST(SString, CharacterAt) {
    SString s("abc");
    // Index 3, the length, reads the terminator, and 4 lies past it and gives -1. Negative indexes
    // count from the end, so -1 is 'c' and -3 is 'a', while -4 falls before the start and gives
    // -1.
    struct { int index, expected; } cases[] = {
        {0, 'a'}, {2, 'c'}, {3, 0}, {4, -1}, {-1, 'c'}, {-3, 'a'}, {-4, -1},
    };
    for (auto c : cases) EXPECT_EQ(c.expected, s[c.index]) << "index " << c.index;
    SString e;
    EXPECT_EQ(0, e[0]);
    EXPECT_EQ(-1, e[1]);
    EXPECT_EQ(-1, e[-1]);
    SString high("\xe9");
    EXPECT_EQ(0xe9, high[0]);  // bytes above 127 are not negative
}

TEST(SString, FormatOfLongLineIsFatal) {
    std::string longText(1023, 'x');
    SString s;
    EXPECT_EQ("", FatalMessageOf([&] { s.Format("%s", longText.c_str()); }));
    EXPECT_EQ(1023, s.Length());
    std::string tooLong(1024, 'y');
    EXPECT_EQ("Format line too long", FatalMessageOf([&] { s.Format("%s", tooLong.c_str()); }));
    std::string huge(100000, 'z');
    EXPECT_EQ("Format line too long", FatalMessageOf([&] { s.Format("%s%s", huge.c_str(), huge.c_str()); }));
    EXPECT_EQ(1023, s.Length());  // nothing appended by a fatal format
}

TEST(SString, AppendFormatHasNoLineLimit) {
    std::string name(5000, 'n');
    SString s("> ");
    int n = 0;
    EXPECT_EQ("", FatalMessageOf([&] { n = s.AppendFormat("[%s] %d <%.3s>", name.c_str(), 42, "abcdef"); }));
    // The fixed part is 11 characters: two square brackets, two spaces, two digits and the five of
    // <abc>. With the name that is 5011, and the leading "> " makes the length 5013.
    EXPECT_EQ(int(name.size()) + 11, n);
    EXPECT_EQ("> [" + name + "] 42 <abc>", std::string(s.Text()));
    // Its own text as an argument, and a shared block left alone.
    SString shared = s;
    // The argument lies in the block shared with the copy, so it must stay readable while s moves
    // to its own doubled text of 10026 characters.
    s.AppendFormat("%s", s.Text());
    EXPECT_EQ(2 * shared.Length(), s.Length());
    EXPECT_EQ(0, strncmp(s.Text() + shared.Length(), shared.Text(), size_t(shared.Length())));
    EXPECT_EQ(int(name.size()) + 13, shared.Length());
    // Nothing to append keeps an empty string without storage.
    SString empty;
    EXPECT_EQ(0, empty.AppendFormat("%s", ""));
    EXPECT_FALSE(empty.HasStorage());
}
