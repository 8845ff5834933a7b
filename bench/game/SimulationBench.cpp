// One full simulation step on the fixture level: 4 players and 30 enemies on
// four lanes of floor, every enemy striking with an area attack twice a
// second, the host's blocks written and published each step. Alongside, the
// bytes that blob 3 and blob 4 put on the wire for one peer, counted over the
// same steps: whole, and as the blob layer sends them, delta coded against
// the peer's previous version (the one it holds when acknowledgements keep
// up; the packet headers are not counted).
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/MemoryStream.h"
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

const ObjectId kScene(1);

struct Scene
{
    Scene()
    {
        SetSharedEntityIdCounterForTesting(1);
        kit.Load();
        auto fake = std::make_unique<FakeConnectionManager>();
        manager = fake.get();
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        session = std::make_unique<NetworkSession>(settings, nullptr, std::move(fake));
        simulation = std::make_unique<Simulation>(session.get(), &listener, *kit.loader, voyage,
                                                  kit.Settings());
        simulation->Begin(kScene, buffer, 16.0f / 9.0f);
        uint16_t id = 0;
        for (int32_t i = 0; i < 4; ++i)
        {
            simulation->SpawnEntity(
                id, kit.Template(SimulationKit::kPlayer),
                Vector3(18.0f + static_cast<float>(i), static_cast<float>(i) * 2.0f, 0.0f));
        }
        for (int32_t i = 0; i < 30; ++i)
        {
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
        simulation->Update(kScene, buffer, 16.0f / 9.0f);
    }
    ~Scene()
    {
        simulation->End(kScene, buffer);
        simulation.reset();
    }

    // Moves and strikes as a level would, then steps.
    void Step()
    {
        ++frame;
        for (Entity* entity : simulation->GetEntityManager().GetEntities())
        {
            const float phase =
                static_cast<float>(frame) / 30.0f + static_cast<float>(entity->GetId());
            if (PhysicsExtension* body = BodyOf(entity))
            {
                body->SetVelocityX(1.5f * std::sin(phase));
            }
            if ((frame + entity->GetId()) % 30 == 0 &&
                entity->GetTemplate()->GetKind() == EntityKind::Enemy)
            {
                simulation->GetAreaAttacks().SpawnAreaAttack(description, entity->GetPosition(),
                                                             true, entity->GetId(), entity->GetId(),
                                                             2, false);
            }
            entity->GetPools().Set(PoolId::Health, 50.0f);
        }
        simulation->Update(kScene, buffer, 16.0f / 9.0f);
    }

    SimulationKit kit;
    KitVoyage voyage;
    KitListener listener;
    CountingBuffer buffer;
    FakeConnectionManager* manager = nullptr;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;
    AreaAttackDescription description;
    int32_t frame = 0;
};

// The bytes of the delta from `previous` to `current`.
int64_t DeltaBytes(const PacketBuffer& previous, const PacketBuffer& current)
{
    static MemoryStream stream(4096);
    stream.SetLength(0);
    stream.SetPosition(0);
    {
        BitStreamWriter writer(stream);
        DeltaEncode(previous.data.data(), previous.length, current.data.data(), current.length,
                    writer);
        writer.Flush();
    }
    return stream.GetLength();
}

void BM_SimulationStep(benchmark::State& state)
{
    Scene scene;
    int64_t entityBytes = 0;
    int64_t eventBytes = 0;
    int64_t entityDelta = 0;
    int64_t eventDelta = 0;
    int64_t steps = 0;
    PacketBuffer lastEntity = scene.manager->published[Simulation::kEntityBlob].first;
    PacketBuffer lastEvent = scene.manager->published[Simulation::kEventBlob].first;
    for (auto _ : state)
    {
        scene.Step();
        state.PauseTiming();
        const PacketBuffer& entity = scene.manager->published[Simulation::kEntityBlob].first;
        const PacketBuffer& event = scene.manager->published[Simulation::kEventBlob].first;
        entityBytes += entity.length;
        eventBytes += event.length;
        entityDelta += DeltaBytes(lastEntity, entity);
        eventDelta += DeltaBytes(lastEvent, event);
        lastEntity = entity;
        lastEvent = event;
        ++steps;
        state.ResumeTiming();
    }
    const double perStep = 1.0 / static_cast<double>(steps > 0 ? steps : 1);
    // Bits per second at 60 steps a second, whole blobs every step.
    state.counters["blob3_kbit_s"] =
        static_cast<double>(entityBytes) * perStep * 60.0 * 8.0 / 1000.0;
    state.counters["blob4_kbit_s"] =
        static_cast<double>(eventBytes) * perStep * 60.0 * 8.0 / 1000.0;
    state.counters["wire_kbit_s"] =
        static_cast<double>(entityDelta + eventDelta) * perStep * 60.0 * 8.0 / 1000.0;
    state.counters["live_attacks"] = scene.simulation->GetAreaAttacks().GetLiveCount();
    state.counters["entities"] =
        static_cast<double>(scene.simulation->GetEntityManager().GetEntityCount());
}
BENCHMARK(BM_SimulationStep)->Unit(benchmark::kMicrosecond);

} // namespace
