#pragma once
// The replication share of the game benchmarks: the wall-clock seconds a
// simulation's step spends writing and publishing its entity and event
// blocks, timed inside the step as it does it (BlockWriteObserver), against
// the whole step's. Counters: `replication_share` (medians), and
// `replication_share_q1` and `_q3` (the writes' quartiles over the median
// step).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"

namespace fjtest
{

// Installed on a simulation for its life (or until removed), it sums the
// seconds each step spends writing its blocks; Take hands over the sum since
// the last Take.
class BlockWriteTimer : public BlockWriteObserver
{
public:
    explicit BlockWriteTimer(Simulation& simulation) : m_simulation(simulation)
    {
        m_simulation.SetBlockWriteObserver(this);
    }
    ~BlockWriteTimer() override { m_simulation.SetBlockWriteObserver(nullptr); }
    BlockWriteTimer(const BlockWriteTimer&) = delete;
    BlockWriteTimer& operator=(const BlockWriteTimer&) = delete;

    void OnBlockWriteBegin() override { m_start = Clock::now(); }
    void OnBlockWriteEnd() override
    {
        m_seconds += std::chrono::duration<double>(Clock::now() - m_start).count();
    }
    // Also counts the records the step's entity block took from their
    // caches (ReusedShare).
    double Take()
    {
        const EntityReplication& replication = m_simulation.GetEntityManager().GetReplication();
        m_replicated += replication.GetReplicatedCount();
        m_reused += replication.GetReusedCount();
        const double seconds = m_seconds;
        m_seconds = 0.0;
        return seconds;
    }
    // The share of the records taken so far that came from their caches.
    double ReusedShare() const
    {
        return m_replicated > 0 ? static_cast<double>(m_reused) / static_cast<double>(m_replicated)
                                : 0.0;
    }

private:
    using Clock = std::chrono::steady_clock;
    Simulation& m_simulation;
    Clock::time_point m_start;
    double m_seconds = 0.0;
    int64_t m_replicated = 0;
    int64_t m_reused = 0;
};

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
