// Site records in the real store: the registry of the Wine prefix, the
// settings file natively.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "app/site/site.h"
#include "app/site/site_password.h"
#include "lib/settings/program_options.h"
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"

namespace {

class SiteTest : public StoreTest {
protected:
    // A site name private to this test.
    std::string Name(const char* what) {
        std::string n = base + " " + what;
        std::replace(n.begin(), n.end(), '\\', ' ');
        names.push_back(n);
        return n;
    }
    void TearDown() override {
        for (auto& n : names) {
            Site::RemoveSite(n.c_str());
            DeleteSection(n.c_str());
        }
        StoreTest::TearDown();
    }
    std::vector<std::string> Listed() {
        SArray<SString> list;
        Site::ListSites(list);
        std::vector<std::string> out;
        for (auto& s : list) out.push_back(s.Text());
        return out;
    }
    bool Listed(const std::string& n) {
        auto l = Listed();
        return std::find(l.begin(), l.end(), n) != l.end();
    }
    std::vector<std::string> names;
};

// Gives the new-site options values that differ from each other and from
// every fixed default while it lives, so that a field read from the wrong
// option shows.
class DistinctOptions {
public:
    DistinctOptions() {
        int v = 0;
        for (IntOption* o : options) {
            saved[v] = o->value;
            o->value = values[v++];
        }
    }
    ~DistinctOptions() {
        int v = 0;
        for (IntOption* o : options) o->value = saved[v++];
    }
    DistinctOptions(const DistinctOptions&) = delete;
    DistinctOptions& operator=(const DistinctOptions&) = delete;

private:
    IntOption* options[8] = {&localEchoOption,   &mapCrToNlOption,  &mapBsToDelOption,  &normalColorOption,
                             &reverseColorOption, &screenWidthOption, &screenHeightOption, &emulationOption};
    const int values[8] = {3, 4, 5, 0x16, 0x61, 100, 30, 7};
    int saved[8] = {};
};

Site EveryFieldSet(const std::string& name) {
    Site s;
    s.name = name.c_str();
    s.host = "telnet.example.org";
    s.ftpHost = "ftp.example.org";
    s.login = "guest user";
    s.password = " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~";  // every kind of printable
    s.localDir = "D:\\Downloads\\Site";
    s.remoteDir = "pub/incoming";
    s.charset = "koi8-r";
    s.ftp = 0;
    s.telnet = 1;
    s.port = 2323;
    s.localEcho = 1;
    s.mapCrToNl = 1;
    s.mapBsToDel = 1;
    s.normalColor = 0x1e;
    s.reverseColor = 0xe1;
    s.width = 132;
    s.height = 43;
    s.emulation = 1;
    s.encryption = kSiteEncryptionImplicit;
    s.certificate = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
    s.plainLoginOk = 1;
    s.protocol = SiteSsh;
    s.keyFile = "C:\\Users\\guest\\.ssh\\id_ecdsa";
    s.keepalive = 15;
    s.ftpProtocol = SiteSftp;
    s.ftpCharset = "1252";
    return s;
}

void ExpectSameSite(const Site& a, const Site& b) {
    EXPECT_STREQ(a.name, b.name);
    EXPECT_STREQ(a.host, b.host);
    EXPECT_STREQ(a.ftpHost, b.ftpHost);
    EXPECT_STREQ(a.login, b.login);
    EXPECT_STREQ(a.password, b.password);
    EXPECT_STREQ(a.localDir, b.localDir);
    EXPECT_STREQ(a.remoteDir, b.remoteDir);
    EXPECT_STREQ(a.charset, b.charset);
    EXPECT_STREQ(a.ftpCharset, b.ftpCharset);
    EXPECT_EQ(a.ftpProtocol, b.ftpProtocol);
    EXPECT_EQ(a.ftp, b.ftp);
    EXPECT_EQ(a.telnet, b.telnet);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.localEcho, b.localEcho);
    EXPECT_EQ(a.mapCrToNl, b.mapCrToNl);
    EXPECT_EQ(a.mapBsToDel, b.mapBsToDel);
    EXPECT_EQ(a.normalColor, b.normalColor);
    EXPECT_EQ(a.reverseColor, b.reverseColor);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.emulation, b.emulation);
    EXPECT_EQ(a.encryption, b.encryption);
    EXPECT_STREQ(a.certificate, b.certificate);
    EXPECT_EQ(a.plainLoginOk, b.plainLoginOk);
    EXPECT_EQ(a.protocol, b.protocol);
    EXPECT_STREQ(a.keyFile, b.keyFile);
    EXPECT_EQ(a.keepalive, b.keepalive);
}

}  // namespace

