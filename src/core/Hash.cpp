#include "core/Hash.h"

#include <array>
#include <bit>
#include <cstring>

uint32_t HashName(const char* text)
{
    uint32_t h = 0;
    if (!text)
    {
        return 0;
    }
    for (const char* p = text; *p; ++p)
    {
        h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    }
    return h;
}

uint32_t HashLowerCase(const char* text)
{
    uint32_t h = 0;
    if (!text)
    {
        return 0;
    }
    for (const char* p = text; *p; ++p)
    {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
        h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    }
    return h;
}

static_assert(std::endian::native == std::endian::little, "the CRC loop reads words little-endian");

namespace
{
// Long buffers are summed as three lanes of kLaneBytes at once: each lane is
// an independent slicing-by-8 chain, so the CPU overlaps their table loads
// instead of waiting on one chain's dependency. The lanes are then joined
// with the CRC's linearity: the register after A|B|C is
// shift(shift(a) ^ b) ^ c, where shift runs a register over kLaneBytes zero
// bytes. The result is bit for bit the one-byte-at-a-time CRC.
constexpr uint32_t kLaneBytes = 256;
constexpr uint32_t kLanes = 3;

// Slicing-by-8 tables: t[0] is the classic byte table, t[k][n] the CRC of
// byte n followed by k zero bytes. shift[k][n] is byte n at position k of a
// register run over kLaneBytes zero bytes.
struct Crc32Tables
{
    std::array<std::array<uint32_t, 256>, 8> t{};
    std::array<std::array<uint32_t, 256>, 4> shift{};

    Crc32Tables()
    {
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
            {
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            }
            t[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; ++n)
        {
            for (int k = 1; k < 8; ++k)
            {
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
            }
        }

        // Running over zeros is linear in the register: shift each single bit,
        // then build every byte value from its bits.
        std::array<uint32_t, 32> bit{};
        for (int b = 0; b < 32; ++b)
        {
            uint32_t r = 1u << b;
            for (uint32_t i = 0; i < kLaneBytes; ++i)
            {
                r = (r >> 8) ^ t[0][r & 0xFF];
            }
            bit[b] = r;
        }
        for (int k = 0; k < 4; ++k)
        {
            for (uint32_t n = 0; n < 256; ++n)
            {
                uint32_t r = 0;
                for (int b = 0; b < 8; ++b)
                {
                    if (n & (1u << b))
                    {
                        r ^= bit[k * 8 + b];
                    }
                }
                shift[k][n] = r;
            }
        }
    }
};

const Crc32Tables& Tables()
{
    static const Crc32Tables tables;
    return tables;
}

using ByteTables = std::array<std::array<uint32_t, 256>, 8>;

// Eight bytes into the register (no complements: that is the caller's).
inline uint32_t Step8(const ByteTables& t, uint32_t r, const uint8_t* p)
{
    uint32_t lo;
    uint32_t hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= r; // little-endian host: the first byte is the low byte
    return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
           t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
}

inline uint32_t ShiftLane(const Crc32Tables& tables, uint32_t r)
{
    const auto& s = tables.shift;
    return s[0][r & 0xFF] ^ s[1][(r >> 8) & 0xFF] ^ s[2][(r >> 16) & 0xFF] ^ s[3][r >> 24];
}
} // namespace

const uint32_t* Crc32Table()
{
    return Tables().t[0].data();
}

uint32_t Crc32(uint32_t crc, const void* bytes, uint32_t length)
{
    if (!bytes)
    {
        return 0;
    }
    const Crc32Tables& tables = Tables();
    const ByteTables& t = tables.t;
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t r = ~crc;
    while (length >= kLanes * kLaneBytes)
    {
        uint32_t a = r;
        uint32_t b = 0;
        uint32_t c = 0;
        for (uint32_t i = 0; i < kLaneBytes; i += 8)
        {
            a = Step8(t, a, p + i);
            b = Step8(t, b, p + kLaneBytes + i);
            c = Step8(t, c, p + 2 * kLaneBytes + i);
        }
        r = ShiftLane(tables, ShiftLane(tables, a) ^ b) ^ c;
        p += kLanes * kLaneBytes;
        length -= kLanes * kLaneBytes;
    }
    while (length >= 8)
    {
        r = Step8(t, r, p);
        p += 8;
        length -= 8;
    }
    while (length--)
    {
        r = (r >> 8) ^ t[0][(r ^ *p++) & 0xFF];
    }
    return ~r;
}

uint32_t Rfc1950Checksum(uint32_t checksum, const void* bytes, uint32_t length)
{
    constexpr uint32_t kBase = 65521;
    constexpr uint32_t kRun = 5552; // longest run whose sums cannot overflow 32 bits
    if (!bytes)
    {
        return 1;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t s1 = checksum & 0xFFFF;
    uint32_t s2 = checksum >> 16;
    while (length > 0)
    {
        uint32_t run = length < kRun ? length : kRun;
        length -= run;
        while (run--)
        {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= kBase;
        s2 %= kBase;
    }
    return (s2 << 16) | s1;
}
