// The ember ruin of the sample data on the real simulation: what its files
// name is where the code looks; the sentinel wakes at its trigger, walks,
// stomps, sweeps the lanes with its beam, rages, drops crystals from its
// second phase on, goes through its four phases under scripted hits and
// leaves; its court, laid as a level, holds the camera, sends bats until a
// few have fallen, raises the voyage's progress, pans the camera over to
// the sentinel and ends when it is beaten; the crossing's lever starts the
// raft that carries a warrior over the lava; and the ruin's creatures and
// objects each do their thing: a bat bites and falls, the turret spits an
// ember that burns, the fire vent flares again and again, the lava warning
// shows its text once.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/BatAIExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/levels/AttackPatternManager.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/Stats.h"
#include "sample/SampleBossScripts.h"
#include "sample/SampleWorld.h"
#include "session/players/OverworldMapState.h"
#include "tools/data/SceneryLater.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr int32_t kSampleRuinStepsPerSecond = 60;
constexpr int32_t kSampleRuinDamageEdge = 10;
constexpr int32_t kSampleRuinButtonUse = 3; // A

using SampleRuinTest = SampleDataTest;

SentinelBossExtension* SampleRuinSentinelOf(Entity* entity)
{
    return entity != nullptr ? dynamic_cast<SentinelBossExtension*>(
                                   entity->GetExtension(SentinelBossExtension::kType))
                             : nullptr;
}

size_t SampleRuinCountOf(Simulation& simulation, const char* path)
{
    const uint32_t id = SampleData::IdOf(path);
    std::vector<Entity*> found;
    simulation.FindEntitiesInRange(-1000.0f, 1000.0f, found);
    return static_cast<size_t>(std::count_if(
        found.begin(), found.end(),
        [&](const Entity* e) { return e != nullptr && e->GetTemplate()->GetFilenameId() == id; }));
}

std::vector<uint16_t> IdsOf(Simulation& simulation, const char* path)
{
    const uint32_t id = SampleData::IdOf(path);
    std::vector<Entity*> found;
    simulation.FindEntitiesInRange(-1000.0f, 1000.0f, found);
    std::vector<uint16_t> ids;
    for (const Entity* e : found)
    {
        if (e != nullptr && !e->IsDead() && e->GetTemplate()->GetFilenameId() == id)
        {
            ids.push_back(e->GetId());
        }
    }
    return ids;
}

// The templates of the patterns started since the last call.
class PatternLog
{
public:
    void Read(Simulation& simulation)
    {
        auto& manager = static_cast<AttackPatternManager&>(simulation.GetAttackPatterns());
        const uint32_t counter = manager.GetStartCounter();
        if (counter == m_counter)
        {
            return;
        }
        for (const AttackPatternStartRecord& record : manager.GetRecentStarts())
        {
            started.insert(record.templateId);
        }
        m_counter = counter;
    }
    bool Saw(const char* path) const { return started.count(SampleData::IdOf(path)) != 0; }

    std::set<uint32_t> started;

private:
    uint32_t m_counter = 0;
};

// The session's side for the levels of these tests: it remembers what the
// level flow asked of it.
class RuinListener : public SampleListener
{
public:
    void ShowBossIntro(uint32_t puppet, int32_t name, float) override
    {
        intros.push_back({puppet, name});
    }
    void ChangeVoyageProgress(int32_t delta) override { progress += delta; }
    void ShowPlayerNotification(uint16_t entity, const std::string& text, int32_t, float) override
    {
        notifications.push_back({entity, text});
    }

    std::vector<std::pair<uint32_t, int32_t>> intros;
    int32_t progress = 0;
    std::vector<std::pair<uint16_t, std::string>> notifications;
};

