/*
 * Drives an entity's physics body in a running kit simulation and checks landing, launch, lane
 * change, network state, collision group and the push between two bodies. Tests spawn through the
 * fixture, which steps once, take the body with BodyOf, then change it and either step the
 * simulation or read the result at once. The network tests pass the state through a bit stream and
 * read it with a second extension or straight from the bits, so they rest on the field order and
 * widths.
 */
#include "game/characters/PhysicsExtension.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/simulation/EntityManager.h"
#include "support/KitSimulationTest.h"
#include "support/RecordCacheCheck.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;

const ObjectId kPhysicsScene(1);

class PhysicsExtensionTest : public KitSimulationTest
{
protected:
    // Spawned and stepped once, so that the body is in the world.
    Entity* Spawn(const char* path, const Vector3& at)
    {
        // Qualified because a plain Spawn here would call itself without end.
        Entity* entity = KitSimulation::Spawn(path, at);
        // A gtest ASSERT needs a void function, so a failed spawn is reported here and the null
        // still goes back to the caller.
        EXPECT_NE(entity, nullptr);
        Step(1);
        return entity;
    }
};

TEST_F(PhysicsExtensionTest, LandingBouncesByTheBounceAndTheFloorsFactor)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.02f));
    PhysicsExtension* body = BodyOf(grunt);
    // Just above the floor and falling at 10: the landing turns it into 1.
    grunt->SetPosition(Vector3(20.0f, 2.0f, 0.05f));
    // Gravity is 40 and a step 1/60 s, so the step takes -9.333 to -10 before the bounce.
    body->SetVelocityZ(-10.0f + 40.0f / 60.0f);
    Step(1);
    EXPECT_TRUE(body->IsOnGround());
    EXPECT_NEAR(body->GetVelocity().z, 1.0f, 1e-3f);
}

TEST_F(PhysicsExtensionTest, LaunchTowardComesBackToHeightZero)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    // Raised only after Spawn, whose step would already have let it fall from 2.
    grunt->SetPosition(Vector3(20.0f, 2.0f, 2.0f));
    PhysicsExtension* body = BodyOf(grunt);
    // The target's height of 5 plays no part: going from 2 to 0 in 1 s under gravity 40 needs 20 -
    // 2 = 18 upward.
    ASSERT_TRUE(body->LaunchToward(Vector3(24.0f, 2.0f, 5.0f), 1.0f));
    EXPECT_FLOAT_EQ(body->GetVelocity().z, 18.0f);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 4.0f);
    // No time to get there: refused, nothing changed.
    EXPECT_FALSE(body->LaunchToward(Vector3(24.0f, 2.0f, 0.0f), 0.0f));
    EXPECT_FALSE(body->LaunchToward(Vector3(24.0f, 2.0f, 0.0f), -1.0f));
    EXPECT_FLOAT_EQ(body->GetVelocity().z, 18.0f);
}

TEST_F(PhysicsExtensionTest, ChangesLaneAndRefusesWithinTheCooldown)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    Step(20);
    PhysicsExtension* body = BodyOf(player);
    ASSERT_TRUE(body->TryChangeLane(1, 0.2f));
    // The cap of 60 steps makes a change that never ends fail the assert below instead of hanging
    // the test.
    for (int i = 0; i < 60 && body->IsChangingLane(); ++i)
    {
        Step(1);
    }
    EXPECT_EQ(player->GetLane(), 1);
    ASSERT_FALSE(body->IsChangingLane());
    // Within the cooldown, and two lanes away: refused.
    EXPECT_FALSE(body->TryChangeLane(2, 0.2f));
    EXPECT_FALSE(body->TryChangeLane(3, 0.2f));
    // Seconds to steps at 60 a second; the cast drops the fraction, so one more step gets past the
    // end.
    Step(static_cast<int32_t>(kit.Settings()->laneChangeCooldown * 60.0f) + 1);
    EXPECT_TRUE(body->TryChangeLane(2, 0.2f));
}

TEST_F(PhysicsExtensionTest, ALaneChangeIntoAWallTurnsBack)
{
    // The layout is replaced while no simulation exists, so the new one is built with the wall as
    // lane 1.
    simulation->End(kPhysicsScene, buffer);
    simulation.reset();
    KitLayout() = {{0, 0.0f, 40.0f, "DATA:Lanes\\Floor.lane"},
                   {1, 0.0f, 40.0f, "DATA:Lanes\\Wall.lane"}};
    simulation =
        std::make_unique<Simulation>(nullptr, &listener, *kit.loader, voyage, kit.Settings());
    simulation->Begin(kPhysicsScene, buffer, 1.0f);
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    Step(20);
    PhysicsExtension* body = BodyOf(player);
    EXPECT_FALSE(body->CanChangeLane(1));
    // Called although CanChangeLane said no: the player must end in lane 0 even when the caller
    // skips that check.
    body->StartLaneChange(1, 0.2f);
    Step(40);
    EXPECT_EQ(player->GetLane(), 0);
}

