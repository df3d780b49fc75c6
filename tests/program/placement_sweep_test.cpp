// Placements of session windows whose site is not stored are forgotten at
// start: earlier versions stored one for every one-off address.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "app/program/startup.h"
#include "lib/settings/settings.h"
#include "tests/settings/store_fixture.h"

namespace {

using PlacementSweep = StoreTest;

// Stores one site, writes the same placement text under names that must survive and names that
// must go, runs the sweep and reads every name back. A second sweep has to return 0, so the first
// one left nothing it would still remove.
TEST_F(PlacementSweep, ForgetsOnlyPlacementsOfUnstoredSites) {
    std::string site = base + " stored";
    std::replace(site.begin(), site.end(), '\\', ' ');
    Site::AddToList(site.c_str());
    std::vector<std::string> kept = {"Telnet " + site, "FTP " + site, "FTP " + site + " Bg", "FTP " + site + " Dl",
                                     "Sites", "ZvOther " + site};
    // The " Bg" and " Dl" endings count after "FTP " only: "Telnet " plus the stored name plus "
    // Dl" goes, although the site itself is stored.
    std::vector<std::string> gone = {"Telnet telnet://adhoc.example.org:2323", "FTP ftp://files.example.org/pub",
                                     "FTP ftp://files.example.org/pub Bg", "Telnet " + site + " Dl",
                                     "Telnet ", "Telnet " + std::string(300, 'u')};
    for (int i = 0; i < 40; i++) gone.push_back("Telnet adhoc-" + std::to_string(i) + ".example.org");
    for (auto* list : {&kept, &gone})
        for (const std::string& n : *list) SetOption("Windows", n.c_str(), "10 20 300 200");
    // At least 46 go, 6 listed and 40 generated; the store may already hold other stale
    // placements, so more is accepted.
    EXPECT_GE(ForgetUnstoredSitePlacements(), int(gone.size()));
    for (const std::string& n : kept) EXPECT_STREQ("10 20 300 200", GetOption("Windows", n.c_str(), "")) << n;
    for (const std::string& n : gone) EXPECT_STREQ("", GetOption("Windows", n.c_str(), "")) << n;
    EXPECT_EQ(0, ForgetUnstoredSitePlacements());
    for (const std::string& n : kept) DeleteOption("Windows", n.c_str());
    Site::RemoveSite(site.c_str());
}

}  // namespace
