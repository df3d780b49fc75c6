// The texts of the FTP window's TLS questions: what the certificate dialog
// says about a certificate that failed its checks (or that is not the one
// the site trusts), and the question before a clear login.
#pragma once
#include <string>
#include "app/ftp/ftp_client.h"

// The heading of the certificate dialog: an unknown certificate and a
// changed one read clearly differently.
std::string CertificateHeading(bool changed);
// Subject, issuer, validity (UTC), the names it covers, the SHA-256
// fingerprint (for a change: the trusted one and the new one), and the
// reasons, one per line, CR LF between lines.
std::string DescribeCertificate(const zinet::FtpCertificate& cert, bool changed);

// The status line's fixed part, kept for the life of the connection: the
// protocol that protects it ("Encrypted: TLS 1.3") or "Not encrypted" (no
// protocol). Empty until the first connection is made.
std::string SecurityPartText(const char* protocol);

extern const char kPlainLoginQuestion[];
extern const char kPlainLoginDontAsk[];
