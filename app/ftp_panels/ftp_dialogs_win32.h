// The FTP panels' dialogs: the password dialog, which writes into the
// window's copy of the site only, and the overwrite question.
#pragma once
#include "app/ftp_panels/ftp_entry.h"
#include "app/ftp/ftp_client.h"
#include "lib/win/dialog_object.h"

class PasswordDialog : public DialogObject {
public:
    PasswordDialog(SString* login, SString* password);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    SString* login;
    SString* password;
};

// Ends with 2 cancel, 6 overwrite, 7 skip, 103 rename (the new name is
// then in existing's name) or 105 overwrite all.
class OverwriteDialog : public DialogObject {
public:
    OverwriteDialog(Entry* existing, const Entry& incoming);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RenameChecked(bool on);
    Entry* existing;
    const Entry& incoming;
};

// A certificate that failed its checks (changed: not the one the site
// trusts): ends with kCertCancel, kCertTrustSite or kCertConnectOnce.
class CertificateDialog : public DialogObject {
public:
    CertificateDialog(const zinet::FtpCertificate& cert, bool changed);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const zinet::FtpCertificate& cert;
    bool changed;
};

// The question before a clear login: ends with 1 to go on, 0 not;
// *dontAsk the check box.
class PlainLoginDialog : public DialogObject {
public:
    explicit PlainLoginDialog(bool* dontAsk);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool* dontAsk;
};

// "name\r12345 bytes, modified on <date>": the true size, past 4 GiB too.
SString DescribeFile(const Entry& e);
