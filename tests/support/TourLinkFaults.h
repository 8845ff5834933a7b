#pragma once

#include <cstdint>

#include "platform/online/PacketFaults.h"

namespace fjtest
{

// The link the voyage's lossy tours play over: 25 % of the datagrams lost,
// 25 % of the rest doubled, up to 100 ms of jitter, drawn from `seed`.
inline online::PacketFaults TourLinkFaults(uint32_t seed)
{
    online::PacketFaults faults;
    faults.lossRate = 0.25f;
    faults.duplicateRate = 0.25f;
    faults.jitterMicroseconds = 100'000;
    faults.seed = seed;
    return faults;
}

} // namespace fjtest
