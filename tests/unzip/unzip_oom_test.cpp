// An allocation failure while unpacking ends the run with 4 instead of
// the process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include "app/unzip/unzip_engine.h"
#include "tests/support/failing_new.h"
#include "tests/support/temp_dir.h"
#include "tests/unzip/unpack_runner.h"

namespace {

TEST(UnzipOutOfMemory, RunEndsWithFour) {
    const char* dir = getenv("ZV_UNZIP_ARCHIVES");
    ASSERT_NE(dir, nullptr);
    std::string archive = NativePath(dir) + "/zip_deflated.zip";
    TempDir tmp;
    std::string dest = tmp.File("out");
    UnzipParams params;
    params.archive = archive.c_str();
    params.destination = dest.c_str();
    {
        // The scope ends the refusals before the second run, which unpacks to the same destination
        // and must succeed whatever the failed run left there.
        FailingAllocations none(1);
        EXPECT_EQ(UnzipRun(params), 4);
        // Without a refused allocation, a 4 from some other cause would pass unnoticed.
        EXPECT_GT(FailingAllocations::Refused(), 0u);
    }
    EXPECT_EQ(UnzipRun(params), 0);
}

}  // namespace
