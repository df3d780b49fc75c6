/*
 * Runs four modal questions of the FTP panels: login and password, an unaccepted certificate, a
 * login in clear, and an overwrite conflict. Each dialog fills its controls on WM_INITDIALOG, and
 * a button arriving as WM_COMMAND calls End with the number that is the answer. Whatever a handler
 * does not deal with goes on to DialogObject::HandleMessage. Answers that do not fit in a number
 * go through pointers given to the constructor, so the caller's objects must outlive the dialog.
 */
#include "app/ftp_panels/ftp_dialogs_win32.h"
#include "lib/win/wide_text.h"
#include <stdio.h>
#include "app/ftp_panels/file_time_text.h"
#include "app/ftp_panels/ftp_certificate_text.h"
#include "app/ftp_panels/ftp_front_end.h"
#include "app/ftp_panels/ftp_ids.h"
#include "app/ftp_panels/ftp_jobs.h"

// Both strings are input and output: they prefill the boxes and are written on OK only, so Cancel
// leaves the caller's values as they were.
PasswordDialog::PasswordDialog(SString* l, SString* p) : DialogObject("Password_Dlg"), login(l), password(p) {}

LRESULT PasswordDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextUtf8(hwnd, IDC_PASSWORD_LOGIN, login->Text());
        SetDlgItemTextUtf8(hwnd, IDC_PASSWORD_PASSWORD, password->Text());
        // The focus goes to the first thing still missing: the login box when there is no login
        // yet, otherwise the password box.
        SetFocus(Item(login->IsEmpty() ? IDC_PASSWORD_LOGIN : IDC_PASSWORD_PASSWORD));
        return FALSE;  // the focus is set
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            *login = SString(GetItemText(IDC_PASSWORD_LOGIN));
            // The password as typed: spaces in it are part of it.
            char typed[256];
            GetDlgItemTextUtf8(hwnd, IDC_PASSWORD_PASSWORD, typed, sizeof typed);
            *password = SString(typed);
            // Wipes the stack copy of the password. A plain memset could be optimised away here,
            // since the buffer is not read again.
            SecureZeroMemory(typed, sizeof typed);
            End(1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            End(0);
            return TRUE;
        }
        break;
    }
    return DialogObject::HandleMessage(message, wParam, lParam);
}

// The certificate is held by reference, not copied, so it must stay alive until the dialog has
// ended.
CertificateDialog::CertificateDialog(const zinet::FtpCertificate& c, bool ch)
    : DialogObject("Certificate_Dlg"), cert(c), changed(ch) {}

LRESULT CertificateDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // A change is an error, not a question: another icon, another title.
        SendDlgItemMessageW(hwnd, IDC_CERT_ICON, STM_SETICON,
                            WPARAM(LoadIcon(nullptr, changed ? IDI_HAND : IDI_WARNING)), 0);
        if (changed) SetWindowTextUtf8(hwnd, "Zavirev - CERTIFICATE CHANGED");
        SetDlgItemTextUtf8(hwnd, IDC_CERT_HEADING, CertificateHeading(changed).c_str());
        // Bounded: the texts come from the server.
        std::string text = DescribeCertificate(cert, changed);
        if (text.size() > 8000) text.resize(8000);
        SetDlgItemTextUtf8(hwnd, IDC_CERT_TEXT, text.c_str());
        // The focus starts on Cancel, so a stray key press does not accept the certificate.
        SetFocus(Item(IDCANCEL));
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // The button ids are translated into the kCert values that AskCertificate promises its
        // callers.
        case IDC_CERT_TRUST: End(kCertTrustSite); return TRUE;
        case IDC_CERT_ONCE: End(kCertConnectOnce); return TRUE;
        case IDCANCEL: End(kCertCancel); return TRUE;
        }
        break;
    }
    return DialogObject::HandleMessage(message, wParam, lParam);
}

PlainLoginDialog::PlainLoginDialog(bool* d) : DialogObject("Plain_Login_Dlg"), dontAsk(d) {}

