#pragma once
// Texts that count things ("%d coins") read wrong for a count of one. Such a
// text keeps its form for other counts under its own id, and its forms for
// one under ids of their own; the code picks the form before it formats.
// A language file that lacks a form for one falls back to the id's own text,
// so a file written before the forms existed reads as it did.
#include <cstdint>

class StringPool;

struct CountedText
{
    int32_t id;        // the text for counts other than one (one or two "%d")
    int32_t firstOne;  // the first count is one (the second, if any, is not)
    int32_t secondOne; // the second count is one and the first is not; -1 none
    int32_t bothOne;   // both counts are one; -1 none
};

// Every text the game formats with counts, with the ids of its forms for one.
inline constexpr CountedText kCountedTexts[] = {
    {14, 9400, -1, -1},       // coins
    {16, 9401, -1, -1},       // hits of a combo
    {19, 9402, -1, -1},       // treasures
    {159, 9403, -1, -1},      // an upgrade's price in treasures
    {164, 9404, -1, -1},      // the treasures an upgrade still needs
    {21, 9405, 9406, 9407},   // coins and treasures
    {9287, 9288, 9289, 9290}, // coins and treasures, short, as a store's tile shows them
};

// The id of the form of `id` that fits the counts: the form for one when a
// count is one and the pool holds that form, `id` itself otherwise (a text
// that counts nothing, or a pool without the form). `second` counts only for
// texts with two counts.
int32_t CountedStringId(const StringPool& pool, int32_t id, int32_t first, int32_t second = 0);

// The text of the fitting form with its "%d" markers filled from the counts,
// in the localisation's shared buffer (see Localization.h).
const char* FormatCount(const StringPool& pool, int32_t id, int32_t first);
const char* FormatCount(const StringPool& pool, int32_t id, int32_t first, int32_t second);
