// One connection end to end against the system's telnetd: the socket
// connects, answers the server's option negotiation (refusing every option)
// and receives the login prompt.
#include <gtest/gtest.h>
#include <stdlib.h>
#include "tests/net/net_test_support.h"

namespace {

// Parses whatever readBuffer holds as a Telnet stream. Plain bytes go to text, commands are
// answered or skipped, and i stops at the first incomplete command. Only the bytes before i are
// taken out, so a command split across two reads is parsed whole on a later call.
class TelnetProbe : public RecordingSocket {
public:
    void Received(int count) override {
        RecordingSocket::Received(count);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(readBuffer.Data());
        int n = readBuffer.Length(), i = 0;
        while (i < n) {
            if (p[i] != 255) {
                text += char(p[i++]);
                continue;
            }
            // A lone 255 at the end: its verb has not arrived yet, so it stays buffered.
            if (i + 1 >= n) break;
            unsigned char verb = p[i + 1];
            if (verb >= 251 && verb <= 254) {
                if (i + 2 >= n) break;
                // WILL (251) gets DONT (254) and DO (253) gets WONT (252), so 255 253 24 is
                // answered 255 252 24. WONT and DONT are counted but not answered.
                unsigned char answer[3] = {255, static_cast<unsigned char>(verb <= 252 ? 254 : 252), p[i + 2]};
                if (verb == 251 || verb == 253) Write(answer, 3);  // WILL/DO: refuse
                negotiations++;
                i += 3;
            } else if (verb == 250) {  // a subnegotiation runs to IAC SE
                // Starts after the two bytes IAC SB. Without its end marker the whole
                // subnegotiation stays buffered and is scanned again from its start.
                int j = i + 2;
                while (j + 1 < n && !(p[j] == 255 && p[j + 1] == 240)) j++;
                if (j + 1 >= n) break;
                i = j + 2;
            } else {
                i += 2;
            }
        }
        readBuffer.Read(nullptr, i);
    }
    std::string text;
    int negotiations = 0;
};

TEST(Telnetd, ConnectNegotiateAndReceiveTheLoginPrompt) {
    const char* port = getenv("ZV_TELNET_PORT");
    ASSERT_TRUE(port) << "run through with_telnetd.sh";
    Winsock.Start();
    ASSERT_EQ(Winsock.started, 1);
    {
        TelnetProbe s;
        ASSERT_EQ(s.Connect(Loopback(), atoi(port)), 1);
        EXPECT_TRUE(PumpUntil([&] { return s.text.find("login:") != std::string::npos; }, 20000))
            << "received: " << s.text;
        EXPECT_EQ(s.events.front(), "Connected");
        EXPECT_GT(s.negotiations, 0);
        EXPECT_GT(s.bytesWritten, 0);
        s.Disconnect();
        EXPECT_EQ(s.events.back(), "Closed");
    }
    Winsock.Cleanup();
}

}  // namespace
