#include "platform/online/PacketFaults.h"

#include <algorithm>

namespace online
{
namespace
{
// A probability from the settings as 0 to 1 (NaN as 0).
float ClampRate(float rate)
{
    if (!(rate > 0.0f))
    {
        return 0.0f;
    }
    return std::min(rate, 1.0f);
}
} // namespace

void FaultDice::Set(const PacketFaults& faults)
{
    m_faults = faults;
    m_faults.lossRate = ClampRate(m_faults.lossRate);
    m_faults.duplicateRate = ClampRate(m_faults.duplicateRate);
    m_faults.jitterMicroseconds = std::min(m_faults.jitterMicroseconds, kMaxJitterMicroseconds);
    m_rng.Seed(m_faults.seed);
}

bool FaultDice::IsClear() const
{
    return m_faults.lossRate == 0.0f && m_faults.lagMicroseconds == 0 &&
           m_faults.duplicateRate == 0.0f && m_faults.jitterMicroseconds == 0;
}

bool FaultDice::Draw(float rate)
{
    // Next() gives 0..32767, so a rate of 1 is always true and 0 never.
    return rate > 0.0f &&
           static_cast<float>(m_rng.Next()) < rate * static_cast<float>(Rng::kMax + 1);
}

uint64_t FaultDice::Arrival(uint64_t sendTime, uint64_t& lastArrival)
{
    uint64_t arrival = sendTime + m_faults.lagMicroseconds;
    if (m_faults.jitterMicroseconds > 0)
    {
        // Two draws give 30 bits, the most jitter Set lets through.
        const uint64_t wide =
            (static_cast<uint64_t>(m_rng.Next()) << 15) | static_cast<uint64_t>(m_rng.Next());
        arrival += wide % (m_faults.jitterMicroseconds + 1);
    }
    else
    {
        arrival = std::max(arrival, lastArrival);
    }
    lastArrival = std::max(lastArrival, arrival);
    return arrival;
}

} // namespace online
