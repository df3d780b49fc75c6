#include "app/ssh/ssh_dialogs_win32.h"
#include <string.h>
#include "app/ssh/ssh_ids.h"
#include "app/ssh/ssh_questions.h"
#include "lib/base/utf16_win32.h"

namespace {

std::wstring Wide(const std::string& utf8) { return Utf16(utf8); }

struct HostKeyDialogData {
    const SshHostKeyQuestion* question;
};

INT_PTR CALLBACK HostKeyDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const SshHostKeyQuestion& q = *reinterpret_cast<HostKeyDialogData*>(lParam)->question;
        SetWindowTextW(dlg, Wide(HostKeyQuestionTitle(q)).c_str());
        SetDlgItemTextW(dlg, IDC_SSH_KEY_TEXT, Wide(HostKeyQuestionText(q)).c_str());
        // A changed key is never stored over the one on record.
        if (q.changed) ShowWindow(GetDlgItem(dlg, IDC_SSH_ACCEPT), SW_HIDE);
        SetFocus(GetDlgItem(dlg, IDCANCEL));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SSH_ACCEPT: EndDialog(dlg, SshFrontEnd::AcceptAndRemember); return TRUE;
        case IDC_SSH_ONCE: EndDialog(dlg, SshFrontEnd::ConnectOnce); return TRUE;
        case IDCANCEL: EndDialog(dlg, SshFrontEnd::Cancel); return TRUE;
        }
        break;
    }
    return FALSE;
}

struct PromptDialogData {
    std::string title, instruction, prompt;
    bool echo;
    std::string answer;
};

INT_PTR CALLBACK PromptDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    PromptDialogData* d = reinterpret_cast<PromptDialogData*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<PromptDialogData*>(lParam);
        SetWindowLongPtrW(dlg, DWLP_USER, LONG_PTR(d));
        SetWindowTextW(dlg, Wide(d->title).c_str());
        SetDlgItemTextW(dlg, IDC_SSH_PROMPT_TEXT, Wide(d->instruction).c_str());
        SetDlgItemTextW(dlg, IDC_SSH_PROMPT_LABEL, Wide(d->prompt).c_str());
        HWND edit = GetDlgItem(dlg, IDC_SSH_PROMPT_EDIT);
        // What the host does not echo is not shown here either.
        if (!d->echo) SendMessageW(edit, EM_SETPASSWORDCHAR, WPARAM(L'*'), 0);
        SetFocus(edit);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && d) {
            HWND edit = GetDlgItem(dlg, IDC_SSH_PROMPT_EDIT);
            int n = GetWindowTextLengthW(edit);
            std::wstring text(size_t(n) + 1, L'\0');
            GetWindowTextW(edit, &text[0], n + 1);
            text.resize(size_t(n));
            d->answer = Utf8(text);
            // The secret does not stay in the control.
            SetWindowTextW(edit, L"");
            for (wchar_t& c : text) c = 0;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

SshFrontEnd::HostKeyAnswer AskSshHostKey(HINSTANCE instance, HWND owner, const SshHostKeyQuestion& question) {
    HostKeyDialogData data = {&question};
    INT_PTR r = DialogBoxParamW(instance, L"SSH_HOSTKEY_DLG", owner, HostKeyDialogProc, LPARAM(&data));
    if (r == SshFrontEnd::AcceptAndRemember && !question.changed) return SshFrontEnd::AcceptAndRemember;
    if (r == SshFrontEnd::ConnectOnce) return SshFrontEnd::ConnectOnce;
    return SshFrontEnd::Cancel;
}

bool AskSshText(HINSTANCE instance, HWND owner, const std::string& title, const std::string& instruction,
                const std::string& prompt, bool echo, std::string* answer) {
    PromptDialogData data = {title, instruction, prompt, echo, std::string()};
    INT_PTR r = DialogBoxParamW(instance, L"SSH_PROMPT_DLG", owner, PromptDialogProc, LPARAM(&data));
    if (r != IDOK) return false;
    *answer = data.answer;
    for (char& c : data.answer) c = 0;
    return true;
}