TEST_F(SiteTest, SaveAndLoadKeepEveryField) {
    Site saved = EveryFieldSet(Name("full"));
    saved.Save();
    Site loaded;
    loaded.Load(saved.name);
    ExpectSameSite(saved, loaded);
    // The password is not stored as it is.
    std::string stored = RawText(std::string("Sites\\") + saved.name.Text(), "password");
    EXPECT_EQ(std::string::npos, stored.find(saved.password.Text()));
    EXPECT_FALSE(stored.empty());

    // Saving again over the same section changes nothing.
    loaded.Save();
    Site again;
    again.Load(saved.name);
    ExpectSameSite(saved, again);

    // Copy gives every field; texts are shared, not duplicated.
    Site copy;
    copy.Copy(saved);
    ExpectSameSite(saved, copy);
    EXPECT_EQ(saved.host.Text(), copy.host.Text());
}

TEST_F(SiteTest, MissingValuesTakeTheirDefaults) {
    DistinctOptions options;
    Site s;
    s.host = "left alone";
    s.Load(Name("never stored").c_str());
    EXPECT_STREQ(Name("never stored").c_str(), s.name);
    EXPECT_STREQ("", s.host);
    EXPECT_STREQ("", s.ftpHost);
    EXPECT_STREQ("", s.login);
    EXPECT_STREQ("", s.password);
    EXPECT_STREQ("", s.localDir);  // "C:\" is for new sites only
    EXPECT_EQ(1, s.ftp);
    EXPECT_EQ(1, s.telnet);
    EXPECT_EQ(23, s.port);
    EXPECT_EQ(3, s.localEcho);
    EXPECT_EQ(4, s.mapCrToNl);
    EXPECT_EQ(5, s.mapBsToDel);
    EXPECT_EQ(0x16, s.normalColor);
    EXPECT_EQ(0x61, s.reverseColor);
    EXPECT_EQ(100, s.width);
    EXPECT_EQ(30, s.height);
    EXPECT_EQ(0, s.emulation);  // a stored site without emulation is ANSI
    // A site stored before encryption existed keeps plain FTP, and trusts
    // no certificate.
    EXPECT_EQ(kSiteEncryptionPlain, s.encryption);
    EXPECT_STREQ("", s.certificate);
    EXPECT_EQ(0, s.plainLoginOk);
    EXPECT_EQ(SiteTelnet, s.protocol);  // sites stored before SSH stay Telnet sites
    EXPECT_STREQ("", s.keyFile);
    EXPECT_EQ(60, s.keepalive);
    EXPECT_STREQ("OEM", s.charset);  // the terminal's set before the choice existed
    EXPECT_STREQ("", s.ftpCharset);  // Automatic
}

TEST_F(SiteTest, NewSiteValues) {
    DistinctOptions options;
    Site s;
    s.host = "kept";
    s.port = 99;
    s.Load("");  // an empty name only initialises
    EXPECT_STREQ("", s.name);
    EXPECT_STREQ("kept", s.host);
    EXPECT_STREQ("C:\\", s.localDir);
    EXPECT_EQ(1, s.ftp);
    EXPECT_EQ(1, s.telnet);
    EXPECT_EQ(23, s.port);
    EXPECT_EQ(3, s.localEcho);
    EXPECT_EQ(4, s.mapCrToNl);
    EXPECT_EQ(5, s.mapBsToDel);
    EXPECT_EQ(0x16, s.normalColor);
    EXPECT_EQ(0x61, s.reverseColor);
    EXPECT_EQ(100, s.width);
    EXPECT_EQ(30, s.height);
    EXPECT_EQ(7, s.emulation);
    EXPECT_STREQ("UTF-8", s.charset);
    // A new site asks for TLS and falls back to plain FTP only after asking.
    EXPECT_EQ(kSiteEncryptionIfAvailable, s.encryption);
    EXPECT_STREQ("", s.certificate);
    EXPECT_EQ(0, s.plainLoginOk);

    // The folder the program sets at start (the user's Downloads) is what
    // new sites get; an empty one changes nothing; stored sites keep theirs.
    Site::SetNewSiteLocalDir("C:\\Users\\me\\Downloads");
    Site::SetNewSiteLocalDir("");
    Site fresh;
    fresh.Init();
    EXPECT_STREQ("C:\\Users\\me\\Downloads", fresh.localDir);
    Site stored;
    stored.Load(Name("never stored").c_str());
    EXPECT_STREQ("", stored.localDir);
    Site::SetNewSiteLocalDir("C:\\");
}

