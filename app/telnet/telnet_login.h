// The automatic login of a session: watches the data the host sends for the
// login prompt ("gin:") and then the password prompt ("word:"), and answers
// each once with the site's user name or password and CR LF.
//
// Session states it knows: 3 connected with no login pending, 4 waiting for
// the login prompt, 5 waiting for the password prompt.
#pragma once
#include "lib/base/sbuffer.h"
#include "lib/base/sstring.h"

class AutoLogin {
public:
    enum { Connected = 3, WaitingForLogin = 4, WaitingForPassword = 5 };

    // output: where the answers go (the session's data stream to the host).
    explicit AutoLogin(SOStream* output) : output(output) {}

    void SetAccount(const char* user, const char* password);
    // The session state at connection (4 with a user name, 3 without);
    // forgets any text of an earlier connection.
    int StateAfterConnect();
    // Looks at one data piece in the given session state and returns the
    // new state. States other than 4 and 5 are returned unchanged.
    int Offer(int state, const char* data, int n);

    const SBuffer& Buffer() const { return loginBuffer; }

private:
    SOStream* output;
    SString user, password;
    SBuffer loginBuffer;
};
