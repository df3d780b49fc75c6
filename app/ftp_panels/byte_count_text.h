// A byte count as people read it: "512 bytes", "12.3 KB", "4.0 MB",
// "1.25 GB" (units of 1024), for questions that name an amount of data.
#pragma once
#include <stdint.h>
#include <string>

std::string ByteCountText(uint64_t bytes);
