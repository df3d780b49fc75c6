#include "app/ftp_panels/byte_count_text.h"
#include <stdio.h>

std::string ByteCountText(uint64_t bytes) {
    char text[40];
    if (bytes == 1) return "1 byte";
    if (bytes < 1024) {
        snprintf(text, sizeof text, "%u bytes", unsigned(bytes));
        return text;
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Rounding may carry a value to the next unit ("1024.0 KB" reads as 1.0 MB).
    while (unit < 3 && value >= 1024 - 0.05) {
        value /= 1024;
        unit++;
    }
    snprintf(text, sizeof text, unit >= 2 ? "%.2f %s" : "%.1f %s", value, units[unit]);
    return text;
}
