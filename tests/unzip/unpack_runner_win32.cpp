/*
 * Runs an unpack through Dunzip32.dll. Unpack fills a command record with pointers to its strings,
 * callbacks and log; CallDunzip loads the DLL, calls it through a small assembly routine that
 * measures the stack, and frees it again. The callbacks append to the log while that call runs.
 * Pointers are stored as 32-bit values, so this works only in a 32-bit process.
 */
#include <windows.h>
#include <string.h>
#include <stdexcept>
#include "tests/unzip/dunzip_call.h"
#include "tests/unzip/unpack_runner.h"

namespace {

int32_t __stdcall MajorStatus(const char* text, int32_t value, void* user) {
    UnpackLog* log = static_cast<UnpackLog*>(user);
    log->progress.emplace_back(text, int(value));
    return int(log->progress.size()) == log->cancelAtCall;
}

int32_t __stdcall MinorStatus(const char* text, int32_t value, void* user) {
    static_cast<UnpackLog*>(user)->entries.emplace_back(text, int(value));
    return 0;
}

}  // namespace

// The record holds bare pointers, so the archive and destination strings and both user objects
// must outlive the call. The pattern is static for the same reason.
void FillRecord(unsigned char* record, const char* archive, const char* destination, DunzipStatus minor,
                void* minorUser, DunzipStatus major, void* majorUser) {
    static const char pattern[] = "*.*";
    auto put = [record](int offset, uint32_t value) { memcpy(record + offset, &value, 4); };
    memset(record, 0, 142);
    put(0, 142);
    put(4, 8);
    put(8, uint32_t(uintptr_t(archive)));
    put(12, 0);
    put(16, uint32_t(uintptr_t(pattern)));
    put(20, uint32_t(-1));
    put(24, uint32_t(uintptr_t(destination)));
    put(36, 1);
    put(52, 1);
    put(60, uint32_t(uintptr_t(minor)));
    put(64, uint32_t(uintptr_t(minorUser)));
    put(68, uint32_t(uintptr_t(major)));
    put(72, uint32_t(uintptr_t(majorUser)));
}

// Calls entry(record) and reports how far the stack pointer moved beyond
// the pushed argument: 0 when the callee removed it, as __stdcall does.
asm(".text\n"
    ".globl _CallWithStackCheck\n"
    "_CallWithStackCheck:\n"
    "  pushl %esi\n"
    "  movl %esp, %esi\n"
    "  pushl 12(%esi)\n"
    "  call *8(%esi)\n"
    "  movl %esi, %ecx\n"
    "  subl %esp, %ecx\n"
    "  movl %esi, %esp\n"
    "  movl 16(%esi), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  popl %esi\n"
    "  ret\n");

int CallDunzip(unsigned char* record, int* stackDelta) {
    HMODULE dll = LoadLibraryA("Dunzip32.dll");
    if (!dll) throw std::runtime_error("Can't load library Dunzip32.dll");
    void* entry = reinterpret_cast<void*>(GetProcAddress(dll, "dunzip"));
    if (!entry) {
        FreeLibrary(dll);
        throw std::runtime_error("Can't find \"dunzip\" function in Dunzip32.dll");
    }
    int delta = -1;
    // The assembly restores esp from esi, so even a callee that leaves its argument on the stack
    // returns here properly; delta would then be 4.
    int result = CallWithStackCheck(entry, record, &delta);
    FreeLibrary(dll);
    if (stackDelta) *stackDelta = delta;
    return result;
}

int Unpack(const std::string& archive, const std::string& destination, UnpackLog* log) {
    unsigned char record[142];
    FillRecord(record, archive.c_str(), destination.c_str(), MinorStatus, log, MajorStatus, log);
    int delta = -1;
    int result = CallDunzip(record, &delta);
    if (delta != 0) throw std::runtime_error("dunzip left the stack unbalanced");
    return result;
}

std::string NativePath(const std::string& hostPath) {
    // Empty and relative paths pass unchanged; "/tmp/a.zip" becomes "Z:\tmp\a.zip".
    if (hostPath.empty() || hostPath[0] != '/') return hostPath;
    std::string path = "Z:" + hostPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
