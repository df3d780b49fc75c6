// The version resources of the files we ship, read the way Explorer's
// properties page reads them, against the VERSION file of the tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Shipped {
    // Used twice: to find the file on disk and as the expected OriginalFilename, so renaming a
    // shipped file means changing its resource too.
    const char* file;  // beside the test program
    const char* description;
    DWORD type;
};

const Shipped kShipped[] = {
    {"zavirev.exe", "Zavirev Telnet and FTP client", VFT_APP},
    {"Dunzip32.dll", "Zavirev unpacking library", VFT_DLL},
};

// If VERSION cannot be read the result is empty, and the test then stops at its sscanf check.
std::string ProjectVersion() {
    const char* src = std::getenv("ZV_SOURCE_DIR");
    std::ifstream in(std::string(src ? src : ".") + "/VERSION");
    std::string line;
    std::getline(in, line);
    return line;
}

std::string BesideProgram(const char* name) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    // The + 1 keeps the separator. With no separator in the path, npos + 1 wraps to 0 and the bare
    // name is returned.
    return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

// 040904B0 selects the string table for US English (0409) in Unicode (04B0, code page 1200). An
// absent value comes back as "(missing)", which matches no expected text and so shows in the
// failure message.
std::string Value(const std::vector<char>& block, const char* name) {
    char* text = nullptr;
    UINT length = 0;
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
        return "(missing)";
    return std::string(text);
}

TEST(VersionInfo, EveryShippedFileCarriesTheProjectVersion) {
    std::string version = ProjectVersion();
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch), 3) << version;

    for (const Shipped& s : kShipped) {
        SCOPED_TRACE(s.file);
        std::string path = BesideProgram(s.file);
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        // Stops here on 0, since block would be empty and the queries below need its contents.
        ASSERT_GT(size, 0u) << path << " has no version resource";
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

        // Will point into block, so it is valid only as long as block is.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        // Each DWORD packs two 16-bit numbers. A version 2.5.1 would need 0x00020005 here and
        // 0x00010000 in the low part, so the fourth number has to be 0.
        EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
        EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
        EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
        EXPECT_EQ(fixed->dwProductVersionLS, patch << 16);
        EXPECT_EQ(fixed->dwFileType, s.type);

        EXPECT_EQ(Value(block, "ProductName"), "Zavirev");
        // Compared with the whole line from VERSION, so a suffix that sscanf passes over after the
        // third number must be in the resource too.
        EXPECT_EQ(Value(block, "FileVersion"), version);
        EXPECT_EQ(Value(block, "ProductVersion"), version);
        EXPECT_EQ(Value(block, "FileDescription"), s.description);
        EXPECT_EQ(Value(block, "OriginalFilename"), s.file);
        EXPECT_EQ(Value(block, "CompanyName"), "Zavirev developers");
    }
}

}  // namespace
