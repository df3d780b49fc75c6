// The sites window's decisions: button order, parts, open-session counts,
// submenus, dropped shortcuts and the names a site may have.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "app/sites/site_list.h"
#include "app/site/site_names.h"
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"

namespace {

// Copies the text into std::string so that EXPECT_EQ compares contents and prints both lists when
// they differ.
std::vector<std::string> Texts(const SArray<SString>& a) {
    std::vector<std::string> out;
    for (const SString& s : a) out.push_back(s.Text());
    return out;
}

// Builds a button from a Site that is never saved here and that dies on return, so the state must
// hold its own copy of whatever SetSite takes from it.
SiteButtonState Button(const char* name, int telnet, int ftp, const char* login = "", const char* host = "h") {
    Site s;
    s.Init();
    s.name = name;
    s.telnet = telnet;
    s.ftp = ftp;
    s.login = login;
    s.host = host;
    SiteButtonState b;
    b.SetSite(s);
    return b;
}

// "_x" pins down the direction of the case folding: '_' (0x5F) comes before 'a' but after 'Z', so
// folding to upper case would put it last instead of first. A name also sorts before its own
// extensions, as in "Alpha" before "alpha2".
TEST(SiteList, NamesSortWithoutRegardToCase) {
    SArray<SString> names;
    for (const char* n : {"beta", "Alpha", "gamma", "alpha2", "Beta box", "_x", "Zeta", "delta"}) names.Add(n);
    SortSiteNames(names);
    std::vector<std::string> expected = {"_x", "Alpha", "alpha2", "beta", "Beta box", "delta", "gamma", "Zeta"};
    EXPECT_EQ(expected, Texts(names));
}

// The last pixel of a part still belongs to it: with the default width, 24 is part 1 and 25 is
// part 2. Part 3 has no right edge here, so 400 still falls in it.
TEST(SiteList, PartsFromTheLeftEdge) {
    struct { int d, part; } cases[] = {{0, 1}, {24, 1}, {25, 2}, {48, 2}, {49, 3}, {400, 3}};
    for (auto& c : cases) EXPECT_EQ(c.part, SitePartAt(c.d)) << c.d;
    // At 150 % the parts are 36 pixels wide.
    struct { int d, part; } scaled[] = {{24, 1}, {36, 1}, {37, 2}, {72, 2}, {73, 3}};
    for (auto& c : scaled) EXPECT_EQ(c.part, SitePartAt(c.d, 36)) << c.d;
}

// The label is "login on host", or the host alone when the login is empty. The name part is
// offered even on a site with Telnet switched off, unlike the Telnet and FTP parts, which follow
// the site's flags.
TEST(SiteList, LabelAndOfferedParts) {
    SiteButtonState withLogin = Button("a", 1, 0, "guest", "telnet.example.org");
    EXPECT_STREQ("guest on telnet.example.org", withLogin.label);
    EXPECT_TRUE(withLogin.Offers(SitePartTelnet));
    EXPECT_FALSE(withLogin.Offers(SitePartFtp));
    SiteButtonState hostOnly = Button("b", 0, 1, "", "ftp.example.org");
    EXPECT_STREQ("ftp.example.org", hostOnly.label);
    EXPECT_FALSE(hostOnly.Offers(SitePartTelnet));
    EXPECT_TRUE(hostOnly.Offers(SitePartName));
}

// Names wrap after spaces, break inside a word only when it is wider than a
// line, and past the last line end in "...": no name makes a button wider
// than its line. Widths: 10 per character, 30 for a "W".
TEST(SiteList, LongNamesWrapOrAreCut) {
    // Measures only the first n characters, so the wrapping code can try prefixes of a line
    // without copying them. The context argument is unused, which is why nullptr is passed for it
    // below.
    auto width = [](void*, const char* text, int n) {
        int w = 0;
        for (int i = 0; i < n; i++) w += text[i] == 'W' ? 30 : 10;
        return w;
    };
    // At a line width of 100, three "W" take 90 and a fourth would make 120, hence "WWW" and "WW".
    // The 16 "b" start a line of their own, break after 10, and the remaining 6 still leave room
    // for " cc" (90 in all). On a cut last line the dots count too: "five si" is 70 and "..." 30,
    // exactly 100.
    struct {
        std::string name;
        std::vector<std::string> lines;
        bool cut;
    } cases[] = {
        {"", {}, false},
        {"home", {"home"}, false},
        {"0123456789", {"0123456789"}, false},
        {"the old box", {"the old", "box"}, false},
        {"012345678901234", {"0123456789", "01234"}, false},
        {"WWWWW", {"WWW", "WW"}, false},
        {"aa bbbbbbbbbbbbbbbb cc", {"aa", "bbbbbbbbbb", "bbbbbb cc"}, false},
        {std::string(200, 'n'), {std::string(10, 'n'), std::string(10, 'n'), std::string(7, 'n') + "..."}, true},
        {"one two three four five six seven", {"one two", "three four", "five si..."}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the check passes only if WrapSiteName
        // really writes the flag, also when nothing is cut.
        bool cut = !c.cut;
        std::vector<SString> lines = WrapSiteName(c.name.c_str(), 100, 3, width, nullptr, &cut);
        std::vector<std::string> got;
        for (const SString& l : lines) {
            got.push_back(l.Text());
            EXPECT_LE(width(nullptr, l, l.Length()), 100);
        }
        EXPECT_EQ(c.lines, got);
        EXPECT_EQ(c.cut, cut);
    }
    Site s;
    s.name = "a long name";
    s.host = "box";
    s.login = "me";
    EXPECT_STREQ("a long name - me on box", SiteCutNameTip(s));
}

TEST(SiteList, OpenSessionCountsFollowTheReports) {
    SiteButtonState a = Button("Home", 1, 1), b = Button("home", 1, 1), c = Button("Home", 1, 0);
    SiteButtons all = {&a, &b, &c};

    // A recount forgets the kind's count and asks with the report bit.
    a.telnetOpen = 3;
    a.ftpOpen = 2;
    // The high bit 0x8000 marks a report and the low bit carries the kind, 0 for Telnet and 1 for
    // FTP. Only the count of the kind asked for is zeroed, so the 2 FTP windows survive the Telnet
    // recount.
    EXPECT_EQ(0x8000u, a.BeginRecount(0));
    EXPECT_EQ(0, a.telnetOpen);
    EXPECT_EQ(2, a.ftpOpen);
    EXPECT_EQ(0x8001u, a.BeginRecount(1));
    EXPECT_EQ(0, a.ftpOpen);

    // Two Telnet windows and one FTP window of "Home" answer; names match
    // exactly, so "home" counts nothing.
    SiteButtons changed, recount;
    // Each report stands for one window and adds one to the matching buttons. Both a and c are
    // named "Home", so each answer reaches two buttons; three answers give the six entries in
    // changed, where repeats are not merged.
    ReceiveSiteCount(all, 0x8000, "Home", changed, recount);
    ReceiveSiteCount(all, 0x8000, "Home", changed, recount);
    ReceiveSiteCount(all, 0x8001, "Home", changed, recount);
    EXPECT_EQ(2, a.telnetOpen);
    EXPECT_EQ(1, a.ftpOpen);
    EXPECT_EQ(2, c.telnetOpen);
    EXPECT_EQ(0, b.telnetOpen + b.ftpOpen);
    EXPECT_EQ(6u, changed.size());
    EXPECT_TRUE(recount.empty());

    // A window opening or closing asks for a recount of its site.
    changed.clear();
    // The same kind number without 0x8000 is a notice, not an answer: the matching buttons go into
    // recount and changed stays empty.
    ReceiveSiteCount(all, 1, "Home", changed, recount);
    EXPECT_EQ((SiteButtons{&a, &c}), recount);
    EXPECT_TRUE(changed.empty());
    recount.clear();
    // A null name or one that no button has is ignored and leaves both lists empty.
    ReceiveSiteCount(all, 0x8000, nullptr, changed, recount);
    ReceiveSiteCount(all, 0x8000, "nobody", changed, recount);
    EXPECT_TRUE(changed.empty() && recount.empty());
}

TEST(SiteList, ContextMenuGrays) {
    // Opening is grayed per kind, when the site does not offer it or already has a window of it:
    // one open Telnet window grays Telnet but leaves FTP available. Delete and edit are grayed by
    // an open session of either kind.
    struct {
        int telnet, ftp, telnetOpen, ftpOpen;
        bool grayTelnet, grayFtp, grayDelete;
    } cases[] = {
        {1, 1, 0, 0, false, false, false},
        {0, 1, 0, 0, true, false, false},
        {1, 0, 0, 0, false, true, false},
        {1, 1, 1, 0, true, false, true},
        {1, 1, 0, 2, false, true, true},
    };
    for (auto& c : cases) {
        SiteButtonState b = Button("x", c.telnet, c.ftp);
        b.telnetOpen = c.telnetOpen;
        b.ftpOpen = c.ftpOpen;
        SiteMenuGrays g = SiteMenuGraysFor(b);
        EXPECT_EQ(c.grayTelnet, g.openTelnet);
        EXPECT_EQ(c.grayFtp, g.openFtp);
        EXPECT_EQ(c.grayDelete, g.remove);
        EXPECT_EQ(c.grayDelete, g.edit);  // a rename would lose the open sessions
    }
}

TEST(SiteList, SubmenusListTheSitesInTableOrder) {
    SiteButtonState both = Button("both", 1, 1), telnet = Button("telnet", 1, 0), ftp = Button("ftp", 0, 1),
                    none = Button("none", 0, 0);
    // A command is 300 + 100 * submenu + cell, where the cell is the site's place in the whole
    // table, not in the submenu. That is why "ftp" is 403 although it comes second in the FTP
    // submenu: the number leads back to the same button from each submenu. "none" offers neither
    // kind and is left out everywhere.
    SiteButtons buttons = {&both, &telnet, &ftp, &none};
    auto show = [&](int submenu) {
        std::vector<std::string> out;
        for (auto& e : SiteSubmenuEntries(buttons, submenu, 1))
            out.push_back(std::to_string(e.command) + " " + e.name.Text() + (e.telnetBitmap ? " T" : " F"));
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"301 both T", "302 telnet T"}), show(SubmenuTelnet));
    EXPECT_EQ((std::vector<std::string>{"401 both F", "403 ftp F"}), show(SubmenuFtp));
    EXPECT_EQ((std::vector<std::string>{"501 both T", "502 telnet T", "503 ftp F"}), show(SubmenuEdit));
    EXPECT_EQ((std::vector<std::string>{"601 both T", "602 telnet T", "603 ftp F"}), show(SubmenuDelete));
    EXPECT_TRUE(SiteSubmenuEntries(SiteButtons(), SubmenuEdit, 1).empty());
    // A site with an open session cannot be edited from the submenu.
    ftp.ftpOpen = 1;
    std::vector<bool> grayed;
    for (auto& e : SiteSubmenuEntries(buttons, SubmenuEdit, 1)) grayed.push_back(e.grayed);
    EXPECT_EQ((std::vector<bool>{false, false, true}), grayed);
    // Only the Edit submenu grays its entries; the Delete entry of "ftp" stays enabled with a
    // session open, unlike the remove item of SiteMenuGraysFor.
    for (int other : {SubmenuTelnet, SubmenuFtp, SubmenuDelete})
        for (auto& e : SiteSubmenuEntries(buttons, other, 1)) EXPECT_FALSE(e.grayed) << e.command;