LRESULT PlainLoginDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextUtf8(hwnd, IDC_PLAIN_QUESTION, kPlainLoginQuestion);
        SetDlgItemTextUtf8(hwnd, IDC_PLAIN_DONT_ASK, kPlainLoginDontAsk);
        // No has the focus at first, so sending the password in clear takes a deliberate choice.
        SetFocus(Item(IDNO));
        return FALSE;
    case WM_COMMAND:
        // The check box is stored for all three buttons, so *dontAsk can be true together with a
        // result of 0. No and Cancel are the same answer to the caller.
        if (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO || LOWORD(wParam) == IDCANCEL) {
            *dontAsk = IsDlgButtonChecked(hwnd, IDC_PLAIN_DONT_ASK) == BST_CHECKED;
            End(LOWORD(wParam) == IDYES ? 1 : 0);
            return TRUE;
        }
        break;
    }
    return DialogObject::HandleMessage(message, wParam, lParam);
}

SString DescribeFile(const Entry& e) {
    char date[64] = "";
    FormatFileTime(date, sizeof date, e.time);
    SString text;
    // The cast matches %llu, which keeps sizes past 32 bits whole: a 5 GiB file shows as
    // 5368709120 bytes.
    text.AppendFormat("%s\r%llu bytes, modified on %s", e.name.Text(), (unsigned long long)e.size, date);
    return text;
}

// The existing entry is a pointer because a rename answer is written into its name; the incoming
// one is only read.
OverwriteDialog::OverwriteDialog(Entry* e, const Entry& n) : DialogObject("Overwrite_Dlg"), existing(e), incoming(n) {}

// Keeps the controls in step with the rename box. A typed name fits one file only, so the
// overwrite-all and overwrite-newer buttons are disabled while it is ticked. The name box is
// enabled before it gets the focus, as a disabled window cannot take keyboard input, and its text
// is selected so that typing replaces it.
void OverwriteDialog::RenameChecked(bool on) {
    EnableWindow(Item(IDC_OVERWRITE_ALL), on ? FALSE : TRUE);
    EnableWindow(Item(IDC_OVERWRITE_NEWER), on ? FALSE : TRUE);
    EnableWindow(Item(IDC_OVERWRITE_NAME), on ? TRUE : FALSE);
    if (on) {
        SetFocus(Item(IDC_OVERWRITE_NAME));
        SendMessageW(Item(IDC_OVERWRITE_NAME), EM_SETSEL, 0, -1);
    }
}

LRESULT OverwriteDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetDlgItemTextUtf8(hwnd, IDC_OVERWRITE_EXISTING, DescribeFile(*existing));
        SetDlgItemTextUtf8(hwnd, IDC_OVERWRITE_NEW, DescribeFile(incoming));
        SString copyName;
        // Suggests a name for the rename case: "report.txt" becomes "copy_of_report.txt".
        copyName.AppendFormat("copy_of_%s", existing->name.Text());
        SetDlgItemTextUtf8(hwnd, IDC_OVERWRITE_NAME, copyName);
        CheckDlgButton(hwnd, IDC_OVERWRITE_RENAME, BST_UNCHECKED);
        EnableWindow(Item(IDC_OVERWRITE_NAME), FALSE);
        EnableWindow(Item(IDC_OVERWRITE_ALL), TRUE);
        // TRUE leaves the initial focus to the system, unlike the other dialogs, which set it
        // themselves.
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OVERWRITE_RENAME:
            RenameChecked(IsDlgButtonChecked(hwnd, IDC_OVERWRITE_RENAME) == BST_CHECKED);
            return TRUE;
        case kOverwrite:
            // The same button means overwrite or rename, depending on the check box. The new name
            // is stored before End, so it is in place when the caller sees kOverwriteRename.
            if (IsDlgButtonChecked(hwnd, IDC_OVERWRITE_RENAME) == BST_CHECKED) {
                existing->name = SString(GetItemText(IDC_OVERWRITE_NAME));
                End(kOverwriteRename);
            } else {
                End(kOverwrite);
            }
            return TRUE;
        case kOverwriteSkip: End(kOverwriteSkip); return TRUE;
        case IDC_OVERWRITE_ALL: End(kOverwriteAll); return TRUE;
        case IDC_OVERWRITE_SKIP_ALL: End(kOverwriteSkipAll); return TRUE;
        case IDC_OVERWRITE_NEWER: End(kOverwriteNewer); return TRUE;
        case IDCANCEL: End(kOverwriteCancel); return TRUE;
        }
        break;
    // Closing the window counts as Cancel, so the caller gets one of the kOverwrite answers here
    // too.
    case WM_CLOSE:
        End(kOverwriteCancel);
        return TRUE;
    }
    return DialogObject::HandleMessage(message, wParam, lParam);
}
