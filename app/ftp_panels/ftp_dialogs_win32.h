// The FTP panels' dialogs: the password dialog, which writes into the
// window's copy of the site only, and the overwrite question.
#pragma once
#include "app/ftp_panels/ftp_entry.h"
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

// "name\r12345 bytes, modified on <date>": the true size, past 4 GiB too.
SString DescribeFile(const Entry& e);