    // Cells from 100 on would take the next submenu's numbers.
    std::vector<SiteButtonState> many(120, Button("s", 1, 1));
    SiteButtons manyButtons;
    // Pointers are taken only from the finished vector; growing it afterwards could move the
    // states and leave them dangling.
    for (auto& b : many) manyButtons.push_back(&b);
    auto entries = SiteSubmenuEntries(manyButtons, SubmenuTelnet, 1);
    // An assertion that ends the test, because back() on an empty list is undefined.
    ASSERT_EQ(99u, entries.size());
    EXPECT_EQ(399, entries.back().command);

    int submenu = -1, cell = -1;
    // 603 - 300 = 303, which is submenu 3, cell 3. The decoder also accepts cell 0, as in 300,
    // though the entries above start at cell 1; 299 and 700 lie just outside the four submenus.
    EXPECT_TRUE(DecodeSiteCommand(603, &submenu, &cell));
    EXPECT_EQ(3, submenu);
    EXPECT_EQ(3, cell);
    EXPECT_TRUE(DecodeSiteCommand(300, &submenu, &cell));
    EXPECT_EQ(0, submenu);
    EXPECT_EQ(0, cell);
    EXPECT_FALSE(DecodeSiteCommand(299, &submenu, &cell));
    EXPECT_FALSE(DecodeSiteCommand(700, &submenu, &cell));
}

