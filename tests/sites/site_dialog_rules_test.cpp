// The site dialogs' rules against the real store: what the fields show, what
// follows what, and what OK accepts, refuses and stores.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include <memory>
#include "app/sites/site_dialog_rules.h"
#include "app/terminal/terminal_charset.h"
#include "app/site/site_names.h"
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"

namespace {

// Fixture for the tests that press OK against the store StoreTest sets up. It remembers the site
// names a test makes, so that TearDown can remove them, and stands in for the user when the rules
// ask a question: Ask records the text and returns the answer set beforehand.
class SiteDialogTest : public StoreTest {
protected:
    // Makes a site name from the fixture's base and registers it for removal. The same text gives
    // the same name again within a test, which EncryptionChoice relies on.
    std::string Name(const char* what) {
        std::string n = base + " " + what;
        // Backslashes in the base would make the name one that the rules refuse, so they become
        // spaces.
        std::replace(n.begin(), n.end(), '\\', ' ');
        names.push_back(n);
        return n;
    }
    void TearDown() override {
        // The sites go first, while what the base fixture set up is still in place.
        for (auto& n : names) Site::RemoveSite(n.c_str());
        StoreTest::TearDown();
    }
    // A stored site as the sites window hands it to the dialog.
    Site Stored(const std::string& name, const char* host = "box.example.org") {
        Site s;
        s.Init();
        s.name = name.c_str();
        s.host = host;
        s.Save();
        Site::AddToList(name.c_str());
        // A second object is loaded, so the test edits what the store gives back and not the
        // values set above.
        Site loaded;
        loaded.Load(name.c_str());
        return loaded;
    }
    // The state from which a site is added. TerminalAndFtpFieldsStoredAndShown finds Telnet, a
    // keepalive of 60 seconds and UTF-8 in it.
    static Site Fresh() {
        Site s;
        s.Load("");
        return s;
    }
    // Sites to remove in TearDown. A test that stores a site under a name not made by Name must
    // add it here itself.
    std::vector<std::string> names;
    std::vector<std::string> questions;
    // What Ask returns to the rules; a test sets it to 1 to agree to the question.
    int answer = 0;
    // Static because the rules take a plain function and a context pointer. The context must be
    // the fixture itself, as Ok passes it.
    static int Ask(void* context, const char* q) {
        SiteDialogTest* t = static_cast<SiteDialogTest*>(context);
        t->questions.push_back(q);
        return t->answer;
    }
    DialogVerdict Ok(SiteDlgRules& rules, const SiteForm& form) { return rules.Ok(form, Ask, this); }
};

TEST_F(SiteDialogTest, FieldsShownForASite) {
    Site s = Fresh();
    s.name = "n";
    s.host = "telnet.example.org";
    s.port = 23;
    s.width = 132;
    s.height = 43;
    // The first argument is the name the site is stored under; with none the dialog adds a site,
    // with one it edits that site.
    SiteDlgRules rules("", s);
    EXPECT_STREQ("Add Site", rules.Caption());
    SiteForm f;
    rules.Fill(f);
    // The protocol's default port is shown with a suffix; another one, such as 2323 below, is
    // shown as the bare number.
    EXPECT_STREQ("23 (default)", f.port);
    EXPECT_STREQ("telnet.example.org", f.ftpHost);  // empty FTP host shows the host
    EXPECT_STREQ("132", f.width);
    EXPECT_STREQ("43", f.height);
    // The site has no FTP host of its own, so the field goes on following the host; the edited
    // site below has one, and mirroring starts off.
    EXPECT_EQ(1, rules.mirrorFtpHost);
    EXPECT_EQ(0, rules.FirstPage());

    s.port = 2323;
    s.ftpHost = "ftp.example.org";
    // With telnet off the dialog opens on page 1 instead of page 0.
    s.telnet = 0;
    SiteDlgRules edit("n", s);
    EXPECT_STREQ("Edit Site", edit.Caption());
    edit.Fill(f);
    EXPECT_STREQ("2323", f.port);
    EXPECT_STREQ("ftp.example.org", f.ftpHost);
    EXPECT_EQ(0, edit.mirrorFtpHost);
    EXPECT_EQ(1, edit.FirstPage());
    // A desktop shortcut starts a stored site: an added one has none yet.
    EXPECT_STREQ("Press OK first to store the site.", rules.DesktopShortcutRefusal());
    EXPECT_EQ(nullptr, edit.DesktopShortcutRefusal());
}

TEST_F(SiteDialogTest, FtpHostFollowsTheHostUntilTouched) {
    std::string name = Name("mirror");
    SiteDlgRules rules("", Fresh());
    SiteForm f;
    rules.Fill(f);
    // The dialog's own writes do not end the mirroring; the user's do.
    EXPECT_TRUE(rules.HostChanged());
    // The dialog sets this flag around its own write to the FTP host field. Without it the change
    // notice would count as the user's and end the mirroring.
    rules.updatingFtpHost = 1;
    rules.FtpHostChanged();
    rules.updatingFtpHost = 0;
    EXPECT_TRUE(rules.HostChanged());

    f.name = name.c_str();
    f.host = "box.example.org";
    f.ftpHost = f.host;  // what the mirror wrote
    ASSERT_EQ(DialogVerdict::Close, Ok(rules, f).kind);
    Site loaded;
    loaded.Load(name.c_str());
    EXPECT_STREQ("box.example.org", loaded.host);
    EXPECT_STREQ("", loaded.ftpHost);  // stored empty: the same as the host

    // The same notice with the flag clear is the user's edit: from here on a change of the host is
    // no longer copied.
    rules.FtpHostChanged();
    EXPECT_FALSE(rules.HostChanged());
}

TEST_F(SiteDialogTest, EmulationResetsTheSizeAndAnonymousLogin) {
    SiteForm f;
    f.width = "132";
    f.height = "50";
    f.emulation = 0;
    // Choosing an emulation overwrites whatever size was there: 132x50 becomes 80x25 for emulation
    // 0.
    SiteDlgRules::EmulationChosen(f);
    EXPECT_STREQ("80", f.width);
    EXPECT_STREQ("25", f.height);
    f.emulation = 1;
    // Emulation 1 has 24 lines where emulation 0 has 25.
    SiteDlgRules::EmulationChosen(f);
    EXPECT_STREQ("24", f.height);
    f.login = "me";
    f.password = "secret";
    // The password goes too, so that the one typed for "me" is not kept with the anonymous login.
    SiteDlgRules::AnonymousLogin(f);
    EXPECT_STREQ("anonymous", f.login);
    EXPECT_STREQ("", f.password);
}

TEST_F(SiteDialogTest, ScreenSizeLimits) {
    // Width and height each run from 1 to 256, and text that is no number is refused like 0. The
    // width is checked first: "0" by "0" reports the width alone.
    struct {
        const char* width;
        const char* height;
        int kind;
        const char* message;
        int focus;
    } cases[] = {
        {"0", "25", DialogVerdict::Refuse, "Incorrect screen width", SiteItemWidth},
        {"257", "25", DialogVerdict::Refuse, "Incorrect screen width", SiteItemWidth},
        {"wide", "25", DialogVerdict::Refuse, "Incorrect screen width", SiteItemWidth},
        {"80", "0", DialogVerdict::Refuse, "Incorrect screen height", SiteItemHeight},
        {"80", "257", DialogVerdict::Refuse, "Incorrect screen height", SiteItemHeight},
        {"0", "0", DialogVerdict::Refuse, "Incorrect screen width", SiteItemWidth},
        {"256", "256", DialogVerdict::Close, nullptr, 0},
        {"1", "1", DialogVerdict::Close, nullptr, 0},
    };
    for (auto& c : cases) {
        // Each case gets a name of its own, such as "size 257x25" after the base, so a site stored
        // by one case cannot make another fail as a duplicate.
        std::string name = Name((std::string("size ") + c.width + "x" + c.height).c_str());
        SiteDlgRules rules("", Fresh());
        SiteForm f;
        rules.Fill(f);
        f.name = name.c_str();
        f.host = "h";
        f.width = c.width;
        f.height = c.height;
        DialogVerdict v = Ok(rules, f);
        EXPECT_EQ(c.kind, v.kind) << c.width << "x" << c.height;
        // Null and empty text are different to EXPECT_STREQ, so both sides turn null into empty
        // text before they are compared.
        EXPECT_STREQ(c.message ? c.message : "", v.message ? v.message : "");
        EXPECT_EQ(c.focus, v.focus);
        if (c.message) {
            EXPECT_EQ(1, v.warning);
        }
        // The site must be in the store exactly when the dialog closes; a refusal leaves nothing
        // behind.
        EXPECT_EQ(c.kind == DialogVerdict::Close, Site::Exists(name.c_str()));
    }
}

TEST_F(SiteDialogTest, NamesAndRenames) {
    std::string a = Name("alpha"), b = Name("beta");
    Stored(a);
    Stored(b);

    // Adding a site under a listed name.
    SiteDlgRules add("", Fresh());
    SiteForm f;
    add.Fill(f);
    f.name = b.c_str();
    f.host = "other";
    DialogVerdict v = Ok(add, f);
    EXPECT_EQ(DialogVerdict::Refuse, v.kind);
    EXPECT_STREQ("Site already exists, select other name.", v.message);
    EXPECT_EQ(SiteItemName, v.focus);

    // Editing and keeping the name.
    SiteDlgRules keep(a.c_str(), Stored(a));
    keep.Fill(f);
    f.login = "guest";
    ASSERT_EQ(DialogVerdict::Close, Ok(keep, f).kind);
    Site loaded;
    loaded.Load(a.c_str());
    EXPECT_STREQ("guest", loaded.login);

    // A rename that changes only the letter case names an existing site.
    std::string upper = a;
    // Same letters and length as the stored name, so a comparison that ignores case finds the site
    // already there.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    SiteDlgRules caseOnly(a.c_str(), Stored(a));
    caseOnly.Fill(f);
    f.name = upper.c_str();
    EXPECT_STREQ("Site already exists, select other name.", Ok(caseOnly, f).message);

    // A real rename moves the site.
    std::string renamed = Name("alpha renamed");
    SiteDlgRules rename(a.c_str(), Stored(a));
    rename.Fill(f);
    f.name = renamed.c_str();
    ASSERT_EQ(DialogVerdict::Close, Ok(rename, f).kind);
    // The old record must go as the new one is written, or the rename would leave two sites.
    EXPECT_FALSE(Site::Exists(a.c_str()));
    EXPECT_TRUE(Site::Exists(renamed.c_str()));
    loaded.Load(renamed.c_str());
    EXPECT_STREQ("box.example.org", loaded.host);
}

TEST_F(SiteDialogTest, UnsafeNamesRefusedButStoredOnesKeepWorking) {
    SiteDlgRules add("", Fresh());
    SiteForm f;
    add.Fill(f);
    f.host = "h";
    // One name for each kind of refusal: a path with backslashes, a slash, a colon, a quote and a
    // control character.
    for (const char* bad : {"..\\..\\Startup\\x", "a/b", "c:d", "q\"uote", "tab\there"}) {
        f.name = bad;
        DialogVerdict v = Ok(add, f);
        EXPECT_EQ(DialogVerdict::Refuse, v.kind) << bad;
        EXPECT_STREQ(UnsafeSiteNameMessage, v.message);
        EXPECT_EQ(SiteItemName, v.focus);
        EXPECT_FALSE(Site::Exists(bad));
    }
    // A site stored under such a name by an older version can still be edited
    // under its name.
    std::string old = Name("old:style");
    SiteDlgRules edit(old.c_str(), Stored(old));
    edit.Fill(f);
    f.login = "kept";
    ASSERT_EQ(DialogVerdict::Close, Ok(edit, f).kind);
    Site loaded;
    loaded.Load(old.c_str());
    EXPECT_STREQ("kept", loaded.login);
}

// OK on a URL takes two steps. The first splits the URL into the site's fields and answers Refill
// without storing; the caller must then call Fill to show the parts, and the next OK checks and
// stores them as typed fields.
TEST_F(SiteDialogTest, UrlInTheHostField) {
    std::string name = Name("url");
    SiteDlgRules rules("", Fresh());
    SiteForm f;
    rules.Fill(f);
    f.host = "telnet://guest@box.example.org:2323";
    DialogVerdict v = Ok(rules, f);
    ASSERT_EQ(DialogVerdict::Refill, v.kind);
    EXPECT_FALSE(Site::Exists(f.host));  // nothing stored yet
    rules.Fill(f);
    EXPECT_STREQ("box.example.org", f.name);  // the empty name took the URL's host
    EXPECT_STREQ("box.example.org", f.host);
    EXPECT_STREQ("guest", f.login);
    EXPECT_STREQ("2323", f.port);
    EXPECT_EQ(1, f.telnet);
    EXPECT_EQ(0, f.ftp);

    // A second OK stores the site.
    names.push_back("box.example.org");
    // A site left under this fixed name would make the second OK refuse it as already existing.
    Site::RemoveSite("box.example.org");
    ASSERT_EQ(DialogVerdict::Close, Ok(rules, f).kind);
    Site loaded;
    loaded.Load("box.example.org");
    EXPECT_EQ(2323, loaded.port);
    EXPECT_STREQ("guest", loaded.login);

    // A name typed before keeps its place.
    SiteDlgRules named("", Fresh());
    named.Fill(f);
    f.name = name.c_str();
    f.host = "ftp://files.example.org/pub";
    ASSERT_EQ(DialogVerdict::Refill, Ok(named, f).kind);
    named.Fill(f);
    EXPECT_STREQ(name.c_str(), f.name);
    // The slash between host and path is not part of the directory: "/pub" becomes "pub".
    EXPECT_STREQ("pub", f.remoteDir);
    EXPECT_EQ(1, f.ftp);
    // An FTP URL's port reaches the FTP host field, where the connection
    // finds it.
    f.host = "ftp://files.example.org:2121/pub";
    ASSERT_EQ(DialogVerdict::Refill, Ok(named, f).kind);
    named.Fill(f);
    EXPECT_STREQ("files.example.org:2121", f.ftpHost);

    // Two different refusals: a well-formed URL whose scheme is not supported, and one of a known
    // scheme with no host before the port or with letters after its digits.
    struct {
        const char* host;
        const char* message;
    } bad[] = {
        {"news://server", "Unsupported protocol in URL"},
        {"gopher://x", "Unsupported protocol in URL"},
        {"telnet://:23", "Bad URL syntax, correct it please."},
        {"telnet://h:23x", "Bad URL syntax, correct it please."},
    };
    for (auto& c : bad) {
        SiteDlgRules r("", Fresh());
        r.Fill(f);
        f.host = c.host;
        v = Ok(r, f);
        EXPECT_EQ(DialogVerdict::Refuse, v.kind) << c.host;
        EXPECT_STREQ(c.message, v.message);
        EXPECT_EQ(SiteItemHost, v.focus);
        // A bad URL is reported without the warning mark that a wrong screen size or an over-long
        // field carries.
        EXPECT_EQ(0, v.warning);
    }
}

// IPv6 literals in the host and FTP host fields, bare or in brackets, and
// in URLs typed there.
TEST_F(SiteDialogTest, IPv6LiteralsInTheHostFields) {
    std::string name = Name("six");
    SiteDlgRules rules("", Fresh());
    SiteForm f;
    rules.Fill(f);
    f.name = name.c_str();
    // Typed as a plain host and not within a URL, so the brackets are stored as they stand. In the
    // FTP host they also separate the address from its port.
    f.host = "[2001:db8::1]";
    f.ftpHost = "[2001:db8::1]:2121";
    ASSERT_EQ(DialogVerdict::Close, Ok(rules, f).kind);
    Site loaded;
    loaded.Load(name.c_str());
    EXPECT_STREQ("[2001:db8::1]", loaded.host);
    EXPECT_STREQ("[2001:db8::1]:2121", loaded.ftpHost);

    // A bare literal that the FTP host follows: stored empty, the same host.
    std::string bare = Name("six bare");
    SiteDlgRules second("", Fresh());
    second.Fill(f);
    f.name = bare.c_str();
    // An address with a zone index after the percent sign. Its colons must not be taken for the
    // start of a port.
    f.host = "fe80::1%2";
    f.ftpHost = f.host;
    ASSERT_EQ(DialogVerdict::Close, Ok(second, f).kind);
    loaded.Load(bare.c_str());
    EXPECT_STREQ("fe80::1%2", loaded.host);
    EXPECT_STREQ("", loaded.ftpHost);

    // URLs: the literal without its brackets in the host field, with them
    // where a port follows it in the FTP host.
    SiteDlgRules url("", Fresh());
    url.Fill(f);
    f.name = name.c_str();
    f.host = "telnet://guest@[2001:db8::1]:2323";
    ASSERT_EQ(DialogVerdict::Refill, Ok(url, f).kind);
    url.Fill(f);
    EXPECT_STREQ("2001:db8::1", f.host);
    EXPECT_STREQ("guest", f.login);
    EXPECT_STREQ("2323", f.port);
    // The host shows ::1 alone, but the FTP host must show [::1]:2121, since without brackets the
    // port would read as one more group of the address.
    f.host = "ftp://[::1]:2121/pub";
    ASSERT_EQ(DialogVerdict::Refill, Ok(url, f).kind);
    url.Fill(f);
    EXPECT_STREQ("::1", f.host);
    EXPECT_STREQ("[::1]:2121", f.ftpHost);
    // In turn: a bracket never closed, text after the closing bracket that is no port, a host name
    // in brackets, and an address without brackets, whose colons cannot be told from a port's.
    for (const char* badUrl : {"telnet://[::1", "telnet://[::1]x", "ftp://[files.example.org]/", "telnet://::1"}) {
        SiteDlgRules r("", Fresh());
        r.Fill(f);
        f.host = badUrl;
        DialogVerdict v = Ok(r, f);
        EXPECT_EQ(DialogVerdict::Refuse, v.kind) << badUrl;
        EXPECT_STREQ("Bad URL syntax, correct it please.", v.message) << badUrl;
    }
    // The new-connection dialog: the name keeps the brackets.
    Site s;
    s.Init();
    NewConnForm n;
    n.url = "ftp://user@[::1]:2121/dir";
    // Page 0 reads the URL field. The site is filled in at once, with no Refill between, because
    // this dialog has no further fields to show the parts in.
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(0, n, s).kind);
    EXPECT_STREQ("ftp://user@[::1]:2121/dir", s.name);
    EXPECT_STREQ("::1", s.host);
    EXPECT_STREQ("[::1]:2121", s.ftpHost);
}

