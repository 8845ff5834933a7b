/*
 * Seeds from calendar seconds, reduced so the 32-bit cast drops nothing.
 */
#include "core/Rng.h"

#include "core/Timer.h"

void Rng::SeedFromTime()
{
    const int64_t seconds = GetCalendarSeconds() % 100000000;
    Seed(static_cast<uint32_t>(seconds));
}
