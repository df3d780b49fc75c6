#include "app/ssh/ssh_digest.h"
#include <openssl/sha.h>

void SshSha256(const void* data, size_t length, unsigned char out[32]) {
    SHA256(static_cast<const unsigned char*>(data), length, out);
}