TEST_F(SiteDialogTest, RequiredFieldsAndPort) {
    SiteDlgRules rules("", Fresh());
    SiteForm f;
    rules.Fill(f);
    // The host is asked for before the name: with both empty the focus goes to the host, and to
    // the name once a host is there.
    DialogVerdict v = Ok(rules, f);
    EXPECT_EQ(DialogVerdict::Refuse, v.kind);
    EXPECT_EQ(SiteItemHost, v.focus);
    EXPECT_EQ(nullptr, v.message);  // a beep, no box
    f.host = "h";
    v = Ok(rules, f);
    EXPECT_EQ(SiteItemName, v.focus);
    EXPECT_EQ(nullptr, v.message);

    // Empty text, text that is no number, and numbers outside 1 to 65535 all fall back to 23:
    // 65535 is kept, 65536 is not. The last one is too large even for a 32-bit integer.
    struct { const char* text; int port; } ports[] = {
        {"23 (default)", 23}, {"2323", 2323}, {"", 23}, {"abc", 23}, {"0", 23}, {"65535", 65535}, {"65536", 23},
        {"99999999999", 23}};
    for (auto& p : ports) EXPECT_EQ(p.port, PortFromText(p.text)) << p.text;
}

TEST_F(SiteDialogTest, PasswordThatCannotBeStoredKeepsTheDialogOpen) {
    std::string name = Name("long password");
    SiteDlgRules rules("", Fresh());
    SiteForm f;
    rules.Fill(f);
    f.name = name.c_str();
    f.host = "h";
    // One character over the longest text an option can hold, so the refusal comes from saving the
    // site and carries that failure's message.
    f.password = std::string(OptionTextMax + 1, 'p').c_str();
    DialogVerdict v = Ok(rules, f);
    EXPECT_EQ(DialogVerdict::Refuse, v.kind);
    EXPECT_EQ(SiteItemPassword, v.focus);
    EXPECT_STREQ(SiteSaveMessage(SitePasswordTooLong), v.message);
    // The failed save must not leave a site without its password behind.
    EXPECT_FALSE(Site::Exists(name.c_str()));
}

