// What the certificate dialog says: every field the user decides on, the
// reasons in words, and a change that reads unlike a first meeting.
#include <gtest/gtest.h>
#include <string>
#include "app/ftp_panels/ftp_certificate_text.h"

using namespace zinet;

TEST(CertificateText, FieldsReasonsAndChange) {
    FtpCertificate cert;
    cert.subject = "O=Zavirev test,CN=127.0.0.1";
    cert.issuer = "O=Zavirev test,CN=127.0.0.1";
    cert.notBefore = 1798835385;  // 2027-01-01 20:29:45 UTC (date -u -d @1798835385)
    cert.notAfter = 951782400;    // 2000-02-29 00:00:00 UTC
    cert.names = {"127.0.0.1", "ftp.example.org"};
    cert.sha256 = "DD8B0C57BEB3C763AAA4E4F16A2A0B6684E868B639EA8DF5CC7CACF2857EACDC";
    cert.problems = FTP_CERT_UNTRUSTED | FTP_CERT_EXPIRED | FTP_CERT_WRONG_NAME;
    std::string t = DescribeCertificate(cert, false);
    EXPECT_EQ(t,
              "Subject: O=Zavirev test,CN=127.0.0.1\r\n"
              "Issuer: O=Zavirev test,CN=127.0.0.1\r\n"
              "Valid from 2027-01-01 20:29 UTC to 2000-02-29 00:00 UTC\r\n"
              "Names: 127.0.0.1, ftp.example.org\r\n"
              "SHA-256: DD:8B:0C:57:BE:B3:C7:63:AA:A4:E4:F1:6A:2A:0B:66:84:E8:68:B6:39:EA:8D:F5:CC:7C:AC:F2:85:7E:AC:DC\r\n"
              "Reason: its issuer is not trusted (unknown or self-signed); it has expired; it does not name this server");

    cert.trusted = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
    cert.problems = FTP_CERT_UNTRUSTED;
    std::string c = DescribeCertificate(cert, true);
    EXPECT_NE(c.find("Trusted SHA-256: 00:11:22:33"), std::string::npos) << c;
    EXPECT_NE(c.find("Now SHA-256: DD:8B:0C"), std::string::npos) << c;
    EXPECT_NE(c.find("Reason: it is not the certificate trusted for this site; its issuer"), std::string::npos) << c;
    EXPECT_NE(CertificateHeading(true), CertificateHeading(false));
    EXPECT_NE(CertificateHeading(true).find("CHANGED"), std::string::npos);
}

// The status line's security part names the protocol, or says plainly that
// nothing is encrypted.
TEST(CertificateText, SecurityPart) {
    EXPECT_EQ(SecurityPartText("TLS 1.3"), "Encrypted: TLS 1.3");
    EXPECT_EQ(SecurityPartText("TLS 1.2"), "Encrypted: TLS 1.2");
    EXPECT_EQ(SecurityPartText(""), "Not encrypted");
    EXPECT_EQ(SecurityPartText(nullptr), "Not encrypted");
}
