#pragma once
// Name hashes and checksums. Almost everything in the game is named by a
// 32-bit hash of its name; these must match what the data files were built
// with bit for bit.
#include <cstddef>
#include <cstdint>

// h = h * 31 + c over the bytes, c taken as a signed 8-bit value. "" -> 0.
uint32_t HashName(const char* text);
// The same over the text with A-Z lower-cased. Null -> 0.
uint32_t HashLowerCase(const char* text);

// The standard CRC-32 (ISO-HDLC, zlib's crc32): start from 0 and chain by
// passing the previous result. A null pointer returns 0.
uint32_t Crc32(uint32_t crc, const void* bytes, uint32_t length);
// The 256-entry table of the reflected polynomial 0xEDB88320.
const uint32_t* Crc32Table();

// The RFC 1950 (Adler-32) checksum: start from 1. A null pointer returns 1.
uint32_t Rfc1950Checksum(uint32_t checksum, const void* bytes, uint32_t length);
