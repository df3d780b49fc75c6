// LocalFiles on this machine's file system for the tests (std::filesystem),
// with the platform's error numbers the operations look at.
#pragma once
#include <filesystem>
#include <system_error>
#include "app/ftp_window/file_access.h"

class DiskFiles : public LocalFiles {
public:
    // Natively rows are joined with "\"; the tests use "/" paths, so the
    // joins are turned back here.
    static std::filesystem::path P(const char* path) {
        std::string s(path);
#ifndef _WIN32
        for (char& c : s)
            if (c == '\\') c = '/';
#endif
        return std::filesystem::path(s);
    }
    static unsigned Code(const std::error_code& e) {
        if (!e) return 0;
        if (e == std::errc::directory_not_empty) return FILE_ERROR_DIR_NOT_EMPTY;
        return e.value() ? unsigned(e.value()) : 1;
    }
    unsigned RemoveFile(const char* path) override {
        std::error_code e;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(P(path)))) return 5;
        if (!std::filesystem::remove(P(path), e) && !e) return 2;
        return Code(e);
    }
    unsigned RemoveDir(const char* path) override {
        std::error_code e;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(P(path)))) return 267;
        std::filesystem::remove(P(path), e);
        // The C++ library's numbers differ between builds; a directory that
        // still holds entries is what the platform calls not empty.
        if (e && !std::filesystem::is_empty(P(path))) return FILE_ERROR_DIR_NOT_EMPTY;
        return Code(e);
    }
    bool IsLink(const char* path) override { return std::filesystem::is_symlink(P(path)); }
    unsigned RemoveLink(const char* path) override {
        std::error_code e;
        std::filesystem::remove(P(path), e);
        return Code(e);
    }
    int ReadDir(const char* path, EntryArray& rows) override {
        std::error_code e;
        int n = 0;
        for (auto& d : std::filesystem::directory_iterator(P(path), e)) {
            Entry row;
            row.name = d.path().filename().string().c_str();
            row.type = d.is_directory() ? E_DIR : E_FILE;
            rows.Add(row);
            n++;
        }
        return e ? -1 : n;
    }
    unsigned Rename(const char* from, const char* to) override {
        std::error_code e;
        if (std::filesystem::exists(P(to))) return 183;
        std::filesystem::rename(P(from), P(to), e);
        return Code(e);
    }
    unsigned MakeDirectory(const char* path) override {
        std::error_code e;
        if (!std::filesystem::create_directory(P(path), e) && !e) return 183;
        return Code(e);
    }
    bool IsEnterableDirectory(const char* path) override { return std::filesystem::is_directory(P(path)); }
};
