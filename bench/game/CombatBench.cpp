// One full simulation step of a brawl: 4 player fighters, one on each lane,
// and 30 enemy fighters around them, fighting on every step (BrawlTestKit.h).
//
// The floor is the same scene with the 34 fighters standing idle, stepped in
// the same iterations. The set-up checks once, over a warm-up, that hits
// land on both sides and that every step has fighters attacking and fighters
// reacting; the run counts the steps where that failed.
//
// BM_BrawlWire: what the host's entity and event blocks cost on the wire to
// one peer, sent by the real blob layer (deltas against the peer's last
// acknowledged versions, resends, acknowledgements, packet and lower
// protocol headers) over a link of a given round trip that loses 5 % of
// its packets, over 20 seconds of the brawl (BlobWire.h). It checks that the
// peer's copies end up equal to the host's blocks.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "BlobWire.h"
#include "BlockWriting.h"
#include "support/BenchFloor.h"
#include "support/BrawlTestKit.h"

namespace
{

using namespace fjtest;
using namespace fjtest::brawl;

// The share of a step that writing the entity and event blocks takes, over
// 120 steps after the timed ones (so that they do not slow the run), and the
// share of the records taken from their caches.
ReplicationShareMeter ReplicationShare(Brawl& brawl, double& reused)
{
    using Clock = std::chrono::steady_clock;
    ReplicationShareMeter meter;
    BlockWriteTimer writes(*brawl.simulation);
    for (int32_t i = 0; i < 120; ++i)
    {
        const auto start = Clock::now();
        brawl.Step();
        const double step = std::chrono::duration<double>(Clock::now() - start).count();
        meter.Add(step, writes.Take());
    }
    reused = writes.ReusedShare();
    return meter;
}

void BM_BrawlStep(benchmark::State& state)
{
    BrawlKit kit;
    Brawl brawl(kit, true);
    Brawl idle(kit, false);
    const std::string fault = CheckCombat(brawl);
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    for (int32_t i = 0; i < kWarmUpSteps; ++i)
    {
        idle.Step();
    }
    const int32_t enemyHits = brawl.HitsTaken(EntityKind::Enemy);
    const int32_t playerHits = brawl.HitsTaken(EntityKind::Player);
    int64_t calmSteps = 0;
    MeasureAgainstFloor(
        state, 1, "step", [&] { calmSteps += !brawl.Step().IsCombat(); }, [&] { idle.Step(); },
        true);
    double reused = 0.0;
    const ReplicationShareMeter share = ReplicationShare(brawl, reused);
    state.counters["replication_share"] = share.Share();
    state.counters["replication_share_q1"] = share.LowShare();
    state.counters["replication_share_q3"] = share.HighShare();
    state.counters["records_reused"] = reused;
    state.counters["ms_per_step"] = state.counters["ns_per_step"] / 1.0e6;
    state.counters["idle_ms_per_step"] = state.counters["floor_ns_per_step"] / 1.0e6;
    state.counters["cpu_ms_per_step"] = state.counters["cpu_ns_per_step"] / 1.0e6;
    state.counters["idle_cpu_ms_per_step"] = state.counters["floor_cpu_ns_per_step"] / 1.0e6;
    state.counters["calm_steps"] = static_cast<double>(calmSteps);
    state.counters["hits_per_step"] =
        static_cast<double>(brawl.HitsTaken(EntityKind::Enemy) - enemyHits +
                            brawl.HitsTaken(EntityKind::Player) - playerHits) /
        static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    // The same on every run: the scene is seeded and steps the same way.
    state.counters["warm_up_hits"] = enemyHits + playerHits;
    state.counters["fighters"] = brawl.Standing();
    if (brawl.Standing() != kPlayers + kEnemies)
    {
        state.SkipWithError("fighters fell during the run");
    }
}
BENCHMARK(BM_BrawlStep)->Unit(benchmark::kMillisecond);

constexpr int32_t kWireSteps = 1200; // 20 seconds
constexpr int32_t kWireLossPercent = 5;

void BM_BrawlWire(benchmark::State& state)
{
    const float roundTrip = static_cast<float>(state.range(0)) / 1000.0f;
    BrawlKit kit;
    Brawl brawl(kit, true);
    const std::string fault = CheckCombat(brawl);
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    double kbps = 0.0;
    double lost = 0.0;
    for (auto _ : state)
    {
        BlobWire wire(roundTrip, kWireLossPercent, kSeed);
        std::vector<std::pair<int32_t, PacketBuffer>> blobs;
        for (int32_t step = 0; step < kWireSteps; ++step)
        {
            brawl.Step();
            blobs.clear();
            for (const int32_t blobId : {Simulation::kEntityBlob, Simulation::kEventBlob})
            {
                blobs.emplace_back(blobId, brawl.manager->published[blobId].first);
            }
            wire.Step(1.0f / 60.0f, blobs);
        }
        kbps = static_cast<double>(wire.GetHostBytesSent()) * 8.0 / 1000.0 / wire.GetSeconds();
        lost = static_cast<double>(wire.GetPacketsLost()) /
               static_cast<double>(std::max<uint64_t>(wire.GetPacketsSent(), 1));
        // The host's blocks stand still while the link settles: the peer's
        // copies must then equal them.
        for (int32_t i = 0; i < 120; ++i)
        {
            wire.Step(1.0f / 60.0f, {});
        }
        for (const auto& [blobId, blob] : blobs)
        {
            PacketBuffer copy;
            if (!wire.GetClientCopy(blobId, copy) || copy.length != blob.length ||
                !std::equal(blob.data.begin(), blob.data.begin() + blob.length, copy.data.begin()))
            {
                state.SkipWithError("the peer's copy of a block differs from the host's");
                return;
            }
        }
    }
    state.counters["wire_kbit_s_per_peer"] = kbps;
    state.counters["packets_lost"] = lost;
    state.counters["round_trip_ms"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BrawlWire)->Arg(33)->Arg(100)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