TEST(SiteNames, UnsafeNamesAreRefused) {
    // "caf\xe9" guards the control character test: where char is signed, 0xE9 is negative, and a
    // plain comparison with 0x20 would refuse it.
    for (const char* good : {"Home", "my host (work)", "a.b-c_d", "name with spaces", "caf\xe9", "100%"})
        EXPECT_TRUE(IsSafeSiteName(good)) << good;
    // Dots alone are allowed, as "a.b-c_d" shows; it is the path separators that rule out
    // "..\\..\\evil". Tab, line break and 0x7F stand for the control characters.
    for (const char* bad : {"", "..\\..\\evil", "a/b", "c:", "quo\"te", "star*", "what?", "<x>", "pipe|", "tab\t",
                            "line\nbreak", "del\x7f"})
        EXPECT_FALSE(IsSafeSiteName(bad)) << bad;
}

TEST(SiteNames, NamesFromFilesAndShortcuts) {
    // The name starts after the last separator of either kind, and only a final ".url" in either
    // case is dropped, so dots in the folder or within the name stay.
    EXPECT_STREQ("Home", SiteNameFromFilePath("C:\\Users\\me\\Desktop\\Home.url"));
    EXPECT_STREQ("my.site", SiteNameFromFilePath("C:\\x.y\\my.site.URL"));
    EXPECT_STREQ("plain", SiteNameFromFilePath("/tmp/dir/plain"));
    EXPECT_STREQ("Home (ftp)", SiteShortcutName("Home", 1));
    EXPECT_STREQ("Home (telnet)", SiteShortcutName("Home", 0));
    // The leading space belongs to the result, and the quotes keep a name such as "My Box"
    // together as one argument.
    EXPECT_STREQ(" /f \"Home\"", SiteShortcutArguments("Home", 1));
    EXPECT_STREQ(" /t \"My Box\"", SiteShortcutArguments("My Box", 0));
    EXPECT_STREQ("Zavirev Site Shortcut", SiteShortcutDescription);
}

