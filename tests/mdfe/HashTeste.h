#pragma once

#include <openssl/evp.h>

#include <string>

namespace varmet::testing {

// Base64 of the SHA-1 digest, as the engine hands it to the writer for hashCSRT.
inline std::string Sha1Base64(const std::string& texto) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(texto.data(), texto.size(), digest, &len, EVP_sha1(), nullptr);
    unsigned char out[64];
    const int n = EVP_EncodeBlock(out, digest, static_cast<int>(len));
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

} // namespace varmet::testing
