// File names in the connection's character set, against the scripted
// server: which set is chosen (FEAT, OPTS UTF8 ON, the caller's choice),
// names decoded from listings and encoded into commands, and names that do
// not survive.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/ftp/ftp_client.h"
#include "tests/ftp/ftp_hostile_server.h"

using namespace zinet;

namespace {

std::string Line(const std::string& name) {
    return "-rw-r--r--    1 999      995             5 Jan 15  2020 " + name + "\r\n";
}

const char* kFeatUtf8 = "211-Features:\r\n SIZE\r\n UTF8\r\n211 End";
const char* kFeatPlain = "211-Features:\r\n SIZE\r\n211 End";

struct Listed {
    std::string name;
    bool replaced;
};

class NamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = InternetOpen("Zavirev", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override {
        if (conn) InternetCloseHandle(conn);
        if (session) InternetCloseHandle(session);
    }
    HINTERNET Connect(const HostileFtpServer& server, const char* charset) {
        FtpTlsOptions options;
        options.charset = charset;
        return FtpConnectTls(session, "127.0.0.1", server.Port(), "user", "secret", 0, 0, options);
    }
    std::string Charset() {
        std::string name;
        EXPECT_TRUE(FtpGetCharset(conn, &name));
        return name;
    }
    std::vector<Listed> List() {
        std::vector<Listed> out;
        FIND_DATA fd;
        HINTERNET find = FtpFindFirstFile(conn, "", &fd, INTERNET_FLAG_RELOAD, 0);
        if (!find) return out;
        do {
            std::string full;
            FtpFindFullName(find, &full);
            out.push_back({full, (fd.dwReserved1 & FIND_DATA_NAME_REPLACED) != 0});
        } while (InternetFindNextFile(find, &fd));
        InternetCloseHandle(find);
        return out;
    }
    HINTERNET session = nullptr;
    HINTERNET conn = nullptr;
};

// Which set a connection ends up with, and whether OPTS UTF8 ON was sent.
TEST_F(NamesTest, CharsetChoice) {
    struct Case {
        const char* charset;
        const char* feat;  // null: the server has no FEAT
        const char* opts;  // the answer to OPTS; null: the usual "502"
        const char* result;
        int optsSent;
    } cases[] = {
        {"", kFeatUtf8, "200 UTF8 set to on", "UTF-8", 1},
        {"Automatic", kFeatUtf8, "501 no such option", "UTF-8", 1},  // offered: refusing the option changes nothing
        {"", kFeatPlain, "200 UTF8 set to on", "1252", 0},           // not offered, not asked
        {"", nullptr, "200 UTF8 set to on", "UTF-8", 1},             // no FEAT: asked, and it said yes
        {"", nullptr, nullptr, "1252", 1},                           // no FEAT, and no
        {"UTF-8", kFeatPlain, nullptr, "UTF-8", 0},
        {"utf8", kFeatUtf8, "200 ok", "UTF-8", 1},
        {"28591", kFeatUtf8, "200 ok", "28591", 0},                  // a forced set asks for nothing
        {"932", kFeatPlain, nullptr, "932", 0},
        {"ANSI", kFeatUtf8, nullptr, "1252", 0},
        {"OEM", kFeatUtf8, nullptr, "437", 0},
    };
    for (const Case& c : cases) {
        HostileFtpServer::Script script;
        script.replies["FEAT"] = c.feat ? c.feat : "500 FEAT not understood";
        if (c.opts) script.replies["OPTS"] = c.opts;
        HostileFtpServer server(script);
        conn = Connect(server, c.charset);
        ASSERT_NE(conn, nullptr) << c.charset << " " << LastError();
        EXPECT_EQ(Charset(), c.result) << "\"" << c.charset << "\" " << (c.feat ? c.feat : "no FEAT");
        EXPECT_EQ(server.Count("OPTS"), c.optsSent) << c.charset;
        if (c.optsSent) EXPECT_EQ(server.LastArgument("OPTS"), "UTF8 ON");
        InternetCloseHandle(conn);
        conn = nullptr;
    }
}

TEST_F(NamesTest, UnknownCharsetFailsTheConnect) {
    HostileFtpServer::Script script;
    HostileFtpServer server(script);
    for (const char* name : {"Klingon", "0", "70000", "12345"}) {
        EXPECT_EQ(Connect(server, name), nullptr) << name;
        EXPECT_EQ(LastError(), DWORD(ERROR_INVALID_PARAMETER)) << name;
    }
    EXPECT_EQ(server.Count("USER"), 0);
}

// Listings in three sets: each name decoded once, and the same name given
// back reaches the server as the bytes it listed.
TEST_F(NamesTest, ListingsDecodedAndNamesEncodedBack) {
    struct Case {
        const char* charset;
        const char* feat;
        std::string wire;  // the name as the server lists it
        std::string name;  // as the caller sees it
    } cases[] = {
        {"", kFeatUtf8, "caf\xC3\xA9-na\xC3\xAFve.txt", "café-naïve.txt"},
        {"", kFeatUtf8, "\xF0\x9F\x98\x80 e\xCC\x81.txt", "😀 e\u0301.txt"},
        {"28591", kFeatUtf8, "caf\xE9-na\xEFve.txt", "café-naïve.txt"},
        {"", kFeatPlain, "caf\xE9.txt", "café.txt"},  // Automatic without UTF8: the ANSI code page
        {"932", kFeatPlain, "\x93\xFA\x96\x7B\x8C\xEA.txt", "日本語.txt"},
        {"1251", kFeatPlain, "\xF4\xE0\xE9\xEB.txt", "файл.txt"},
    };
    for (const Case& c : cases) {
        HostileFtpServer::Script script;
        script.replies["FEAT"] = c.feat;
        std::string wire = c.wire;
        script.listing = [wire](const std::string&) { return Line("plain.txt") + Line(wire); };
        script.replies["DELE"] = "250 deleted";
        script.replies["MDTM"] = "213 20200115120000";
        HostileFtpServer server(script);
        conn = Connect(server, c.charset);
        ASSERT_NE(conn, nullptr) << LastError();
        std::vector<Listed> listed = List();
        ASSERT_EQ(listed.size(), 2u) << c.name;
        EXPECT_EQ(listed[1].name, c.name);
        EXPECT_FALSE(listed[1].replaced) << c.name;
        EXPECT_TRUE(FtpDeleteFile(conn, c.name.c_str())) << c.name << " " << LastError();
        EXPECT_EQ(server.LastArgument("DELE"), c.wire);
        FILETIME t;
        EXPECT_TRUE(FtpGetModifiedTime(conn, ("/dir/" + c.name).c_str(), &t));
        EXPECT_EQ(server.LastArgument("MDTM"), "/dir/" + c.wire);
        InternetCloseHandle(conn);
        conn = nullptr;
    }
}

// A name the set cannot carry is refused before anything is sent; it is
// never sent as some other name.
TEST_F(NamesTest, NameTheSetLacksIsNotSent) {
    HostileFtpServer::Script script;
    script.replies["DELE"] = "250 deleted";
    script.replies["MKD"] = "257 \"x\" created";
    HostileFtpServer server(script);
    conn = Connect(server, "28591");
    ASSERT_NE(conn, nullptr);
    for (const char* name : {"日本語.txt", "na\xC4\xB1ve.txt", "\xF0\x9F\x98\x80.txt"}) {
        EXPECT_FALSE(FtpDeleteFile(conn, name)) << name;
        EXPECT_EQ(LastError(), DWORD(FTP_ERROR_NAME_NOT_REPRESENTABLE)) << name;
        EXPECT_FALSE(FtpCreateDirectory(conn, name));
        EXPECT_FALSE(FtpRenameFile(conn, "a.txt", name));
        EXPECT_FALSE(FtpPutFile(conn, "/nonexistent-local", name, FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(LastError(), DWORD(FTP_ERROR_NAME_NOT_REPRESENTABLE)) << name;
    }
    EXPECT_EQ(server.Count("DELE") + server.Count("MKD") + server.Count("RNFR") + server.Count("STOR"), 0);
    // Not UTF-8 at all, on a UTF-8 connection.
    InternetCloseHandle(conn);
    conn = Connect(server, "UTF-8");
    ASSERT_NE(conn, nullptr);
    EXPECT_FALSE(FtpDeleteFile(conn, "caf\xE9"));
    EXPECT_EQ(LastError(), DWORD(FTP_ERROR_NAME_NOT_REPRESENTABLE));
    EXPECT_EQ(server.Count("DELE"), 0);
    // And the connection goes on.
    EXPECT_TRUE(FtpDeleteFile(conn, "café"));
    EXPECT_EQ(server.LastArgument("DELE"), "caf\xC3\xA9");
}

// A listed name that is not valid in the set shows U+FFFD and is marked;
// given back, it names the listed bytes, not a file called "caf?".
TEST_F(NamesTest, InvalidListedNameIsReplacedAndStillReachable) {
    HostileFtpServer::Script script;
    script.replies["FEAT"] = kFeatUtf8;
    script.replies["DELE"] = "250 deleted";
    script.replies["RNFR"] = "350 go on";
    script.replies["RNTO"] = "250 renamed";
    script.file = "hello";
    script.listing = [](const std::string&) { return Line("caf\xE9 latin.txt") + Line("ok.txt"); };
    HostileFtpServer server(script);
    conn = Connect(server, "");
    ASSERT_NE(conn, nullptr);
    std::vector<Listed> listed = List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "caf\xEF\xBF\xBD latin.txt");
    EXPECT_TRUE(listed[0].replaced);
    EXPECT_FALSE(listed[1].replaced);
    EXPECT_TRUE(FtpDeleteFile(conn, listed[0].name.c_str()));
    EXPECT_EQ(server.LastArgument("DELE"), "caf\xE9 latin.txt");
    EXPECT_TRUE(FtpRenameFile(conn, ("/" + listed[0].name).c_str(), "/café.txt"));
    EXPECT_EQ(server.LastArgument("RNFR"), "/caf\xE9 latin.txt");
    EXPECT_EQ(server.LastArgument("RNTO"), "/caf\xC3\xA9.txt");
    // A U+FFFD the server never listed is sent as the character it is.
    EXPECT_TRUE(FtpDeleteFile(conn, "other \xEF\xBF\xBD"));
    EXPECT_EQ(server.LastArgument("DELE"), "other \xEF\xBF\xBD");
}

// The reply texts the caller reads (PWD, errors) are decoded too.
TEST_F(NamesTest, RepliesDecoded) {
    HostileFtpServer::Script script;
    script.replies["PWD"] = "257 \"/\xEF\xE0\xEF\xEA\xE0\" is the current directory";
    script.replies["DELE"] = "550 \xF4\xE0\xE9\xEB: no such file";
    HostileFtpServer server(script);
    conn = Connect(server, "1251");
    ASSERT_NE(conn, nullptr);
    char dir[256];
    DWORD length = sizeof dir;
    ASSERT_TRUE(FtpGetCurrentDirectory(conn, dir, &length));
    EXPECT_EQ(std::string(dir), "/папка");
    EXPECT_FALSE(FtpDeleteFile(conn, "файл"));
    char text[256];
    length = sizeof text;
    DWORD code;
    ASSERT_TRUE(InternetGetLastResponseInfo(&code, text, &length));
    EXPECT_EQ(std::string(text), "550 файл: no such file\r\n");
}

}  // namespace
