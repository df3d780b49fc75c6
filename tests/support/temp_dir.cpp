/*
 * Makes a randomly named directory on construction and removes its tree on destruction, where a
 * failure is ignored.
 */
#include "tests/support/temp_dir.h"
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; i++) {
        fs::path p = fs::temp_directory_path() / ("zavirev-test-" + std::to_string(rd()));
        std::error_code ec;
        // An existing name gives false, so a taken number leads to another try, up to 100 in all.
        if (fs::create_directory(p, ec)) {
            path = p.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string TempDir::File(const std::string& name) const {
    return (fs::path(path) / name).string();
}
