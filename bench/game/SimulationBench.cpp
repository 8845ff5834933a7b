// One full simulation step on the fixture level: 4 players and 30 enemies on
// four lanes of floor, every enemy striking with an area attack twice a
// second, the host's blocks written and published each step. Before timing
// the scene is checked: every entity spawned and attacks live. Alongside
// (untimed), the whole blocks' size, and what blob 3 and blob 4 cost on the
// wire to one peer as the real blob layer sends them over a 100 ms round
// trip losing 5 % of its packets, headers and resends included (BlobWire.h).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BlobWire.h"
#include "BlockWriting.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "support/CountingRenderBuffer.h"
#include "support/FakeConnectionManager.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;

const ObjectId kSimulationScene(1);

// The fixture level with its session and simulation, begun by the constructor and ended by the
// destructor. Step drives every entity by hand, so the load does not depend on AI or player input.
struct Scene
{
    Scene()
    {
        // Movement phase and strike timing both come from entity ids, so restarting the counter
        // gives each new Scene the same schedule, however often the benchmark function is called.
        SetSharedEntityIdCounterForTesting(1);
        kit.Load();
        auto fake = std::make_unique<FakeConnectionManager>();
        // Taken before the move below empties `fake`; the benchmark reads the published blobs
        // through it.
        manager = fake.get();
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        session = std::make_unique<NetworkSession>(settings, nullptr, std::move(fake));
        simulation = std::make_unique<Simulation>(session.get(), &listener, *kit.loader, voyage,
                                                  kit.Settings());
        simulation->Begin(kSimulationScene, buffer, 16.0f / 9.0f);
        uint16_t id = 0;
        for (int32_t i = 0; i < 4; ++i)
        {
            // One player per lane: x runs from 18 to 21 while y takes 0, 2, 4 and 6.
            simulation->SpawnEntity(
                id, kit.Template(SimulationKit::kPlayer),
                Vector3(18.0f + static_cast<float>(i), static_cast<float>(i) * 2.0f, 0.0f));
        }
        for (int32_t i = 0; i < 30; ++i)
        {
            // Ten columns 1.2 apart over the four lanes: enemy 13 stands at x = 14 + 3 * 1.2 =
            // 17.6, y = 2. The pattern repeats after 20, so enemies 20 to 29 start on the spots of
            // 0 to 9.
            simulation->SpawnEntity(id, kit.Template(SimulationKit::kGrunt),
                                    Vector3(14.0f + static_cast<float>(i % 10) * 1.2f,
                                            static_cast<float>(i % 4) * 2.0f, 0.0f));
        }
        description.kind = AreaAttackDescription::kKindBothWays;
        description.length = 3.0f;
        description.duration = 0.2f;
        description.DeriveStepDistance();
        description.damage.entries.push_back({10, 0, 0.01f, 0.0f, 0});
        description.Intern();
        simulation->Update(kSimulationScene, buffer, 16.0f / 9.0f);
    }
    ~Scene()
    {
        // End still needs the session, listener and buffer, so it runs before any member is
        // destroyed.
        simulation->End(kSimulationScene, buffer);
        simulation.reset();
    }

    // Moves and strikes as a level would, then steps.
    void Step()
    {
        ++frame;
        for (Entity* entity : simulation->GetEntityManager().GetEntities())
        {
            // The id shifts each entity along the sine, so they do not all turn at once; a full
            // swing takes 2 * pi * 30, about 188 steps.
            const float phase =
                static_cast<float>(frame) / 30.0f + static_cast<float>(entity->GetId());
            if (PhysicsExtension* body = BodyOf(entity))
            {
                body->SetVelocityX(1.5f * std::sin(phase));
            }
            // Adding the id spreads the strikes over the 30 steps instead of bunching them in one:
            // the enemy with id 5 strikes at frames 25, 55, 85 and so on.
            if ((frame + entity->GetId()) % 30 == 0 &&
                entity->GetTemplate()->GetKind() == EntityKind::Enemy)
            {
                simulation->GetAreaAttacks().SpawnAreaAttack(description, entity->GetPosition(),
                                                             true, entity->GetId(), entity->GetId(),
                                                             2, false);
            }
            // Undoes the last step's damage so that nobody dies and the load stays level.
            entity->GetPools().Set(PoolId::Health, 50.0f);
        }
        simulation->Update(kSimulationScene, buffer, 16.0f / 9.0f);
    }

