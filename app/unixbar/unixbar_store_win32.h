// The UnixBar section read and written with the Windows profile functions:
// a bare file name is found where GetPrivateProfileStringW finds it (the
// Windows directory), a path is used as it is.
#pragma once
#include "app/unixbar/unixbar_store.h"

class ProfileUnixBarStore : public UnixBarStore {
public:
    explicit ProfileUnixBarStore(const char* file = "Zavirev.ini");
    void Keys(SArray<SString>& keys) override;
    SString Read(const char* key) override;
    void Write(const char* key, const char* value) override;
    void Delete(const char* key) override;
    void Clear() override;
    const char* File() const { return file; }
    void SetFile(const char* path) { file = path; }

private:
    SString file;
};

// The store every Telnet window shares: "Zavirev.ini" (tests point it at a
// file of their own with SetFile).
ProfileUnixBarStore& DefaultUnixBarStore();