TEST_F(SiteTest, ListExistsAndRemove) {
    std::string a = Name("alpha"), b = Name("beta");
    EXPECT_FALSE(Site::Exists(a.c_str()));
    Site site = EveryFieldSet(a);
    site.Save();
    EXPECT_FALSE(Site::Exists(a.c_str()));  // Save leaves the list alone
    Site::AddToList(a.c_str());
    Site::AddToList(b.c_str());
    EXPECT_TRUE(Site::Exists(a.c_str()));
    EXPECT_TRUE(Listed(a));
    EXPECT_TRUE(Listed(b));
    bool found = false;
    EXPECT_EQ("", RawText("Profiles", a, &found));  // an empty text per site
    EXPECT_TRUE(found);

    Site::RemoveSite(a.c_str());
    EXPECT_FALSE(Site::Exists(a.c_str()));
    EXPECT_FALSE(Listed(a));
    EXPECT_TRUE(Listed(b));
    Site gone;
    gone.Load(a.c_str());
    EXPECT_STREQ("", gone.host);
    EXPECT_EQ(23, gone.port);

    // A site listed only in the fallback file exists too.
    std::string c = Name("from ini");
    WriteIni("Profiles", c, "");
    EXPECT_TRUE(Site::Exists(c.c_str()));
}

// A site with a field that would not read back is not written at all; one
// stored by an earlier version with such a field loads, cut; names of every
// length are listed, and so are the sites after them.
TEST_F(SiteTest, LongFieldsAndLongNames) {
    std::string a = Name("long host");
    Site site = EveryFieldSet(a);
    site.host = std::string(1100, 'h').c_str();
    EXPECT_EQ(SiteFieldTooLong, site.Save());
    site.host = "box";
    site.remoteDir = std::string(600, '|').c_str();
    SiteFieldId field = SiteFieldNone;
    EXPECT_NE(nullptr, SiteFieldProblem(site, &field));
    EXPECT_EQ(SiteFieldRemoteDir, field);
    EXPECT_EQ(SiteFieldTooLong, site.Save());
    SArray<SString> values;
    EXPECT_EQ(0, ListOptions(values, SiteSection(a.c_str())));

    std::string old = Name("old pipes");
    WriteRawText(SiteSection(old.c_str()).Text(), "remote dir", std::string(600, '|'));
    WriteRawText(SiteSection(old.c_str()).Text(), "host", "box");
    Site::AddToList(old.c_str());
    Site loaded;
    loaded.Load(old.c_str());
    EXPECT_STREQ("box", loaded.host);
    EXPECT_EQ(OptionTextMax - 1, loaded.remoteDir.Length());  // 511 line breaks

    std::vector<std::string> want{old};
    for (size_t length : {126, 127, 128, 200, 250}) {
        std::string n = Name("name");
        n += std::string(length - n.size(), char('a' + want.size()));
        names.push_back(n);
        Site s = EveryFieldSet(n);
        EXPECT_EQ(SiteSaved, s.Save());
        Site::AddToList(n.c_str());
        want.push_back(n);
    }
    want.push_back(Name("after them"));
    Site::AddToList(want.back().c_str());
    for (const std::string& n : want) EXPECT_TRUE(Listed(n)) << n.size() << " characters";
    Site back;
    back.Load(want[4].c_str());  // 200 characters
    EXPECT_STREQ("telnet.example.org", back.host);
}

