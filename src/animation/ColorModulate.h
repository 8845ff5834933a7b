#pragma once
// Colours multiplied channel by channel, as tints and inherited node colours
// combine.
#include "core/Color.h"

constexpr Color ModulateColor(const Color& a, const Color& b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