// A level of the sample data's chunks on its own, hosted here, with one
// warrior in lane 1, `startX` from the level's left end (the level is laid
// about x 0).
class SampleRuinChunkLevel
{
public:
    explicit SampleRuinChunkLevel(const std::vector<const char*>& chunks, float startX = 3.0f)
    {
        int32_t columns = 0;
        GameTemplateLoader& loader = SampleData::Loader();
        const auto* ruin = static_cast<const DestinationTemplate*>(loader.GetTemplate(
            TemplateType::Destination, SampleData::IdOf(sample::kRuinDestination)));
        EXPECT_NE(ruin, nullptr);
        if (ruin == nullptr)
        {
            return;
        }
        ruin->BuildDescription(voyage, 41, 7);
        voyage.ClearSections();
        for (const char* path : chunks)
        {
            const auto* chunk = static_cast<const ChunkTemplate*>(
                loader.GetTemplate(TemplateType::Chunk, SampleData::IdOf(path)));
            EXPECT_NE(chunk, nullptr) << path;
            if (chunk == nullptr || !voyage.AddSection(chunk))
            {
                return;
            }
            columns += chunk->width;
        }
        voyage.SetStartsOnLongboat(false);
        voyage.SetDifficulty(1);
        SetSimulationLevelFactory(&GetLevelFactory());
        simulation = std::make_unique<Simulation>(nullptr, &listener, loader, voyage,
                                                  loader.GetGlobalSettings());
        simulation->Begin(ObjectId(1), buffer, 16.0f / 9.0f);
        Entity* warrior = nullptr;
        simulation->SpawnEntityGet(
            warriorId, SampleData::EntityTemplateOf("DATA:Entities\\Players\\Rundak01_Axe.Entity"),
            Vector3(startX - static_cast<float>(columns), 2.0f, 1.0f), warrior);
        EXPECT_NE(warrior, nullptr);
        listener.slots[warriorId] = 0;
    }
    ~SampleRuinChunkLevel() { EndHostedLevel(simulation, buffer); }
    void Step()
    {
        buffer.Clear();
        simulation->Update(ObjectId(1), buffer, 16.0f / 9.0f);
        if (Entity* warrior = simulation->GetEntity(warriorId))
        {
            warrior->GetInput().Update();
        }
    }
    Entity* Warrior() { return simulation->GetEntity(warriorId); }

    fjtest::TestClock clock;
    RuinListener listener;
    fjtest::RecordingRenderBuffer buffer;
    VoyageDescription voyage;
    std::unique_ptr<Simulation> simulation;
    uint16_t warriorId = 0;
};

TEST_F(SampleRuinTest, WhatTheRuinNamesIsWhereTheCodeLooks)
{
    GameTemplateLoader& loader = SampleData::Loader();
    // The sentinel, its three puppets and its patterns.
    const EntityTemplate* entity = SampleData::EntityTemplateOf(sample::kSentinelPath);
    ASSERT_NE(entity, nullptr);
    const auto* sentinel = static_cast<const SentinelBossExtensionTemplate*>(
        entity->GetExtensionTemplate(SentinelBossExtensionTemplate::kType));
    ASSERT_NE(sentinel, nullptr);
    for (uint32_t puppet :
         {sentinel->bodyPuppet, sentinel->firstFootPuppet, sentinel->secondFootPuppet})
    {
        EXPECT_TRUE(GetFileSystem()->Exists(puppet));
    }
    EXPECT_NE(sentinel->laneAttackPattern, nullptr);
    EXPECT_NE(sentinel->earlyRagePattern, nullptr);
    EXPECT_NE(sentinel->lateRagePattern, nullptr);
    // The crystal under the name the sentinel's code drops it by.
    EXPECT_NE(SampleData::EntityTemplateOf(
                  "DATA:ENTITIES\\ITEMS\\PROJECTILES\\CRYSTAL_DROP_PROJECTILE.ENTITY"),
              nullptr);
    // The map's third destination is the ruin, with its title; it ends with
    // the credits, over the lava plane.
    const auto& map = OverworldMapState::Destinations();
    EXPECT_EQ(SampleData::IdOf(map[2].file), SampleData::IdOf(sample::kRuinDestination));
    EXPECT_EQ(map[2].mask, sample::kRuinOpen);
    const auto* ruin = static_cast<const DestinationTemplate*>(
        loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(sample::kRuinDestination)));
    ASSERT_NE(ruin, nullptr);
    EXPECT_EQ(ruin->endAction, DestinationEndAction::Credits);
    ASSERT_NE(ruin->background, nullptr);
    EXPECT_EQ(ruin->background->floorPlaneKind, FloorPlaneKind::Lava);
    bool titled = false;
    for (const sample::StringEntry& entry : sample::RuinStrings())
    {
        titled = titled || entry.id == map[2].title;
    }
    EXPECT_TRUE(titled);
}

