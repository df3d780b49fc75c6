// The SSH questions as dialogs ("SSH_HOSTKEY_DLG", "SSH_PROMPT_DLG" in the
// program's resources), asked by the terminal window and by the FTP window
// over SFTP: the same words and buttons wherever SSH connects.
#pragma once
#include <windows.h>
#include <string>
#include "app/ssh/ssh_session.h"

// An unknown or changed host key; Cancel is the default button, and a
// changed key has no "Accept and remember".
SshFrontEnd::HostKeyAnswer AskSshHostKey(HINSTANCE instance, HWND owner, const SshHostKeyQuestion& question);
// One secret or answer; what the host does not echo is hidden. False:
// cancelled.
bool AskSshText(HINSTANCE instance, HWND owner, const std::string& title, const std::string& instruction,
                const std::string& prompt, bool echo, std::string* answer);
