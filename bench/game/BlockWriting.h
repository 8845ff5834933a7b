#pragma once
// The replication share of the game benchmarks: the wall-clock seconds a
// simulation takes to write and publish its entity and event blocks, found
// by doing it once more right after a step, on the state the step left (the
// step's own writing cannot be timed apart from the outside). The repeat
// finds that state warm in the cache, so the share reads a little low.
// Counters: `replication_share` (medians), and `replication_share_q1` and
// `_q3` (the writes' quartiles over the median step).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "game/simulation/Simulation.h"
#include "support/CountingRenderBuffer.h"

namespace fjtest
{

inline double TimeBlockWriting(Simulation& simulation)
{
    // Peers' blocks read here would place their entities through it; none
    // are waiting right after a step.
    static CountingBuffer buffer;
    const auto start = std::chrono::steady_clock::now();
    simulation.SyncEntities(ObjectId(1), buffer);
    simulation.SyncEvents();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds;
}

// The share over many steps: the median write over the median step, so that
// a step or a write that lost the processor to another process (on a shared
// machine) does not carry the figure. Also the shares at the quartiles of
// the writes, for a spread.
class ReplicationShareMeter
{
public:
    void Add(double stepSeconds, double writeSeconds)
    {
        m_steps.push_back(stepSeconds);
        m_writes.push_back(writeSeconds);
    }
    double Share() const { return Quantile(m_writes, 0.5) / Step(); }
    double LowShare() const { return Quantile(m_writes, 0.25) / Step(); }
    double HighShare() const { return Quantile(m_writes, 0.75) / Step(); }

private:
    double Step() const { return std::max(Quantile(m_steps, 0.5), 1e-12); }
    static double Quantile(std::vector<double> values, double at)
    {
        if (values.empty())
        {
            return 0.0;
        }
        const auto nth = values.begin() +
                         static_cast<std::ptrdiff_t>(at * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), nth, values.end());
        return *nth;
    }

    std::vector<double> m_steps;
    std::vector<double> m_writes;
};

} // namespace fjtest
