// The texts of FTP error reports: the message, a carriage return, then the
// detail (the server's reply for an extended error, the system's text, what
// the error means in words for the failures this client gives, the name of
// the error number, or "Error %u").
#pragma once
#include <stdint.h>
#include <string>

// "CONNECTION_RESET" for 12031 ... ; null for numbers without a name.
const char* FtpErrorName(uint32_t error);
// "The connection to the server was reset or closed." for 12031 ...; null
// for numbers without such words.
const char* FtpErrorWords(uint32_t error);
// The system's own text for an error number, empty when it has none.
std::string SystemErrorText(uint32_t error);
// message + "\r" + detail, cut to the 512-byte buffer of the report.
std::string ComposeErrorReport(const std::string& message, uint32_t error, const std::string& serverReply);
