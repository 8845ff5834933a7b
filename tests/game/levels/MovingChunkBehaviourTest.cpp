/*
 * Steps moving-chunk behaviours by hand and checks their states, positions and signals: a one-way
 * trip, a shuttle, a sinking chunk, and the rule for how many players must be aboard. The fixture
 * loads a small level, opens a simulation on it and picks up the lift's lever with its activator.
 * The trip, shuttle and sinking tests drive behaviours of their own through Step while the
 * simulation stands still. The boarding test instead places players and steps the simulation. A
 * range or an activator is set before a behaviour's first step.
 */
#include "game/levels/MovingChunkBehaviour.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/LevelWriters.h"
#include "game/enemies/LevelSupportObjects.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/LevelHooks.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/Simulation.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace formats;
using fjtest::KitTarget;
using fjtest::LevelKit;
using fjtest::LevelSimulation;

// A dock of floor in lane 0 with a lift (a lever aboard) and two decks in
// lanes 2-3, one that waits for every player and one for any.
class MovingChunkBehaviourTest : public ::testing::Test
{
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests use lever, activator
    // and target without checking them.
    void SetUp() override
    {
        ChunkFileRecord dock = fjtest::FloorChunk(20, 0, 0);
        dock.placements = {{9, 2, "DATA:Chunks\\Lift.chunk", 0},
                           {9, 8, "DATA:Chunks\\DeckAll.chunk", 0},
                           {9, 14, "DATA:Chunks\\DeckAny.chunk", 0}};
        ChunkFileRecord lift = fjtest::FloorChunk(3, 2, 3);
        lift.scene = fjtest::EntityScene({{LevelKit::kLever, Vector3(1.0f, 6.0f, 0.0f)}});
        ChunkFileRecord deckAny = fjtest::FloorChunk(3, 2, 3);
        deckAny.allPlayersAboard = 0;
        deckAny.movingKind = 2;
        // Copied once the other fields are set, so the two decks differ in allPlayersAboard alone.
        ChunkFileRecord deckAll = deckAny;
        deckAll.allPlayersAboard = 1;
        kit.AddChunk("Chunks/Dock.chunk", dock);
        kit.AddChunk("Chunks/Lift.chunk", lift);
        kit.AddChunk("Chunks/DeckAll.chunk", deckAll);
        kit.AddChunk("Chunks/DeckAny.chunk", deckAny);
        kit.Load();
        voyage = fjtest::SectionsVoyage(kit, {"DATA:Chunks\\Dock.chunk"});
        sim.description = &voyage;
        sim.Open(kit.sim);
        sim.Step();
        // Chunks are numbered in the order of the dock's placements: 0 is the lift, 1 DeckAll and
        // 2 DeckAny. The tests rely on these indices.
        ASSERT_EQ(Level().GetChunkCount(), 3);
        lever = sim->GetEntity(Level().GetChunk(0)->GetBehaviour()->GetActivator());
        ASSERT_NE(lever, nullptr);
        activator = dynamic_cast<MovingChunkActivatorExtension*>(
            lever->GetExtension(kMovingChunkActivatorType));
        target = dynamic_cast<KitTarget*>(lever->GetExtension(ExtensionType::ContextTarget));
        ASSERT_NE(activator, nullptr);
        ASSERT_NE(target, nullptr);
    }

    Destination& Level() { return dynamic_cast<Destination&>(sim->GetDestination()); }
    SimulationContext& Context() { return sim->GetContext(); }

    // One step of a behaviour; whether it signalled.
    bool Step(MovingChunkBehaviour& behaviour)
    {
        // Starts false on each step, so a true can come only from this Update. The chunk passed is
        // the lift, even though the behaviour under test is not the lift's own.
        bool signal = false;
        behaviour.Update(Context(), *Level().GetChunk(0), signal);
        return signal;
    }

    // Members are destroyed in reverse order, so the simulation goes before the voyage it points
    // to and the kit it was opened from.
    LevelKit kit;
    VoyageDescription voyage;
    fjtest::KitSimulation sim;
    Entity* lever = nullptr;
    // A player uses the lever: the activator takes the event at once.
    void UseLever() { lever->HandleEvent(EntityEventActivate(1)); }

    MovingChunkActivatorExtension* activator = nullptr;
    // Setting its present flag makes a behaviour see a player at the lever on its next step.
    KitTarget* target = nullptr;
};

