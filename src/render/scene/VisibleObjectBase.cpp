#include "render/scene/VisibleObjectBase.h"

#include <algorithm>

bool CompareDrawOrder(const VisibleObjectBase& a, const VisibleObjectBase& b)
{
    const float d = a.GetDepth() - b.GetDepth();
    if (d > 0.001f)
    {
        return true;
    }
    if (d < -0.001f)
    {
        return false;
    }
    if (a.GetSortPriority() != b.GetSortPriority())
    {
        return a.GetSortPriority() > b.GetSortPriority();
    }
    return a.GetHandle().GetValue() > b.GetHandle().GetValue();
}

void SortByDrawOrder(std::vector<VisibleObjectBase*>& list,
                     std::vector<VisibleObjectBase*>& scratch)
{
    const size_t count = list.size();
    if (count < 2)
    {
        return;
    }
    scratch.resize(count);
    // Bottom-up: merge runs of `width` from `from` into `to`, doubling the
    // width until one run covers the list. An element of the right run goes
    // first only when it strictly draws before the left one, which keeps the
    // sort stable.
    VisibleObjectBase** from = list.data();
    VisibleObjectBase** to = scratch.data();
    for (size_t width = 1; width < count; width *= 2)
    {
        for (size_t start = 0; start < count; start += 2 * width)
        {
            const size_t middle = std::min(start + width, count);
            const size_t end = std::min(start + 2 * width, count);
            size_t left = start;
            size_t right = middle;
            size_t out = start;
            while (left < middle && right < end)
            {
                if (CompareDrawOrder(*from[right], *from[left]))
                {
                    to[out++] = from[right++];
                }
                else
                {
                    to[out++] = from[left++];
                }
            }
            while (left < middle)
            {
                to[out++] = from[left++];
            }
            while (right < end)
            {
                to[out++] = from[right++];
            }
        }
        std::swap(from, to);
    }
    if (from != list.data())
    {
        std::copy(from, from + count, list.data());
    }
}