TEST_F(SiteDialogTest, WwwHostQuestion) {
    std::string name = Name("www");
    SiteDlgRules rules("", Fresh());
    SiteForm f;
    rules.Fill(f);
    f.name = name.c_str();
    f.host = "shell.example.org";
    f.ftpHost = "www.example.org";
    // Tells the rules that the user typed the FTP host, so it stands by itself and no longer
    // follows the host field.
    rules.FtpHostChanged();
    // Agrees to the question below; the stored FTP host then has "ftp" in place of "www".
    answer = 1;
    ASSERT_EQ(DialogVerdict::Close, Ok(rules, f).kind);
    // Comparing the whole list also proves that the question was asked once and that no other came
    // with it.
    EXPECT_EQ(std::vector<std::string>{"Use \"ftp.example.org\" instead of \"www.example.org\" for FTP connections?"},
              questions);
    Site loaded;
    loaded.Load(name.c_str());
    EXPECT_STREQ("ftp.example.org", loaded.ftpHost);
}

// Over-long fields are refused with a message on the field, before anything
// is stored; a 200-character name is taken.
TEST_F(SiteDialogTest, OverLongFieldsAreRefused) {
    const std::string longHost(1100, 'h');
    // Only 604 characters, well under the 1023 of the message, and still refused below: the limit
    // counts the text as stored, where a pipe must take more than one character.
    const std::string pipes = "pub/" + std::string(600, '|');
    struct {
        const char* what;
        std::string SiteForm::*field;
        std::string value;
        const char* message;
        int focus;
    } cases[] = {
        {"plain host", nullptr, longHost, "The host name is too long (at most 253 characters).", SiteItemHost},
        {"URL host", nullptr, "telnet://" + longHost + ":23", "The host name is too long (at most 253 characters).",
         SiteItemHost},
        {"254 host", nullptr, std::string(254, 'h'), "The host name is too long (at most 253 characters).",
         SiteItemHost},
        {"ftp host", nullptr, "", "The FTP host name is too long (at most 253 characters).", SiteItemFtpHost},
        {"login", nullptr, "", "The user name is too long to be stored (at most 1023 characters).", SiteItemLogin},
        {"remote dir", nullptr, "", "The remote directory is too long to be stored (at most 1023 characters).",
         SiteItemRemoteDir},
        {"local dir", nullptr, "", "The local directory is too long to be stored (at most 1023 characters).",
         SiteItemLocalDir},
        {"name", nullptr, "", "The site name is too long (at most 200 characters).", SiteItemName},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = Name(c.what);
        SiteDlgRules rules("", Fresh());
        SiteForm f;
        rules.Fill(f);
        f.name = name.c_str();
        // A case without a value tests another field, so it gets an ordinary host that passes the
        // host check.
        f.host = c.value.empty() ? "box.example.org" : c.value.c_str();
        std::string what = c.what;
        if (what == "ftp host") f.ftpHost = std::string(260, 'f').c_str();
        if (what == "login") f.login = std::string(1100, 'l').c_str();
        if (what == "remote dir") f.remoteDir = pipes.c_str();
        if (what == "local dir") f.localDir = (std::string("C:\\") + std::string(1100, 'd')).c_str();
        // Pads the name to exactly 201 characters, one more than is allowed.
        if (what == "name") f.name = (name + std::string(201 - name.size(), 'n')).c_str();
        DialogVerdict v = Ok(rules, f);
        EXPECT_EQ(DialogVerdict::Refuse, v.kind);
        EXPECT_STREQ(c.message, v.message ? v.message : "");
        EXPECT_EQ(c.focus, v.focus);
        EXPECT_EQ(1, v.warning);
        EXPECT_FALSE(Site::Exists(f.name));
        // Looks at the site's section itself, since options written before a refusal could remain
        // there even when Exists finds no site.
        SArray<SString> values;
        EXPECT_EQ(0, ListOptions(values, SiteSection(f.name))) << "nothing half written";
    }

    // The longest host and name are taken and read back.
    std::string name = Name("");
    name += std::string(SiteNameLimit - name.size(), 'N');
    // Name registered the short form; the padded name is a different site and needs its own entry
    // for the cleanup.
    names.push_back(name);
    SiteDlgRules rules("", Fresh());
    SiteForm f;
    rules.Fill(f);
    f.name = name.c_str();
    // Exactly the limit, the accepted side of the 254-character case above.
    f.host = std::string(SiteHostLimit, 'h').c_str();
    ASSERT_EQ(DialogVerdict::Close, Ok(rules, f).kind);
    Site loaded;
    loaded.Load(name.c_str());
    EXPECT_EQ(SiteHostLimit, loaded.host.Length());
    EXPECT_TRUE(Site::Exists(name.c_str()));
}

