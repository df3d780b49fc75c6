// The native settings file, which users may edit by hand: whatever parses
// must write out and parse back to the same content.
#include <stddef.h>
#include <stdint.h>
#include "lib/settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsFileModel model;
    std::string error;
    if (!model.Parse(reinterpret_cast<const char*>(data), size, &error)) return 0;
    std::string once = model.Serialize();
    SettingsFileModel again;
    if (!again.Parse(once.data(), once.size(), &error)) __builtin_trap();
    if (again.Serialize() != once) __builtin_trap();
    return 0;
}
