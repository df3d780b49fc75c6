// The order in which a site's values are written, as the settings file
// keeps it. The SSH values come after all of the older ones.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "app/site/site.h"
#include "tests/settings/store_fixture.h"

using SiteLayout = StoreTest;

TEST_F(SiteLayout, SaveWritesTheValuesInOrder) {
    Site s;
    s.Init();
    s.name = "layout";
    s.host = "h";
    s.password = "pw";
    s.Save();
    std::ifstream in(scratch + "/settings");
    std::string line;
    std::vector<std::string> names;
    bool inSite = false;
    while (std::getline(in, line)) {
        if (line[0] == '[') {
            inSite = line == "[Software\\Veded\\Zavirev\\Sites\\layout]";
            continue;
        }
        if (inSite) names.push_back(line.substr(0, line.find('=')));
    }
    EXPECT_EQ((std::vector<std::string>{"ftp", "telnet", "host", "ftphost", "login", "local dir", "remote dir",
                                        "password", "charset", "port", "local echo", "map cr to nl",
                                        "map bs to del", "normal color", "reverse color", "width", "height",
                                        "emulation", "encryption", "certificate", "plain login ok", "protocol",
                                        "key file", "keepalive", "ftp protocol", "ftp charset"}),
              names);
}
