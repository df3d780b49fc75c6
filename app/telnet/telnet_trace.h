// The network trace of the Telnet layer: one line per event, formatted only
// while a trace log is open (the session connects this to the socket trace
// log; with none set, tracing costs one test).
#pragma once

typedef void (*TelnetTraceFunction)(const char* line);

// Sets where trace lines go (null: nowhere); returns the previous one.
TelnetTraceFunction SetTelnetTrace(TelnetTraceFunction function);
bool TelnetTraceOpen();
// Formats like printf and hands the line on, when a trace log is open.
void TelnetTrace(const char* format, ...);