TEST_F(MovingChunkBehaviourTest, RightOnceWithDefaultTimesStepByStep)
{
    ChunkTemplate chunkTemplate;
    MovingBehaviourRightOnce once(chunkTemplate, 0.0f);
    once.SetRange(0.0f, 0.11f);
    once.SetActivator(lever->GetId());
    // With the default times, speeding up and braking take no distance, so their marks fall on the
    // two ends of the range, yet the acceleration stays a finite 15.
    EXPECT_FLOAT_EQ(once.GetAcceleration(), 15.0f);
    EXPECT_FLOAT_EQ(once.GetDeceleration(), -15.0f);
    EXPECT_FLOAT_EQ(once.GetAccelerationEndX(), 0.0f);
    EXPECT_FLOAT_EQ(once.GetBrakingStartX(), 0.11f);

    // Waits for the activator.
    EXPECT_FALSE(Step(once));
    EXPECT_EQ(once.GetState(), 0);
    EXPECT_TRUE(once.WantsIndicator());
    // Presence takes the indicator down; the trip itself starts once the lever is used.
    target->present = true;
    Step(once);
    EXPECT_TRUE(once.IsPlayerAtActivator());
    EXPECT_FALSE(once.WantsIndicator());
    UseLever();
    struct Expect
    {
        int32_t state;
        float x;
        bool signal;
    };
    // At a speed of 1.5 a step of 1/60 s moves 0.025, so 0.11 takes five moves; the last would
    // reach 0.125 and is held at the end. The signal comes one step after the arrival, with state
    // 3, and state 4 is the rest.
    const Expect steps[] = {
        {1, 0.0f, false},   {2, 0.0f, false},  {2, 0.025f, false}, {2, 0.05f, false},
        {2, 0.075f, false}, {2, 0.1f, false},  {2, 0.11f, false},  {3, 0.11f, true},
        {4, 0.11f, false},  {4, 0.11f, false},
    };
    int32_t signals = 0;
    for (const Expect& e : steps)
    {
        const bool signal = Step(once);
        signals += signal ? 1 : 0;
        EXPECT_EQ(once.GetState(), e.state);
        EXPECT_NEAR(once.GetPosition().x, e.x, 1e-5f);
        EXPECT_EQ(signal, e.signal);
    }
    EXPECT_EQ(signals, 1);
    EXPECT_TRUE(once.IsFinished());
    EXPECT_FALSE(once.IsMoving());
    EXPECT_FLOAT_EQ(once.GetSpeed(), 0.0f);
}

// With start and end both at 5 there is nothing to travel, yet the behaviour passes through its
// states to 4 and signals on the way. Ten steps leave room for a wrong second signal to show.
TEST_F(MovingChunkBehaviourTest, RightOnceDockedFromTheStartStillSignalsOnce)
{
    ChunkTemplate chunkTemplate;
    chunkTemplate.accelerationTime = 0.5f;
    chunkTemplate.decelerationTime = 0.5f;
    MovingBehaviourRightOnce once(chunkTemplate, 5.0f);
    once.SetRange(5.0f, 5.0f);
    once.SetActivator(lever->GetId());
    UseLever();
    int32_t signals = 0;
    for (int32_t i = 0; i < 10; ++i)
    {
        signals += Step(once) ? 1 : 0;
    }
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(once.GetState(), 4);
    EXPECT_FLOAT_EQ(once.GetPosition().x, 5.0f);

    // With times, the chunk speeds up, cruises, brakes at its crawl and
    // arrives exactly.
    MovingBehaviourRightOnce longer(chunkTemplate, 0.0f);
    longer.SetRange(0.0f, 6.0f);
    // The lever is not used again: the use made for the first behaviour still counts for this one.
    longer.SetActivator(lever->GetId());
    // Reaching 1.5 in 0.5 s is an acceleration of 3, which covers 3 * 0.5 * 0.5 / 2 = 0.375.
    // Braking covers 0.25 * -3 * 0.5 + 0.75 = 0.375 as well, so it starts at 5.625.
    EXPECT_FLOAT_EQ(longer.GetAccelerationEndX(), 0.375f);
    EXPECT_FLOAT_EQ(longer.GetBrakingStartX(), 6.0f - (0.25f * -3.0f * 0.5f + 0.75f));
    float top = 0.0f;
    signals = 0;
    for (int32_t i = 0; i < 600 && longer.GetState() != 4; ++i)
    {
        signals += Step(longer) ? 1 : 0;
        top = std::max(top, longer.GetSpeed());
        EXPECT_LE(longer.GetPosition().x, 6.0f);
    }
    EXPECT_EQ(longer.GetState(), 4);
    EXPECT_EQ(signals, 1);
    EXPECT_FLOAT_EQ(top, 1.5f);
    EXPECT_FLOAT_EQ(longer.GetPosition().x, 6.0f);
}