// Fixture for dropped shortcuts: Name hands out site names and records them, TearDown removes
// those sites, and Ask stands in for the overwrite question with a prepared answer.
class SiteDropTest : public StoreTest {
protected:
    // Backslashes must go because the name is used as a file name in a path: everything up to the
    // last one would be cut off, and the site would be stored under a name that is not in the
    // list.
    std::string Name(const char* what) {
        std::string n = base + " " + what;
        std::replace(n.begin(), n.end(), '\\', ' ');
        names.push_back(n);
        return n;
    }
    // Also runs after a failed check, and for names that were refused and never stored. The base
    // class is torn down last, the reverse of construction.
    void TearDown() override {
        for (auto& n : names) Site::RemoveSite(n.c_str());
        StoreTest::TearDown();
    }
    std::vector<std::string> names;

    // Records what was asked and whether Cancel was offered. The answer is 1 for Yes, 0 for No and
    // -1 for Cancel.
    struct Asked {
        std::vector<std::string> questions;
        std::vector<int> cancelOffered;
        int answer = 1;
    };
    // Static so that it can be passed as a plain function; the test's Asked object comes in
    // through context, which must point to one.
    static int Ask(void* context, const char* question, int withCancel) {
        Asked* a = static_cast<Asked*>(context);
        a->questions.push_back(question);
        a->cancelOffered.push_back(withCancel);
        return a->answer;
    }
};

