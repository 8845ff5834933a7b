// The little king of the sample data on the real simulation: it waits until
// a boss trigger comes near (playing its intro, or not for the skip
// trigger), flies in, raises its shield with a burst, drops volleys of
// attack patterns that land on the warriors where they stand, breaks and
// falls dazed under scripted hits on its shield, calls its draugar at every
// turn of the fight and comes back once they are beaten, and dies and
// removes itself in its last phase; and its hall, laid as a level, ends when
// the king is beaten.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "game/enemies/LittleKingBossExtension.h"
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
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr int32_t kBossStepsPerSecond = 60;
// The king's states when its shield breaks and while it lies dazed.
constexpr int32_t kStateShieldBroken = 20;
constexpr int32_t kStateStunned = 21;

using SampleBossPatternsTest = SampleDataTest;

LittleKingBossExtension* KingOf(Entity& entity)
{
    return dynamic_cast<LittleKingBossExtension*>(
        entity.GetExtension(LittleKingBossExtension::kType));
}

float LowestHealth(SampleWorld& world, const std::vector<uint16_t>& warriors, float lowest)
{
    for (uint16_t id : warriors)
    {
        if (const Entity* warrior = world->GetEntity(id))
        {
            lowest = std::min(lowest, HealthOf(*warrior) /
                                          warrior->GetStats().Get(StatId::MaxHealth, 1.0f));
        }
    }
    return lowest;
}

// What the king's record and code name is in the archive: its puppet, its
// two patterns, the draugar and triggers by the names the code asks for.
TEST_F(SampleBossPatternsTest, WhatTheKingNamesIsInTheArchive)
{
    const EntityTemplate* entity = SampleData::EntityTemplateOf(sample::LittleKingPath());
    ASSERT_NE(entity, nullptr);
    const auto* king = static_cast<const LittleKingBossExtensionTemplate*>(
        entity->GetExtensionTemplate(LittleKingBossExtensionTemplate::kType));
    ASSERT_NE(king, nullptr);
    EXPECT_EQ(king->puppet,
              SampleData::IdOf("DATA:Puppets\\Enemies\\LittleKing\\LittleKing.puppet"));
    EXPECT_TRUE(GetFileSystem()->Exists(king->puppet));
    EXPECT_NE(king->volleyPattern, nullptr);
    EXPECT_NE(king->shieldPattern, nullptr);
    EXPECT_NE(king->shieldHitSound, 0u);
    for (const char* path : {"DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_MEDIUM.ENTITY",
                             "DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_LOBBER.ENTITY",
                             "DATA:ENTITIES\\LEVELFLOW\\BOSSTRIGGER.ENTITY",
                             "DATA:ENTITIES\\LEVELFLOW\\BOSSTRIGGERSKIP.ENTITY"})
    {
        EXPECT_NE(SampleData::EntityTemplateOf(path), nullptr) << path;
    }
    EXPECT_TRUE(GetFileSystem()->Exists(SampleData::IdOf("DATA:TEXTURES\\SHADOWS\\SHADOW01.png")));
    // The hall to fight it in.
    EXPECT_NE(SampleData::Loader().GetTemplate(TemplateType::Chunk,
                                               SampleData::IdOf(sample::kKingsHallChunk)),
              nullptr);
}

// The trigger plays the intro before the king flies in; the skip trigger
// sends it straight in. Until one comes near it waits, out of reach.
TEST_F(SampleBossPatternsTest, TheKingWaitsForItsTriggerAndPlaysItsIntroUnlessSkipped)
{
    struct Case
    {
        const char* trigger;
        bool intro;
    };
    for (const Case& c :
         {Case{sample::BossTriggerPath(), true}, Case{sample::BossTriggerSkipPath(), false}})
    {
        SCOPED_TRACE(c.trigger);
        SampleWorld world;
        Entity* entity = world.Spawn(sample::LittleKingPath(), {20.0f, 4.0f, 0.0f});
        ASSERT_NE(entity, nullptr);
        LittleKingBossExtension* king = KingOf(*entity);
        ASSERT_NE(king, nullptr);
        world.Step(2 * kBossStepsPerSecond);
        EXPECT_FALSE(king->IsActive()) << "the king came in with no trigger near";
        EXPECT_EQ(king->GetState(), 1);

        ASSERT_NE(world.Spawn(c.trigger, {20.5f, 4.0f, 0.0f}), nullptr);
        bool sawIntro = false;
        for (int32_t i = 0; i < 10 * kBossStepsPerSecond && !king->IsActive(); ++i)
        {
            world.Step();
            sawIntro = sawIntro || king->GetAnimation().hash == HashName("Intro");
        }
        ASSERT_TRUE(king->IsActive());
        EXPECT_EQ(sawIntro, c.intro);
        EXPECT_TRUE(king->IsReportingHealth());
        world.Step(2);
        EXPECT_FLOAT_EQ(world.listener.bossHealth, 100.0f);
    }
}

