#pragma once

// SHA-1 digest and Base64, for the hash of the technical responsible's security code (CSRT).
// This layer uses the standard library only, so the two small algorithms live here; the
// engine uses OpenSSL for its own digests.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varmet::mdfe {

std::array<std::uint8_t, 20> Sha1(std::string_view dados);
std::string Base64(std::string_view bytes);
// Base64 of the SHA-1 digest of the bytes.
std::string Sha1Base64(std::string_view dados);

} // namespace varmet::mdfe