TEST_F(SiteTest, RenameMovesTheSite) {
    // As the site dialog renames: remove the old name, save, list the new.
    std::string oldName = Name("old"), newName = Name("new");
    Site s = EveryFieldSet(oldName);
    s.Save();
    Site::AddToList(oldName.c_str());
    s.name = newName.c_str();
    Site::RemoveSite(oldName.c_str());
    s.Save();
    Site::AddToList(newName.c_str());
    EXPECT_FALSE(Site::Exists(oldName.c_str()));
    Site loaded;
    loaded.Load(newName.c_str());
    ExpectSameSite(s, loaded);
}

TEST_F(SiteTest, MigrationMovesOldLayoutSites) {
    // Two sites in the older layout: their values directly below the product key.
    std::string a = Name("old one"), b = Name("old two"), current = Name("current");
    SetOption(a.c_str(), "host", "one.example.org");
    SetOption(a.c_str(), "login", "root");
    WriteLegacyText(a, "password", ScramblePassword("sekrit").Text());
    SetIntOption(a.c_str(), "port", 2300);
    SetIntOption(a.c_str(), "emulation", 1);
    SetOption(b.c_str(), "host", "two.example.org");
    SetIntOption(b.c_str(), "ftp", 0);
    Site::AddToList(a.c_str());
    Site::AddToList(b.c_str());
    // A site already in the current layout (a move cut short) stays as it is.
    Site kept = EveryFieldSet(current);
    kept.Save();
    Site::AddToList(current.c_str());

    int oldVersion = versionOption.value;
    Site::MigrateSites();
    EXPECT_EQ(kSiteLayoutVersion, versionOption.value);
    EXPECT_EQ(1, versionOption.changed);

    Site s;
    s.Load(a.c_str());
    EXPECT_STREQ("one.example.org", s.host);
    EXPECT_STREQ("root", s.login);
    EXPECT_STREQ("sekrit", s.password);
    EXPECT_EQ(2300, s.port);
    EXPECT_EQ(1, s.emulation);
    EXPECT_STREQ("OEM", GetOption(SiteSection(a.c_str()), "charset", "missing").Text());
    EXPECT_EQ(1, s.ftp);
    // Moved sites behave as before: plain FTP, with no question.
    EXPECT_EQ(kSiteEncryptionPlain, s.encryption);
    EXPECT_EQ(kSiteEncryptionPlain, GetIntOption(SiteSection(a.c_str()), "encryption", -1));
    s.Load(b.c_str());
    EXPECT_STREQ("two.example.org", s.host);
    EXPECT_EQ(0, s.ftp);
    EXPECT_EQ(0, s.emulation);
    EXPECT_STREQ("", s.localDir);
    EXPECT_EQ(kSiteEncryptionPlain, s.encryption);
    // The old keys are gone and the list is as it was.
    EXPECT_STREQ("gone", GetOption(a.c_str(), "host", "gone").Text());
    EXPECT_EQ(-1, GetIntOption(b.c_str(), "ftp", -1));
    EXPECT_TRUE(Listed(a));
    EXPECT_TRUE(Listed(b));
    Site k;
    k.Load(current.c_str());
    ExpectSameSite(kept, k);

    // Running it again (as after a start that did not get to write
    // "Version") loses nothing.
    Site::MigrateSites();
    s.Load(a.c_str());
    EXPECT_STREQ("one.example.org", s.host);
    EXPECT_STREQ("sekrit", s.password);

    versionOption.value = oldVersion;
    versionOption.changed = 0;
}

