#include "app/telnet/telnet_login.h"

void AutoLogin::SetAccount(const char* u, const char* p) {
    user = u;
    password = p;
}

int AutoLogin::StateAfterConnect() {
    loginBuffer.Reset();
    return user.IsEmpty() ? Connected : WaitingForLogin;
}

int AutoLogin::Offer(int state, const char* data, int n) {
    if (state != WaitingForLogin && state != WaitingForPassword) return state;
    if (n > 0) loginBuffer.Write(data, n);
    const char* prompt = state == WaitingForLogin ? "gin:" : "word:";
    if (loginBuffer.Find(prompt) >= 0) {
        loginBuffer.Reset();
        const SString& answer = state == WaitingForLogin ? user : password;
        if (output) {
            output->Write(answer.Text(), answer.Length());
            output->Write("\r\n", 2);
        }
        if (state == WaitingForLogin && !password.IsEmpty()) return WaitingForPassword;
        return Connected;
    }
    // Only a prompt cut at the end can still complete, so the text before
    // its last four bytes is of no more use.
    int keep = 4;
    if (loginBuffer.Length() > 4096) loginBuffer.Read(nullptr, loginBuffer.Length() - keep);
    return state;
}
