/*
 * Computes the identifiers of parameterised Windows Runtime types. The type signature is prefixed
 * with a fixed 16-byte namespace and hashed with sha1 below, and the first 16 bytes of the digest
 * become a version 5 GUID. guidSignature writes a GUID in the lower-case braced form that
 * signatures contain.
 */
#include "host/win32/media/ParameterizedIid.h"

#include <cstdio>
#include <vector>

namespace tavix::win32::winrt {

namespace {

uint32_t rotl(uint32_t value, int bits)
{
    // Every call here passes bits of 1, 5 or 30.
    return (value << bits) | (value >> (32 - bits));
}

// The namespace's 16 bytes in network order, as written.
constexpr std::array<uint8_t, 16> kNamespace{
    0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0, 0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};

} // namespace

std::array<uint8_t, 20> sha1(std::string_view data)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<uint8_t> message(data.begin(), data.end());
    // Padding appends 0x80, then zeros up to 56 bytes modulo 64, then the bit length as 8
    // big-endian bytes; a 3-byte input becomes one 64-byte block ending with the length 24.
    const uint64_t bitLength = static_cast<uint64_t>(message.size()) * 8;
    message.push_back(0x80);
    while (message.size() % 64 != 56)
        message.push_back(0);
    for (int i = 7; i >= 0; --i)
        message.push_back(static_cast<uint8_t>(bitLength >> (8 * i)));

    // Each 64-byte block is read as sixteen big-endian words and widened to eighty. These are
    // mixed in four stages of twenty rounds, and the results are added into h.
    for (size_t chunk = 0; chunk < message.size(); chunk += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &message[chunk + 4 * static_cast<size_t>(i)];
            w[i] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f = 0, k = 0;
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
            const uint32_t next = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> digest{};
    // The five state words are written out high byte first.
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[static_cast<size_t>(4 * i + j)] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
    }
    return digest;
}

std::string guidSignature(const GUID& guid)
{
    // 40 bytes hold the 38-character braced form and its terminator.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
        static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
        guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

GUID ParameterizedIid(std::string_view signature)
{
    std::string data(kNamespace.begin(), kNamespace.end());
    data.append(signature);
    std::array<uint8_t, 20> hash = sha1(data);
    // Only the high nibble of byte 6 and the top two bits of byte 8 are replaced; the other 122 of
    // the 128 bits come from the hash unchanged.
    hash[6] = static_cast<uint8_t>((hash[6] & 0x0F) | 0x50); // version 5
    hash[8] = static_cast<uint8_t>((hash[8] & 0x3F) | 0x80); // the RFC 4122 variant
    GUID guid{};
    // The fields are filled big-endian from the bytes, so the GUID's text form reads in digest
    // order on any machine.
    guid.Data1 = (uint32_t{hash[0]} << 24) | (uint32_t{hash[1]} << 16) | (uint32_t{hash[2]} << 8) | hash[3];
    guid.Data2 = static_cast<uint16_t>((hash[4] << 8) | hash[5]);
    guid.Data3 = static_cast<uint16_t>((hash[6] << 8) | hash[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = hash[static_cast<size_t>(8 + i)];
    return guid;
}

} // namespace tavix::win32::winrt