TEST_F(PhysicsExtensionTest, NetStateTravelsAndClampsTheMotionFactor)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    PhysicsExtension* body = BodyOf(grunt);
    struct Case
    {
        float factor;
        float expected;
    };
    // What the 8-bit form of factor^0.6 over [0, 64] brings back.
    const auto sent = [](float factor)
    {
        // Truncation makes small factors coarse: 1 gives 3.98, sent as 3, and comes back as about
        // 0.62; 8 is sent as 13 and comes back as about 7.18.
        const float k = std::trunc(std::pow(factor, 0.6f) * 255.0f / 64.0f);
        return std::pow(k * 64.0f / 255.0f, 1.0f / 0.6f);
    };
    // A negative base with a fractional exponent gives NaN, so -3 has a plain 0 as its expected
    // value and the copy is checked for being finite.
    for (const Case& c : {Case{1.0f, sent(1.0f)}, Case{-3.0f, 0.0f}, Case{8.0f, sent(8.0f)}})
    {
        body->SetMotionFactor(c.factor);
        MemoryStream stream(64);
        BitStreamWriter writer(stream);
        body->WriteNetState(writer);
        writer.Flush();
        MemoryStream in(stream.GetBuffer(), stream.GetLength());
        BitStreamReader reader(in);
        // A fresh extension, so the motion factor it reports comes from the stream and not from
        // the body.
        PhysicsExtension copy(grunt, &body->GetPhysicsTemplate());
        copy.ReadNetState(reader);
        EXPECT_TRUE(std::isfinite(copy.GetMotionFactor())) << c.factor;
        EXPECT_NEAR(copy.GetMotionFactor(), c.expected, 1e-3f) << c.factor;
        EXPECT_EQ(copy.GetCollisionGroup(), body->GetCollisionGroup());
    }
}

TEST_F(PhysicsExtensionTest, NetStateSendsTheAngleWithinOneTurn)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    PhysicsExtension* body = BodyOf(grunt);
    // The 9-bit level over [0, 2 pi] of the angle brought into one turn.
    const auto level = [](float angle)
    {
        // fmod keeps the sign, so -1 stays -1 and gains a turn: 5.283, level 429. Both 2 pi and -2
        // pi give level 0.
        float wrapped = std::fmod(angle, kTwoPi);
        wrapped = wrapped < 0.0f ? wrapped + kTwoPi : wrapped;
        return static_cast<uint32_t>(std::min(wrapped * 511.0f / kTwoPi, 511.0f));
    };
    const float angles[] = {0.0f, -0.0f, 1.0f,    kTwoPi - 1e-3f,       kTwoPi,
                            7.0f, -1.0f, -kTwoPi, 5.0f * kTwoPi + 0.5f, 1.0e6f};
    for (const float angle : angles)
    {
        body->SetAngle(angle);
        MemoryStream stream(64);
        BitStreamWriter writer(stream);
        body->WriteNetState(writer);
        writer.Flush();
        MemoryStream in(stream.GetBuffer(), stream.GetLength());
        BitStreamReader reader(in);
        // These 14 bits must match what WriteNetState puts before the angle; a field added or
        // resized there shifts the read.
        reader.ReadBits(1 + 5 + 8); // on the ground, group, motion factor
        EXPECT_EQ(reader.ReadUInt32(9), level(angle)) << angle;
    }
}

// The record the writer keeps for the body follows every field of its
// state: what a peer's state sets (on the ground, the group, the motion
// factor) bit by bit, and the angle, which a peer's state only eases toward.
TEST_F(PhysicsExtensionTest, TheKeptRecordFollowsEveryFieldOfTheState)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    PhysicsExtension* body = BodyOf(grunt);
    EXPECT_GT(SweepStateBits(*grunt, *body), 0);
    // The group switches between 5 and 6, so it changes whatever value the sweep left behind.
    ExpectRecordFollows(
        *grunt,
        {
            {"the angle", [&] { body->SetAngle(body->GetAngle() + 1.0f); }},
            {"the motion factor", [&] { body->SetMotionFactor(4.0f); }},
            {"the group", [&] { body->SetCollisionGroup(body->GetCollisionGroup() == 5 ? 6 : 5); }},
        });
}

TEST_F(PhysicsExtensionTest, GroupsOutsideTheTableAreIgnored)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    PhysicsExtension* body = BodyOf(grunt);
    // 23 would fit the 5 bits of the network state, so it is the setter that has to refuse it.
    body->SetCollisionGroup(23);
    EXPECT_EQ(body->GetCollisionGroup(), 5);
    body->SetCollisionGroup(-1);
    EXPECT_EQ(body->GetCollisionGroup(), 5);
    body->SetCollisionGroup(2);
    EXPECT_EQ(body->GetCollisionGroup(), 2);
}

TEST_F(PhysicsExtensionTest, OverlappingBodiesArePushedApartByHalfEach)
{
    Entity* a = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    Entity* b = Spawn(SimulationKit::kGrunt, Vector3(20.4f, 2.0f, 0.0f));
    Step(10);
    const float gap = b->GetPosition().x - a->GetPosition().x;
    EXPECT_GT(gap, 0.4f);
    // The starting sum is 20 + 20.4; it stays the same only if both move equally far in opposite
    // directions.
    EXPECT_NEAR(a->GetPosition().x + b->GetPosition().x, 40.4f, 1e-3f);
}

} // namespace
