// One full simulation step of a busy camp on the fixture level: 4 players
// standing in a coin shower of 200 attracting pickups (every coin taken is
// replaced by a new one falling from above, so that 200 are always there),
// 20 reactive props that the players keep setting off, and 10 stores whose
// new-items test runs on every 30th frame. Alongside, in the same iteration
// and as cold, the same step of the same players with no objects at all
// (`baseline_us`), so that the objects' own share shows: the steps' medians
// in thread CPU time, their quotient (`median_per_floor`) and what each
// object adds to a step (`per_object_ns`). Before timing the camp is
// checked: every coin, prop and store is there.
#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/characters/PhysicsExtension.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "support/BenchFloor.h"
#include "support/CountingRenderBuffer.h"
#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

const ObjectId kObjectScene(1);
constexpr int32_t kObjectPlayers = 4;
constexpr int32_t kCoins = 200;
constexpr int32_t kProps = 20;
constexpr int32_t kStores = 10;
constexpr int32_t kObjectWarmUpSteps = 120;

struct Camp
{
    explicit Camp(ObjectKit& kit, const std::string& fighter, bool withObjects)
        : m_kit(kit), m_objects(withObjects)
    {
        listener.playersInPlay = kObjectPlayers;
        simulation = std::make_unique<Simulation>(nullptr, &listener, *kit.characters.kit.loader,
                                                  voyage, kit.characters.kit.Settings());
        simulation->Begin(kObjectScene, buffer, 16.0f / 9.0f);
        simulation->GetContext().rng.Seed(17);
        uint16_t id = 0;
        for (int32_t i = 0; i < kObjectPlayers; ++i)
        {
            simulation->SpawnEntity(id, kit.Template(fighter),
                                    Vector3(16.0f + static_cast<float>(i) * 2.5f,
                                            static_cast<float>(i % 4) * 2.0f, 0.0f));
            listener.newItemPlayers.insert(id);
        }
        if (withObjects)
        {
            for (int32_t i = 0; i < kProps; ++i)
            {
                simulation->SpawnEntity(id, kit.Template("DATA:Entities\\Prop.entity"),
                                        Vector3(14.0f + static_cast<float>(i % 10) * 1.2f,
                                                static_cast<float>(i % 4) * 2.0f, 0.0f));
            }
            for (int32_t i = 0; i < kStores; ++i)
            {
                simulation->SpawnEntity(id, kit.Template("DATA:Entities\\Store.entity"),
                                        Vector3(14.0f + static_cast<float>(i) * 1.3f,
                                                static_cast<float>(i % 4) * 2.0f, 0.0f));
            }
            Shower();
        }
        for (int32_t i = 0; i < kObjectWarmUpSteps; ++i)
        {
            Step();
            Shower();
        }
    }
    ~Camp()
    {
        simulation->End(kObjectScene, buffer);
        simulation.reset();
    }

    // Tops the coins up to 200, new ones falling from above the view.
    void Shower()
    {
        if (!m_objects)
        {
            return;
        }
        std::vector<Entity*> coins;
        simulation->FindEntitiesWithExtension(PickupExtension::kType, coins);
        int32_t live = 0;
        for (const Entity* coin : coins)
        {
            const auto* pickup = ExtensionOf<PickupExtension>(coin);
            live += pickup != nullptr && !pickup->IsPickedUp() ? 1 : 0;
        }
        Rng& rng = simulation->GetContext().rng;
        for (; live < kCoins; ++live)
        {
            uint16_t id = 0;
            simulation->SpawnEntity(id, m_kit.Template("DATA:Entities\\Coin.entity"),
                                    Vector3(rng.NextRange(12.0f, 28.0f),
                                            static_cast<float>(rng.Next() % 4) * 2.0f,
                                            rng.NextRange(0.5f, 4.0f)));
        }
    }
    void Step() { simulation->Update(kObjectScene, buffer, 16.0f / 9.0f); }

    ObjectKit& m_kit;
    bool m_objects;
    KitVoyage voyage;
    ObjectListener listener;
    CountingBuffer buffer;
    std::unique_ptr<Simulation> simulation;
};