TEST_F(SiteDropTest, NewExistingCancelledAndBad) {
    std::string name = Name("dropped");
    std::string path = "C:\\Links\\" + name + ".url";
    Asked asked;
    Site stored;
    // A new name is stored without a question. The checks below load the site afresh, so they test
    // what was written and not the object handed back in stored.
    EXPECT_EQ(SiteDropAdded, AddDroppedSite(path.c_str(), "telnet://guest@box:2323", 1, Ask, &asked, stored));
    EXPECT_TRUE(asked.questions.empty());
    Site loaded;
    loaded.Load(name.c_str());
    EXPECT_STREQ("box", loaded.host);
    EXPECT_STREQ("guest", loaded.login);
    EXPECT_EQ(2323, loaded.port);
    EXPECT_TRUE(Site::Exists(name.c_str()));

    // Existing: Cancel while more follow stops, No skips, Yes overwrites.
    asked.answer = -1;
    EXPECT_EQ(SiteDropCancelled, AddDroppedSite(path.c_str(), "telnet://other:1", 1, Ask, &asked, stored));
    asked.answer = 0;
    EXPECT_EQ(SiteDropSkipped, AddDroppedSite(path.c_str(), "telnet://other:1", 0, Ask, &asked, stored));
    // Neither Cancel nor No may have touched the stored site, so the host is still the one from
    // the first drop.
    loaded.Load(name.c_str());
    EXPECT_STREQ("box", loaded.host);
    asked.answer = 1;
    EXPECT_EQ(SiteDropOverwritten, AddDroppedSite(path.c_str(), "ftp://files/pub", 0, Ask, &asked, stored));
    loaded.Load(name.c_str());
    EXPECT_STREQ("files", loaded.host);
    EXPECT_EQ(1, loaded.ftp);
    std::string question = "Site '" + name + "' already exists, overwrite ?.";
    // Three questions for four drops, since the first found no site of that name. Cancel is
    // offered only where the caller said that more shortcuts follow.
    EXPECT_EQ((std::vector<std::string>{question, question, question}), asked.questions);
    EXPECT_EQ((std::vector<int>{1, 0, 0}), asked.cancelOffered);

    // Registered although it should never be stored, so that a failing check does not leave the
    // site behind.
    std::string bad = Name("bad url");
    EXPECT_EQ(SiteDropBadUrl, AddDroppedSite(("C:\\" + bad + ".url").c_str(), "http://x/", 0, Ask, &asked, stored));
    EXPECT_FALSE(Site::Exists(bad.c_str()));
    // 70000 is above 65535, the highest TCP port.
    EXPECT_EQ(SiteDropBadPort,
              AddDroppedSite(("C:\\" + bad + ".url").c_str(), "telnet://box:70000", 0, Ask, &asked, stored));
    EXPECT_FALSE(Site::Exists(bad.c_str()));
    // Nothing is left of ".url" once the extension is dropped, which gives its own result,
    // distinct from the one for a forbidden character.
    EXPECT_EQ(SiteDropNoName, AddDroppedSite("C:\\Links\\.url", "telnet://x", 0, Ask, &asked, stored));
    EXPECT_EQ(SiteDropUnsafeName, AddDroppedSite("C:\\a\"b.url", "telnet://x", 0, Ask, &asked, stored));
    EXPECT_FALSE(Site::Exists("a\"b"));
}

// Shortcuts whose values would not read back whole, or whose file name is
// too long for a site name, are refused with the message of what is wrong.
TEST_F(SiteDropTest, OverLongValuesAreRefused) {
    // The 600 pipes are fewer than 1023 characters and are refused all the same: the limit applies
    // to the stored form, in which a pipe takes more room. A nameLength of 0 leaves the name as
    // Name made it.
    struct {
        const char* what;
        std::string url;
        size_t nameLength;
        const char* message;
    } cases[] = {
        {"host", "telnet://" + std::string(3000, 'h'), 0, "The host name is too long (at most 253 characters)."},
        {"pipes", "telnet://box/" + std::string(600, '|'), 0,
         "The remote directory is too long to be stored (at most 1023 characters)."},
        {"login", "telnet://" + std::string(1100, 'u') + "@box", 0,
         "The user name is too long to be stored (at most 1023 characters)."},
        {"name", "telnet://box", 201, "The site name is too long (at most 200 characters)."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = Name(c.what);
        // Pads the name to exactly nameLength, here 201, one more than allowed. The name must not
        // already be longer, as the unsigned subtraction would wrap round.
        if (c.nameLength) name += std::string(c.nameLength - name.size(), 'n');
        // Name recorded only the unpadded name, so the padded one is added for TearDown.
        names.push_back(name);
        Asked asked;
        Site stored;
        const char* message = nullptr;
        EXPECT_EQ(SiteDropTooLong,
                  AddDroppedSite(("C:\\Links\\" + name + ".url").c_str(), c.url.c_str(), 0, Ask, &asked, stored, &message));
        EXPECT_STREQ(c.message, message ? message : "");
        EXPECT_FALSE(Site::Exists(name.c_str()));
        SArray<SString> values;
        // Exists alone could miss a half-written site; no value at all may remain in its section.
        EXPECT_EQ(0, ListOptions(values, SiteSection(name.c_str())));
    }
}

}  // namespace

