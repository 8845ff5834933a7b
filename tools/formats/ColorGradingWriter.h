#pragma once
// Builds colour-grading table files: version byte, edge size (int32), then
// the colours as packed ARGB words (alpha bits 24-31, red 16-23, green 8-15,
// blue 0-7), blue slowest and red fastest. The size written and the number of
// entries written can differ, for broken files.
#include <cstdint>
#include <vector>

namespace formats
{

struct ColorGradingWriter
{
    uint8_t version = 1;
    int32_t size = 16;
    // Entries written; -1: size^3 (of `colours` when given, else of the
    // identity table).
    int64_t entries = -1;
    // The table's colours as packed ARGB words in file order; empty writes
    // the identity table. Entries past its end are written as 0.
    std::vector<uint32_t> colours;

    std::vector<uint8_t> Build() const;
    // The identity entry at (r, g, b) of a table of `size`.
    static uint32_t IdentityArgb(int32_t size, int32_t r, int32_t g, int32_t b);
};

} // namespace formats
