// The end of every unrecoverable path (out of memory, over-long formatted
// text): an error box captioned "Zavirev", then exit with status 0.
#pragma once

[[noreturn]] void Fatal(const char* message);

// Test seam: while a hook is set, Fatal calls it instead of reporting and
// ending the process. A hook must not return (tests throw from it); if it
// does, Fatal reports and exits as usual. Returns the previous hook.
typedef void (*FatalHook)(const char* message);
FatalHook SetFatalHook(FatalHook hook);

// The platform's report and exit (message box on Windows, stderr elsewhere).
[[noreturn]] void PlatformFatal(const char* message);