// The shuttle has no activator and counts as moving before its first step. One way takes about 1 /
// 0.025 = 40 steps, so 200 steps hold more than a full trip there and back.
TEST_F(MovingChunkBehaviourTest, PingPongShuttlesAndNeverWaits)
{
    ChunkTemplate chunkTemplate;
    MovingBehaviourPingPong shuttle(chunkTemplate, 0.0f);
    shuttle.SetRange(0.0f, 1.0f);
    EXPECT_TRUE(shuttle.IsMoving());
    EXPECT_FALSE(shuttle.IsDriving());
    float highest = 0.0f;
    bool backAtStart = false;
    for (int32_t i = 0; i < 200; ++i)
    {
        Step(shuttle);
        highest = std::max(highest, shuttle.GetPosition().x);
        EXPECT_GE(shuttle.GetPosition().x, 0.0f);
        EXPECT_LE(shuttle.GetPosition().x, 1.0f);
        // The far end must have been reached first; otherwise the shuttle's start at 0 would
        // already count as being back.
        if (highest >= 1.0f && shuttle.GetPosition().x <= 0.0f)
        {
            backAtStart = true;
        }
    }
    EXPECT_FLOAT_EQ(highest, 1.0f);
    EXPECT_TRUE(backAtStart);
    EXPECT_FALSE(shuttle.IsFinished());

    // With start = end it stays and keeps cycling its states.
    MovingBehaviourPingPong still(chunkTemplate, 3.0f);
    still.SetRange(3.0f, 3.0f);
    std::vector<int32_t> states;
    for (int32_t i = 0; i < 6; ++i)
    {
        Step(still);
        states.push_back(still.GetState());
        EXPECT_FLOAT_EQ(still.GetPosition().x, 3.0f);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 0, 1, 2, 0}));

    // A range shorter than its speeding-up distance still turns at both
    // ends.
    ChunkTemplate slow;
    // Reaching 1.5 in 1 s takes a distance of 0.75, far more than the 0.2 there is, so the shuttle
    // meets each end while still speeding up.
    slow.accelerationTime = 1.0f;
    MovingBehaviourPingPong shortRange(slow, 0.0f);
    shortRange.SetRange(0.0f, 0.2f);
    int32_t turns = 0;
    bool towardsEnd = true;
    for (int32_t i = 0; i < 600; ++i)
    {
        Step(shortRange);
        const float x = shortRange.GetPosition().x;
        // The flag flips at each end, so a shuttle that rests there for several steps still counts
        // one turn.
        if ((towardsEnd && x >= 0.2f) || (!towardsEnd && x <= 0.0f))
        {
            towardsEnd = !towardsEnd;
            ++turns;
        }
    }
    EXPECT_GE(turns, 4);
}

// Braking, a shuttle crawls on to the end it brakes for, whatever the
// rounding of where its range lies: it never backs off from it (which once
// drifted a raft back to its start, where it stayed, still braking, for
// good), and it keeps turning at both ends. A raft's speeds, over ranges of
// one length at several places along a level.
TEST_F(MovingChunkBehaviourTest, APingPongShuttleBrakingAlwaysReachesTheEndItBrakesFor)
{
    ChunkTemplate raft;
    raft.maxSpeed = 2.5f;
    raft.accelerationTime = 1.0f;
    for (const float start : {-24.0f, -16.0f, -8.5f, 0.0f, 7.25f, 31.0f})
    {
        SCOPED_TRACE("from x " + std::to_string(start));
        MovingBehaviourPingPong shuttle(raft, start);
        shuttle.SetRange(start, start + 10.0f);
        int32_t turns = 0;
        bool towardsEnd = true;
        std::string backedOff;
        float last = start;
        // A trip takes some five seconds: a minute holds a dozen turns.
        for (int32_t i = 0; i < 60 * 60; ++i)
        {
            Step(shuttle);
            const float x = shuttle.GetPosition().x;
            // The comparison is strict, so standing still is not backing off; a shuttle that
            // stalls is caught by the count of turns. Only the first backward step is kept, which
            // names the place where it began.
            if (shuttle.GetState() == MovingBehaviourPingPong::Braking && backedOff.empty() &&
                (shuttle.IsHeadingToEnd() ? x < last : x > last))
            {
                backedOff = "at step " + std::to_string(i) + ", x " + std::to_string(x);
            }
            last = x;
            if (towardsEnd != shuttle.IsHeadingToEnd())
            {
                towardsEnd = shuttle.IsHeadingToEnd();
                ++turns;
            }
        }
        EXPECT_EQ(backedOff, "") << "braking, it backed off from its end";
        EXPECT_GE(turns, 10);
    }
}

