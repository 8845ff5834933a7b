// The frozen fjord of the sample data on the real simulation: what its
// files name is where the code looks; the yeti breaks out at its trigger,
// fights with its hands, opens its head when both are broken, calls grunts
// from its second phase on and goes through its three phases under
// scripted hits; its cave, laid as a level, pans the camera over to it and,
// once it is beaten, switches on to the ruin after a few seconds; and the
// fjord's creatures and objects each do their thing: a goat bolts from a
// warrior, the god answers a fish laid before it with a treasure, the ram
// carries its rider and counts the rides, a thrown spear strikes, the floe
// sinks under a warrior, the shaman blinks away.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/GoatAIExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/MovingChunkBehaviour.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "sample/SampleBossScripts.h"
#include "sample/SampleWorld.h"
#include "session/players/OverworldMapState.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr int32_t kSampleFjordStepsPerSecond = 60;
// The warrior's buttons: A (use, climb on and off), X (strike, or throw what
// is carried) and the right trigger (take hold).
constexpr float kColumn = 2.0f;
constexpr int32_t kSampleFjordButtonUse = 3;
constexpr int32_t kSampleFjordButtonStrike = 5;
constexpr int32_t kSampleFjordButtonGrab = 14;

void Tap(SampleWorld& world, Entity& entity, int32_t button)
{
    Hold(entity, button);
    world.Step();
    Release(entity, button);
    world.Step();
}

using SampleFjordTest = SampleDataTest;

YetiBossExtension* SampleFjordYetiOf(Entity* entity)
{
    return entity != nullptr
               ? dynamic_cast<YetiBossExtension*>(entity->GetExtension(YetiBossExtension::kType))
               : nullptr;
}

std::vector<uint16_t> SampleFjordIdsOf(Simulation& simulation, const char* path)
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

// The session's side for the levels of these tests.
class FjordListener : public SampleListener
{
public:
    void ShowBossIntro(uint32_t puppet, int32_t name, float) override
    {
        intros.push_back({puppet, name});
    }
    bool TestProgressMask(uint32_t low, uint32_t high, bool) override
    {
        return (progress & (uint64_t{low} | (uint64_t{high} << 32))) != 0;
    }
    std::vector<std::pair<uint32_t, int32_t>> intros;
    // The players' progress.
    uint64_t progress = 0;
};

// A level of the fjord's chunks on its own, hosted here, with one warrior in
// lane 1, `startX` from the level's left end (the level is laid about x 0).
class ChunkLevel
{
public:
    explicit ChunkLevel(const std::vector<const char*>& chunks, float startX = 3.0f,
                        uint64_t progress = 0)
    {
        listener.progress = progress;
        GameTemplateLoader& loader = SampleData::Loader();
        const auto* fjord = static_cast<const DestinationTemplate*>(loader.GetTemplate(
            TemplateType::Destination, SampleData::IdOf(sample::kFjordDestination)));
        EXPECT_NE(fjord, nullptr);
        if (fjord == nullptr)
        {
            return;
        }
        fjord->BuildDescription(voyage, 41, 7);
        voyage.ClearSections();
        int32_t columns = 0;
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
    ~ChunkLevel() { EndHostedLevel(simulation, buffer); }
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
    FjordListener listener;
    fjtest::RecordingRenderBuffer buffer;
    VoyageDescription voyage;
    std::unique_ptr<Simulation> simulation;
    uint16_t warriorId = 0;
};

TEST_F(SampleFjordTest, WhatTheFjordNamesIsWhereTheCodeLooks)
{
    GameTemplateLoader& loader = SampleData::Loader();
    const EntityTemplate* entity = SampleData::EntityTemplateOf(sample::kYetiPath);
    ASSERT_NE(entity, nullptr);
    const auto* yeti = static_cast<const YetiBossExtensionTemplate*>(
        entity->GetExtensionTemplate(YetiBossExtensionTemplate::kType));
    ASSERT_NE(yeti, nullptr);
    for (uint32_t puppet :
         {yeti->bodyPuppet, yeti->headPuppet, yeti->firstHandPuppet, yeti->secondHandPuppet})
    {
        EXPECT_TRUE(GetFileSystem()->Exists(puppet));
    }
    EXPECT_NE(yeti->slamPattern, nullptr);
    EXPECT_NE(yeti->sweepPattern, nullptr);
    EXPECT_NE(yeti->shoutPattern, nullptr);
    EXPECT_NE(yeti->minion, nullptr);
    // The map's second destination is the fjord, with its title; a switch
    // takes the party on from it, else the map; water lies under it.
    const auto& map = OverworldMapState::Destinations();
    EXPECT_EQ(SampleData::IdOf(map[1].file), SampleData::IdOf(sample::kFjordDestination));
    EXPECT_EQ(map[1].mask, sample::kFjordOpen);
    const auto* fjord = static_cast<const DestinationTemplate*>(
        loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(sample::kFjordDestination)));
    ASSERT_NE(fjord, nullptr);
    EXPECT_EQ(fjord->endAction, DestinationEndAction::SwitchOrMap);
    ASSERT_NE(fjord->background, nullptr);
    EXPECT_EQ(fjord->background->floorPlaneKind, FloorPlaneKind::Water);
    bool titled = false;
    for (const sample::StringEntry& entry : sample::FjordStrings())
    {
        titled = titled || entry.id == map[1].title;
    }
    EXPECT_TRUE(titled);
}

