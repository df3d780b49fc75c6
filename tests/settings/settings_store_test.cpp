// Behaviour of the settings store that is the same on every platform; runs
// against the registry under Wine and against the settings file natively.
#include <limits.h>
#include <algorithm>
#include <vector>
#include <string>
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"
#include "tests/support/fatal_catcher.h"

namespace {

struct TextCase {
    const char* text;    // given to SetOption
    const char* stored;  // what the store holds
    const char* read;    // what GetOption gives back
};

const TextCase textCases[] = {
    {"a\r\nb", "a|b", "a\r\nb"},
    {"x|y", "x|y", "x\r\ny"},
    {"a\rb", "a|b", "a\r\nb"},          // a lone CR comes back as CR LF
    {"a\nb", "ab", "ab"},               // a lone LF is dropped
    {"\r\n\r\nend\r\n", "||end|", "\r\n\r\nend\r\n"},
    {"", "", ""},
    {" spaces kept ", " spaces kept ", " spaces kept "},
    {"100% [x] = y; #z\t", "100% [x] = y; #z\t", "100% [x] = y; #z\t"},
    // UTF-8 outside any ANSI code page: Latin, CJK, a supplementary-plane
    // character and a combining mark.
    {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 e\xcc\x81",
     "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 e\xcc\x81",
     "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 e\xcc\x81"},
};

}  // namespace

TEST_F(StoreTest, TextsAreEscapedOnOneLine) {
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.text);
        SetOption(Sec("Text").c_str(), "value", c.text);
        bool found = false;
        EXPECT_EQ(c.stored, RawText(Sec("Text"), "value", &found));
        EXPECT_TRUE(found);
        EXPECT_STREQ(c.read, GetOption(Sec("Text").c_str(), "value", "default").Text());
    }
    // A "|" written by someone else reads as a line break too.
    WriteRawText(Sec("Text"), "raw", "x|y");
    EXPECT_STREQ("x\r\ny", GetOption(Sec("Text").c_str(), "raw", "").Text());
}

TEST_F(StoreTest, NamesCompareWithoutCase) {
    SetOption(Sec("Case").c_str(), "Value Name", "one");
    EXPECT_STREQ("one", GetOption(Sec("CASE").c_str(), "value name", "").Text());
    SetOption(Sec("case").c_str(), "VALUE NAME", "two");
    EXPECT_STREQ("two", GetOption(Sec("Case").c_str(), "Value Name", "").Text());
    SArray<SString> names;
    EXPECT_EQ(1, ListOptions(names, Sec("Case").c_str()));
}

TEST_F(StoreTest, EmptyValueNameIsTheKeysDefaultValue) {
    SetOption(Sec("Default").c_str(), "", "unnamed");
    SetOption(Sec("Default").c_str(), "named", "n");
    EXPECT_STREQ("unnamed", GetOption(Sec("Default").c_str(), "", "").Text());
    EXPECT_STREQ("n", GetOption(Sec("Default").c_str(), "named", "").Text());
}

TEST_F(StoreTest, NumbersReadFromEveryForm) {
    const std::string s = Sec("Int");
    struct {
        const char* text;
        int expected;
    } texts[] = {
        {"Yes", 1}, {"yes", 1}, {"ON", 1}, {"on", 1}, {"No", 0}, {"off", 0}, {"OFF", 0},
        {"12abc", 12}, {"  -7", -7}, {"+15", 15}, {"abc", 0}, {"", 0}, {"yes please", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"123456789012345", INT_MAX},  // 15 characters and the NUL fit the 16 bytes
    };
    for (auto& t : texts) {
        SCOPED_TRACE(t.text);
        SetOption(s.c_str(), "n", t.text);
        EXPECT_EQ(t.expected, GetIntOption(s.c_str(), "n", -99));
    }
    // A text that does not fit 16 bytes is not read: the default applies.
    SetOption(s.c_str(), "n", "1234567890123456");
    EXPECT_EQ(-99, GetIntOption(s.c_str(), "n", -99));

    for (int v : {0, 1, -5, 80, INT_MAX, INT_MIN}) {
        SetIntOption(s.c_str(), "d", v);
        EXPECT_EQ(v, GetIntOption(s.c_str(), "d", -99));
    }
    EXPECT_EQ(42, GetIntOption(s.c_str(), "missing", 42));
    EXPECT_EQ(42, GetIntOption(Sec("NoSuchSection").c_str(), "n", 42));
}

