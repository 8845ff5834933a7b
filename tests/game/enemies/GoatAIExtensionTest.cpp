// Goats on the fixture level: what startles them and which way they run,
// the charge, the vanish, and their removal out of view or stuck. The view
// at the start spans x 17.5 to 22.5.
#include "game/enemies/GoatAIExtension.h"

#include <gtest/gtest.h>

#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "support/CreatureTestKit.h"

namespace
{

using namespace fjtest;

// Builds goats from small AI records, sets them off with a queued hit or a nearby player, and
// follows them through startle and run to an attack or removal. Each test registers its records,
// loads the kit once and then reopens the simulation for every case, so cases share assets but not
// entities. The tests only step the simulation and read back phase, input, area attacks and the
// entity table. Times are counted in steps and turned into seconds with this constant, one frame
// at 60 a second.
constexpr float kGoatStep = 1.0f / 60.0f;

class GoatAIExtensionTest : public ::testing::Test
{
protected:
    // Returns the path that Goat() spawns from. Each test makes all its Add() calls before
    // kit.Load(), under a different name for each goat.
    std::string Add(const std::string& name, const formats::GoatAIRecord& goat)
    {
        formats::PhysicsBodyRecord body = FighterBody(EntityKind::Object);
        body.collisionGroup = 5;
        return kit.AddEntity(
            name, CreatureRecord(EntityKind::Object, ReplicationMode::HostOwned, body, 0.0f,
                                 {{ExtensionType::CharacterController, VersionOnlyBody()},
                                  {GoatAIExtension::kType, formats::BuildGoatAIRecord(goat)}}));
    }
    // The default x of 20 is the middle of the starting view, with 2.5 units on either side.
    // ASSERT can't be used in a function that returns a value, so callers check for null again.
    Entity* Goat(const std::string& path, float x = 20.0f, float y = 0.0f)
    {
        Entity* goat = sim.SpawnFighter(path.c_str(), Vector3(x, y, 0.0f));
        EXPECT_NE(goat, nullptr);
        return goat;
    }

    CreatureKit kit;
    CharacterSimulation sim;
};

TEST_F(GoatAIExtensionTest, WhatStartlesAGoatAndWhichWayItRuns)
{
    kit.AddStandardFixtures();
    formats::GoatAIRecord none;
    formats::GoatAIRecord nearby;
    nearby.nearbyTrigger = true;
    formats::GoatAIRecord reversed = nearby;
    reversed.reverse = true;
    formats::GoatAIRecord ownLane = nearby;
    ownLane.sameLaneOnly = true;
    formats::GoatAIRecord bump;
    bump.bumpTrigger = true;
    struct Case
    {
        const char* what;
        std::string path;
        // The player's x and lane (no player: x 0).
        float playerX;
        float playerY;
        // A hit from an attacker facing right (1) or left (0); -1 none.
        int32_t hitFacing;
        bool startled;
        // The stick it runs with.
        float stick;
    };
    // Add() runs while this table is being built, so the table has to stand before kit.Load().
    // With the goat at x 20, the player at 23.5 is 3.5 units off and ignored, while the one at 22
    // is 2 units off and noticed.
    const std::vector<Case> cases = {
        {"no trigger, no hit", Add("Calm", none), 0.0f, 0.0f, -1, false, 0.0f},
        // Hits always startle: it runs the way the blow was struck.
        {"hit from the left", Add("Hit", none), 0.0f, 0.0f, 1, true, 1.0f},
        {"hit from the right", Add("Hit2", none), 0.0f, 0.0f, 0, true, -1.0f},
        {"player beyond reach", Add("Far", nearby), 23.5f, 0.0f, -1, false, 0.0f},
        {"player on the right", Add("Near", nearby), 22.0f, 0.0f, -1, true, -1.0f},
        // Level with the player it runs toward +x, or -x reversed.
        {"player level", Add("Level", nearby), 20.0f, 2.0f, -1, true, 1.0f},
        {"player level, reversed", Add("Reversed", reversed), 20.0f, 2.0f, -1, true, -1.0f},
        {"own lane only, other lane", Add("OwnLane", ownLane), 21.0f, 2.0f, -1, false, 0.0f},
        {"own lane only, same lane", Add("OwnLane2", ownLane), 19.0f, 0.0f, -1, true, 1.0f},
        // Bumped by a player walking into it from the left.
        {"bumped", Add("Bump", bump), 19.3f, 0.0f, -1, true, 1.0f},
    };
    kit.Load();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sim.Open(kit.Simulations());
        Entity* goat = Goat(c.path);
        ASSERT_NE(goat, nullptr);
        Entity* player = nullptr;
        if (c.playerX != 0.0f)
        {
            player = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(c.playerX, c.playerY, 0.0f));
            ASSERT_NE(player, nullptr);
        }
        // The facing is cast to unsigned only after this test, so the -1 for "no hit" never
        // reaches the event. The damage list is empty: the hit event alone has to startle the
        // goat.
        if (c.hitFacing >= 0)
        {
            goat->QueueEvent(MakeEntityEvent<EntityEventHit>(
                uint16_t(99), static_cast<uint8_t>(c.hitFacing), DamageList(), 0));
        }
        sim.Step(3);
        auto* ai = ExtensionOf<GoatAIExtension>(goat);
        const bool startled = ai->GetPhase() != GoatAIExtension::Phase::Calm;
        EXPECT_EQ(startled, c.startled);
        if (!startled)
        {
            continue;
        }
        // The animation has to be read now, because after the next 60 steps the goat is already
        // running.
        if (c.hitFacing >= 0)
        {
            EXPECT_EQ(VisualsOf(*goat)->GetAnimation(), kAnimStartled);
        }
        // One second is enough for the default startle to end, and short enough that the goat is
        // still there: a runner that leaves the view keeps going for its first second.
        sim.Step(60);
        EXPECT_EQ(ai->GetPhase(), GoatAIExtension::Phase::Running);
        // The goat steers through its own input, so its direction shows as a stick pushed fully to
        // one side.
        EXPECT_EQ(goat->GetInput().GetLeftStickRaw().x, c.stick);
        EXPECT_EQ(BodyOf(goat)->GetCollisionGroup(), GoatAIExtension::kChargeGroup);
    }
}

