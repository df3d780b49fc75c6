// The words of the SSH questions a session window asks: an unknown host
// key, and a key that differs from the one on record (a plainly different
// warning that shows both fingerprints).
#pragma once
#include <string>
#include "app/ssh/ssh_session.h"

std::string HostKeyQuestionText(const SshHostKeyQuestion& question);
// The window's caption for the question.
const char* HostKeyQuestionTitle(const SshHostKeyQuestion& question);