    SimulationKit kit;
    KitVoyage voyage;
    KitListener listener;
    CountingBuffer buffer;
    // Not owned: it points at the manager handed to the session and is valid only as long as that
    // lives.
    FakeConnectionManager* manager = nullptr;
    std::unique_ptr<NetworkSession> session;
    // Declared after everything it was built with, since members are destroyed in reverse order.
    std::unique_ptr<Simulation> simulation;
    AreaAttackDescription description;
    int32_t frame = 0;
};

void BM_SimulationStep(benchmark::State& state)
{
    Scene scene;
    // Two full strike rounds, so each enemy has struck twice before the check.
    for (int32_t i = 0; i < 60; ++i)
    {
        scene.Step();
    }
    const auto entities = scene.simulation->GetEntityManager().GetEntityCount();
    // Looking the blob up with count matters, as operator[] on the map would add an empty entry
    // instead of showing that nothing was published.
    if (entities != 34 || scene.simulation->GetAreaAttacks().GetLiveCount() <= 0 ||
        scene.manager->published.count(Simulation::kEntityBlob) == 0)
    {
        state.SkipWithError("the level does not hold its 34 entities and live attacks");
        return;
    }
    int64_t entityBytes = 0;
    int64_t eventBytes = 0;
    int64_t steps = 0;
    BlobWire wire(0.1f, 5, 20);
    std::vector<std::pair<int32_t, PacketBuffer>> blobs;
    fjtest::ReplicationShareMeter share;
    fjtest::BlockWriteTimer writes(*scene.simulation);
    for (auto _ : state)
    {
        // The step is also timed by hand because the replication share needs each step's own
        // duration, which the benchmark state does not give.
        const auto start = std::chrono::steady_clock::now();
        scene.Step();
        const double stepSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Keeps the bookkeeping and the simulated wire out of the reported step time.
        state.PauseTiming();
        share.Add(stepSeconds, writes.Take());
        const PacketBuffer& entity = scene.manager->published[Simulation::kEntityBlob].first;
        const PacketBuffer& event = scene.manager->published[Simulation::kEventBlob].first;
        entityBytes += entity.length;
        eventBytes += event.length;
        blobs.clear();
        blobs.emplace_back(Simulation::kEntityBlob, entity);
        blobs.emplace_back(Simulation::kEventBlob, event);
        // Advances the wire by one 60 Hz step, however long the real step took.
        wire.Step(1.0f / 60.0f, blobs);
        ++steps;
        state.ResumeTiming();
    }
    // Guards against dividing by zero when no step ran.
    const double perStep = 1.0 / static_cast<double>(steps > 0 ? steps : 1);
    // Bits per second at 60 steps a second, whole blobs every step.
    state.counters["blob3_kbit_s"] =
        static_cast<double>(entityBytes) * perStep * 60.0 * 8.0 / 1000.0;
    // An average of 1,000 bytes a step would give 1000 * 60 * 8 / 1000 = 480 kbit/s.
    state.counters["blob4_kbit_s"] =
        static_cast<double>(eventBytes) * perStep * 60.0 * 8.0 / 1000.0;
    // Divided by the wire's own simulated seconds, not by the measured time.
    state.counters["wire_kbit_s_per_peer"] =
        static_cast<double>(wire.GetHostBytesSent()) * 8.0 / 1000.0 / wire.GetSeconds();
    // A snapshot after the last step, not an average over the run.
    state.counters["live_attacks"] = scene.simulation->GetAreaAttacks().GetLiveCount();
    state.counters["replication_share"] = share.Share();
    state.counters["replication_share_q1"] = share.LowShare();
    state.counters["replication_share_q3"] = share.HighShare();
    state.counters["records_reused"] = writes.ReusedShare();
    state.counters["entities"] =
        static_cast<double>(scene.simulation->GetEntityManager().GetEntityCount());
}
BENCHMARK(BM_SimulationStep)->Unit(benchmark::kMicrosecond);

} // namespace