TEST_F(SampleBossPatternsTest, TheKingVolleysBreaksCallsItsDraugarAndFallsThroughItsPhases)
{
    SampleWorld world;
    Entity* axe =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Axe.Entity", {15.0f, 2.0f, 0.0f});
    Entity* shield =
        world.SpawnPlayer("DATA:Entities\\Players\\Rundak01_Shield.Entity", {25.0f, 4.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_NE(shield, nullptr);
    const std::vector<uint16_t> warriors = {axe->GetId(), shield->GetId()};
    ASSERT_TRUE(world.Settle(*axe));
    ASSERT_TRUE(world.Settle(*shield));

    Entity* entity = world.Spawn(sample::LittleKingPath(), {20.0f, 4.0f, 0.0f});
    ASSERT_NE(entity, nullptr);
    const uint16_t kingId = entity->GetId();
    LittleKingBossExtension* king = KingOf(*entity);
    ASSERT_NE(king, nullptr);
    ASSERT_NE(world.Spawn(sample::BossTriggerSkipPath(), {20.0f, 4.0f, 0.0f}), nullptr);
    for (int32_t i = 0; i < 5 * kBossStepsPerSecond && !king->IsActive(); ++i)
    {
        world.Step();
    }
    ASSERT_TRUE(king->IsActive());

    const uint32_t patternsAtStart = PatternsStarted(*world);
    KingScript script(*world);
    std::set<int32_t> phases;
    bool shieldRose = false;
    bool shieldBroke = false;
    bool volleyBeforeMinions = false;
    float lowestBeforeMinions = 1.0f;
    size_t mostMinions = 0;
    int32_t step = 0;
    for (; step < 300 * kBossStepsPerSecond && world->GetEntity(kingId) != nullptr; ++step)
    {
        script.Drive(*world->GetEntity(kingId), *king);
        mostMinions = std::max(mostMinions, script.minionsStanding);
        world.Step();
        if (world->GetEntity(kingId) == nullptr)
        {
            break;
        }
        phases.insert(king->GetPhase());
        shieldRose = shieldRose || king->IsShieldUp();
        shieldBroke = shieldBroke || king->GetState() == kStateShieldBroken ||
                      king->GetState() == kStateStunned;
        if (mostMinions == 0)
        {
            // Before any draugr came, only the king's patterns could hurt
            // the warriors.
            volleyBeforeMinions =
                volleyBeforeMinions || PatternsStarted(*world) > patternsAtStart + 1;
            lowestBeforeMinions = LowestHealth(world, warriors, lowestBeforeMinions);
        }
    }
    EXPECT_EQ(world->GetEntity(kingId), nullptr)
        << "the king still flies after " << step / kBossStepsPerSecond << " s, state "
        << king->GetState() << " phase " << king->GetPhase();
    EXPECT_EQ(phases, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(shieldRose);
    EXPECT_TRUE(shieldBroke);
    EXPECT_TRUE(volleyBeforeMinions) << "no volley fell before the first turn of the fight";
    EXPECT_LT(lowestBeforeMinions, 1.0f) << "no volley or burst landed on a warrior";
    // Each turn calls all four; the test strikes them down a second later.
    EXPECT_EQ(mostMinions, 4u);
    EXPECT_LE(world.listener.bossHealth, 25.0f);
}

// The king's hall laid as a level of its own: a warrior walks in, the
// level flow brings the king, whose trigger waits in the hall, and once the
// king is beaten the level ends.
TEST_F(SampleBossPatternsTest, TheKingsHallBringsTheKingAndItsDeathEndsTheLevel)
{
    GameTemplateLoader& loader = SampleData::Loader();
    const auto* shore = static_cast<const DestinationTemplate*>(
        loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(sample::kShoreDestination)));
    const auto* hall = static_cast<const ChunkTemplate*>(
        loader.GetTemplate(TemplateType::Chunk, SampleData::IdOf(sample::kKingsHallChunk)));
    ASSERT_NE(shore, nullptr);
    ASSERT_NE(hall, nullptr);
    VoyageDescription voyage;
    shore->BuildDescription(voyage, 41, 7);
    voyage.ClearSections();
    ASSERT_TRUE(voyage.AddSection(hall));
    voyage.SetStartsOnLongboat(false);
    voyage.SetDifficulty(1);

    SetSimulationLevelFactory(&GetLevelFactory());
    fjtest::TestClock clock;
    SampleListener listener;
    fjtest::RecordingRenderBuffer buffer;
    auto simulation = std::make_unique<Simulation>(nullptr, &listener, loader, voyage,
                                                   loader.GetGlobalSettings());
    simulation->Begin(ObjectId(1), buffer, 16.0f / 9.0f);
    uint16_t warriorId = 0;
    Entity* warrior = nullptr;
    simulation->SpawnEntityGet(
        warriorId, SampleData::EntityTemplateOf("DATA:Entities\\Players\\Rundak01_Axe.Entity"),
        PlayerStartPosition(*simulation, 0) + Vector3(0.0f, 0.0f, 1.0f), warrior);
    ASSERT_NE(warrior, nullptr);
    listener.slots[warriorId] = 0;
    ScriptedWarrior walker(*simulation, warriorId, 1.3f);
    KingScript script(*simulation);

    bool sawKing = false;
    std::set<int32_t> phases;
    for (int32_t step = 0;
         step < 300 * kBossStepsPerSecond && simulation->GetResult() == Simulation::Running; ++step)
    {
        // Into the hall, short of the king.
        walker.WalkTo(sample::kKingsHallKingX - 4.0f);
        std::vector<Entity*> kings;
        simulation->FindEntitiesWithExtension(LittleKingBossExtension::kType, kings);
        for (Entity* entity : kings)
        {
            if (entity != nullptr)
            {
                sawKing = true;
                LittleKingBossExtension* king = KingOf(*entity);
                phases.insert(king->GetPhase());
                script.Drive(*entity, *king);
            }
        }
        buffer.Clear();
        simulation->Update(ObjectId(1), buffer, 16.0f / 9.0f);
        if (Entity* still = simulation->GetEntity(warriorId))
        {
            still->GetInput().Update();
        }
    }
    EXPECT_TRUE(sawKing) << "the king never came";
    EXPECT_EQ(phases, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(simulation->GetResult(), Simulation::Complete);
    simulation->End(ObjectId(1), buffer);
    simulation.reset();
    SetSimulationLevelFactory(nullptr);
}

} // namespace
