// The command record and the calling conventions of Dunzip32.dll, called
// as the program calls it.
#include <windows.h>
#include <gtest/gtest.h>
#include <string.h>
#include <filesystem>
#include "tests/support/temp_dir.h"
#include "tests/unzip/dunzip_call.h"
#include "tests/unzip/unpack_runner.h"

namespace {

// NativePath turns the host's "/a/b" into "Z:\a\b", so the fixtures open under Wine. With the
// variable unset the result is just "/" plus the name, as a drive path.
std::string Archive(const char* name) {
    const char* dir = getenv("ZV_UNZIP_ARCHIVES");
    return NativePath(std::string(dir ? dir : "") + "/" + name);
}

TEST(DunzipRecord, LoadsByNameAndExportsUndecorated) {
    HMODULE dll = LoadLibraryA("Dunzip32.dll");
    ASSERT_NE(nullptr, dll);
    EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, "dunzip")));
    // GetProcAddress matches the exact name. CallDunzip looks up plain "dunzip", so the
    // stdcall-decorated form must not be what is exported.
    EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, "_dunzip@4")));
    char path[MAX_PATH];
    // The path has to be read while the DLL is still loaded, because FreeLibrary may end the life
    // of the handle.
    GetModuleFileNameA(dll, path, MAX_PATH);
    FreeLibrary(dll);
    // Found beside the test program, not anywhere else on the path.
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    EXPECT_EQ(std::filesystem::path(exe).parent_path(), std::filesystem::path(path).parent_path());
}

TEST(DunzipRecord, WithoutCallbacksStillUnpacks) {
    TempDir tmp;
    std::string dest = tmp.File("out"), archive = Archive("zip_deflated.zip");
    unsigned char record[142];
    FillRecord(record, archive.c_str(), dest.c_str(), nullptr, nullptr, nullptr, nullptr);
    // The start value -1 differs from the expected 0, so a pass proves that the call wrote the
    // delta.
    int delta = -1;
    EXPECT_EQ(0, CallDunzip(record, &delta));
    EXPECT_EQ(0, delta);
    EXPECT_TRUE(std::filesystem::exists(tmp.File("out\\sub\\deep\\seq.txt")));
}

TEST(DunzipRecord, BadRecordsAreRefused) {
    TempDir tmp;
    std::string dest = tmp.File("out"), archive = Archive("zip_deflated.zip");
    unsigned char record[142];
    struct {
        int offset;
        uint32_t value;
    } changes[] = {{0, 141}, {0, 0}, {4, 7}, {8, 0}, {24, 0}};
    // FillRecord puts 142 at offset 0, 8 at offset 4, and the archive and destination pointers at
    // 8 and 24. Refilling in each round leaves exactly one wrong field per call.
    for (const auto& c : changes) {
        FillRecord(record, archive.c_str(), dest.c_str(), nullptr, nullptr, nullptr, nullptr);
        memcpy(record + c.offset, &c.value, 4);
        int delta = -1;
        EXPECT_EQ(47, CallDunzip(record, &delta)) << c.offset;
        EXPECT_EQ(0, delta);
    }
    EXPECT_FALSE(std::filesystem::exists(dest));
}

// The callbacks get the window handle the program puts in the record.
int32_t __stdcall CountingStatus(const char*, int32_t, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}

TEST(DunzipRecord, UserValuesReachTheirCallbacks) {
    TempDir tmp;
    std::string dest = tmp.File("out"), archive = Archive("unknown_method.zip");
    int minor = 0, major = 0;
    unsigned char record[142];
    // Separate counters show a mix-up of the two user pointers: the minor count must be exactly 2,
    // one for each entry, while the major count must be at least 3.
    FillRecord(record, archive.c_str(), dest.c_str(), CountingStatus, &minor, CountingStatus, &major);
    int delta = -1;
    EXPECT_EQ(42, CallDunzip(record, &delta));
    EXPECT_EQ(0, delta);
    EXPECT_EQ(2, minor);
    EXPECT_GE(major, 3);
}

}  // namespace