// Needs no store fixture: NewConnOk judges the form and fills the site it is given. All three host
// fields are over-long at once, and the page number decides which one is read and gets the focus.
TEST(NewConnDialog, OverLongHostsAreRefused) {
    const std::string longHost(1100, 'h');
    NewConnForm f;
    f.url = ("telnet://" + longHost).c_str();
    f.telnetHost = longHost.c_str();
    // The limit applies to the host inside a URL too, also when the URL is typed into a host
    // field.
    f.ftpHost = ("ftp://" + longHost + "/pub").c_str();
    for (int page = 0; page < 3; page++) {
        Site s;
        s.Init();
        DialogVerdict v = NewConnOk(page, f, s);
        EXPECT_EQ(DialogVerdict::Refuse, v.kind) << page;
        EXPECT_STREQ("The host name is too long (at most 253 characters).", v.message ? v.message : "");
        EXPECT_EQ(page == 0 ? NewConnUrl : page == 1 ? NewConnTelnetHost : NewConnFtpHost, v.focus);
    }
}

TEST(NewConnDialog, EachPage) {
    Site s;
    s.Init();
    NewConnForm f;
    // URL page.
    DialogVerdict v = NewConnOk(0, f, s);
    EXPECT_EQ(DialogVerdict::Refuse, v.kind);
    EXPECT_EQ(NewConnUrl, v.focus);
    // One slash after the colon instead of two is a syntax error, although the scheme is known.
    f.url = "telnet:/x";
    v = NewConnOk(0, f, s);
    EXPECT_STREQ("Bad URL syntax, correct it please.", v.message);
    f.url = "ftp://files.example.org/pub";
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(0, f, s).kind);
    // On this page the site is named after the whole URL, on the other two after the host.
    EXPECT_STREQ("ftp://files.example.org/pub", s.name);
    EXPECT_STREQ("files.example.org", s.host);
    EXPECT_EQ(1, s.ftp);
    EXPECT_EQ(0, s.telnet);
    // A password in the URL logs in but is not part of the name.
    f.url = "ftp://bob:pw@files.example.org:2121/";
    // The same site object is filled again, so values from the first URL must be replaced and not
    // merely added to.
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(0, f, s).kind);
    EXPECT_STREQ("ftp://bob@files.example.org:2121/", s.name);
    EXPECT_STREQ("pw", s.password);
    EXPECT_STREQ("files.example.org:2121", s.ftpHost);

    // Telnet page: the host is required; "23 (default)" is port 23.
    Site t;
    t.Init();
    // The URL typed for page 0 is still in the form; page 1 ignores it and misses its own host.
    v = NewConnOk(1, f, t);
    EXPECT_EQ(NewConnTelnetHost, v.focus);
    f.telnetHost = "box.example.org";
    f.port = "23 (default)";
    f.telnetLogin = "me";
    f.telnetPassword = "pw";
    f.emulation = 1;
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(1, f, t).kind);
    EXPECT_EQ(23, t.port);
    EXPECT_STREQ("box.example.org", t.name);
    EXPECT_STREQ("me", t.login);
    EXPECT_STREQ("pw", t.password);
    EXPECT_EQ(1, t.emulation);
    EXPECT_EQ(1, t.telnet);
    EXPECT_EQ(0, t.ftp);
    // A URL typed as the host is understood.
    f.telnetHost = "telnet://guest@h2:2323";
    // With the port field empty, the port of the URL is the one that counts.
    f.port = "";
    // The object still holds the values of the previous connection; host, name, port and login
    // must all come from the URL now. The name is the bare host "h2", not the URL.
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(1, f, t).kind);
    EXPECT_STREQ("h2", t.host);
    EXPECT_STREQ("h2", t.name);
    EXPECT_EQ(2323, t.port);
    EXPECT_STREQ("guest", t.login);

    // FTP page: a host beginning with "ftp" keeps the login typed.
    Site p;
    p.Init();
    // The telnet fields are filled in by now, but page 2 does not borrow their host.
    v = NewConnOk(2, f, p);
    EXPECT_EQ(NewConnFtpHost, v.focus);
    f.ftpHost = "ftp.example.org";
    f.ftpLogin = "bob";
    f.ftpPassword = "pw";
    f.remoteDir = "pub";
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(2, f, p).kind);
    EXPECT_STREQ("ftp.example.org", p.host);
    EXPECT_STREQ("bob", p.login);
    EXPECT_STREQ("pw", p.password);
    EXPECT_STREQ("pub", p.remoteDir);
    EXPECT_EQ(1, p.ftp);
    EXPECT_EQ(0, p.telnet);
}

}  // namespace

