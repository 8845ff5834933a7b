// One full simulation step of a fight on the fixture level: 4 player
// fighters, 30 melee enemies steered by their AI (paths planned again on
// their cycle, slots taken and given up, attacks pressed), and the little
// king in its fight, raising its shield and dropping volleys of attack
// patterns (a puppet and an area attack each) on every player. Health is
// topped up each step so that nobody leaves. Alongside, the bytes per
// second that the attack-pattern block of blob 4 puts on the wire for one
// peer, counted over the same steps.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BlockWriting.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/levels/AttackPatternInstance.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "support/CountingRenderBuffer.h"
#include "support/EnemyTestKit.h"
#include "support/FakeConnectionManager.h"
#include "support/PatternTestKit.h"

namespace
{

using namespace fjtest;

const ObjectId kEnemyScene(1);
constexpr int32_t kEnemyPlayers = 4;
constexpr int32_t kEnemyBenchEnemies = 30;
// Four seconds at the 60 steps a second that the wire counter assumes.
constexpr int32_t kEnemyWarmUpSteps = 240;

// A volley: a puppet shown for half a second and an area attack switched on
// at 0.2 s.
formats::AttackPatternRecord Volley()
{
    formats::PatternPuppetBody puppet;
    puppet.puppet = "DATA:Puppets\\Bolt.puppet";
    formats::AttackPatternRecord file;
    // The numbers 1, 2 and 3 are node ids. The timeline below names its targets by them, while the
    // bodies are set by child position, so a reordering has to keep both in step.
    file.root = PatternNode(formats::PatternKind::Root, 1,
                            {PatternNode(formats::PatternKind::Puppet, 2),
                             PatternNode(formats::PatternKind::AreaAttack, 3)});
    file.root.children[0].body = formats::BuildPatternPuppetBody(puppet);
    formats::AreaAttackRecord strike;
    strike.length = 2.0f;
    strike.duration = 0.2f;
    strike.damage.entries.push_back({10, 0, 0.1f, 0.0f, 0});
    file.root.children[1].body = formats::BuildPatternAreaAttackBody(strike, false);
    // Node 2, the puppet, runs its value from 0 to 1 over half a second. Node 3, the area attack,
    // is enabled from 0.2 s to 0.3 s only.
    file.timelines.push_back(PatternTimeline(
        {{2,
          {PatternTrack(formats::PatternProperty::PuppetValue,
                        FloatKeys({{0.0f, 0.0f}, {0.5f, 1.0f}}))}},
         {3,
          {PatternTrack(formats::PatternProperty::Enabled,
                        formats::StepBoolKeys({{0.0f, false}, {0.2f, true}, {0.3f, false}}))}}}));
    return file;
}

// The whole scene with all it needs: the fixture files, a session over a fake connection manager,
// and the simulation. Constructing it also plays the warm-up, so a finished Fight is ready to be
// checked and timed. The simulation is handed pointers to the session and the listener held here,
// so it must be destroyed before them.
struct Fight
{
    Fight()
    {
        // Google Benchmark may call the benchmark function several times, each call building a new
        // Fight. Restarting the shared counter gives the entities of each one the same ids.
        SetSharedEntityIdCounterForTesting(1);
        formats::MeleeAIRecord ai;
        ai.pressChance = 0.5f;
        raider = enemies.AddMelee("Raider", ai);
        // Fighters that the crowd cannot push out of the view and off the
        // floor.
        formats::PhysicsBodyRecord body = FighterBody(EntityKind::Player);
        body.keepInsideCameraView = true;
        body.keepInsideCameraLimits = true;
        fighter =
            enemies.AddEntity("Defender", FighterRecord(EntityKind::Player,
                                                        ReplicationMode::HostOwned, body, 100.0f));
        enemies.characters.Add("Patterns/Volley.attackpattern",
                               formats::BuildAttackPatternFile(Volley()));
        formats::LittleKingBossRecord record;
        record.puppet = "DATA:Puppets\\King.puppet";
        // The same pattern file serves the volley and the shield. It is named here with the DATA:
        // prefix and a backslash, but was added above without the prefix and with a forward slash;
        // renaming it means changing both forms.
        record.volleyPattern = "DATA:Patterns\\Volley.attackpattern";
        record.shieldPattern = "DATA:Patterns\\Volley.attackpattern";
        record.health = 1000.0f;
        formats::EntityRecord boss;
        boss.kind = EntityKind::Enemy;
        boss.extensions.push_back({static_cast<uint8_t>(LittleKingBossExtension::kType),
                                   formats::BuildLittleKingBossRecord(record)});
        enemies.characters.Add("Entities/King.entity", formats::BuildEntityFile(boss));
        formats::PhysicsBodyRecord still;
        still.motionFactor = 0.0f;
        enemies.characters.Add(
            "Entities/LevelFlow/BossTriggerSkip.entity",
            formats::BuildEntityFile(
                BodyRecord(EntityKind::Object, ReplicationMode::HostOwned, still, 0.0f, false)));
        // The fixture files are all added before this call, and the templates are looked up after
        // it.
        enemies.Load();
        auto fake = std::make_unique<FakeConnectionManager>();
        // The address is read before the move below hands the object to the session and leaves
        // `fake` empty.
        manager = fake.get();
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        session = std::make_unique<NetworkSession>(settings, nullptr, std::move(fake));
        listener.playersInPlay = kEnemyPlayers;
        simulation =
            std::make_unique<Simulation>(session.get(), &listener, *enemies.characters.kit.loader,
                                         voyage, enemies.characters.kit.Settings());
        simulation->Begin(kEnemyScene, buffer, 16.0f / 9.0f);
        // Seeded after Begin and before the first spawn, so that draws from this generator during
        // the spawns and steps start from the same point in each Fight.
        simulation->GetContext().rng.Seed(11);
        uint16_t id = 0;
        for (int32_t i = 0; i < kEnemyPlayers; ++i)
        {
            // SpawnEntity puts the new entity's id into `id`. The players land at x 18, 19.5, 21
            // and 22.5, with y 0, 2, 4 and 6.
            simulation->SpawnEntity(
                id, enemies.characters.Template(fighter.c_str()),
                Vector3(18.0f + static_cast<float>(i) * 1.5f, static_cast<float>(i) * 2.0f, 0.0f));
            players.push_back(id);
        }
        for (int32_t i = 0; i < kEnemyBenchEnemies; ++i)
        {
            // Ten columns and four rows: enemy 13 goes to x 15.5, y 2. The pairs repeat after 20,
            // so enemies 20 to 29 start on the places of 0 to 9. Their ids are not kept, because
            // CheckFight finds the raiders by their AI.
            simulation->SpawnEntity(id, enemies.characters.Template(raider.c_str()),
                                    Vector3(8.0f + static_cast<float>(i % 10) * 2.5f,
                                            static_cast<float>(i % 4) * 2.0f, 0.0f));
        }
        simulation->SpawnEntity(id, enemies.characters.Template("DATA:Entities\\King.entity"),
                                Vector3(20.0f, 3.0f, 4.0f));
        // Kept so that Step can leave the king out of the health top-up and the checks can find
        // his extension.
        king = id;
        simulation->SpawnEntity(
            id, enemies.characters.Template("DATA:Entities\\LevelFlow\\BossTriggerSkip.entity"),
            Vector3(20.0f, 0.0f, 0.0f));
        // The warm-up goes through Step, not Update directly, so the top-up holds during it as
        // well.
        for (int32_t i = 0; i < kEnemyWarmUpSteps; ++i)
        {
            Step();
        }
    }
    ~Fight()
    {
        // End gets the scene and buffer that Begin got, and must run while the simulation still
        // exists.
        simulation->End(kEnemyScene, buffer);
        simulation.reset();
    }