// The attack has to start when the startle time ends, and a vanishing goat has to be gone in that
// same step.
TEST_F(GoatAIExtensionTest, TheChargeAttacksAndAVanishingGoatGoesAtOnce)
{
    kit.AddStandardFixtures();
    formats::GoatAIRecord charger;
    charger.attacks = true;
    // An unusual length that is looked up again below, to show that the attack was built from this
    // record.
    charger.charge.length = 3.25f;
    charger.startleTime = 0.5f;
    // Copied from the charger, so the two goats differ in nothing but vanishing.
    formats::GoatAIRecord vanisher = charger;
    vanisher.vanishes = true;
    const std::string chargerPath = Add("Charger", charger);
    const std::string vanisherPath = Add("Vanisher", vanisher);
    kit.Load();
    for (const bool vanishes : {false, true})
    {
        SCOPED_TRACE(vanishes ? "vanisher" : "charger");
        sim.Open(kit.Simulations());
        Entity* goat = Goat(vanishes ? vanisherPath : chargerPath);
        ASSERT_NE(goat, nullptr);
        // Kept because the vanisher's entity is gone by the time the checks run, and its pointer
        // can't be used then.
        const uint16_t id = goat->GetId();
        goat->QueueEvent(
            MakeEntityEvent<EntityEventHit>(uint16_t(99), uint8_t(0), DamageList(), 0));
        int32_t steps = 0;
        // Stops at the step in which the first attack starts. The limit of 120 steps, two seconds,
        // ends the loop if none comes.
        for (; sim->GetAreaAttacks().GetStartCounter() == 0 && steps < 120; ++steps)
        {
            sim.Step();
        }
        // Half a second is 30 steps, so 27 to 33 pass.
        EXPECT_NEAR(steps * kGoatStep, 0.5f, 3.0f * kGoatStep);
        const AreaAttackStartRecord& start = sim->GetAreaAttacks().GetStartRecords().front();
        EXPECT_EQ(FindAreaAttackDescription(start.descriptionCrc).length, 3.25f);
        // The hit was struck facing left (0), so the goat charges left.
        EXPECT_FALSE(start.facingRight);
        EXPECT_EQ(start.attackerId, id);
        EXPECT_EQ(sim->GetEntity(id) == nullptr, vanishes);
    }
}

TEST_F(GoatAIExtensionTest, ARunningGoatGoesOnceOutOfViewOrStuck)
{
    kit.AddStandardFixtures();
    formats::GoatAIRecord goat;
    // About six steps, well inside the 60 allowed below for the run to begin.
    goat.startleTime = 0.1f;
    const std::string path = Add("Runner", goat);
    kit.Load();
    struct Case
    {
        const char* what;
        std::vector<KitPiece> lanes;
        float x;
        uint8_t hitFacing;
        // Seconds from the start of the run to its removal, roughly.
        float low;
        float high;
    };
    // The walled goat starts at 20.3, far from the view's edge at 22.5, so only being stuck can
    // remove it.
    std::vector<KitPiece> walled = FlatLanes();
    walled.push_back({0, 21.0f, 40.0f, "DATA:Lanes\\Wall.lane"});
    const Case cases[] = {
        // Out of view after 1.5 units: it still runs its first second.
        {"out of view", FlatLanes(), 21.0f, 1, 1.0f, 1.1f},
        // Against a wall it stands still and goes after 1.5 s, in view.
        {"stuck", walled, 20.3f, 1, 1.4f, 1.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The layout is shared state outside the fixture. It is set before the simulation opens
        // and put back to flat lanes at the end, for the tests that follow.
        KitLayout() = c.lanes;
        sim.Open(kit.Simulations());
        Entity* entity = Goat(path, c.x);
        ASSERT_NE(entity, nullptr);
        ASSERT_TRUE(sim.Settle(*entity));
        const uint16_t id = entity->GetId();
        entity->QueueEvent(
            MakeEntityEvent<EntityEventHit>(uint16_t(99), c.hitFacing, DamageList(), 0));
        auto* ai = ExtensionOf<GoatAIExtension>(entity);
        // The startle is stepped through first, so that the count below starts with the run
        // itself.
        for (int32_t i = 0; i < 60 && ai->GetPhase() != GoatAIExtension::Phase::Running; ++i)
        {
            sim.Step();
        }
        ASSERT_EQ(ai->GetPhase(), GoatAIExtension::Phase::Running);
        int32_t steps = 0;
        // Asks by id, since the entity pointer is no longer valid once the goat is removed.
        for (; sim->GetEntity(id) != nullptr && steps < 300; ++steps)
        {
            sim.Step();
        }
        EXPECT_EQ(sim->GetEntity(id), nullptr);
        // In steps, the bounds are about 60 to 66 for leaving the view and 84 to 102 for the wall.
        EXPECT_GE(steps * kGoatStep, c.low);
        EXPECT_LE(steps * kGoatStep, c.high);
    }
    KitLayout() = FlatLanes();
}

} // namespace
