// Dunzip32.dll: reads the command record (see dunzip.h) and runs the
// unpacking engine with it. Only this file knows the 32-bit record.
#include <windows.h>
#include <string.h>
#include <new>
#include <string>
#include "app/unzip/dunzip.h"
#include "app/unzip/unzip_engine.h"
#include "app/unzip/zip_archive.h"

namespace {

uint32_t Field(const unsigned char* record, int offset) {
    uint32_t v;
    memcpy(&v, record + offset, 4);
    return v;
}

template <class T>
T Pointer(const unsigned char* record, int offset) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(Field(record, offset)));
}

// Names are UTF-8 inside; the program shows them in the system code page.
std::string ToAnsi(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return utf8;
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], n);
    int m = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (m <= 0) return utf8;
    std::string ansi(size_t(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &ansi[0], m, nullptr, nullptr);
    ansi.resize(size_t(m - 1));
    return ansi;
}

struct Callback {
    DunzipStatus function;
    void* user;
};

int CallStatus(void* data, const char* item, int value) {
    const Callback* c = static_cast<const Callback*>(data);
    return c->function(ToAnsi(item).c_str(), value, c->user) != 0;
}

}  // namespace

static int32_t Dunzip(unsigned char* record) {
    if (!record || Field(record, DUNZIP_AT_SIZE) != DUNZIP_RECORD_SIZE ||
        Field(record, DUNZIP_AT_COMMAND) != DUNZIP_COMMAND_EXTRACT)
        return UNZIP_BAD_COMMAND;
    Callback minor = {Pointer<DunzipStatus>(record, DUNZIP_AT_MINOR_STATUS),
                      Pointer<void*>(record, DUNZIP_AT_MINOR_USER)};
    Callback major = {Pointer<DunzipStatus>(record, DUNZIP_AT_MAJOR_STATUS),
                      Pointer<void*>(record, DUNZIP_AT_MAJOR_USER)};
    UnzipParams params;
    params.archive = Pointer<const char*>(record, DUNZIP_AT_ARCHIVE);
    params.pattern = Pointer<const char*>(record, DUNZIP_AT_PATTERN);
    params.destination = Pointer<const char*>(record, DUNZIP_AT_DESTINATION);
    if (major.function) {
        params.progress = CallStatus;
        params.progressUser = &major;
    }
    if (minor.function) {
        params.entryDone = CallStatus;
        params.entryUser = &minor;
    }
    return UnzipRun(params);
}

// The command record is read and the names converted outside UnzipRun: an
// allocation failure there too gives 4 rather than ending the caller.
extern "C" int32_t __stdcall dunzip(unsigned char* record) {
    try {
        return Dunzip(record);
    } catch (const std::bad_alloc&) {
        return UNZIP_NO_MEMORY;
    }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