namespace {

// New and renamed sites take their place in the sorted list; the keys move
// the focus within it and type-ahead finds names by their first letters.
TEST(SiteList, InsertPlaceFocusKeysAndTypeAhead) {
    std::vector<SiteButtonState> states;
    for (const char* n : {"alpha", "Beta", "bravo", "delta", "Delta2"}) states.push_back(Button(n, 1, 1));
    SiteButtons buttons;
    // A second loop, because push_back on states may move its elements and would invalidate
    // pointers taken earlier.
    for (SiteButtonState& s : states) buttons.push_back(&s);
    // skip is the old place of a site being renamed, left out of the count, or -1 for a new site.
    // With "delta" (3) skipped, "delta1" goes before "Delta2" at 3; "zulu" with "alpha" skipped
    // ends at 4, not 5. An equal name is inserted before the existing one.
    struct {
        const char* name;
        int skip, index;
    } places[] = {
        {"_first", -1, 0}, {"Alpha", -1, 0}, {"alpha1", -1, 1}, {"bz", -1, 3},     {"zulu", -1, 5},
        {"zulu", 0, 4},    {"Beta", 1, 1},   {"aaa", 3, 0},     {"delta1", 3, 3},  {"charlie", 4, 3},
    };
    for (const auto& p : places) EXPECT_EQ(p.index, SiteInsertIndex(buttons, p.name, p.skip)) << p.name << p.skip;

    // Moves stop at the ends and do not wrap: Page Up by 9 from 4 gives 0. With no focus (-1),
    // Down goes to the first site and Up to the last.
    struct {
        int current, key, page, next;
    } moves[] = {
        {0, SiteKeyUp, 1, 0},       {0, SiteKeyDown, 1, 1},     {4, SiteKeyDown, 1, 4},   {2, SiteKeyHome, 1, 0},
        {2, SiteKeyEnd, 1, 4},      {1, SiteKeyPageDown, 3, 4}, {3, SiteKeyPageUp, 2, 1}, {4, SiteKeyPageUp, 9, 0},
        {-1, SiteKeyDown, 1, 0},    {-1, SiteKeyUp, 1, 4},
    };
    for (const auto& m : moves)
        EXPECT_EQ(m.next, SiteFocusAfterKey(m.current, 5, m.key, m.page)) << m.current << " " << m.key;
    EXPECT_EQ(-1, SiteFocusAfterKey(0, 0, SiteKeyDown, 1));

    // A single letter searches from the site after the current one and wraps round, so repeated
    // "b" alternates between 1 and 2. A repeated letter such as "bb" counts as that single letter,
    // while a longer prefix such as "BR" may stay on the current site. Without a match, as for
    // "bx", the result is -1.
    struct {
        int current;
        const char* typed;
        int found;
    } typed[] = {
        {0, "b", 1},   {1, "b", 2},  {2, "b", 1},     {0, "br", 2},    {2, "BR", 2},    {0, "del", 3},
        {0, "delta2", 4}, {1, "bb", 2}, {3, "ddd", 4}, {0, "x", -1},   {0, "bx", -1},   {3, "a", 0},
    };
    for (const auto& t : typed) EXPECT_EQ(t.found, SiteTypeAhead(buttons, t.current, t.typed)) << t.typed;
}

}  // namespace
