/*
 * Builds the wording a user sees before trusting a server: a heading, a multi-line description of
 * its certificate, and a short label telling whether the connection is encrypted. The changed flag
 * steers both heading and description, so the two calls need the same value to agree. Dates and
 * hashes are laid out by two local helpers.
 */
#include "app/ftp_panels/ftp_certificate_text.h"
#include <stdio.h>
#include <time.h>

const char kPlainLoginQuestion[] =
    "This server does not support encryption: the password would be sent in clear. Continue?";
const char kPlainLoginDontAsk[] = "don't ask again for this site";

std::string SecurityPartText(const char* protocol) {
    if (!protocol || !*protocol) return "Not encrypted";
    return std::string("Encrypted: ") + protocol;
}

namespace {

// Splits the digits into pairs, "a1b2c3" becoming "a1:b2:c3"; an odd last digit stands alone and
// an empty string stays empty.
std::string Fingerprint(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i) out += ':';
        out += hex.substr(i, 2);
    }
    return out;
}

// "2027-01-31 21:29 UTC": days from the civil calendar, no time zone.
std::string UtcTime(int64_t t) {
    // Rounds down for times before 1970 too, which keeps secs between 0 and 86399: t = -1 gives
    // day -1 and 86399 seconds, shown as 1969-12-31 23:59.
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    // Howard Hinnant's civil_from_days.
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // The computed year starts in March, so January and February belong to the next one.
    if (m <= 2) y++;
    char buf[48];
    snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld UTC", (long long)y, (long long)m, (long long)d,
             (long long)(secs / 3600), (long long)(secs / 60 % 60));
    return buf;
}

}  // namespace

std::string CertificateHeading(bool changed) {
    return changed ? "WARNING: the server's certificate has CHANGED since you trusted it for this site. "
                     "Someone may be intercepting the connection; connect only if you know why it changed."
                   : "The server's certificate could not be verified. Check it before you connect.";
}

std::string DescribeCertificate(const zinet::FtpCertificate& cert, bool changed) {
    std::string t;
    t += "Subject: " + cert.subject + "\r\n";
    t += "Issuer: " + cert.issuer + "\r\n";
    t += "Valid from " + UtcTime(cert.notBefore) + " to " + UtcTime(cert.notAfter) + "\r\n";
    std::string names;
    for (const std::string& n : cert.names) names += (names.empty() ? "" : ", ") + n;
    t += "Names: " + (names.empty() ? std::string("(none)") : names) + "\r\n";
    // After a change both hashes are shown, so that the user can compare the old with the new.
    if (changed) {
        t += "Trusted SHA-256: " + Fingerprint(cert.trusted) + "\r\n";
        t += "Now SHA-256: " + Fingerprint(cert.sha256) + "\r\n";
    } else {
        t += "SHA-256: " + Fingerprint(cert.sha256) + "\r\n";
    }
    std::string reasons;
    auto add = [&](const char* r) { reasons += (reasons.empty() ? "" : "; ") + std::string(r); };
    if (changed) add("it is not the certificate trusted for this site");
    // The problems are bits, so several reasons may apply at once, joined by "; ". With changed
    // false and none of these bits set, nothing follows the label.
    if (cert.problems & zinet::FTP_CERT_UNTRUSTED) add("its issuer is not trusted (unknown or self-signed)");
    if (cert.problems & zinet::FTP_CERT_EXPIRED) add("it has expired");
    if (cert.problems & zinet::FTP_CERT_NOT_YET_VALID) add("it is not valid yet");
    if (cert.problems & zinet::FTP_CERT_WRONG_NAME) add("it does not name this server");
    if (cert.problems & zinet::FTP_CERT_INVALID) add("it is invalid (revoked or badly signed)");
    t += "Reason: " + reasons;
    return t;
}
