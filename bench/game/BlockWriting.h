#pragma once
// The replication share of the game benchmarks: the wall-clock seconds a
// simulation takes to write and publish its entity and event blocks, found
// by doing it once more right after a step, on the state the step left (the
// step's own writing cannot be timed apart from the outside). The repeat
// finds that state warm in the cache, so the share reads a little low.
#include <chrono>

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

} // namespace fjtest
