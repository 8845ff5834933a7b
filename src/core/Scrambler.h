#pragma once
// Makes a byte buffer unreadable in place and back again: save-store files
// before they are written and after they are read, and network payloads.
//
// The key stream is a 1500-byte table derived from a name text (the store's
// file name, or the build version for the network) plus the buffer's length
// and each byte's position, so the writer and the reader of the same data
// must pass the same text and the same length. Applying twice restores the
// bytes: Revert is Apply. The table is never stored.
#include <array>
#include <cstdint>

class Scrambler
{
public:
    static constexpr int kTableSize = 1500;

    // Builds the table from the name hash of `name` (null counts as "").
    explicit Scrambler(const char* name);

    // XORs the buffer in place with the key stream for this length. A length
    // of 0 or less, or a null buffer, leaves everything untouched.
    void Apply(void* buffer, int32_t length) const;
    void Revert(void* buffer, int32_t length) const { Apply(buffer, length); }

private:
    // Key bytes 0 to 254.
    std::array<uint8_t, kTableSize> m_table{};
};