TEST_F(MovingChunkBehaviourTest, SinkingWaitsItsDelaySinksAndResurfaces)
{
    // A resurface delay of 0 means the chunk stays down in state 3, while 0.5 brings it back up to
    // z 0 and state 0.
    for (const float resurface : {0.0f, 0.5f})
    {
        SCOPED_TRACE(resurface);
        ChunkTemplate chunkTemplate;
        chunkTemplate.resurfaceDelay = resurface;
        MovingBehaviourSinking sinking(chunkTemplate, 2.0f);
        sinking.SetActivator(lever->GetId());
        UseLever();
        Step(sinking);
        ASSERT_EQ(sinking.GetState(), 1);
        // 1 s of delay: the signal comes with the sinking, not the start.
        int32_t delaySteps = 0;
        // Sixty steps of 1/60 s pass without a signal, and the next one returns true, already in
        // state 2. The limit of 100 ends the test if no signal comes.
        while (!Step(sinking))
        {
            ++delaySteps;
            ASSERT_LT(delaySteps, 100);
        }
        EXPECT_EQ(delaySteps, 60);
        EXPECT_EQ(sinking.GetState(), 2);
        EXPECT_TRUE(sinking.IsMoving());
        float lowest = 0.0f;
        // The lowest z is kept as well as the final state, so that sinking past -8 would show even
        // if a later step corrected it.
        for (int32_t i = 0; i < 400 && sinking.GetState() == 2; ++i)
        {
            Step(sinking);
            lowest = std::min(lowest, sinking.GetPosition().z);
        }
        EXPECT_EQ(sinking.GetState(), 3);
        EXPECT_FLOAT_EQ(lowest, -8.0f);
        EXPECT_FALSE(sinking.IsMoving());
        // Leaving on the first step in state 0 lets the checks see the chunk just as it surfaced.
        // Without a resurface delay the loop runs out, which proves 400 steps of staying down.
        for (int32_t i = 0; i < 400; ++i)
        {
            Step(sinking);
            if (sinking.GetState() == 0)
            {
                break;
            }
        }
        if (resurface > 0.0f)
        {
            EXPECT_EQ(sinking.GetState(), 0);
            EXPECT_FLOAT_EQ(sinking.GetPosition().z, 0.0f);
        }
        else
        {
            EXPECT_EQ(sinking.GetState(), 3);
            EXPECT_FLOAT_EQ(sinking.GetPosition().z, -8.0f);
        }
        EXPECT_FLOAT_EQ(sinking.GetPosition().x, 2.0f);
    }
}

TEST_F(MovingChunkBehaviourTest, CanStartCountsThePlayersAboard)
{
    Chunk& deckAll = *Level().GetChunk(1);
    Chunk& deckAny = *Level().GetChunk(2);
    // CanStart is told which chunk to judge, so one behaviour can ask about both decks. It has no
    // activator yet, and that alone does not keep a chunk from starting.
    MovingBehaviourNotMoving probe(0.0f);
    // No players at all: neither starts.
    EXPECT_FALSE(probe.CanStart(Context(), deckAll));
    EXPECT_FALSE(probe.CanStart(Context(), deckAny));

    Entity* onAll =
        sim.Spawn(fjtest::SimulationKit::kPlayer, Vector3(deckAll.GetX() + 2.0f, 4.0f, 0.0f));
    Entity* onDock = sim.Spawn(fjtest::SimulationKit::kPlayer, Vector3(-10.0f, 0.0f, 0.0f));
    ASSERT_NE(onAll, nullptr);
    ASSERT_NE(onDock, nullptr);
    sim.Step(30);
    // One of two aboard: enough for any, not for all.
    EXPECT_FALSE(probe.CanStart(Context(), deckAll));
    // The one player aboard is on the other deck, so this one is still empty.
    EXPECT_FALSE(probe.CanStart(Context(), deckAny));
    onDock->SetPosition(Vector3(deckAny.GetX() + 2.0f, 6.0f, 0.0f));
    sim.Step(30);
    // Each deck now holds one of the two players, which meets the rule for any and misses the rule
    // for all.
    EXPECT_FALSE(probe.CanStart(Context(), deckAll));
    EXPECT_TRUE(probe.CanStart(Context(), deckAny));
    onDock->SetPosition(Vector3(deckAll.GetX() + 3.0f, 6.0f, 0.0f));
    sim.Step(30);
    EXPECT_TRUE(probe.CanStart(Context(), deckAll));
    EXPECT_FALSE(probe.CanStart(Context(), deckAny));
    // A gone activator never starts.
    probe.SetActivator(999);
    EXPECT_FALSE(probe.CanStart(Context(), deckAll));
}

} // namespace
