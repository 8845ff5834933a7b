/*
 * Compares wrapping 16-bit counters: 2 against 65535 gives 3, not -65533.
 */
#include "game/simulation/StartCounters.h"

int32_t SerialDifference(uint16_t a, uint16_t b)
{
    return static_cast<int16_t>(static_cast<uint16_t>(a - b));
}