// Sites in the current layout written by the version before the terminal's
// character set was chosen: no "charset" (or an empty one), no "emulation"
// for the oldest. They keep their emulation, and "OEM" is written for them
// once, so they show what they always showed; a set they named stays.
TEST_F(SiteTest, SitesWithoutACharacterSetGetOemWritten) {
    DistinctOptions options;  // new-site values must not leak into stored sites
    std::string vt = Name("prev vt100"), plain = Name("prev ansi"), named = Name("prev koi8");
    SetOption(SiteSection(vt.c_str()), "host", "vt.example.org");
    SetIntOption(SiteSection(vt.c_str()), "emulation", 1);
    SetOption(SiteSection(plain.c_str()), "host", "ansi.example.org");
    SetOption(SiteSection(plain.c_str()), "charset", "");
    SetOption(SiteSection(named.c_str()), "host", "koi.example.org");
    SetOption(SiteSection(named.c_str()), "charset", "20866");
    for (auto* n : {&vt, &plain, &named}) Site::AddToList(n->c_str());

    // Loaded before the migration they are already OEM.
    Site s;
    s.Load(vt.c_str());
    EXPECT_STREQ("OEM", s.charset);
    EXPECT_EQ(SiteEmulationVt100, s.emulation);

    int oldVersion = versionOption.value;
    versionOption.value = 256;
    Site::MigrateSites();
    EXPECT_EQ(kSiteLayoutVersion, versionOption.value);
    EXPECT_STREQ("OEM", GetOption(SiteSection(vt.c_str()), "charset", "missing").Text());
    EXPECT_STREQ("OEM", GetOption(SiteSection(plain.c_str()), "charset", "missing").Text());
    EXPECT_STREQ("20866", GetOption(SiteSection(named.c_str()), "charset", "missing").Text());
    s.Load(vt.c_str());
    EXPECT_EQ(SiteEmulationVt100, s.emulation);
    EXPECT_STREQ("vt.example.org", s.host);
    s.Load(plain.c_str());
    EXPECT_EQ(SiteEmulationAnsi, s.emulation);
    EXPECT_STREQ("OEM", s.charset);
    // Nothing else was written into the sections.
    EXPECT_EQ(-1, GetIntOption(SiteSection(plain.c_str()), "emulation", -1));
    versionOption.value = oldVersion;
    versionOption.changed = 0;
}

TEST_F(SiteTest, MigrationMovesSitesKeptOnlyInTheIniFile) {
    // An old-layout site whose values are only in "Zavirev.ini".
    std::string name = Name("ini only");
    WriteIni(name, "host", "ini.example.org");
    WriteIni(name, "port", "2424");
    WriteIni(name, "login", "inilogin");
    Site::AddToList(name.c_str());
    int oldVersion = versionOption.value;
    Site::MigrateSites();
    EXPECT_EQ("ini.example.org", RawText(SiteSection(name.c_str()).Text(), "host"));
    Site s;
    s.Load(name.c_str());
    EXPECT_STREQ("ini.example.org", s.host);
    EXPECT_STREQ("inilogin", s.login);
    EXPECT_EQ(2424, s.port);
    versionOption.value = oldVersion;
    versionOption.changed = 0;
}

TEST_F(SiteTest, MigrationKeepsTheProgramsOwnSections) {
    // An old-layout site named like one of the program's sections shared
    // that key: its values move, the program's values stay.
    std::string optionName = Name("option");
    SetIntOption("Options", optionName.c_str(), 77);
    SetOption("Options", "host", "options.example.org");
    Site::AddToList("Options");
    int oldVersion = versionOption.value;
    Site::MigrateSites();
    Site s;
    s.Load("Options");
    EXPECT_STREQ("options.example.org", s.host);
    EXPECT_EQ(77, GetIntOption("Options", optionName.c_str(), 0));
    EXPECT_STREQ("gone", GetOption("Options", "host", "gone").Text());
    Site::RemoveSite("Options");
    DeleteOption("Options", optionName.c_str());
    versionOption.value = oldVersion;
    versionOption.changed = 0;
}

TEST_F(SiteTest, SetAsDefaultsChangesTheOptions) {
    IntOption* options[] = {&screenWidthOption, &screenHeightOption, &normalColorOption, &reverseColorOption,
                            &mapCrToNlOption,   &mapBsToDelOption,   &localEchoOption,   &emulationOption};
    int saved[8];
    for (int i = 0; i < 8; i++) saved[i] = options[i]->value;

    Site s = EveryFieldSet(Name("defaults"));
    s.SetAsDefaults();
    for (IntOption* o : options) EXPECT_EQ(1, o->changed) << o->name;
    Site fresh;
    fresh.Init();
    EXPECT_EQ(132, fresh.width);
    EXPECT_EQ(43, fresh.height);
    EXPECT_EQ(0x1e, fresh.normalColor);
    EXPECT_EQ(0xe1, fresh.reverseColor);
    EXPECT_EQ(1, fresh.mapCrToNl);
    EXPECT_EQ(1, fresh.mapBsToDel);
    EXPECT_EQ(1, fresh.localEcho);
    EXPECT_EQ(1, fresh.emulation);

    for (int i = 0; i < 8; i++) {
        options[i]->value = saved[i];
        options[i]->changed = 0;  // leave the user's options as they were
    }
}
