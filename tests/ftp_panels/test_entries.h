// Rows as the panel tests write them.
#pragma once
#include <stdint.h>
#include "app/ftp_panels/ftp_entry.h"

inline Entry MakeEntry(int type, const char* name, int64_t size = 0, uint64_t time = 0) {
    Entry e;
    e.type = type;
    e.name = name;
    e.size = size;
    e.time = time;
    return e;
}