    void Step()
    {
        for (Entity* entity : simulation->GetEntityManager().GetEntities())
        {
            // The king keeps the damage he takes, so his health can run down over a long run; the
            // others begin each update at 50. The `king_active` counter shows whether he was still
            // fighting at the end.
            if (entity->GetId() != king)
            {
                entity->GetPools().Set(PoolId::Health, 50.0f);
            }
        }
        simulation->Update(kEnemyScene, buffer, 16.0f / 9.0f);
    }
    // The attack-pattern block this peer would send now.
    int64_t PatternBlockBytes()
    {
        // One stream serves all calls. Length and position are both set back to zero, so each call
        // measures its own block alone.
        static MemoryStream stream(4096);
        stream.SetLength(0);
        stream.SetPosition(0);
        {
            BitStreamWriter writer(stream);
            simulation->GetAttackPatterns().Write(writer);
            // The last bits may not fill a byte; they must be flushed before the length is read,
            // or the block would count short.
            writer.Flush();
        }
        return stream.GetLength();
    }

    EnemyKit enemies;
    // This member and the king's template below are set up before the constructor's body loads and
    // spawns anything, and they last until after the simulation is gone.
    ScopedAttackPatterns patterns;
    ScopedExtensionTemplate kingTemplate{LittleKingBossExtension::kType,
                                         GetLittleKingBossExtensionTemplateCreator()};
    std::string raider;
    std::string fighter;
    KitVoyage voyage;
    KitListener listener;
    CountingBuffer buffer;
    FakeConnectionManager* manager = nullptr;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;
    std::vector<uint16_t> players;
    uint16_t king = 0;
};

// After the warm-up: every fighter and raider still there, the king in his
// fight and the raiders at work. An empty string when so.
std::string CheckFight(Fight& fight)
{
    for (const uint16_t id : fight.players)
    {
        if (fight.simulation->GetEntity(id) == nullptr)
        {
            return "a player fighter left the fight";
        }
    }
    int32_t raiders = 0;
    int32_t engaged = 0;
    for (Entity* entity : fight.simulation->GetEntityManager().GetEntities())
    {
        // Entities without a melee AI give null here and are passed over, so `raiders` counts the
        // AI-driven enemies alone.
        if (const auto* ai = AIOf<MeleeAIExtension>(entity))
        {
            ++raiders;
            const int32_t id = ai->GetStateMachine().GetCurrentId();
            // The comparison adds 1 or 0. An AI has one current state, so it counts at most once.
            engaged += id == AIStateId::MoveToEntity || id == AIStateId::MeleeAttack ||
                       id == AIStateId::MeleeSupport;
        }
    }
    if (raiders != kEnemyBenchEnemies)
    {
        return std::to_string(raiders) + " raiders of " + std::to_string(kEnemyBenchEnemies);
    }
    // One engaged raider is enough, since how many are at it varies from step to step.
    if (engaged == 0)
    {
        return "no raider approaches, attacks or supports";
    }
    // The cast gives null for a missing extension as well as for one of another type, so the
    // single test below covers both.
    const auto* king = dynamic_cast<const LittleKingBossExtension*>(
        fight.simulation->GetEntityExtension(fight.king, LittleKingBossExtension::kType));
    if (king == nullptr || !king->IsActive())
    {
        return "the king is not in his fight";
    }
    return {};
}

void BM_FightStep(benchmark::State& state)
{
    // Scene, warm-up and check all come before the timed loop, so none of them enters the step
    // time. A failed check ends the run with its message as the error.
    Fight fight;
    const std::string fault = CheckFight(fight);
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    int64_t patternBytes = 0;
    int64_t steps = 0;
    int64_t running = 0;
    fjtest::ReplicationShareMeter share;
    // Installed after the warm-up, so its sum starts with the first timed step. Declared after
    // `fight`, it is destroyed first and can still remove itself from a live simulation.
    fjtest::BlockWriteTimer writes(*fight.simulation);
    for (auto _ : state)
    {
        // The share needs the length of each single step, which the benchmark's own timer does not
        // give, so the step is timed here as well.
        const auto start = std::chrono::steady_clock::now();
        fight.Step();
        const double stepSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Take must be called once per step: it empties the sum, so the seconds it returns belong
        // to the step just timed.
        share.Add(stepSeconds, writes.Take());
        patternBytes += fight.PatternBlockBytes();
        running += static_cast<int64_t>(PatternsOf(*fight.simulation).GetRunning().size());
        ++steps;
        state.ResumeTiming();
    }
    // The averages divide by the steps counted in the loop; the guard keeps a run without steps
    // from dividing by zero.
    const double perStep = 1.0 / static_cast<double>(steps > 0 ? steps : 1);
    // At 60 steps a second, the whole block every step.
    state.counters["pattern_block_kbit_s"] =
        static_cast<double>(patternBytes) * perStep * 60.0 * 8.0 / 1000.0;
    state.counters["patterns_running"] = static_cast<double>(running) * perStep;
    state.counters["replication_share"] = share.Share();
    state.counters["replication_share_q1"] = share.LowShare();
    state.counters["replication_share_q3"] = share.HighShare();
    state.counters["records_reused"] = writes.ReusedShare();
    state.counters["entities"] =
        static_cast<double>(fight.simulation->GetEntityManager().GetEntityCount());
    const auto* king = dynamic_cast<const LittleKingBossExtension*>(
        fight.simulation->GetEntityExtension(fight.king, LittleKingBossExtension::kType));
    // This and the two counts below describe the moment after the last step; they are not averages
    // over the run.
    state.counters["king_active"] = king != nullptr && king->IsActive() ? 1.0 : 0.0;
    // The AIs at work: approaching, attacking or supporting.
    int32_t engaged = 0;
    for (Entity* entity : fight.simulation->GetEntityManager().GetEntities())
    {
        if (const auto* ai = AIOf<MeleeAIExtension>(entity))
        {
            const int32_t id = ai->GetStateMachine().GetCurrentId();
            engaged += id == AIStateId::MoveToEntity || id == AIStateId::MeleeAttack ||
                               id == AIStateId::MeleeSupport
                           ? 1
                           : 0;
        }
    }
    state.counters["ai_engaged"] = engaged;
    int32_t players = 0;
    for (const uint16_t id : fight.players)
    {
        // A player missing by now lowers the counter below 4 but does not fail the run, unlike in
        // CheckFight.
        players += fight.simulation->GetEntity(id) != nullptr ? 1 : 0;
    }
    state.counters["players"] = players;
}
// No iteration count is fixed, so the library picks it and the fight's length can differ between
// machines.
BENCHMARK(BM_FightStep)->Unit(benchmark::kMicrosecond);

} // namespace