TEST_F(StoreTest, FallbackFileFillsMissingValues) {
    const std::string s = Sec("Ini");
    WriteIni(s, "text", "from ini");
    WriteIni(s, "piped", "a|b");
    WriteIni(s, "quoted", "\"  in quotes  \"");
    WriteIni(s, "yes", "yes");
    WriteIni(s, "num", "42");
    WriteIni(s, "neg", "-3x");
    WriteIni(s, "dword", "from ini for a number");

    EXPECT_STREQ("from ini", GetOption(s.c_str(), "text", "def").Text());
    EXPECT_STREQ("from ini", GetOption(s.c_str(), "TEXT", "def").Text());
    EXPECT_STREQ("a\r\nb", GetOption(s.c_str(), "piped", "def").Text());
    EXPECT_STREQ("  in quotes  ", GetOption(s.c_str(), "quoted", "def").Text());
    EXPECT_STREQ("def", GetOption(s.c_str(), "absent", "def").Text());
    EXPECT_STREQ("d\r\ne", GetOption(s.c_str(), "absent", "d|e").Text());  // the default too

    // The fallback only reads digits: "yes" is 0 there.
    EXPECT_EQ(0, GetIntOption(s.c_str(), "yes", 7));
    EXPECT_EQ(42, GetIntOption(s.c_str(), "num", 7));
    EXPECT_EQ(-3, GetIntOption(s.c_str(), "neg", 7));
    EXPECT_EQ(7, GetIntOption(s.c_str(), "absent", 7));

    // The store wins over the fallback; once the value is deleted the
    // fallback shows again.
    SetOption(s.c_str(), "text", "from store");
    EXPECT_STREQ("from store", GetOption(s.c_str(), "text", "def").Text());
    DeleteOption(s.c_str(), "text");
    EXPECT_STREQ("from ini", GetOption(s.c_str(), "text", "def").Text());

    // A number read as text is the wrong type: fallback, then default.
    SetIntOption(s.c_str(), "dword", 5);
    SetIntOption(s.c_str(), "lonely", 5);
    EXPECT_STREQ("from ini for a number", GetOption(s.c_str(), "dword", "def").Text());
    EXPECT_STREQ("def", GetOption(s.c_str(), "lonely", "def").Text());
    EXPECT_EQ(5, GetIntOption(s.c_str(), "dword", 7));
}

