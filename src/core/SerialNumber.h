#pragma once
// Serial-number arithmetic on 16-bit counters that wrap modulo 65536
// (packet numbers, ownership sequences, start counters): two counters are
// compared through their difference read as a signed 16-bit number, which
// stays right across the wrap while they are fewer than 32768 apart.
#include <cstdint>

// (a - b) modulo 65536 as a signed 16-bit number: positive when a is newer.
constexpr int32_t SerialDifference(uint16_t a, uint16_t b)
{
    return static_cast<int16_t>(static_cast<uint16_t>(a - b));
}
