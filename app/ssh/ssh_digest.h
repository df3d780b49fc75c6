// SHA-256 for fingerprints, from the crypto library under libssh2 (mbedTLS
// in the Windows build, OpenSSL natively). No hashing code of our own.
#pragma once
#include <stddef.h>

void SshSha256(const void* data, size_t length, unsigned char out[32]);
