/*
 * Builds the caption and the message for a host key question from the data in it; the changed flag
 * picks between the warning and the first-contact wording.
 */
#include "app/ssh/ssh_questions.h"

namespace {

std::string HostName(const SshHostKeyQuestion& q) {
    // Port 22 is left out. On port 2222, "example.org" becomes "example.org:2222" and "::1"
    // becomes "[::1]:2222", since a colon in the host would otherwise run into the port's.
    if (q.port == 22) return q.host;
    return (q.host.find(':') != std::string::npos ? "[" + q.host + "]" : q.host) + ":" + std::to_string(q.port);
}

}  // namespace

const char* HostKeyQuestionTitle(const SshHostKeyQuestion& q) {
    return q.changed ? "WARNING: the host key has changed" : "SSH host key";
}

std::string HostKeyQuestionText(const SshHostKeyQuestion& q) {
    std::string host = HostName(q);
    // Only this branch shows the stored fingerprint, with "(unknown)" when it is empty.
    if (q.changed)
        return "The host key of " + host + " is NOT the one on record. Someone may be listening "
               "between you and the host, or its key was replaced.\r\n\r\n"
               "Key shown now: " + q.keyType + "\r\n" + q.fingerprint + "\r\n\r\n"
               "Key on record:\r\n" + (q.storedFingerprint.empty() ? "(unknown)" : q.storedFingerprint) +
               "\r\n\r\nCancel unless the host's administrator confirms the new key; the record "
               "in known_hosts is not changed.";
    return "The host " + host + " is not known yet.\r\n\r\nKey type: " + q.keyType + "\r\nFingerprint: " +
           q.fingerprint + "\r\n\r\nCompare the fingerprint with the one the host's administrator "
           "gives before you accept it.";
}
