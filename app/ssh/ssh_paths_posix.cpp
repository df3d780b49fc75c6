#include <stdlib.h>
#include "app/ssh/ssh_known_hosts.h"

std::string DefaultKnownHostsPath() {
    const char* home = getenv("HOME");
    if (!home || !*home) return std::string();
    return std::string(home) + "/.ssh/known_hosts";
}
