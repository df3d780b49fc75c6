/*
 * Builds the text of an error report from a message and an error number. The sources of the detail
 * are tried in turn, each one only while the detail is still empty. SystemErrorText comes from the
 * platform's own file, and the name table below steps in where it returns nothing.
 */
#include "app/ftp_panels/ftp_error_text.h"
#include <stdio.h>

namespace {

struct Name {
    uint32_t number;
    const char* text;
};

// Searched from the start, so the order is free. The texts are literals, and the pointers
// FtpErrorName returns stay valid for the whole run.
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

// Counts a terminating zero, so a report holds at most 511 characters.
const size_t kReportBuffer = 512;

}  // namespace

const char* FtpErrorName(uint32_t error) {
    for (const Name& n : kNames)
        if (n.number == error) return n.text;
    return nullptr;
}

std::string ComposeErrorReport(const std::string& message, uint32_t error, const std::string& serverReply) {
    // At most 510 characters of message plus the carriage return make 511, so the separator
    // survives the final cut.
    std::string text = message.substr(0, kReportBuffer - 2) + "\r";
    std::string detail;
    // The server's reply is used for this number alone; when it is empty, the later sources apply
    // as for other errors.
    if (error == 12003) detail = serverReply;
    if (detail.empty()) detail = SystemErrorText(error);
    if (detail.empty() && FtpErrorName(error)) detail = FtpErrorName(error);
    if (detail.empty()) {
        char buf[32];
        snprintf(buf, sizeof buf, "Error %u", unsigned(error));
        detail = buf;
    }
    // Trailing line ends of the system's texts and server replies.
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
    text += detail;
    // The detail loses its end first: after a message of 500 characters, 10 characters of detail
    // remain.
    if (text.size() > kReportBuffer - 1) text.resize(kReportBuffer - 1);
    return text;
}
