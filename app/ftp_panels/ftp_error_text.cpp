/*
 * Turns an error number into the text of an error report. Two fixed tables are searched from the
 * top, one with plain sentences and one with symbolic names, and both lookups return null for a
 * number they lack. ComposeErrorReport tries its sources from the most specific to the most
 * general, takes the first that is not empty, and bounds the result. SystemErrorText is supplied
 * separately for each platform.
 */
#include "app/ftp_panels/ftp_error_text.h"
#include <stdio.h>

namespace {

struct Name {
    uint32_t number;
    const char* text;
};

// Apart from 87, a general Win32 code, these are the WinINet error numbers with their
// ERROR_INTERNET_ prefix dropped.
const Name kNames[] = {
    {87, "INVALID_PARAMETER"},          {12001, "OUT_OF_HANDLES"},        {12002, "TIMEOUT"},
    {12003, "EXTENDED_ERROR"},          {12004, "INTERNAL_ERROR"},        {12005, "INVALID_URL"},
    {12006, "UNRECOGNIZED_SCHEME"},     {12007, "NAME_NOT_RESOLVED"},     {12008, "PROTOCOL_NOT_FOUND"},
    {12009, "INVALID_OPTION"},          {12010, "BAD_OPTION_LENGTH"},     {12011, "OPTION_NOT_SETTABLE"},
    {12012, "SHUTDOWN"},                {12013, "INCORRECT_USER_NAME"},   {12014, "INCORRECT_PASSWORD"},
    {12015, "LOGIN_FAILURE"},           {12016, "INVALID_OPERATION"},     {12017, "OPERATION_CANCELLED"},
    {12018, "INCORRECT_HANDLE_TYPE"},   {12019, "INCORRECT_HANDLE_STATE"}, {12020, "NOT_PROXY_REQUEST"},
    {12021, "REGISTRY_VALUE_NOT_FOUND"}, {12022, "BAD_REGISTRY_PARAMETER"}, {12023, "NO_DIRECT_ACCESS"},
    {12024, "NO_CONTEXT"},              {12025, "NO_CALLBACK"},           {12026, "REQUEST_PENDING"},
    {12027, "INCORRECT_FORMAT"},        {12028, "ITEM_NOT_FOUND"},        {12029, "CANNOT_CONNECT"},
    {12030, "CONNECTION_ABORTED"},      {12031, "CONNECTION_RESET"},      {12032, "FORCE_RETRY"},
    {12033, "INVALID_PROXY_REQUEST"},
};

// What the failures this client really gives mean, in words: the names
// above say nothing to a user ("CONNECTION_RESET").
const Name kWords[] = {
    {12002, "The server did not answer in time."},
    {12004, "An internal error occurred in the FTP client."},
    {12007, "The server's name could not be found."},
    {12013, "The server did not accept the user name."},
    {12014, "The server did not accept the password."},
    {12015, "The server refused the login."},
    {12017, "The operation was cancelled."},
    {12029, "The server could not be reached."},
    {12030, "The connection to the server was aborted."},
    {12031, "The connection to the server was reset or closed."},
    {0x20000001, "The server's listing is too large (over 64 MB)."},
    {0x20000002, "The server sent a line that is too long (over 64 KB); the connection was closed."},
    {0x20000003, "The server's certificate is not the one trusted for this site."},
    {0x20000005, "The name has characters the server's character set cannot hold; nothing was sent."},
    {0x20000004, "The server does not support encryption (it refused AUTH TLS); nothing of the login was sent."},
    {0x20000101, "The server's host key was not accepted."},
    {0x20000102, "The server's host key is NOT the one on record; the connection was refused."},
    {0x20000103, "The SSH connection could not be set up."},
    {0x20000104, "The server offers no SFTP."},
    {12055, "The server's certificate was not accepted."},
    {12157, "The encrypted connection (TLS) could not be set up or failed."},
};

// The size counts a terminating null, so a report holds at most 511 bytes.
const size_t kReportBuffer = 512;

}  // namespace

// Also covers the client's own codes from 0x20000001 up. They have bit 29 set, which Windows
// reserves for application-defined errors, so they cannot collide with system numbers.
const char* FtpErrorWords(uint32_t error) {
    for (const Name& n : kWords)
        if (n.number == error) return n.text;
    return nullptr;
}

const char* FtpErrorName(uint32_t error) {
    for (const Name& n : kNames)
        if (n.number == error) return n.text;
    return nullptr;
}

std::string ComposeErrorReport(const std::string& message, uint32_t error, const std::string& serverReply) {
    // Leaves room for the separator: a message of 600 bytes is cut to 510, and the "\r" makes 511.
    // Nothing of the detail then survives the final cut.
    std::string text = message.substr(0, kReportBuffer - 2) + "\r";
    std::string detail;
    // 12003 means that the server gave its own explanation, so its reply goes first. If that reply
    // is empty, the search goes on as for other numbers.
    if (error == 12003) detail = serverReply;
    if (detail.empty()) detail = SystemErrorText(error);
    // Sentences are preferred to names. Where the system has no text, 12031 gives the sentence
    // about the reset connection, 12010 has no sentence and gives "BAD_OPTION_LENGTH", and a
    // number in neither table, such as 99999, gives "Error 99999".
    if (detail.empty() && FtpErrorWords(error)) detail = FtpErrorWords(error);
    if (detail.empty() && FtpErrorName(error)) detail = FtpErrorName(error);
    if (detail.empty()) {
        char buf[32];
        snprintf(buf, sizeof buf, "Error %u", unsigned(error));
        detail = buf;
    }
    // Trailing line ends of the system's texts and server replies.
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
    text += detail;
    // The cut counts bytes and falls on the detail: a 100-byte message and its "\r" leave 410
    // bytes for it.
    if (text.size() > kReportBuffer - 1) text.resize(kReportBuffer - 1);
    return text;
}
