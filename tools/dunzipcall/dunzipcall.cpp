// dunzipcall ARCHIVE DEST: loads Dunzip32.dll by name, fills the 142-byte
// command record as the FTP window does and prints what the callbacks see:
// "progress PERCENT NAME" for each MajorStatus call, then "result N".
// Exit status 0 when N is 0.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "app/unzip/dunzip.h"

static int32_t __stdcall MajorStatus(const char* text, int32_t value, void*) {
    printf("progress %d %s\n", int(value), text);
    return 0;
}

static int32_t __stdcall MinorStatus(const char*, int32_t, void*) { return 0; }

static void Put(unsigned char* record, int offset, uint32_t value) {
    memcpy(record + offset, &value, 4);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: dunzipcall ARCHIVE DEST\n");
        return 2;
    }
    HMODULE dll = LoadLibraryW(L"Dunzip32.dll");
    if (!dll) {
        fprintf(stderr, "Can't load library Dunzip32.dll\n");
        return 1;
    }
    DunzipEntry entry = reinterpret_cast<DunzipEntry>(reinterpret_cast<void*>(GetProcAddress(dll, "dunzip")));
    if (!entry) {
        fprintf(stderr, "Can't find \"dunzip\" function in Dunzip32.dll\n");
        FreeLibrary(dll);
        return 1;
    }
    static const char pattern[] = "*.*";
    unsigned char record[142] = {};
    Put(record, 0, 142);
    Put(record, 4, 8);
    Put(record, 8, uint32_t(uintptr_t(argv[1])));
    Put(record, 16, uint32_t(uintptr_t(pattern)));
    Put(record, 20, uint32_t(-1));
    Put(record, 24, uint32_t(uintptr_t(argv[2])));
    Put(record, 36, 1);
    Put(record, 52, 1);
    Put(record, 60, uint32_t(uintptr_t(&MinorStatus)));
    Put(record, 64, 0);
    Put(record, 68, uint32_t(uintptr_t(&MajorStatus)));
    Put(record, 72, 0);
    int result = entry(record);
    FreeLibrary(dll);
    printf("result %d\n", result);
    fflush(stdout);
    return result == 0 ? 0 : 1;
}
