#pragma once
// Weighted lists of the level templates (chunk groups, next destinations,
// destination switches, wave entries): their weights are divided by their
// sum right after loading, the sum held at a floor so that a list of zero
// weights stays at zero instead of dividing by zero; a pick then walks the
// running sum against one drawn number. Two comparisons are in use, and each
// list keeps its own: the destination picks take the first entry whose
// running sum exceeds the draw, the wave entries the first that reaches it.
// Either falls back to the last entry when rounding leaves the draw above
// every running sum.
#include <cstdint>
#include <vector>

// Divides every weight by the list's sum, or by `floor` when the sum is not
// above it (an empty list is left as it is).
template <class Entry> void NormaliseWeights(std::vector<Entry>& list, float floor)
{
    float sum = 0.0f;
    for (const Entry& entry : list)
    {
        sum += entry.weight;
    }
    if (!(sum > floor))
    {
        sum = floor;
    }
    for (Entry& entry : list)
    {
        entry.weight /= sum;
    }
}

// The first index whose running sum is strictly above `draw`; the last index
// when none is; -1 for an empty list.
template <class Entry> int32_t PickIndexAbove(const std::vector<Entry>& list, float draw)
{
    float sum = 0.0f;
    for (size_t i = 0; i < list.size(); ++i)
    {
        sum += list[i].weight;
        if (sum > draw)
        {
            return static_cast<int32_t>(i);
        }
    }
    return static_cast<int32_t>(list.size()) - 1;
}

// The first index whose running sum is at or above `draw`; the last index
// when none is; -1 for an empty list.
template <class Entry> int32_t PickIndexAtOrAbove(const std::vector<Entry>& list, float draw)
{
    float sum = 0.0f;
    for (size_t i = 0; i < list.size(); ++i)
    {
        sum += list[i].weight;
        if (sum >= draw)
        {
            return static_cast<int32_t>(i);
        }
    }
    return static_cast<int32_t>(list.size()) - 1;
}