// The FTP page's "Encryption": its four entries in order, each the site's
// value, shown and taken back; an unknown stored value shows as plain FTP.
TEST_F(SiteDialogTest, EncryptionChoice) {
    const struct {
        const char* text;
        int value;
    } choices[] = {{"Use explicit TLS if available", kSiteEncryptionIfAvailable},
                   {"Require explicit TLS", kSiteEncryptionExplicit},
                   {"Require implicit TLS", kSiteEncryptionImplicit},
                   {"Plain FTP (insecure)", kSiteEncryptionPlain}};
    // Checks both directions for each entry: list position to stored value, and stored value back
    // to position. The order of the list is thus part of the rule, since the dialog works by
    // position.
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(choices[i].text, kEncryptionChoices[i]);
        EXPECT_EQ(choices[i].value, EncryptionOfChoice(i));
        EXPECT_EQ(i, ChoiceOfEncryption(choices[i].value));
    }
    // 17 is none of the four values, so it falls to the last entry, position 3.
    EXPECT_EQ(3, ChoiceOfEncryption(17));

    Site s = Fresh();
    s.name = Name("tls").c_str();
    s.host = "files.example.org";
    s.encryption = kSiteEncryptionImplicit;
    SiteDlgRules rules("", s);
    SiteForm f;
    rules.Fill(f);
    EXPECT_EQ(kSiteEncryptionImplicit, f.encryption);
    // Differs from both the value set above and a fresh site's start, if that is another, so the
    // load below proves that the form's choice was stored.
    f.encryption = kSiteEncryptionExplicit;
    ASSERT_EQ(DialogVerdict::Close, Ok(rules, f).kind);
    Site stored;
    stored.Load(Name("tls").c_str());
    EXPECT_EQ(kSiteEncryptionExplicit, stored.encryption);
}