TEST_F(SampleFjordTest, TheYetiBreaksOutFightsWithItsHandsShoutsAndFallsThroughItsPhases)
{
    SampleWorld world;
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {14.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* entity = world.Spawn(sample::kYetiPath, {20.0f, 8.0f, 0.0f});
    ASSERT_NE(entity, nullptr);
    const uint16_t id = entity->GetId();
    YetiBossExtension* yeti = SampleFjordYetiOf(entity);
    ASSERT_NE(yeti, nullptr);
    world.Step(kSampleFjordStepsPerSecond);
    EXPECT_EQ(yeti->GetState(), YetiBossExtension::IntroSearch) << "it woke with no trigger";

    ASSERT_NE(world.Spawn(sample::BossTriggerPath(), {20.0f, 2.0f, 0.0f}), nullptr);
    for (int32_t i = 0; i < 15 * kSampleFjordStepsPerSecond && !yeti->IsReportingHealth(); ++i)
    {
        world.Step();
    }
    ASSERT_TRUE(yeti->IsReportingHealth());
    world.Step(2);
    EXPECT_FLOAT_EQ(world.listener.bossHealth, 100.0f);

    YetiScript script(*world);
    std::set<int32_t> phases;
    std::set<int32_t> kinds;
    int32_t mostBreaks = 0;
    const float full = HealthOf(*axe);
    float lowest = full;
    int32_t step = 0;
    for (; step < 300 * kSampleFjordStepsPerSecond && world->GetEntity(id) != nullptr; ++step)
    {
        script.Drive(*world->GetEntity(id), *yeti);
        world.Step();
        if (world->GetEntity(id) == nullptr)
        {
            break;
        }
        phases.insert(yeti->GetPhase());
        if (yeti->GetState() == YetiBossExtension::WaitForHand)
        {
            kinds.insert(yeti->GetLastKind());
        }
        mostBreaks = std::max(mostBreaks, yeti->GetHandBreaks());
        if (const Entity* warrior = world->GetEntity(axe->GetId()))
        {
            lowest = std::min(lowest, HealthOf(*warrior));
        }
    }
    EXPECT_EQ(world->GetEntity(id), nullptr)
        << "the yeti still stands after " << step / kSampleFjordStepsPerSecond << " s, state "
        << yeti->GetState() << " phase " << yeti->GetPhase();
    EXPECT_EQ(phases, (std::set<int32_t>{0, 1, 2}));
    EXPECT_GE(kinds.size(), 2u) << "it used one kind of attack only";
    EXPECT_GT(mostBreaks, 0);
    EXPECT_GT(script.headHits, 0) << "its head never opened";
    EXPECT_FALSE(script.minions.empty()) << "it called no grunts";
    EXPECT_LT(lowest, full) << "its hands never struck the warrior";
    EXPECT_LE(world.listener.bossHealth, 34.0f);
}

// The cave laid as a level: the camera pans over to the yeti with its card,
// and, once scripted hits have beaten it, the level switches on to the ruin
// after a few seconds.
TEST_F(SampleFjordTest, TheCavePansToTheYetiAndItsDeathSwitchesOnToTheRuin)
{
    ChunkLevel level({sample::kFjordCaveChunk});
    ASSERT_TRUE(level.simulation);
    Simulation& simulation = *level.simulation;
    ScriptedWarrior walker(simulation, level.warriorId, 1.3f);
    const float inside = level.Warrior()->GetPosition().x + 8.0f;
    YetiScript script(simulation);
    std::set<int32_t> phases;
    size_t introsAtYeti = 0;
    bool sawYeti = false;
    for (int32_t step = 0;
         step < 300 * kSampleFjordStepsPerSecond && simulation.GetResult() == Simulation::Running;
         ++step)
    {
        walker.WalkTo(inside);
        std::vector<Entity*> found;
        simulation.FindEntitiesWithExtension(YetiBossExtension::kType, found);
        for (Entity* entity : found)
        {
            if (!sawYeti)
            {
                sawYeti = true;
                introsAtYeti = level.listener.intros.size();
            }
            YetiBossExtension* yeti = SampleFjordYetiOf(entity);
            phases.insert(yeti->GetPhase());
            script.Drive(*entity, *yeti);
        }
        level.Step();
    }
    EXPECT_TRUE(sawYeti);
    EXPECT_EQ(introsAtYeti, 1u) << "the camera did not pan to the yeti first";
    ASSERT_FALSE(level.listener.intros.empty());
    EXPECT_EQ(level.listener.intros[0].first, SampleData::IdOf(sample::kYetiIntroPuppet));
    EXPECT_EQ(level.listener.intros[0].second, sample::kYetiNameText);
    EXPECT_EQ(phases, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(simulation.GetResult(), Simulation::SwitchDestination);
    ASSERT_NE(simulation.GetSwitchDestination(), nullptr);
    EXPECT_EQ(simulation.GetSwitchDestination()->GetFilenameId(),
              SampleData::IdOf(sample::kRuinDestination));
}

TEST_F(SampleFjordTest, AGoatBoltsWhenAWarriorComesNear)
{
    SampleWorld world;
    Entity* goat = world.Spawn(sample::kGoatPath, {24.0f, 4.0f, 0.0f});
    ASSERT_NE(goat, nullptr);
    const uint16_t goatId = goat->GetId();
    const float at = goat->GetPosition().x;
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {14.0f, 4.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    world.Step(2 * kSampleFjordStepsPerSecond);
    auto* ai = dynamic_cast<GoatAIExtension*>(goat->GetExtension(GoatAIExtension::kType));
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetPhase(), GoatAIExtension::Phase::Calm);
    ScriptedWarrior walker(*world, axe->GetId(), 1.3f);
    bool ran = false;
    for (int32_t i = 0; i < 10 * kSampleFjordStepsPerSecond && world->GetEntity(goatId) != nullptr;
         ++i)
    {
        walker.WalkTo(at);
        world.Step();
        if (const Entity* still = world->GetEntity(goatId))
        {
            ran = ran || (ai->GetPhase() == GoatAIExtension::Phase::Running &&
                          std::fabs(still->GetPosition().x - at) > 1.0f);
        }
    }
    EXPECT_TRUE(ran) << "the goat never bolted";
}

// Laid before the shrine, a fish is an offering: the god takes it, wakes,
// and after its awakening answers the prayer with a treasure for the party,
// once.
TEST_F(SampleFjordTest, TheGodAnswersAPrayerOfAFishLaidBeforeItWithATreasure)
{
    SampleWorld world;
    Entity* shrine = world.Spawn(sample::kShrinePath, {20.0f, 2.0f, 0.0f});
    ASSERT_NE(shrine, nullptr);
    world.Step(kSampleFjordStepsPerSecond);
    EXPECT_EQ(StateOf(*shrine), ObjectStateId::GodProgress);
    // A fish out of its reach is no offering.
    Entity* aside = world.Spawn(sample::kFishPath, {23.0f, 2.0f, 0.5f});
    ASSERT_NE(aside, nullptr);
    const uint16_t asideId = aside->GetId();
    world.Step(kSampleFjordStepsPerSecond);
    EXPECT_EQ(StateOf(*shrine), ObjectStateId::GodProgress);
    world.Spawn(sample::kFishPath, {20.2f, 2.0f, 0.5f});
    bool woke = false;
    for (int32_t i = 0; i < 5 * kSampleFjordStepsPerSecond && !woke; ++i)
    {
        world.Step();
        woke = StateOf(*shrine) == ObjectStateId::GodActivate ||
               StateOf(*shrine) == ObjectStateId::GodActive;
    }
    EXPECT_TRUE(woke) << "the god took no offering";
    // What the god took is gone from the level; the fish aside still lies
    // there.
    const EntityTemplate* fish = SampleData::EntityTemplateOf(sample::kFishPath);
    std::vector<uint16_t> fishes;
    for (const Entity* entity : world->GetEntityManager().GetEntities())
    {
        if (entity->GetTemplate() == fish && !entity->IsDead())
        {
            fishes.push_back(entity->GetId());
        }
    }
    EXPECT_EQ(fishes, std::vector<uint16_t>{asideId}) << "the offering still lies there";
    EXPECT_TRUE(world.listener.treasures.empty()) << "paid before its awakening was over";
    for (int32_t i = 0;
         i < 4 * kSampleFjordStepsPerSecond && StateOf(*shrine) != ObjectStateId::GodActive; ++i)
    {
        world.Step();
    }
    EXPECT_EQ(StateOf(*shrine), ObjectStateId::GodActive);
    ASSERT_EQ(world.listener.treasures.size(), 1u) << "the prayer went unanswered";
    EXPECT_EQ(world.listener.treasures[0], SampleData::EntityTemplateOf(sample::kGodGiftPath));
    // Once answered it stays so.
    world.Step(3 * kSampleFjordStepsPerSecond);
    EXPECT_EQ(world.listener.treasures.size(), 1u);
}

// The ram dozes until a warrior climbs on (A); it goes where its rider's
// stick points and stays in the level all the while, and a ride that ends
// by the rider getting off (A again) counts. After its second ride it has
// had enough and runs off.
TEST_F(SampleFjordTest, AWarriorRidesTheRamTwiceAndThenItRunsOff)
{
    SampleWorld world;
    Entity* ram = world.Spawn(sample::kRamPath, {20.0f, 2.0f, 0.0f});
    ASSERT_NE(ram, nullptr);
    const uint16_t ramId = ram->GetId();
    auto* mount =
        dynamic_cast<MountableObjectExtension*>(ram->GetExtension(MountableObjectExtension::kType));
    ASSERT_NE(mount, nullptr);
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {19.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    const uint16_t axeId = axe->GetId();
    ASSERT_TRUE(world.Settle(*axe));
    ASSERT_TRUE(world.Settle(*ram));
    for (int32_t ride = 1; ride <= 2; ++ride)
    {
        SCOPED_TRACE(ride);
        ASSERT_EQ(mount->GetRiderId(), 0);
        ASSERT_LT(std::fabs(axe->GetPosition().x - ram->GetPosition().x), 1.2f);
        Tap(world, *axe, kSampleFjordButtonUse);
        world.Step(10);
        ASSERT_EQ(world->GetEntity(ramId), ram) << "the ram vanished as it was mounted";
        ASSERT_EQ(mount->GetRiderId(), axeId) << "the warrior did not climb on";
        EXPECT_TRUE(axe->IsInState(CharacterStateId::Mount));
        // Ridden one way for a second, then the other, so that it ends near
        // where it began: it carries its rider along.
        const float from = ram->GetPosition().x;
        const float way = ride == 1 ? 1.0f : -1.0f;
        axe->GetInput().SetStick(Vector2(way, 0.0f));
        world.Step(kSampleFjordStepsPerSecond);
        axe->GetInput().SetStick(Vector2(0.0f, 0.0f));
        world.Step(kSampleFjordStepsPerSecond / 2);
        ASSERT_EQ(world->GetEntity(ramId), ram) << "the ram vanished while ridden";
        EXPECT_GT((ram->GetPosition().x - from) * way, 1.0f) << "the ram did not go";
        EXPECT_NEAR(axe->GetPosition().x, ram->GetPosition().x, 0.5f);
        EXPECT_EQ(mount->GetRideCount(), ride - 1);
        // Off again: the ride counts. The second is its last: it runs off
        // then, so what it counted is read while it is still there.
        Tap(world, *axe, kSampleFjordButtonUse);
        int32_t counted = -1;
        for (int32_t step = 0; step < kSampleFjordStepsPerSecond && world->GetEntity(ramId) == ram;
             ++step)
        {
            counted = mount->GetRideCount();
            world.Step();
        }
        EXPECT_EQ(counted, ride) << "the ride was not counted";
        EXPECT_FALSE(axe->IsInState(CharacterStateId::Mount));
        if (ride == 1)
        {
            ASSERT_EQ(world->GetEntity(ramId), ram) << "it ran off after its first ride";
            EXPECT_EQ(mount->GetRiderId(), 0);
        }
    }
    bool ranOff = world->GetEntity(ramId) == nullptr;
    for (int32_t i = 0; i < 5 * kSampleFjordStepsPerSecond && !ranOff; ++i)
    {
        world.Step();
        ranOff = world->GetEntity(ramId) == nullptr;
    }
    EXPECT_TRUE(ranOff) << "the ram stayed after its last ride";
}

// The ram where the strand lays it, in the level the strand makes: a warrior
// who walks up to it from the shore can reach it and climb on.
TEST_F(SampleFjordTest, AWarriorClimbsOnTheRamWhereTheStrandLaysIt)
{
    ChunkLevel level({sample::kFjordStrandChunk});
    ASSERT_TRUE(level.simulation);
    Simulation& simulation = *level.simulation;
    ScriptedWarrior walker(simulation, level.warriorId, 1.3f);
    // The strand lays its things as the warrior comes near them.
    std::vector<uint16_t> rams;
    for (int32_t step = 0; step < 30 * kSampleFjordStepsPerSecond && rams.empty(); ++step)
    {
        walker.WalkTo(1000.0f);
        level.Step();
        rams = SampleFjordIdsOf(simulation, sample::kRamPath);
    }
    ASSERT_EQ(rams.size(), 1u) << "the strand lays one ram";
    Entity* ram = simulation.GetEntity(rams[0]);
    auto* mount =
        dynamic_cast<MountableObjectExtension*>(ram->GetExtension(MountableObjectExtension::kType));
    ASSERT_NE(mount, nullptr);
    const auto near = [&]
    {
        const Entity* warrior = level.Warrior();
        return warrior != nullptr && simulation.GetEntity(rams[0]) == ram &&
               std::fabs(warrior->GetPosition().x - ram->GetPosition().x) < 1.0f;
    };
    for (int32_t step = 0; step < 30 * kSampleFjordStepsPerSecond && !near(); ++step)
    {
        walker.WalkTo(ram->GetPosition().x);
        level.Step();
    }
    ASSERT_TRUE(near()) << "the warrior never reached the ram";
    Entity* warrior = level.Warrior();
    warrior->GetInput().SetStick(Vector2(0.0f, 0.0f));
    bool mounted = false;
    for (int32_t tries = 0; tries < 3 && !mounted; ++tries)
    {
        Hold(*warrior, kSampleFjordButtonUse);
        level.Step();
        Release(*warrior, kSampleFjordButtonUse);
        for (int32_t step = 0; step < 10; ++step)
        {
            level.Step();
        }
        mounted = mount->GetRiderId() == level.warriorId;
    }
    EXPECT_TRUE(mounted) << "the warrior could not climb on the ram";
    EXPECT_TRUE(warrior->IsInState(CharacterStateId::Mount));
}

// The spear in the snow: a warrior takes hold of it (the right trigger) and,
// still holding on, throws it hard (X); it flies down the lane into a grunt
// and strikes it.
TEST_F(SampleFjordTest, AWarriorTakesUpTheSpearAndThrowsItIntoAGrunt)
{
    SampleWorld world;
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {14.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* spear = world.Spawn(sample::kSpearPath, {14.6f, 2.0f, 0.3f});
    ASSERT_NE(spear, nullptr);
    auto* grab = dynamic_cast<GrabObjectExtension*>(spear->GetExtension(ExtensionType::GrabObject));
    ASSERT_NE(grab, nullptr);
    world.Step(kSampleFjordStepsPerSecond / 2);
    Entity* grunt = world.Spawn(sample::GruntPath(), {19.0f, 2.0f, 0.0f});
    ASSERT_NE(grunt, nullptr);
    const uint16_t gruntId = grunt->GetId();
    ASSERT_TRUE(world.Settle(*grunt));
    const float full = HealthOf(*grunt);
    Hold(*axe, kSampleFjordButtonGrab);
    world.Step(10);
    ASSERT_EQ(grab->GetHolderId(), axe->GetId()) << "the spear was not taken up";
    Tap(world, *axe, kSampleFjordButtonStrike);
    Release(*axe, kSampleFjordButtonGrab);
    EXPECT_EQ(grab->GetHolderId(), 0);
    // Struck where no blow of the warrior's reaches.
    bool struck = false;
    float apart = 0.0f;
    for (int32_t i = 0; i < 2 * kSampleFjordStepsPerSecond && !struck; ++i)
    {
        world.Step();
        const Entity* still = world->GetEntity(gruntId);
        struck = still == nullptr || HealthOf(*still) < full;
        apart = still != nullptr ? std::fabs(still->GetPosition().x - axe->GetPosition().x) : apart;
    }
    EXPECT_TRUE(struck) << "the spear missed the grunt";
    EXPECT_GT(apart, 2.0f);
    EXPECT_GT(grab->GetThrowCount(), 0);
    EXPECT_TRUE(grab->WasLastThrowStrong());
}

// The floe over the second stretch of water: it stays afloat until a
// warrior steps on, sinks a while later with the warrior on it, and rises
// again after it has lain under.
TEST_F(SampleFjordTest, TheFloeSinksUnderAWarriorAndRisesAgain)
{
    // Past the raft's stretch, before the floe's.
    const float bankX = kColumn * 12.5f;
    ChunkLevel level({sample::kFjordFloesChunk}, bankX);
    ASSERT_TRUE(level.simulation);
    Simulation& simulation = *level.simulation;
    level.Step();
    auto* destination = dynamic_cast<Destination*>(&simulation.GetDestination());
    ASSERT_NE(destination, nullptr);
    Chunk* floe = nullptr;
    for (int32_t i = 0; i < destination->GetChunkCount() && floe == nullptr; ++i)
    {
        Chunk* chunk = destination->GetChunk(i);
        floe = chunk != nullptr && chunk->GetTemplate().GetFilenameId() ==
                                       SampleData::IdOf(sample::kFjordFloeChunk)
                   ? chunk
                   : nullptr;
    }
    ASSERT_NE(floe, nullptr);
    const auto* sinking = dynamic_cast<const MovingBehaviourSinking*>(floe->GetBehaviour());
    ASSERT_NE(sinking, nullptr);
    // Nobody on it: it waits, afloat.
    for (int32_t step = 0; step < 3 * kSampleFjordStepsPerSecond; ++step)
    {
        level.Step();
    }
    EXPECT_EQ(sinking->GetState(), MovingBehaviourSinking::Waiting);
    const float afloat = floe->GetPosition().z;
    // Onto its middle.
    const float middle = floe->GetX() + kColumn;
    ScriptedWarrior walker(simulation, level.warriorId, 1.3f);
    bool aboard = false;
    for (int32_t step = 0; step < 10 * kSampleFjordStepsPerSecond && !aboard; ++step)
    {
        walker.WalkTo(middle);
        level.Step();
        aboard = sinking->GetState() != MovingBehaviourSinking::Waiting;
    }
    ASSERT_TRUE(aboard) << "the floe never felt the warrior";
    ASSERT_NE(level.Warrior(), nullptr);
    level.Warrior()->GetInput().SetStick(Vector2(0.0f, 0.0f));
    float lowest = afloat;
    bool rose = false;
    for (int32_t step = 0; step < 20 * kSampleFjordStepsPerSecond && !rose; ++step)
    {
        level.Step();
        lowest = std::min(lowest, floe->GetPosition().z);
        rose = lowest < afloat - 4.0f && sinking->GetState() == MovingBehaviourSinking::Waiting &&
               floe->GetPosition().z > afloat - 0.1f;
    }
    EXPECT_LT(lowest, afloat - 4.0f) << "the floe did not sink";
    EXPECT_TRUE(rose) << "the floe did not rise again";
}

TEST_F(SampleFjordTest, TheShamanBlinksAwayFromAWarriorWhoStaysClose)
{
    SampleWorld world;
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {18.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* shaman = world.Spawn(sample::kShamanPath, {20.0f, 2.0f, 0.0f});
    ASSERT_NE(shaman, nullptr);
    const uint16_t shamanId = shaman->GetId();
    bool blinked = false;
    for (int32_t i = 0; i < 10 * kSampleFjordStepsPerSecond && !blinked; ++i)
    {
        world.Step();
        const Entity* still = world->GetEntity(shamanId);
        blinked = still != nullptr && still->IsInState(CharacterStateId::Teleport);
    }
    EXPECT_TRUE(blinked) << "the shaman never blinked";
}

// Home's sea gate stays shut until the shore is cleared (the players'
// progress holds the fjord's bit); then a warrior who uses it sails the
// party to the fjord.
TEST_F(SampleFjordTest, TheSeaGateAtHomeOpensOnceTheShoreIsClearedAndSailsToTheFjord)
{
    for (const bool cleared : {false, true})
    {
        SCOPED_TRACE(cleared);
        ChunkLevel level({sample::kHomeBayChunk}, 3.0f,
                         cleared ? sample::kFjordOpen | uint64_t{1} : uint64_t{1});
        ASSERT_TRUE(level.simulation);
        Simulation& simulation = *level.simulation;
        // Along the bay until the gate comes into play.
        std::vector<uint16_t> gates;
        ScriptedWarrior walker(simulation, level.warriorId, 1.3f);
        const float farEnd = level.Warrior()->GetPosition().x + 26.0f;
        for (int32_t i = 0; i < 20 * kSampleFjordStepsPerSecond && gates.empty(); ++i)
        {
            walker.WalkTo(farEnd);
            level.Step();
            gates = SampleFjordIdsOf(simulation, sample::kSeaGatePath);
        }
        ASSERT_EQ(gates.size(), 1u);
        const Entity* gate = simulation.GetEntity(gates[0]);
        // To the gate in its lane, and use it.
        Entity* warrior = level.Warrior();
        for (int32_t step = 0; step < 15 * kSampleFjordStepsPerSecond; ++step)
        {
            const float dx = gate->GetPosition().x - 0.8f - warrior->GetPosition().x;
            const int32_t lanes = gate->GetLane() - warrior->GetLane();
            warrior->GetInput().SetStick(
                Vector2(std::fabs(dx) < 0.3f ? 0.0f : (dx > 0 ? 1.0f : -1.0f),
                        lanes > 0 ? 1.0f : (lanes < 0 ? -1.0f : 0.0f)));
            level.Step();
        }
        warrior->GetInput().SetStick(Vector2(0.0f, 0.0f));
        level.Step();
        ASSERT_EQ(warrior->GetLane(), gate->GetLane());
        for (int32_t press = 0; press < 3 && simulation.GetResult() == Simulation::Running; ++press)
        {
            Hold(*warrior, 3);
            level.Step();
            Release(*warrior, 3);
            for (int32_t step = 0; step < 3 * kSampleFjordStepsPerSecond &&
                                   simulation.GetResult() == Simulation::Running;
                 ++step)
            {
                level.Step();
            }
        }
        if (!cleared)
        {
            EXPECT_EQ(simulation.GetResult(), Simulation::Running) << "the gate opened too soon";
            continue;
        }
        EXPECT_EQ(simulation.GetResult(), Simulation::SwitchDestination);
        ASSERT_NE(simulation.GetSwitchDestination(), nullptr);
        EXPECT_EQ(simulation.GetSwitchDestination()->GetFilenameId(),
                  SampleData::IdOf(sample::kFjordDestination));
    }
}

} // namespace
