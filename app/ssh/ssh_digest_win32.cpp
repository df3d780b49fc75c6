#include "app/ssh/ssh_digest.h"
#include <mbedtls/sha256.h>

void SshSha256(const void* data, size_t length, unsigned char out[32]) {
    mbedtls_sha256_ret(static_cast<const unsigned char*>(data), length, out, 0);
}
