// Error reports, the binary-type question and byte counts, without a server.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp_panels/byte_count_text.h"
#include "app/ftp_panels/ftp_core.h"
#include "app/ftp_panels/ftp_error_text.h"
#include "tests/ftp_panels/scripted_front_end.h"

TEST(FtpErrorText, Details) {
    struct Case { uint32_t error; const char* reply; const char* detail; } cases[] = {
        {12003, "550 No such file or directory.\r\n", "550 No such file or directory."},
        {12014, "", "The server did not accept the password."},
        {87, "", "INVALID_PARAMETER"},
        {12031, "", "The connection to the server was reset or closed."},
        {0x20000001, "", "The server's listing is too large (over 64 MB)."},
        {12016, "", "INVALID_OPERATION"},  // never given by this client: its name
        {4242, "", "Error 4242"},
        {12003, "", "EXTENDED_ERROR"},  // no reply to show
    };
    for (const Case& c : cases) {
        std::string report = ComposeErrorReport("Can't get remote file", c.error, c.reply);
        std::string system = SystemErrorText(c.error);
        while (!system.empty() && (system.back() == '\n' || system.back() == '\r')) system.pop_back();
        std::string detail = c.error == 12003 && *c.reply ? c.detail : (system.empty() ? c.detail : system);
        EXPECT_EQ(report, "Can't get remote file\r" + detail) << c.error;
    }
    // A message longer than the report's buffer is cut to fit it.
    EXPECT_EQ(ComposeErrorReport(std::string(600, 'm'), 4242, "").size(), 511u);
}

TEST(FtpCoreModes, BinaryTypeQuestion) {
    ScriptedFrontEnd fe;
    Site site;
    site.name = "modes";
    FtpCore core(site, &fe);
    fe.Attach(&core);
    core.SetTransferMode(1);
    struct Step { const char* name; int answer; size_t askedAfter; int modeAfter; } steps[] = {
        {"notes.txt", 0, 0, 1},    // not a binary type: nothing asked
        {"noextension", 0, 0, 1},
        {"photo.JPG", kAnswerNo, 1, 1},  // asked; No keeps text mode
        {"archive.Zip", kAnswerYes, 2, 0},  // Yes: binary from now on
        {"other.exe", 0, 2, 0},    // binary already: CheckBinaryType is not called in binary mode
    };
    for (const Step& s : steps) {
        if (s.answer) fe.answers.push_back(s.answer);
        if (core.TextMode()) core.CheckBinaryType(s.name);
        EXPECT_EQ(fe.asked.size(), s.askedAfter) << s.name;
        EXPECT_EQ(core.TextMode(), s.modeAfter) << s.name;
    }
    EXPECT_EQ(fe.asked[0], "Change transfer mode to binary ?");
}

TEST(ByteCountText, Units) {
    struct Case { uint64_t bytes; const char* text; } cases[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {1023, "1023 bytes"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
        {1048575, "1.0 MB"},  // 1023.999 KB rounds up into the next unit
        {12894208, "12.3 MB"}, {5368709243ull, "5.00 GB"}, {uint64_t(1) << 50, "1024.00 TB"},
    };
    for (const Case& c : cases) EXPECT_EQ(ByteCountText(c.bytes), c.text) << c.bytes;
}