// The terminal page's protocol: SSH's port 22 follows the choice while the
// port is still the other protocol's default, a chosen port stays, and the
// field's text falls back to the protocol's own default.
TEST_F(SiteDialogTest, TerminalProtocolAndItsDefaultPort) {
    // Each row gives the port text, the protocol before and after the choice, and the text
    // expected. "23" follows a change from Telnet to SSH because it is Telnet's default, with or
    // without the suffix; "22" under Telnet is not, so it stays.
    const struct {
        const char* port;
        int before, now;
        const char* after;
    } cases[] = {
        {"23 (default)", SiteTelnet, SiteSsh, "22 (default)"},
        {"22 (default)", SiteSsh, SiteTelnet, "23 (default)"},
        {"23", SiteTelnet, SiteSsh, "22 (default)"},
        {"", SiteTelnet, SiteSsh, "22 (default)"},
        {"2323", SiteTelnet, SiteSsh, "2323"},
        {"2222", SiteSsh, SiteTelnet, "2222"},
        {"22", SiteTelnet, SiteSsh, "22"},  // typed for Telnet: the user's
        {"23", SiteSsh, SiteTelnet, "23"},
        {"23 (default)", SiteTelnet, SiteTelnet, "23 (default)"},
    };
    for (const auto& c : cases) {
        SString port(c.port);
        // Rewrites the port text in place, and needs the old protocol to tell a default from a
        // port the user chose.
        TerminalProtocolChosen(port, c.before, c.now);
        EXPECT_STREQ(c.after, port) << c.port << " " << c.before << "->" << c.now;
    }
    // Without a usable number the port falls back to the default of the protocol passed in: "abc"
    // is 22 for SSH and 23 for Telnet.
    EXPECT_EQ(22, PortFromText("22 (default)", SiteSsh));
    EXPECT_EQ(22, PortFromText("abc", SiteSsh));
    EXPECT_EQ(23, PortFromText("abc", SiteTelnet));
    EXPECT_STREQ("22 (default)", PortText(22, SiteSsh));
    // The suffix appears only when the port is the default of this very protocol; 22 is an
    // ordinary number for Telnet.
    EXPECT_STREQ("22", PortText(22, SiteTelnet));
    EXPECT_STREQ("23", PortText(23, SiteSsh));
}

