/*
 * Computes a SHA-1 digest by padding the input and running 80 rounds over each 64-byte block.
 * Encodes bytes as Base64 with '=' padding. Sha1Base64 chains the two, so a 20-byte digest becomes
 * a 28-character text.
 */
#include "mdfe/Sha1.h"

namespace varmet::mdfe {

namespace {

// Left rotation. The calls below use 1, 5 and 30.
std::uint32_t rol(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

} // namespace

std::array<std::uint8_t, 20> Sha1(std::string_view dados) {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m(dados);
    const std::uint64_t bits = static_cast<std::uint64_t>(dados.size()) * 8;
    // Padding is a 0x80 byte, then zeros until the length is 56 mod 64, then the bit length in 8
    // big-endian bytes. A 3-byte input becomes one 64-byte block; a 56-byte input needs 128 bytes.
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56) {
        m += '\0';
    }
    for (int i = 7; i >= 0; --i) {
        m += static_cast<char>((bits >> (i * 8)) & 0xFF);
    }
    for (std::size_t bloco = 0; bloco < m.size(); bloco += 64) {
        std::uint32_t w[80];
        // Each 4 bytes form one big-endian word.
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(m.data() + bloco + 4 * i);
            w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        }
        for (int i = 16; i < 80; ++i) {
            w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        // The round function and constant change every 20 rounds.
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rol(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<std::uint8_t, 20> out{};
    // The five words are written out big-endian, h[0] first.
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[static_cast<std::size_t>(4 * i + j)] =
                static_cast<std::uint8_t>((h[i] >> (24 - 8 * j)) & 0xFF);
        }
    }
    return out;
}

std::string Base64(std::string_view bytes) {
    static constexpr char kAlfabeto[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Reserves four characters per started 3-byte group: 5 bytes reserve (5 + 2) / 3 × 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Handles whole 3-byte groups only; the loop stops with 0, 1 or 2 bytes left.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                                (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                                std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += kAlfabeto[(v >> 6) & 63];
        out += kAlfabeto[v & 63];
    }
    const std::size_t resto = bytes.size() - i;
    if (resto > 0) {
        std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (resto == 2) {
            v |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        }
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        // Two leftover bytes give three characters and one '='; one leftover byte gives two
        // characters and "==".
        out += resto == 2 ? kAlfabeto[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Sha1Base64(std::string_view dados) {
    const auto d = Sha1(dados);
    // Reinterprets the digest bytes as characters for Base64.
    return Base64(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

} // namespace varmet::mdfe
