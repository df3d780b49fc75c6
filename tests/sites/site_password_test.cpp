// The stored forms of a site password.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "app/site/site.h"
#include "app/site/site_password.h"
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"
#ifdef _WIN32
#include "tests/support/system_readers_win32.h"
#endif

TEST(PasswordScrambling, KnownValues) {
    // Worked out by hand from the rule with the multiplier 37: the key starts
    // at length * 37 mod 128 and is multiplied by 37 after each byte.
    struct {
        const char* plain;
        const char* scrambled;
    } cases[] = {
        {"", ""},
        {"a", "\x86"},
        {"secret", "\xd1\xfb\x91\x98\xe3\xaa"},
        {"P@ss w0rd!~", "\xe7\x93\xf2\xce\xc7\x9a\xbf\x9d\x9b\x94\x9d"},
    };
    for (auto& c : cases) {
        EXPECT_STREQ(c.scrambled, ScramblePassword(c.plain).Text()) << c.plain;
        EXPECT_STREQ(c.plain, UnscramblePassword(c.scrambled).Text()) << c.plain;
    }
    // Every printable character at every position comes back, and no
    // stored byte is a line break, "|" or below 128.
    std::string all;
    for (int c = 32; c < 127; c++) all += char(c);
    for (size_t len = 1; len <= all.size(); len += 7) {
        std::string plain = all.substr(all.size() - len);
        SString s = ScramblePassword(plain.c_str());
        ASSERT_EQ(int(len), s.Length());
        for (int i = 0; i < s.Length(); i++) EXPECT_GE(s[i], 128);
        EXPECT_EQ(plain, UnscramblePassword(s).Text());
    }
    // Only the low 7 bits survive.
    EXPECT_STREQ("A", UnscramblePassword(ScramblePassword("\xc1")).Text());
}

TEST(Base64, Rfc4648Vectors) {
    struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto& c : cases) {
        EXPECT_STREQ(c.encoded, EncodeBase64(reinterpret_cast<const unsigned char*>(c.plain), int(strlen(c.plain))).Text());
        unsigned char out[16] = {};
        EXPECT_EQ(int(strlen(c.plain)), DecodeBase64(c.encoded, out, 16));
        EXPECT_EQ(0, memcmp(out, c.plain, strlen(c.plain)));
    }
    unsigned char out[4];
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "=Zg="}) EXPECT_EQ(-1, DecodeBase64(bad, out, 4)) << bad;
    EXPECT_EQ(-1, DecodeBase64("Zm9vYmFy", out, 4));  // does not fit
}

namespace {
class PasswordStore : public StoreTest {
protected:
    std::string SiteName() {
        std::string n = base + " password";
        for (char& c : n)
            if (c == '\\') c = ' ';
        return n;
    }
    void TearDown() override {
        Site::RemoveSite(SiteName().c_str());
        StoreTest::TearDown();
    }
};
}  // namespace

TEST_F(PasswordStore, OldScrambledPasswordsStayReadable) {
    // A site stored by the scrambling loads, and is stored in the current
    // form when saved again.
    std::string name = SiteName(), section = "Sites\\" + name;
    SetOption(section.c_str(), "host", "h");
    WriteLegacyText(section, "password", "\xe7\x93\xf2\xce\xc7\x9a\xbf\x9d\x9b\x94\x9d");
    Site s;
    s.Load(name.c_str());
    EXPECT_STREQ("P@ss w0rd!~", s.password);
    s.Save();
    std::string stored = RawText(section, "password");
#ifdef _WIN32
    EXPECT_EQ(0u, stored.find("DPAPI:"));
#else
    EXPECT_EQ("\xe7\x93\xf2\xce\xc7\x9a\xbf\x9d\x9b\x94\x9d", stored);
#endif
    Site again;
    again.Load(name.c_str());
    EXPECT_STREQ("P@ss w0rd!~", again.password);

    // An empty password is stored as an empty text.
    again.password = "";
    again.Save();
    bool found = false;
    EXPECT_EQ("", RawText(section, "password", &found));
    EXPECT_TRUE(found);
}

#ifdef _WIN32
TEST_F(PasswordStore, WindowsStoresTheProtectedForm) {
    std::string name = SiteName(), section = "Sites\\" + name;
    Site s;
    s.Init();
    s.name = name.c_str();
    s.password = "correct horse \xc3\xa9 battery";  // all 8 bits survive this form
    s.Save();
    std::string stored = RawText(section, "password");
    ASSERT_EQ(0u, stored.find("DPAPI:"));
    EXPECT_EQ(std::string::npos, stored.find("horse"));
    EXPECT_EQ(std::string::npos, stored.find_first_of("|\r\n"));

    // The system itself reads the stored text back to the password.
    unsigned char blob[1024];
    int n = DecodeBase64(stored.c_str() + 6, blob, sizeof blob);
    ASSERT_GT(n, 0);
    std::string plain;
    ASSERT_TRUE(SystemUnprotect(blob, n, plain));
    EXPECT_EQ("correct horse \xc3\xa9 battery", plain);

    Site loaded;
    loaded.Load(name.c_str());
    EXPECT_STREQ("correct horse \xc3\xa9 battery", loaded.password);

    // The protected form outgrows a stored text near 575 characters.
    EXPECT_EQ(SiteSaved, Site::CheckPassword(std::string(500, 'p').c_str()));
    EXPECT_EQ(SitePasswordTooLong, Site::CheckPassword(std::string(600, 'p').c_str()));

    // A protected value that is damaged gives no password, not garbage.
    SetOption(section.c_str(), "password", "DPAPI:AAAA");
    loaded.Load(name.c_str());
    EXPECT_STREQ("", loaded.password);
}
#else
TEST_F(PasswordStore, ProtectedFormFromWindowsIsNotGuessed) {
    std::string name = SiteName(), section = "Sites\\" + name;
    SetOption(section.c_str(), "password", "DPAPI:AQAAANCMnd8BFdERjHoAwE/Cl+s=");
    Site s;
    s.Load(name.c_str());
    EXPECT_STREQ("", s.password);
}
#endif

TEST_F(PasswordStore, PasswordThatCannotBeStoredKeepsTheStoredOne) {
    std::string name = SiteName(), section = "Sites\\" + name;
    Site s;
    s.Init();
    s.name = name.c_str();
    s.host = "first.example.org";
    s.password = "before";
    ASSERT_EQ(SiteSaved, s.Save());
    std::string before = RawText(section, "password");
    ASSERT_FALSE(before.empty());

    // Far beyond what a stored text holds in either form.
    std::string tooLong(1200, 'p');
    EXPECT_EQ(SitePasswordTooLong, Site::CheckPassword(tooLong.c_str()));
    s.password = tooLong.c_str();
    s.host = "second.example.org";
    EXPECT_EQ(SitePasswordTooLong, s.Save());
    EXPECT_EQ(before, RawText(section, "password"));
    EXPECT_STREQ("The password is too long to be stored. The password stored before is kept.",
                 SiteSaveMessage(SitePasswordTooLong));
    Site loaded;
    loaded.Load(name.c_str());
    EXPECT_STREQ("before", loaded.password);
    EXPECT_STREQ("second.example.org", loaded.host);  // the other fields are saved
    EXPECT_EQ(SiteSaved, Site::CheckPassword("short"));
}