// Every new field of both pages shown for a site, changed and stored, and
// read back as the site dialog shows it again.
TEST_F(SiteDialogTest, TerminalAndFtpFieldsStoredAndShown) {
    std::string name = Name("ssh fields");
    Site fresh = Fresh();
    SiteDlgRules add("", fresh);
    SiteForm f;
    add.Fill(f);
    EXPECT_EQ(SiteTelnet, f.protocol);
    EXPECT_EQ(SiteFtp, f.ftpProtocol);
    EXPECT_STREQ("60", f.keepalive);
    EXPECT_STREQ("", f.keyFile);
    EXPECT_STREQ("UTF-8", f.charset);   // new sites
    EXPECT_STREQ("", f.ftpCharset);     // Automatic

    f.name = name.c_str();
    f.host = "shell.example.org";
    f.protocol = SiteSsh;
    // The form already holds the new protocol, so the earlier one is passed along. The port goes
    // from "23 (default)" to "22 (default)", which is stored as 22 below.
    TerminalProtocolChosen(f, SiteTelnet);
    f.keyFile = "C:\\Users\\me\\.ssh\\id ecdsa";
    f.keepalive = "15";
    f.emulation = SiteEmulationXterm;
    // The form carries the stored value, here a code page number, and not the label the list shows
    // for it.
    f.charset = "1251";
    f.ftpProtocol = SiteSftp;
    f.ftpCharset = "932";
    ASSERT_EQ(DialogVerdict::Close, Ok(add, f).kind);

    Site stored;
    stored.Load(name.c_str());
    EXPECT_EQ(SiteSsh, stored.protocol);
    EXPECT_EQ(22, stored.port);
    EXPECT_STREQ("C:\\Users\\me\\.ssh\\id ecdsa", stored.keyFile);
    EXPECT_EQ(15, stored.keepalive);
    EXPECT_EQ(SiteEmulationXterm, stored.emulation);
    EXPECT_STREQ("1251", stored.charset);
    EXPECT_EQ(SiteSftp, stored.ftpProtocol);
    EXPECT_STREQ("932", stored.ftpCharset);

    SiteDlgRules edit(name.c_str(), stored);
    // A new form, so what is checked below can only have come from the stored site through Fill.
    SiteForm shown;
    edit.Fill(shown);
    EXPECT_EQ(SiteSsh, shown.protocol);
    EXPECT_STREQ("22 (default)", shown.port);
    EXPECT_STREQ("15", shown.keepalive);
    EXPECT_STREQ(f.keyFile, shown.keyFile);
    EXPECT_EQ(SiteEmulationXterm, shown.emulation);
    EXPECT_STREQ("1251", shown.charset);
    EXPECT_EQ(SiteSftp, shown.ftpProtocol);
    EXPECT_STREQ("932", shown.ftpCharset);

    // Keepalive: seconds from 0 (none) to a day; anything else is refused
    // on its field and nothing is stored.
    const struct {
        const char* text;
        int stored;  // -1: refused
    } keepalives[] = {{"0", 0}, {"86400", 86400}, {"", -1}, {"-1", -1}, {"abc", -1}, {"86401", -1},
                      {"99999999999999", -1}, {"1 0", -1}};
    for (const auto& k : keepalives) {
        shown.keepalive = k.text;
        shown.login = k.text;  // shows whether the site was stored
        DialogVerdict v = Ok(edit, shown);
        // Reloaded after each OK, so the checks below see the store and not the form.
        stored.Load(name.c_str());
        if (k.stored < 0) {
            EXPECT_EQ(DialogVerdict::Refuse, v.kind) << k.text;
            EXPECT_EQ(SiteItemKeepalive, v.focus);
            EXPECT_STREQ(BadKeepaliveMessage, v.message);
            EXPECT_STRNE(k.text, stored.login);
        } else {
            EXPECT_EQ(DialogVerdict::Close, v.kind) << k.text;
            EXPECT_EQ(k.stored, stored.keepalive);
        }
    }

    // A key file name too long to read back is refused on its field.
    shown.keepalive = "60";
    shown.keyFile = std::string(OptionTextMax + 1, 'k').c_str();
    DialogVerdict v = Ok(edit, shown);
    EXPECT_EQ(DialogVerdict::Refuse, v.kind);
    EXPECT_EQ(SiteItemKeyFile, v.focus);
}

