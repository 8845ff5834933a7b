/*
 * Works out preload progress in 64 bits, so multiplying by 100 cannot overflow; 3 total, 1 left
 * gives 66.
 */
#include "render/RenderThreadEvent.h"

int32_t ComputePreloadPercent(int32_t total, int32_t left)
{
    if (total <= 0 || left <= 0)
    {
        return 100;
    }
    if (left >= total)
    {
        return 0;
    }
    return static_cast<int32_t>((static_cast<int64_t>(total) - left) * 100 / total);
}