struct CampFixture
{
    CampFixture()
    {
        formats::PickupRecord coin;
        coin.coins = 1;
        coin.attractStrength = 30.0f;
        coin.attractRadius = 2.5f;
        coin.pickupRadius = 0.5f;
        coin.pickupDelay = 0.3f;
        coin.lifetime = 30.0f;
        formats::PhysicsBodyRecord coinBody = ObjectBody();
        coinBody.halfWidth = 0.15f;
        coinBody.bodyHeight = 0.3f;
        coinBody.collisionGroup = 0;
        coinBody.groundFriction = 0.0f;
        kit.AddObject("Coin", {{22, formats::BuildPickupRecord(coin)}}, ReplicationMode::Local,
                      true, true, coinBody);
        formats::ReactivePropRecord prop;
        prop.activateTime = 0.2f;
        prop.activeTime = 0.3f;
        prop.deactivateTime = 0.2f;
        prop.triggerRangeX = 1.5f;
        prop.hasAttack = true;
        prop.attack.length = 1.0f;
        prop.attack.duration = 0.1f;
        formats::PhysicsBodyRecord still = ObjectBody();
        still.motionFactor = 0.0f;
        still.collisionGroup = 0;
        kit.AddObject("Prop", {{106, formats::BuildReactivePropRecord(prop)}},
                      ReplicationMode::HostOwned, true, true, still);
        formats::StoreRecord store;
        kit.AddObject("Store", {ObjectKit::Target(), {109, formats::BuildStoreRecord(store)}},
                      ReplicationMode::HostOwned, true, true, still);
        formats::PhysicsBodyRecord body = FighterBody(EntityKind::Player);
        body.keepInsideCameraView = true;
        body.keepInsideCameraLimits = true;
        fighter = kit.AddRecord(
            "Camper", FighterRecord(EntityKind::Player, ReplicationMode::HostOwned, body, 100.0f));
        kit.Load();
    }

    ObjectKit kit;
    std::string fighter;
};

void BM_CoinShowerStep(benchmark::State& state)
{
    CampFixture fixture;
    Camp camp(fixture.kit, fixture.fighter, true);
    Camp baseline(fixture.kit, fixture.fighter, false);
    const int32_t objects = camp.simulation->GetEntityManager().GetEntityCount() - kObjectPlayers;
    if (objects < kCoins + kProps + kStores)
    {
        state.SkipWithError("the camp does not hold its coins, props and stores");
        return;
    }
    // Thread CPU time per step, work and floor taking turns going first: on a
    // shared machine the wall clock carries other processes' time slices.
    std::vector<double> campEach;
    std::vector<double> baselineEach;
    double baselineSeconds = 0.0;
    int64_t steps = 0;
    int64_t coinsTaken = 0;
    // The objects each timed step carried: the count at the end depends on
    // where the run stopped (taken coins linger until they are removed).
    int64_t objectsStepped = 0;
    bool baselineFirst = false;
    const auto timed = [](Camp& which)
    {
        const double start = ThreadCpuSeconds();
        which.Step();
        return ThreadCpuSeconds() - start;
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        if (baselineFirst)
        {
            baselineEach.push_back(timed(baseline));
        }
        objectsStepped += camp.simulation->GetEntityManager().GetEntityCount() - kObjectPlayers;
        state.ResumeTiming();
        campEach.push_back(timed(camp));
        state.PauseTiming();
        if (!baselineFirst)
        {
            baselineEach.push_back(timed(baseline));
        }
        baselineSeconds += baselineEach.back();
        baselineFirst = !baselineFirst;
        const size_t before = camp.listener.coinAwards.size();
        camp.Shower();
        coinsTaken += static_cast<int64_t>(before);
        camp.listener.coinAwards.clear();
        ++steps;
        state.ResumeTiming();
    }
    const double perStep = 1.0 / static_cast<double>(steps > 0 ? steps : 1);
    const double campMedian = Median(campEach);
    const double baselineMedian = Median(baselineEach);
    state.counters["baseline_us"] = baselineSeconds * perStep * 1e6;
    state.counters["median_cpu_us"] = campMedian * 1e6;
    state.counters["floor_median_cpu_us"] = baselineMedian * 1e6;
    state.counters["median_per_floor"] = campMedian / std::max(baselineMedian, 1e-12);
    // What each object adds to a step, against the entity manager's own
    // per-entity cost in BM_EntityManagerStep.
    const double objectsPerStep = static_cast<double>(objectsStepped) * perStep;
    state.counters["objects_per_step"] = objectsPerStep;
    state.counters["per_object_ns"] =
        (campMedian - baselineMedian) * 1e9 / std::max(objectsPerStep, 1.0);
    state.counters["coins_taken_per_step"] = static_cast<double>(coinsTaken) * perStep;
    state.counters["entities"] =
        static_cast<double>(camp.simulation->GetEntityManager().GetEntityCount());
    int32_t activeProps = 0;
    std::vector<Entity*> props;
    camp.simulation->FindEntitiesWithExtension(ReactivePropExtension::kType, props);
    for (const Entity* prop : props)
    {
        activeProps += prop->GetStateMachine().GetCurrentId() != EntityStateId::kIdle ? 1 : 0;
    }
    state.counters["props_active"] = activeProps;
    // How many of the coins the physics step passes by as resting.
    std::vector<Entity*> coins;
    camp.simulation->FindEntitiesWithExtension(PickupExtension::kType, coins);
    int32_t asleep = 0;
    for (const Entity* coin : coins)
    {
        const auto* body = ExtensionOf<PhysicsExtension>(coin, ExtensionType::Physics);
        asleep += body != nullptr && body->IsAsleep() ? 1 : 0;
    }
    state.counters["coins_asleep"] = asleep;
}
// A fixed number of steps, so that every run times the same ones.
BENCHMARK(BM_CoinShowerStep)->Unit(benchmark::kMicrosecond)->Iterations(10000);

} // namespace