TEST_F(SampleRuinTest, TheSentinelWakesStompsSweepsRagesDropsCrystalsAndFallsThroughItsPhases)
{
    SampleWorld world;
    // A warrior well away from it, so that it stops after its steps and
    // lowers its body for the beam.
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {6.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* entity = world.Spawn(sample::kSentinelPath, {34.0f, 3.0f, 0.0f});
    ASSERT_NE(entity, nullptr);
    const uint16_t id = entity->GetId();
    SentinelBossExtension* sentinel = SampleRuinSentinelOf(entity);
    ASSERT_NE(sentinel, nullptr);
    world.Step(kSampleRuinStepsPerSecond);
    EXPECT_FALSE(sentinel->IsActive()) << "it woke with no trigger near";

    ASSERT_NE(world.Spawn(sample::BossTriggerPath(), {30.0f, 2.0f, 0.0f}), nullptr);
    for (int32_t i = 0; i < 10 * kSampleRuinStepsPerSecond && !sentinel->IsReportingHealth(); ++i)
    {
        world.Step();
    }
    ASSERT_TRUE(sentinel->IsActive());
    world.Step(2);
    EXPECT_FLOAT_EQ(world.listener.bossHealth, 100.0f);

    SentinelScript script;
    PatternLog patterns;
    std::set<int32_t> phases;
    std::set<int32_t> states;
    bool crystal = false;
    const float startX = entity->GetPosition().x;
    float leftmost = startX;
    int32_t step = 0;
    for (; step < 300 * kSampleRuinStepsPerSecond && world->GetEntity(id) != nullptr; ++step)
    {
        script.Drive(*world->GetEntity(id), *sentinel);
        world.Step();
        patterns.Read(*world);
        if (world->GetEntity(id) == nullptr)
        {
            break;
        }
        phases.insert(sentinel->GetPhase());
        states.insert(sentinel->GetState());
        leftmost = std::min(leftmost, world->GetEntity(id)->GetPosition().x);
        crystal = crystal || SampleRuinCountOf(*world, sample::kCrystalDropPath) > 0;
    }
    EXPECT_EQ(world->GetEntity(id), nullptr)
        << "the sentinel still stands after " << step / kSampleRuinStepsPerSecond << " s, state "
        << sentinel->GetState() << " phase " << sentinel->GetPhase();
    EXPECT_EQ(phases, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_LT(leftmost, startX - 2.0f) << "it never walked";
    EXPECT_TRUE(states.count(SentinelBossExtension::Lowered)) << "it never lowered its body";
    EXPECT_TRUE(states.count(SentinelBossExtension::Rage)) << "no phase change raged";
    EXPECT_GT(script.cannonHits, 0);
    EXPECT_TRUE(patterns.Saw(sample::kSentinelLaneAttackPath));
    EXPECT_TRUE(patterns.Saw(sample::kSentinelEarlyRagePath) ||
                patterns.Saw(sample::kSentinelLateRagePath));
    EXPECT_TRUE(crystal) << "no crystal fell";
    EXPECT_LE(world.listener.bossHealth, 25.0f);
}

// The court laid as a level: the warrior walks in, bats come until five
// have fallen (the test strikes each down a second after it appears), the
// voyage's progress rises, the camera pans over to the sentinel with its
// card, and the sentinel, worn down by scripted hits, ends the level.
TEST_F(SampleRuinTest, TheCourtSendsBatsThenPansToTheSentinelWhoseDeathEndsTheLevel)
{
    SampleRuinChunkLevel level({sample::kRuinCourtChunk});
    ASSERT_TRUE(level.simulation);
    Simulation& simulation = *level.simulation;
    ScriptedWarrior walker(simulation, level.warriorId, 1.3f);
    // Into the court, well short of where the sentinel stands.
    const float inside = level.Warrior()->GetPosition().x + 10.0f;
    SentinelScript script;
    std::map<uint16_t, int32_t> batAges;
    std::set<uint16_t> bats;
    std::set<int32_t> phases;
    int32_t progressAtSentinel = -1;
    size_t introsAtSentinel = 0;
    for (int32_t step = 0;
         step < 300 * kSampleRuinStepsPerSecond && simulation.GetResult() == Simulation::Running;
         ++step)
    {
        walker.WalkTo(inside);
        for (uint16_t bat : IdsOf(simulation, sample::kRuinBatPath))
        {
            bats.insert(bat);
            if (++batAges[bat] > kSampleRuinStepsPerSecond)
            {
                HitBody(*simulation.GetEntity(bat), 1, 100.0f, kSampleRuinDamageEdge);
            }
        }
        std::vector<Entity*> found;
        simulation.FindEntitiesWithExtension(SentinelBossExtension::kType, found);
        for (Entity* entity : found)
        {
            if (progressAtSentinel < 0)
            {
                progressAtSentinel = level.listener.progress;
                introsAtSentinel = level.listener.intros.size();
            }
            SentinelBossExtension* sentinel = SampleRuinSentinelOf(entity);
            phases.insert(sentinel->GetPhase());
            script.Drive(*entity, *sentinel);
        }
        level.Step();
    }
    EXPECT_EQ(simulation.GetResult(), Simulation::Complete);
    EXPECT_GE(bats.size(), 5u);
    EXPECT_EQ(progressAtSentinel, 1) << "the progress did not rise before the sentinel came";
    ASSERT_EQ(introsAtSentinel, 1u) << "the camera did not pan to the sentinel first";
    EXPECT_EQ(level.listener.intros[0].first, SampleData::IdOf(sample::kSentinelIntroPuppet));
    EXPECT_EQ(level.listener.intros[0].second, sample::kSentinelNameText);
    EXPECT_EQ(phases, (std::set<int32_t>{0, 1, 2, 3}));
}

// The crossing laid as a level: the raft waits in the gap; the warrior
// walks onto it and pulls its lever, and the raft carries it over the lava
// to the far bank.
TEST_F(SampleRuinTest, TheLeverStartsTheRaftThatCarriesAWarriorOverTheLava)
{
    SampleRuinChunkLevel level({sample::kRuinCrossingChunk});
    ASSERT_TRUE(level.simulation);
    Simulation& simulation = *level.simulation;
    std::vector<uint16_t> levers;
    for (int32_t i = 0; i < 10 && levers.empty(); ++i)
    {
        level.Step();
        levers = IdsOf(simulation, sample::kRaftLeverPath);
    }
    ASSERT_EQ(levers.size(), 1u);
    Entity* lever = simulation.GetEntity(levers[0]);
    const float leverX = lever->GetPosition().x;
    ScriptedWarrior walker(simulation, level.warriorId, 1.3f);
    // Onto the raft, beside the lever in the warrior's lane; the raft stays
    // put meanwhile.
    const float spot = leverX + 0.9f;
    for (int32_t step = 0; step < 30 * kSampleRuinStepsPerSecond; ++step)
    {
        walker.WalkTo(spot);
        level.Step();
        if (std::abs(level.Warrior()->GetPosition().x - spot) < 0.5f)
        {
            break;
        }
    }
    level.Warrior()->GetInput().SetStick(Vector2(0.0f, 0.0f));
    for (int32_t step = 0; step < 2 * kSampleRuinStepsPerSecond; ++step)
    {
        level.Step();
    }
    Entity* warrior = level.Warrior();
    ASSERT_NEAR(warrior->GetPosition().x, spot, 0.6f);
    EXPECT_EQ(warrior->GetLane(), 1);
    const float before = warrior->GetPosition().x;
    EXPECT_NEAR(before, spot, 0.6f) << "the raft left before its lever was pulled";
    Hold(*warrior, kSampleRuinButtonUse);
    level.Step();
    Release(*warrior, kSampleRuinButtonUse);
    for (int32_t step = 0; step < 20 * kSampleRuinStepsPerSecond; ++step)
    {
        level.Step();
    }
    // Carried over the gap to the far bank, and still standing.
    ASSERT_NE(level.Warrior(), nullptr);
    EXPECT_GT(level.Warrior()->GetPosition().x, before + 10.0f);
    EXPECT_GT(level.Warrior()->GetPosition().z, -1.0f) << "the warrior fell into the lava";
}

TEST_F(SampleRuinTest, ABatBitesAWarriorAndFallsToItsBlows)
{
    SampleWorld world;
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {18.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* bat = world.Spawn(sample::kRuinBatPath, {22.0f, 2.0f, 1.6f});
    ASSERT_NE(bat, nullptr);
    const uint16_t batId = bat->GetId();
    const float full = HealthOf(*axe);
    bool attacked = false;
    for (int32_t i = 0; i < 20 * kSampleRuinStepsPerSecond && HealthOf(*axe) >= full; ++i)
    {
        world.Step();
        const auto* ai = dynamic_cast<BatAIExtension*>(
            world->GetEntity(batId)->GetExtension(BatAIExtension::kType));
        attacked = attacked || ai->GetMode() == BatAIExtension::Mode::Attack;
    }
    EXPECT_TRUE(attacked);
    EXPECT_LT(HealthOf(*axe), full) << "the bat never bit";
    // Struck, it falls and is gone.
    HitBody(*world->GetEntity(batId), 1, 100.0f, kSampleRuinDamageEdge);
    for (int32_t i = 0; i < 5 * kSampleRuinStepsPerSecond && world->GetEntity(batId) != nullptr;
         ++i)
    {
        world.Step();
    }
    EXPECT_EQ(world->GetEntity(batId), nullptr);
}

// The ruin is lit by a deep red light, which shades only what has some
// colour to give back: a figure painted near black stays a flat black blot
// whatever the light does. Each figure that stands about the ruin shows its
// body (its largest part that is not a glow) in a colour bright enough to be
// shaded: the part's texture times its tint times the figure's own tint.
TEST_F(SampleRuinTest, EveryFigureAboutTheRuinShowsItsBodyInAColourTheRedLightCanShade)
{
    std::map<uint32_t, sample::PuppetEntry> puppets;
    std::vector<sample::PuppetEntry> entries = sample::RuinPuppets();
    for (const sample::PuppetEntry& scenery : sample::LaterSceneryPuppets())
    {
        entries.push_back(scenery);
    }
    for (const sample::PuppetEntry& entry : entries)
    {
        puppets[SampleData::IdOf(entry.path)] = entry;
    }
    std::map<std::string, uint32_t> textureColours;
    for (const sample::TextureEntry& texture : sample::Textures())
    {
        textureColours[texture.path] = texture.colour;
    }
    const auto channel = [](uint32_t argb, int32_t shift)
    { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; };
    constexpr float kLeastLuminance = 0.25f;
    for (const char* path : {sample::kRuinBatPath, sample::kRuinTurretPath, sample::kRaftLeverPath,
                             sample::kCrystalDropPath, sample::kVentPath})
    {
        SCOPED_TRACE(path);
        SampleWorld world;
        Entity* figure = world.Spawn(path, Vector3(20.0f, 2.0f, 0.0f));
        ASSERT_NE(figure, nullptr);
        const auto* visuals =
            dynamic_cast<const VisualsExtension*>(figure->GetExtension(ExtensionType::Visuals));
        ASSERT_NE(visuals, nullptr);
        const VisualsExtensionTemplate& look = visuals->GetVisualsTemplate();
        const auto found = puppets.find(look.puppet);
        ASSERT_NE(found, puppets.end()) << "its puppet is not one of the ruin's";
        const sample::PartEntry* body = nullptr;
        float largest = 0.0f;
        for (const sample::PartEntry& part : found->second.parts)
        {
            const bool drawn =
                part.kind == sample::PartKind::Image || part.kind == sample::PartKind::Arc;
            if (!drawn || !part.visible || part.blend != 0)
            {
                continue;
            }
            const float area =
                part.kind == sample::PartKind::Arc
                    ? 3.14159265f * (part.outerRadius * part.outerRadius -
                                     part.innerRadius * part.innerRadius)
                    : part.height * part.height * (part.aspect > 0.0f ? part.aspect : 1.0f);
            if (area > largest)
            {
                largest = area;
                body = &part;
            }
        }
        ASSERT_NE(body, nullptr);
        SCOPED_TRACE(body->name);
        ASSERT_EQ(textureColours.count(body->resource), 1u) << body->resource;
        const uint32_t texture = textureColours[body->resource];
        const float figureTint[3] = {look.tintA.r, look.tintA.g, look.tintA.b};
        float luminance = 0.0f;
        const float weights[3] = {0.2126f, 0.7152f, 0.0722f};
        for (int32_t c = 0; c < 3; ++c)
        {
            const int32_t shift = 16 - 8 * c;
            luminance +=
                weights[c] * channel(texture, shift) * channel(body->colour, shift) * figureTint[c];
        }
        EXPECT_GE(luminance, kLeastLuminance) << "drawn near black";
    }
}

TEST_F(SampleRuinTest, TheTurretSpitsAnEmberDownItsLaneThatBurnsAWarrior)
{
    SampleWorld world;
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {20.0f, 6.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    ASSERT_NE(world.Spawn(sample::kRuinTurretPath, {26.0f, 6.0f, 0.0f}), nullptr);
    const float full = HealthOf(*axe);
    bool ember = false;
    for (int32_t i = 0; i < 10 * kSampleRuinStepsPerSecond && HealthOf(*axe) >= full; ++i)
    {
        world.Step();
        ember = ember || SampleRuinCountOf(*world, sample::kEmberBoltPath) > 0;
    }
    EXPECT_TRUE(ember) << "the turret never shot";
    EXPECT_LT(HealthOf(*axe), full) << "no ember burned the warrior";
}

TEST_F(SampleRuinTest, TheFireVentFlaresAgainAndAgain)
{
    SampleWorld world;
    ASSERT_NE(world.Spawn(sample::kFireVentRunnerPath, {20.0f, 0.0f, 0.0f}), nullptr);
    const uint32_t before = PatternsStarted(*world);
    world.Step(10 * kSampleRuinStepsPerSecond);
    // A flare every three seconds.
    EXPECT_GE(PatternsStarted(*world), before + 3);
}

TEST_F(SampleRuinTest, TheLavaWarningShowsItsTextOnceToAWarriorWhoComesNear)
{
    SampleRuinChunkLevel level({sample::kRuinCrossingChunk});
    ASSERT_TRUE(level.simulation);
    ScriptedWarrior walker(*level.simulation, level.warriorId, 1.3f);
    // Up to the edge of the lava and back, twice.
    const float start = level.Warrior()->GetPosition().x;
    for (int32_t step = 0; step < 20 * kSampleRuinStepsPerSecond; ++step)
    {
        walker.WalkTo((step / (5 * kSampleRuinStepsPerSecond)) % 2 == 0 ? start + 8.0f : start);
        level.Step();
    }
    ASSERT_EQ(level.listener.notifications.size(), 1u);
    EXPECT_EQ(level.listener.notifications[0].first, level.warriorId);
}

} // namespace