// The character set lists: what each begins with, every named code page
// one the terminal can open, and stored values found without regard to case
// or kept as an entry of their own.
TEST_F(SiteDialogTest, CharacterSetLists) {
    // The second argument is the site's stored value; the list gets an extra entry when it matches
    // none of the usual ones.
    std::vector<CharsetChoice> terminal = CharsetChoices(false, "UTF-8");
    ASSERT_GE(terminal.size(), 4u);
    EXPECT_STREQ("UTF-8", terminal[0].text);
    EXPECT_STREQ("OEM", terminal[1].value);
    EXPECT_STREQ("Windows ANSI", terminal[2].text);
    EXPECT_STREQ("ANSI", terminal[2].value);
    for (const CharsetChoice& c : terminal) {
        // Every value on offer must open, or a site could be stored with a character set its
        // terminal cannot use. The opened object belongs to the caller, so it is held in a
        // unique_ptr.
        std::unique_ptr<TerminalCharset> set(TerminalCharset::Open(c.value));
        EXPECT_TRUE(set != nullptr) << c.text.Text() << " " << c.value.Text();
    }
    std::vector<CharsetChoice> ftp = CharsetChoices(true, "");
    EXPECT_STREQ("Automatic", ftp[0].text);
    EXPECT_STREQ("", ftp[0].value);
    // Equal sizes hold because each list has one entry the other lacks.
    EXPECT_EQ(terminal.size(), ftp.size());  // Automatic in place of OEM
    for (const CharsetChoice& c : ftp) EXPECT_STRNE("OEM", c.value);

    // Matching ignores case but goes by the stored value, not by a character set's usual name:
    // "20866" finds KOI8-R, while "koi8-r" becomes an entry of its own. "OEM" is an extra for FTP,
    // whose list does not offer it.
    const struct {
        bool forFtp;
        const char* stored;
        const char* entry;  // the text of the entry chosen
        bool extra;         // shown as an entry of its own
    } cases[] = {
        {false, "utf-8", "UTF-8", false},
        {false, "", "OEM", false},
        {false, "ansi", "Windows ANSI", false},
        {false, "1251", "Cyrillic (Windows-1251)", false},
        {false, "20866", "Cyrillic (KOI8-R)", false},
        {false, "koi8-r", "koi8-r", true},
        {true, "", "Automatic", false},
        {true, "UTF-8", "UTF-8", false},
        {true, "932", "Japanese (Shift-JIS)", false},
        {true, "OEM", "OEM", true},
    };
    for (const auto& c : cases) {
        std::vector<CharsetChoice> list = CharsetChoices(c.forFtp, c.stored);
        // The position is valid for a list built with the same two arguments, so the dialog must
        // pass the same ones to both calls.
        int i = ChoiceOfCharset(c.forFtp, c.stored);
        // The conversion to size_t turns a negative position into a huge one, which fails here
        // before it is used as an index.
        ASSERT_LT(size_t(i), list.size()) << c.stored;
        EXPECT_STREQ(c.entry, list[size_t(i)].text) << c.stored;
        // UTF-8 is in both lists, so a list built for it has no extra entry and serves as the
        // measure: one longer means that an entry was added.
        EXPECT_EQ(c.extra, list.size() == CharsetChoices(c.forFtp, "UTF-8").size() + 1) << c.stored;
        if (c.extra) {
            // The extra entry goes to the end, leaving the positions of the others unchanged.
            EXPECT_EQ(int(list.size()) - 1, i);
            EXPECT_STREQ(c.stored, list[size_t(i)].value);
        }
    }
}

// The new-connection dialog's terminal and FTP pages take the protocol,
// character sets and key file; an ssh:// URL in the host field names its
// own protocol and port.
TEST_F(SiteDialogTest, NewConnectionProtocolsAndCharacterSets) {
    NewConnForm f;
    f.telnetHost = "shell.example.org";
    f.protocol = SiteSsh;
    f.port = "22 (default)";
    f.emulation = SiteEmulationXterm;
    f.charset = "UTF-8";
    f.keyFile = "/home/me/.ssh/id_ed25519";
    Site s = Fresh();
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(1, f, s).kind);
    EXPECT_EQ(SiteSsh, s.protocol);
    EXPECT_EQ(22, s.port);
    EXPECT_EQ(SiteEmulationXterm, s.emulation);
    EXPECT_STREQ("UTF-8", s.charset);
    EXPECT_STREQ("/home/me/.ssh/id_ed25519", s.keyFile);
    EXPECT_EQ(60, s.keepalive);
    // The flag stands for the terminal side of the site as a whole and is on for SSH as well; the
    // protocol field tells the two apart.
    EXPECT_EQ(1, s.telnet);

    f.protocol = SiteTelnet;
    // The form says Telnet and port 23; the URL below must win over both and give SSH on 2222.
    f.port = "23 (default)";
    f.telnetHost = "ssh://me@shell.example.org:2222";
    // Starts from a new site, so the SSH protocol checked below comes from the URL and not from
    // the connection before.
    s = Fresh();
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(1, f, s).kind);
    EXPECT_EQ(SiteSsh, s.protocol);
    EXPECT_EQ(2222, s.port);
    EXPECT_STREQ("me", s.login);

    NewConnForm g;
    g.ftpHost = "files.example.org:2022";
    g.ftpProtocol = SiteSftp;
    g.ftpCharset = "1252";
    s = Fresh();
    ASSERT_EQ(DialogVerdict::Close, NewConnOk(2, g, s).kind);
    EXPECT_EQ(SiteSftp, s.ftpProtocol);
    EXPECT_STREQ("1252", s.ftpCharset);
    // The port stays attached to the host as it was typed, unlike a port in a URL on the terminal
    // page, which goes into the port field.
    EXPECT_STREQ("files.example.org:2022", s.host);
    EXPECT_EQ(1, s.ftp);
}