namespace {

std::vector<std::string> reports;
void Collect(const char* message) { reports.push_back(message); }

// Collects the store's reports while it lives.
struct ReportCatcher {
    ReportCatcher() : previous(SetSettingsReportHook(&Collect)) { reports.clear(); }
    ~ReportCatcher() { SetSettingsReportHook(previous); }
    SettingsReportHook previous;
};

bool Mentions(const std::string& what) {
    for (const std::string& r : reports)
        if (r.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(StoreTest, LongTextsAreRefusedCutOrSkippedNeverFatal) {
    const std::string s = Sec("Long");
    ReportCatcher catcher;
    auto noFatal = [](auto f) { EXPECT_EQ("", FatalMessageOf(f)); };
    std::string longest(OptionTextMax, 'x');
    noFatal([&] { EXPECT_EQ(1, SetOption(s.c_str(), "max", longest.c_str())); });
    EXPECT_EQ(longest, GetOption(s.c_str(), "max", "").Text());  // what is written reads back

    // The write side counts what the read side will give: "|" and CR come
    // back as two characters.
    struct {
        const char* name;
        std::string text;
        bool stored;
    } writes[] = {
        {"over", std::string(OptionTextMax + 1, 'y'), false},
        {"pipes", std::string(600, '|'), false},
        {"bar a", [] { std::string t; while (t.size() < 900) t += "| a"; return t; }(), false},
        {"edge", std::string(OptionTextMax - 1, 'z') + "|", false},
        {"fits", std::string(OptionTextMax - 2, 'z') + "|", true},
        {"crlf", [] { std::string t; for (int i = 0; i < 512; i++) t += "\r\n"; return t; }(), false},
        {"crlf fits", [] { std::string t; for (int i = 0; i < 511; i++) t += "\r\n"; return t + "."; }(), true},
    };
    for (auto& w : writes) {
        SCOPED_TRACE(w.name);
        reports.clear();
        noFatal([&] { EXPECT_EQ(w.stored ? 1 : 0, SetOption(s.c_str(), w.name, w.text.c_str())); });
        bool found = !w.stored;
        RawText(s, w.name, &found);
        EXPECT_EQ(w.stored, found);
        if (w.stored) {
            EXPECT_EQ(OptionTextMax, GetOption(s.c_str(), w.name, "").Length());
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_TRUE(Mentions(std::string("\"") + w.name + "\" in \"" + s + "\"")) << "the setting is named";
        }
    }

    // Values stored by an earlier version or by hand that read back longer
    // are cut at the limit (never between CR and LF), reported once.
    reports.clear();
    WriteRawText(s, "raw pipes", std::string(600, '|'));
    SString cut;
    noFatal([&] { cut = GetOption(s.c_str(), "raw pipes", ""); });
    std::string pairs;
    for (int i = 0; i < OptionTextMax / 2; i++) pairs += "\r\n";
    EXPECT_EQ(pairs, cut.Text());
    ASSERT_EQ(1u, reports.size());
    EXPECT_TRUE(Mentions("\"raw pipes\"")) << reports[0];
    GetOption(s.c_str(), "raw pipes", "");
    EXPECT_EQ(1u, reports.size()) << "reported once";

    // A value too big for the buffer is not read at all: fallback, default.
    WriteRawText(s, "huge", std::string(5000, 'h'));
    noFatal([&] { EXPECT_STREQ("def", GetOption(s.c_str(), "huge", "def").Text()); });
    EXPECT_TRUE(Mentions("\"huge\""));
    WriteIni(s, "huge", "ini text");
    EXPECT_STREQ("ini text", GetOption(s.c_str(), "huge", "def").Text());

    // The fallback file's texts are cut the same way.
    WriteIni(s, "ini pipes", std::string(900, '|'));
    noFatal([&] { EXPECT_EQ(pairs, GetOption(s.c_str(), "ini pipes", "").Text()); });
    EXPECT_TRUE(Mentions("\"ini pipes\""));
}

TEST(OptionTextLength, CountsWhatReadsBack) {
    EXPECT_EQ(0, OptionTextLength(nullptr));
    EXPECT_EQ(0, OptionTextLength(""));
    EXPECT_EQ(3, OptionTextLength("abc"));
    EXPECT_EQ(4, OptionTextLength("a|b"));
    EXPECT_EQ(4, OptionTextLength("a\r\nb"));
    EXPECT_EQ(4, OptionTextLength("a\rb"));
    EXPECT_EQ(2, OptionTextLength("a\nb"));
    EXPECT_TRUE(FitsOption(std::string(1021, 'a').append("|").c_str()));
    EXPECT_FALSE(FitsOption(std::string(1022, 'a').append("|").c_str()));
}

TEST_F(StoreTest, ListOptionsNamesTextValuesOnly) {
    const std::string s = Sec("List");
    SArray<SString> names;
    names.Add(SString("kept"));
    EXPECT_EQ(0, ListOptions(names, s.c_str()));  // no such section
    SetOption(s.c_str(), "alpha", "1");
    SetIntOption(s.c_str(), "number", 2);
    SetOption(s.c_str(), "beta", "");
    SetOption(s.c_str(), "gamma", "3");
    EXPECT_EQ(3, ListOptions(names, s.c_str()));
    ASSERT_EQ(4, names.Count());
    EXPECT_STREQ("kept", names[0].Text());  // appended, not replaced
    std::vector<std::string> got;
    for (int i = 1; i < names.Count(); i++) got.push_back(names[i].Text());
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), got);

    // Names of any length are listed, and the ones after a long name too.
    const std::string l = Sec("LongNames");
    std::vector<std::string> want;
    for (int length : {1, 126, 127, 128, 200, 255, 300, 1000, 2})
        want.push_back(std::string(size_t(length - 1), 'n') + char('a' + want.size()));
    for (const std::string& n : want) SetOption(l.c_str(), n.c_str(), "");
    SArray<SString> all;
    EXPECT_EQ(int(want.size()), ListOptions(all, l.c_str()));
    std::vector<std::string> listed;
    for (const SString& n : all) listed.push_back(n.Text());
    std::sort(listed.begin(), listed.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, listed);
}

TEST_F(StoreTest, DeleteValuesAndSections) {
    const std::string s = Sec("Del");
    SetOption(s.c_str(), "a", "1");
    SetIntOption(s.c_str(), "b", 2);
    DeleteOption(s.c_str(), "a");
    DeleteOption(s.c_str(), "never there");
    DeleteOption(Sec("never there").c_str(), "a");
    EXPECT_STREQ("gone", GetOption(s.c_str(), "a", "gone").Text());
    EXPECT_EQ(2, GetIntOption(s.c_str(), "b", 0));

    DeleteSection(s.c_str());
    EXPECT_EQ(0, GetIntOption(s.c_str(), "b", 0));
    DeleteSection(s.c_str());  // already gone: ignored

    // A section with a section below it is refused, as the registry does.
    SetOption(Sec("Up").c_str(), "v", "up");
    SetOption(Sec("Up\\Down").c_str(), "v", "down");
    DeleteSection(Sec("Up").c_str());
    EXPECT_STREQ("up", GetOption(Sec("Up").c_str(), "v", "").Text());
    DeleteSection(Sec("Up\\Down").c_str());
    EXPECT_STREQ("", GetOption(Sec("Up\\Down").c_str(), "v", "").Text());
    DeleteSection(Sec("Up").c_str());
    EXPECT_STREQ("", GetOption(Sec("Up").c_str(), "v", "").Text());
}

namespace {
SString Name(const std::string& base, const char* what) {
    return SString((base + "-" + what).c_str());
}
}  // namespace

TEST_F(StoreTest, OptionObjectsSaveWhenChanged) {
    // Option objects live in "Options"; these value names are private to the test.
    std::string tag = base;
    for (char& c : tag)
        if (c == '\\') c = '-';
    SString unchanged = Name(tag, "unchanged"), changedInt = Name(tag, "int"), changedStr = Name(tag, "str"),
            emptyStr = Name(tag, "empty");
    {
        IntOption a(unchanged, 5);
        EXPECT_EQ(5, a.value);
        EXPECT_EQ(0, a.changed);
        IntOption b(changedInt, 6);
        EXPECT_STREQ("i", b.Type());
        EXPECT_EQ(1, b.SetText("42abc"));
        EXPECT_EQ(42, b.value);
        EXPECT_EQ(1, b.changed);
        EXPECT_STREQ("42", b.GetText().Text());
        StrOption c(changedStr, "start");
        EXPECT_STREQ("s", c.Type());
        EXPECT_STREQ("start", c.GetText().Text());
        c.SetText("line one\r\nline two");
        StrOption d(emptyStr, "not empty");
        d.value = "";
        d.changed = 1;
        EXPECT_EQ(-1, GetIntOption("Options", changedInt, -1));  // nothing written yet
    }
    EXPECT_EQ(-1, GetIntOption("Options", unchanged, -1));
    EXPECT_EQ(42, GetIntOption("Options", changedInt, -1));
    EXPECT_STREQ("line one\r\nline two", GetOption("Options", changedStr, "").Text());
    bool found = false;
    EXPECT_EQ("", RawText("Options", emptyStr.Text(), &found));
    EXPECT_TRUE(found);  // an empty text is stored, not left out
    {
        IntOption again(changedInt, 6);  // loads what was saved
        EXPECT_EQ(42, again.value);
        again.value = -8;
        again.Save();
        EXPECT_EQ(0, again.changed);
        EXPECT_EQ(-8, GetIntOption("Options", changedInt, -1));
    }
    for (const SString& n : {unchanged, changedInt, changedStr, emptyStr}) DeleteOption("Options", n);
}

TEST_F(StoreTest, OptionsAreListedNewestFirst) {
    IntOption a("ZvTest list a", 1);
    StrOption b("ZvTest list b", "");
    ASSERT_EQ(&b, Option::First());
    EXPECT_EQ(&a, b.SClassList<Option>::next);
}
