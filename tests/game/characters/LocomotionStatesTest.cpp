// The locomotion states driven through the controller input, as a player's
// panel or an AI fills it: standing, running and sprinting, falling and
// landing, changing lanes, the blocked-hit recoil, waiting at a context
// target, reviving a downed player, and remote copies that only show what
// their owner sent.
#include "game/characters/LocomotionStates.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/characters/CharacterState.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EventAction.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr int32_t kReviveButton = 3;
constexpr int32_t kCancelButton = 4;
// One button with two uses in these tests: held, it makes a brute sprint, and it keeps a carrier
// carrying.
constexpr int32_t kLocomotionStatesTrigger = 14;
constexpr int32_t kDPadDown = 17;
constexpr const char* kDowned = "DATA:Entities\\Downed.entity";
constexpr const char* kActor = "DATA:Entities\\Actor.entity";
constexpr const char* kLander = "DATA:Entities\\Lander.entity";

// Gives each test its own kit and an open simulation. The templates here differ from a plain
// fighter by one extension or one set of events, so a test picks its subject by path.
class LocomotionStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EntityRecord downed = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                            FighterBody(EntityKind::Player), 100.0f);
        downed.extensions.push_back({ExtensionType::Revive, StandInBody(2)});
        kit.Add("Entities/Downed.entity", BuildEntityFile(downed));
        EntityRecord actor = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                           FighterBody(EntityKind::Player), 100.0f);
        actor.extensions.push_back({ExtensionType::ContextAction, StandInBody(77)});
        kit.Add("Entities/Actor.entity", BuildEntityFile(actor));
        // A player whose landings make themselves heard and seen.
        EntityRecord lander = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                            FighterBody(EntityKind::Player), 100.0f);
        // Both landing events get a cue and an effect of their own, so a test can tell from the
        // recorded resource which of the two fired.
        lander.events = CueAndEffectEvents({Fall::kHardLandingEvent, Fall::kSoftLandingEvent},
                                           EventPlayMode::FireAtStart);
        kit.Add("Entities/Lander.entity", BuildEntityFile(lander));
        // Loading comes after the last Add and before Open, because the simulation is opened on
        // the finished kit.
        kit.Load();
        sim.Open(kit.kit);
    }

    // A fighter standing on the floor at x.
    // Aborts the test when the fighter never stands.
    Entity& Standing(const char* path = CharacterKit::kFighter, float x = 20.0f, float y = 0.0f)
    {
        // The y coordinate picks the lane: 0 is lane 0 and 2 is lane 1. The default x of 20 is
        // what the distances in the tests are measured from.
        return sim.RequireStanding(path, Vector3(x, y, 0.0f));
    }

    // Signed: negative means running to the left, so the tests check direction and speed in one
    // comparison.
    static float SpeedOf(const Entity& fighter) { return BodyOf(&fighter)->GetVelocity().x; }

    ScopedCharacterStandIns standIns;
    CharacterKit kit;
    CharacterSimulation sim;
};

// Checks that Idle itself does the braking: the speed is put on the body directly, with no stick
// held, so no other state takes part.
TEST_F(LocomotionStatesTest, AStandingFighterStaysIdleAndBrakes)
{
    Entity& fighter = Standing();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Idle);
    BodyOf(&fighter)->SetVelocityX(3.0f);
    // Friction 15 x 3.2 a second stops 3 units a second within 4 steps.
    sim.Step(5);
    // 15 x 3.2 is 48 units per second squared, or 0.8 a step at 60 steps a second. 3.0 falls to
    // 2.2, 1.4, 0.6 and then 0, which leaves the fifth step spare.
    EXPECT_NEAR(SpeedOf(fighter), 0.0f, 1e-4f);
    // Two more seconds without input show that Idle does not run out by itself.
    sim.Step(120);
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Idle);
}

TEST_F(LocomotionStatesTest, TheStickRunsAndItsReleaseStands)
{
    Entity& fighter = Standing();
    const float startX = fighter.GetPosition().x;
    HoldStick(fighter, 1.0f);
    // Input set between steps is read by the next one, so a single step is enough to leave Idle.
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Move);
    sim.Step(30);
    EXPECT_NEAR(SpeedOf(fighter), 3.0f, 1e-3f);
    EXPECT_GT(fighter.GetPosition().x, startX + 1.0f);

    ReleaseStick(fighter);
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Idle);
    sim.Step(10);
    EXPECT_NEAR(SpeedOf(fighter), 0.0f, 1e-4f);

    // This push comes only 11 steps after the release but goes the other way, so it must give a
    // plain run of 3 and not a sprint of 3.6.
    HoldStick(fighter, -1.0f);
    sim.Step(40);
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Move);
    EXPECT_NEAR(SpeedOf(fighter), -3.0f, 1e-3f);
}

// A sprint needs two pushes: run, let go long enough to reach Idle, then push again. The cases
// vary the gap and the direction of the second push.
TEST_F(LocomotionStatesTest, ASecondPushTheSameWayWithinTheWindowSprints)
{
    struct Case
    {
        float first;
        // At 60 steps a second the window of 0.3 s is 18 steps, so 4 and 6 fall inside it and 30,
        // half a second, falls outside.
        int32_t releasedSteps;
        float second;
        float speed;
    };
    const Case cases[] = {
        {1.0f, 6, 1.0f, 3.6f},    // again within 0.3 s: 1.2 x run speed
        {1.0f, 6, -1.0f, -3.0f},  // the other way: a plain run
        {1.0f, 30, 1.0f, 3.0f},   // too late
        {-1.0f, 4, -1.0f, -3.6f}, // to the left as well
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << " after "
                                        << c.releasedSteps << " steps");
        // A new world for each case keeps the push of the previous case from counting as the first
        // push of this one.
        sim.Rebuild(FlatLanes());
        Entity& fighter = Standing();
        HoldStick(fighter, c.first);
        sim.Step(2);
        ReleaseStick(fighter);
        sim.Step(c.releasedSteps);
        // Makes sure the release really ended the run. Otherwise the second push would only
        // continue the first Move and prove nothing about entering it again.
        ASSERT_EQ(StateOf(fighter), CharacterStateId::Idle);
        HoldStick(fighter, c.second);
        sim.Step(40);
        EXPECT_EQ(StateOf(fighter), CharacterStateId::Move);
        EXPECT_NEAR(SpeedOf(fighter), c.speed, 1e-3f);
        // The state object belongs to the fighter and can be found whether or not it is current,
        // which is why it can still be asked after the fighter has stopped.
        const auto* move = dynamic_cast<Move*>(fighter.FindState(CharacterStateId::Move));
        ASSERT_NE(move, nullptr);
        // Plain runs reach exactly 3 and sprints 3.6, so a listed speed above 3 marks the cases
        // that must sprint.
        EXPECT_EQ(move->IsSprinting(), std::fabs(c.speed) > 3.0f);
        ReleaseStick(fighter);
        sim.Step(20);
        EXPECT_FALSE(move->IsSprinting());
    }
}

// Covers the two ways to go faster without a second push: the trigger for an enemy, and super mode
// for a player.
TEST_F(LocomotionStatesTest, EnemiesSprintOnTheTriggerAndSuperModeSpeedsPlayersUp)
{
    Entity& brute = Standing(CharacterKit::kBrute, 17.0f);
    HoldButton(brute, kLocomotionStatesTrigger);
    HoldStick(brute, 1.0f);
    sim.Step(40);
    EXPECT_NEAR(SpeedOf(brute), 7.2f, 1e-3f);

    Entity& fighter = Standing(CharacterKit::kFighter, 23.0f);
    auto* playable =
        dynamic_cast<KitPlayer*>(fighter.GetExtension(ExtensionType::PlayableCharacter));
    ASSERT_NE(playable, nullptr);
    // Super mode alone gives 1.2 x 3 = 3.6 on the first push. The stick was never held before, so
    // the sprint window cannot be the cause.
    playable->super = true;
    HoldStick(fighter, -1.0f);
    sim.Step(40);
    EXPECT_NEAR(SpeedOf(fighter), -3.6f, 1e-3f);
}

// Makes the same double push that would sprint at 3.6, but with something carried. The expected
// 2.7 is 0.9 of the run speed of 3.
TEST_F(LocomotionStatesTest, CarryingSlowsTheRunAndForbidsTheSprint)
{
    EntityRecord carrier = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                         FighterBody(EntityKind::Player), 100.0f);
    carrier.extensions.push_back({ExtensionType::Inventory, StandInBody(0)});
    CharacterKit carrierKit;
    carrierKit.Add("Entities/Carrier.entity", BuildEntityFile(carrier));
    // The fixture's kit was already loaded in SetUp, so the extra template goes into a kit of its
    // own and the simulation is opened again on that.
    carrierKit.Load();
    sim.Open(carrierKit.kit);
    Entity& fighter = Standing("DATA:Entities\\Carrier.entity");
    // Carrying lasts while the trigger is held.
    StandInOf<KitInventory>(&fighter, ExtensionType::Inventory)->carriedId = 999;
    HoldButton(fighter, kLocomotionStatesTrigger);
    HoldStick(fighter, 1.0f);
    sim.Step(2);
    ReleaseStick(fighter);
    // Three released steps are well inside the sprint window, so only the carrying can keep the
    // next push from becoming a sprint.
    sim.Step(3);
    HoldStick(fighter, 1.0f);
    sim.Step(40);
    EXPECT_NEAR(SpeedOf(fighter), 2.7f, 1e-3f);
    // carrierKit is a local and is destroyed before the fixture's simulation, so the simulation
    // has to let go of it here.
    sim.Close();
}

// Follows a fall from spawn to rest. The height decides between a soft and a hard landing, and a
// held stick skips Land and goes straight to Move.
TEST_F(LocomotionStatesTest, FallsEndInLandIdleOrMoveByHowTheyEnd)
{
    struct Case
    {
        const char* what;
        float height;
        float stickX;
        int32_t afterTouchdown;
        // How long Land lasts in seconds. A negative value means the fall never enters Land, so
        // the case ends after the checks of cue and effect.
        float landDuration;
        // The event that the touchdown fires.
        int32_t landingEvent;
    };
    const Case cases[] = {
        {"a soft landing", 2.0f, 0.0f, CharacterStateId::Land, 0.125f, 3},
        {"a hard landing", 8.0f, 0.0f, CharacterStateId::Land, 0.5f, 2},
        {"landing while pushing", 2.0f, 1.0f, CharacterStateId::Move, -1.0f, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sim.Rebuild(FlatLanes());
        // Spawned in the air and not through Standing, which would wait for the floor and use up
        // the fall being tested.
        Entity* fighter = sim.SpawnFighter(kLander, Vector3(20.0f, 0.0f, c.height));
        ASSERT_NE(fighter, nullptr);
        sim.Step();
        EXPECT_EQ(StateOf(*fighter), CharacterStateId::Fall);
        if (c.stickX != 0.0f)
        {
            HoldStick(*fighter, c.stickX);
        }
        // Drops what spawning and falling recorded, so the counts below hold only what the
        // touchdown sends.
        sim.buffer.Clear();
        // The fall sees the touchdown in the step the body lands.
        ASSERT_TRUE(sim.Settle(*fighter));
        EXPECT_EQ(StateOf(*fighter), c.afterTouchdown);
        // The event plays in the owner's next update.
        sim.Step();
        const std::vector<RecordedCommand> cues = sim.buffer.Named("SpawnOneOff3DCueMessage");
        // Exactly one cue: the hard and the soft event must not both fire, and neither may fire
        // twice.
        ASSERT_EQ(cues.size(), 1u);
        EXPECT_EQ(cues[0].resource, CueOfEvent(c.landingEvent));
        EXPECT_NEAR(cues[0].position.x, fighter->GetPosition().x, 0.1f);
        // The effect stands upright where the body landed, unmirrored, and
        // stretched for the camera's pitch as every visual of the lanes is.
        const std::vector<RecordedCommand> effects = sim.buffer.Named("SpawnOneOffVisFXMessage");
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].resource, EffectOfEvent(c.landingEvent));
        const Matrix& at = effects[0].transform;
        const float pitch = sim->GetSettings()->cameraPitch;
        // Elements 4 to 6 are the effect's up axis. Its whole length and its z part are both
        // expected to be 1 / sin(pitch), which leaves nothing for x and y, so the effect does not
        // lean. A pitch of 30 degrees would give a length of 2.
        EXPECT_NEAR(std::hypot(at.m[4], at.m[5], at.m[6]), 1.0f / std::sin(pitch), 1e-3f);
        EXPECT_NEAR(at.m[6], 1.0f / std::sin(pitch), 1e-3f);
        EXPECT_NEAR(std::hypot(at.m[0], at.m[1], at.m[2]), 1.0f, 1e-4f);
        // The length check above would also pass for a mirrored effect, whose first element would
        // be near -1. The sign is tested here.
        EXPECT_GT(at.m[0], 0.99f);
        // Compared with the cue and not with the fighter, because both were placed by the same
        // touchdown while the body may have slid on since.
        EXPECT_NEAR(at.m[12], cues[0].position.x, 1e-3f);
        EXPECT_NEAR(at.m[14], 0.0f, 0.05f);
        if (c.landDuration < 0.0f)
        {
            continue;
        }
        const auto* land = dynamic_cast<Land*>(fighter->FindState(CharacterStateId::Land));
        ASSERT_NE(land, nullptr);
        EXPECT_FLOAT_EQ(land->GetDuration(), c.landDuration);
        // Starts at 1 for the step already spent in Land while the event played. The limit of 200
        // ends the loop if Land never finishes.
        int32_t landSteps = 1;
        while (StateOf(*fighter) == CharacterStateId::Land && landSteps < 200)
        {
            sim.Step();
            ++landSteps;
        }
        EXPECT_EQ(StateOf(*fighter), CharacterStateId::Idle);
        // The durations are 7.5 and 30 steps, while the count is whole and includes the step that
        // leaves Land. The tolerance of 2.5 steps covers both.
        EXPECT_NEAR(static_cast<float>(landSteps) / 60.0f, c.landDuration, 2.5f / 60.0f);
    }
}

TEST_F(LocomotionStatesTest, AFallThatNeverSpedDownEndsInIdle)
{
    Entity& fighter = Standing();
    // Requested while the body stands on the floor, so it never picks up downward speed. One step
    // enters Fall and the next finds the ground and leaves without a Land.
    fighter.RequestState(CharacterStateId::Fall, 0.05f);
    sim.Step();
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Idle);
}

// The drop from 8 units is a hard landing of 0.5 s, or 30 steps. Land is therefore still far from
// its own end when the stick is pushed after 3 steps.
TEST_F(LocomotionStatesTest, APlayerPushingTheStickCutsTheLandingShort)
{
    Entity* fighter = sim.SpawnFighter(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 8.0f));
    ASSERT_NE(fighter, nullptr);
    ASSERT_TRUE(sim.StepUntilState(*fighter, CharacterStateId::Land));
    sim.Step(3);
    EXPECT_EQ(StateOf(*fighter), CharacterStateId::Land);
    HoldStick(*fighter, 1.0f);
    sim.Step();
    // The push only ends Land. Idle comes between for one step and then reads the held stick, so
    // Move follows a step later.
    EXPECT_EQ(StateOf(*fighter), CharacterStateId::Idle);
    sim.Step();
    EXPECT_EQ(StateOf(*fighter), CharacterStateId::Move);
}

TEST_F(LocomotionStatesTest, TheStickAndTheDPadChangeLanes)
{
    Entity& fighter = Standing();
    ASSERT_EQ(fighter.GetLane(), 0);
    // Down from lane 0 leads nowhere: it stays standing.
    HoldStick(fighter, 0.0f, -1.0f);
    sim.Step(10);
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Idle);

    HoldStick(fighter, 0.0f, 1.0f);
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::ChangeLane);
    // Letting go once the change has begun leaves no input at arrival, so the fighter comes to
    // rest in Idle. The change itself goes on without the stick.
    ReleaseStick(fighter);
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Idle, 60));
    EXPECT_EQ(fighter.GetLane(), 1);
    EXPECT_NEAR(fighter.GetPosition().y, 2.0f, 0.01f);

    sim.Step(20);
    // The way back uses the D-pad, so each of the two inputs is shown to start a change.
    HoldButton(fighter, kDPadDown);
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::ChangeLane);
    ReleaseButton(fighter, kDPadDown);
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Idle, 60));
    EXPECT_EQ(fighter.GetLane(), 0);
}

TEST_F(LocomotionStatesTest, ARunningFighterChangesLaneAndKeepsRunning)
{
    Entity& fighter = Standing();
    HoldStick(fighter, 1.0f);
    sim.Step(10);
    ASSERT_EQ(StateOf(fighter), CharacterStateId::Move);
    // Stick up and right: past the lane-change threshold for its x.
    HoldStick(fighter, 0.7f, 0.7f);
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::ChangeLane);
    sim.Step(5);
    EXPECT_GT(SpeedOf(fighter), 1.0f);
    // The stick goes back to plain right before the fighter arrives. Otherwise the upward part
    // would still be held and could ask for another change.
    HoldStick(fighter, 1.0f);
    // A lane change ends in Idle even with the stick held. The run resumes one step later, when
    // Idle reads the input.
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Idle, 60));
    EXPECT_EQ(fighter.GetLane(), 1);
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Move);
}

TEST_F(LocomotionStatesTest, ABlockedHitRecoilsForAFifthOfASecond)
{
    Entity& fighter = Standing();
    // Stands for the push of a blocked blow. The recoil state only slows this speed and does not
    // create it.
    BodyOf(&fighter)->SetVelocityX(-4.0f);
    fighter.RequestState(CharacterStateId::HitBlock, 0.0f);
    sim.Step();
    ASSERT_EQ(StateOf(fighter), CharacterStateId::HitBlock);
    EXPECT_TRUE(fighter.GetCurrentState()->IsBlocking());
    // A recoil answers the two blocking queries differently: it counts as blocking for the first
    // and not for the second.
    EXPECT_FALSE(fighter.GetCurrentState()->IsBlockingAlt());
    // Slowed by a third of the ground acceleration, not stopped at once.
    EXPECT_LT(SpeedOf(fighter), -3.0f);
    // A fifth of a second is 12 steps. With the one above this makes 11, still in the recoil, and
    // the next two pass its end.
    sim.Step(10);
    EXPECT_EQ(StateOf(fighter), CharacterStateId::HitBlock);
    sim.Step(2);
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Idle);
    EXPECT_FALSE(fighter.GetCurrentState()->IsBlocking());
}

TEST_F(LocomotionStatesTest, ReadyWaitsForTheCancelButtonOrTheTargetsLoss)
{
    Entity& actor = Standing(kActor);
    actor.RequestState(CharacterStateId::Ready, 0.05f);
    // A full second without input shows that Ready has no time limit of its own.
    sim.Step(60);
    EXPECT_EQ(StateOf(actor), CharacterStateId::Ready);
    HoldButton(actor, kCancelButton);
    sim.Step();
    EXPECT_EQ(StateOf(actor), CharacterStateId::Idle);

    // The button has to be up for a step before Ready is requested again, or the held cancel would
    // end the second wait as well.
    ReleaseButton(actor, kCancelButton);
    sim.Step();
    actor.RequestState(CharacterStateId::Ready, 0.05f);
    sim.Step(10);
    ASSERT_EQ(StateOf(actor), CharacterStateId::Ready);
    // No button is held here, so the lost target alone must end the wait.
    StandInOf<KitContextAction>(&actor, ExtensionType::ContextAction)->targetId = 0;
    sim.Step();
    EXPECT_EQ(StateOf(actor), CharacterStateId::Idle);
}

// The first case meets every condition and each of the others breaks exactly one, so a failure
// names the condition that is not kept.
TEST_F(LocomotionStatesTest, ReviveStartsOnlyNextToADownedPlayerInTheLane)
{
    struct Case
    {
        const char* what;
        // The reviver stands at x 20, so 21.5 is 1.5 units away and in reach, while 22.5 is 2.5
        // away and out of it.
        float x;
        float y;
        int32_t reviveState;
        int32_t slot;
        bool starts;
    };
    const Case cases[] = {
        {"downed, beside", 21.5f, 0.0f, 2, 1, true},
        {"alive", 21.5f, 0.0f, 0, 1, false},
        {"too far", 22.5f, 0.0f, 2, 1, false},
        {"another lane", 21.5f, 2.0f, 2, 1, false},
        {"no player slot", 21.5f, 0.0f, 2, SimulationListener::kNoPlayerSlot, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sim.Rebuild(FlatLanes());
        Entity& reviver = Standing();
        Entity& other = Standing(kDowned, c.x, c.y);
        StandInOf<KitRevive>(&other, ExtensionType::Revive)->reviveState = c.reviveState;
        // Slots are looked up by entity id, which is known only once the fighter has been spawned.
        sim.listener.playerSlots[other.GetId()] = c.slot;
        HoldButton(reviver, kReviveButton);
        sim.Step();
        EXPECT_EQ(StateOf(reviver),
                  c.starts ? CharacterStateId::RevivingPlayer : CharacterStateId::Idle);
        ReleaseButton(reviver, kReviveButton);
        sim.Step();
    }
}

// Covers the two ways a revival ends: the button stays up longer than a short grace, or the other
// player is no longer downed.
TEST_F(LocomotionStatesTest, RevivingLastsWhileTheButtonIsHeldAndBrieflyAfter)
{
    Entity& reviver = Standing();
    Entity& downed = Standing(kDowned, 21.0f);
    sim.listener.playerSlots[downed.GetId()] = 1;
    HoldButton(reviver, kReviveButton);
    sim.Step();
    ASSERT_EQ(StateOf(reviver), CharacterStateId::RevivingPlayer);
    // Far past the release grace while held.
    sim.Step(120);
    EXPECT_EQ(StateOf(reviver), CharacterStateId::RevivingPlayer);
    ReleaseButton(reviver, kReviveButton);
    // 12 steps after the release, 0.2 s, the revival still holds, and 2 steps later it is over.
    // The grace ends between the two.
    sim.Step(12);
    EXPECT_EQ(StateOf(reviver), CharacterStateId::RevivingPlayer);
    sim.Step(2);
    EXPECT_EQ(StateOf(reviver), CharacterStateId::Idle);

    // Nobody left to revive ends it at once, button or not.
    HoldButton(reviver, kReviveButton);
    sim.Step();
    // A release of one step is well inside the grace, so the second press finds the revival still
    // running.
    ReleaseButton(reviver, kReviveButton);
    sim.Step();
    HoldButton(reviver, kReviveButton);
    sim.Step();
    ASSERT_EQ(StateOf(reviver), CharacterStateId::RevivingPlayer);
    // The button is held at this point, so the end of the revival can come only from the other
    // player's state.
    StandInOf<KitRevive>(&downed, ExtensionType::Revive)->reviveState = 0;
    sim.Step();
    EXPECT_EQ(StateOf(reviver), CharacterStateId::Idle);
}

// Walks one fighter through its states and checks animation, mode and blend after each change. The
// steps build on one another: each part has to bring the fighter back to rest before the next
// begins.
TEST_F(LocomotionStatesTest, EachStatePlaysItsAnimationWithTheBlendThatEnteredIt)
{
    Entity& fighter = Standing();
    const VisualsExtension* visuals = VisualsOf(fighter);
    ASSERT_NE(visuals, nullptr);
    const auto expectPlaying = [&](uint32_t animation, int32_t mode, float blend)
    {
        EXPECT_EQ(visuals->GetAnimation(), animation);
        EXPECT_EQ(visuals->GetAnimationMode(), mode);
        EXPECT_FLOAT_EQ(visuals->GetBlendTime(), blend);
    };
    // Spawned into Idle: the state's own default blend.
    expectPlaying(kAnimIdle, AnimationMode::Loop, 0.05f);

    HoldStick(fighter, 0.6f);
    sim.Step();
    expectPlaying(kAnimRun, AnimationMode::Loop, 0.05f);
    // The run's speed follows the stick.
    sim.Step();
    EXPECT_FLOAT_EQ(visuals->GetAnimationSpeed(), 0.6f);
    ReleaseStick(fighter);
    // Two released steps stay inside the sprint window, so the next push to the right sprints and
    // plays the sprint animation instead of the run.
    sim.Step(2);
    HoldStick(fighter, 1.0f);
    sim.Step();
    expectPlaying(kAnimSprint, AnimationMode::Loop, 0.05f);
    ReleaseStick(fighter);
    sim.Step(20);

    fighter.RequestState(CharacterStateId::HitBlock, 0.3f);
    sim.Step();
    // The request asked for a blend of 0.3, but the recoil cuts in with 0: this state does not
    // take the requested blend.
    expectPlaying(kAnimHitBlock, AnimationMode::Once, 0.0f);
    // Longer than the recoil's 12 steps, so the fighter is back in Idle and can change lanes.
    sim.Step(20);

    // This leaves the fighter in lane 1 for the rest of the test, which is why the downed player
    // is later placed at the fighter's own y.
    HoldStick(fighter, 0.0f, 1.0f);
    sim.Step();
    expectPlaying(kAnimChangeLane, AnimationMode::Once, 0.05f);
    ReleaseStick(fighter);
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Idle, 60));

    // Up, then over the top, then down into the landing.
    ASSERT_TRUE(BodyOf(&fighter)->LaunchToward(fighter.GetPosition(), 0.8f));
    sim.Step();
    // The launch aims at the fighter's own position, so it goes straight up and comes down on the
    // same spot.
    expectPlaying(kAnimFallUp, AnimationMode::Loop, 0.05f);
    // A flight of 0.8 s turns over after about 0.4 s, or 24 steps. The limit of 40 only guards
    // against a body that never stops rising.
    for (int32_t i = 0; i < 40 && BodyOf(&fighter)->GetVelocity().z > 0.0f; ++i)
    {
        sim.Step();
    }
    // The loop stops once the body no longer rises. Fall needs one more step to see that and
    // change its animation.
    sim.Step();
    expectPlaying(kAnimFallDown, AnimationMode::Loop, 0.1f);
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Land));
    expectPlaying(kAnimLand, AnimationMode::Once, 0.05f);
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Idle));
    // Idle was entered with 0.05 at spawn and has 0.1 after a landing: the blend belongs to the
    // change of state and not to Idle alone.
    expectPlaying(kAnimIdle, AnimationMode::Loop, 0.1f);

    Entity& downed = Standing(kDowned, fighter.GetPosition().x + 1.0f, fighter.GetPosition().y);
    sim.listener.playerSlots[downed.GetId()] = 1;
    HoldButton(fighter, kReviveButton);
    sim.Step();
    expectPlaying(kAnimRevivingPlayer, AnimationMode::Loop, 0.25f);
}

TEST_F(LocomotionStatesTest, ALaunchWithNoTimeLeftMovesNothing)
{
    Entity& fighter = Standing();
    const Vector3 before = fighter.GetPosition();
    // The second time runs on the same fighter without a reset, so the comparison with the first
    // position also catches movement left over from the first.
    for (const float t : {0.0f, -0.5f})
    {
        SCOPED_TRACE(t);
        EXPECT_FALSE(BodyOf(&fighter)->LaunchToward(Vector3(24.0f, 0.0f, 0.0f), t));
        sim.Step(30);
        EXPECT_EQ(StateOf(fighter), CharacterStateId::Idle);
        EXPECT_TRUE(BodyOf(&fighter)->IsOnGround());
        EXPECT_NEAR(fighter.GetPosition().x, before.x, 1e-4f);
        // Catches a launch speed worked out by dividing by a time of zero.
        EXPECT_TRUE(std::isfinite(BodyOf(&fighter)->GetVelocity().z));
    }
    // With time left the launch flies and lands at the target, then slides
    // on while the landing brakes.
    ASSERT_TRUE(BodyOf(&fighter)->LaunchToward(Vector3(24.0f, 0.0f, 0.0f), 0.5f));
    sim.Step();
    EXPECT_EQ(StateOf(fighter), CharacterStateId::Fall);
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Land));
    // Checked in the step that enters Land, before the slide. 4 units in 0.5 s is 8 a second,
    // about 0.13 a step, so 0.2 allows for a touchdown one step off.
    EXPECT_NEAR(fighter.GetPosition().x, 24.0f, 0.2f);
    ASSERT_TRUE(sim.StepUntilState(fighter, CharacterStateId::Idle));
}

// Which states a fighter gets depends on its kind, on how its template is replicated, and on the
// creators registered when it is spawned.
TEST_F(LocomotionStatesTest, TheControllerGivesFightersTheirStatesByKind)
{
    Entity& fighter = Standing();
    Entity& brute = Standing(CharacterKit::kBrute, 23.0f);
    for (const int32_t id : {CharacterStateId::Idle, CharacterStateId::Ghost,
                             CharacterStateId::Move, CharacterStateId::ChangeLane,
                             CharacterStateId::HitBlock, CharacterStateId::RevivingPlayer})
    {
        EXPECT_TRUE(fighter.HasState(id)) << id;
    }
    EXPECT_FALSE(brute.HasState(CharacterStateId::RevivingPlayer));
    EXPECT_TRUE(brute.HasState(CharacterStateId::Move));
    // Ragdoll and Mount come from their units; none is registered here.
    EXPECT_FALSE(fighter.HasState(CharacterStateId::Ragdoll));
    EXPECT_FALSE(fighter.HasState(CharacterStateId::Mount));

    // Registered only now, after the first fighter was shown to have no Mount, and used by the two
    // spawned next.
    SetCharacterStateCreator(
        CharacterStateId::Mount,
        [](Entity& entity) -> std::unique_ptr<EntityState>
        { return std::make_unique<TestState>(&entity, CharacterStateId::Mount); });
    Entity& rider = Standing(CharacterKit::kFighter, 17.0f);
    Entity& enemy = Standing(CharacterKit::kBrute, 22.0f);
    // The registration is global, so it is taken back at once to keep it from later tests. The
    // rider keeps the state it was given at spawn.
    SetCharacterStateCreator(CharacterStateId::Mount, nullptr);
    EXPECT_TRUE(rider.HasState(CharacterStateId::Mount));
    // The enemy was spawned while the creator was registered, so its lack of Mount comes from its
    // kind.
    EXPECT_FALSE(enemy.HasState(CharacterStateId::Mount));
    // A template local to each peer has no Ghost.
    Entity* spark = sim.Spawn(SimulationKit::kLocal, Vector3(18.0f, 0.0f, 0.0f));
    ASSERT_NE(spark, nullptr);
    EXPECT_TRUE(spark->HasState(CharacterStateId::Idle));
    EXPECT_FALSE(spark->HasState(CharacterStateId::Ghost));
}

// Three machines, each with its own simulation: the host (0) and clients 1
// and 2 pass their entity blocks to one another every step.
class RemoteFighterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A player whose template holds the remote-player indicator event.
        EntityRecord flagged = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                             FighterBody(EntityKind::Player), 100.0f);
        // A quiet rumble stands for the indicator's effects.
        const Bytes rumble =
            RumbleAction(1, 1.0f, ConstantFloatCurve(0.0f), ConstantFloatCurve(0.0f),
                         ConstantFloatCurve(0.0f), false, 6);
        // The event needs an action that keeps running, since the test asks whether it is running
        // and not whether it fired.
        flagged.events = EventContainerWriter().Event(Ghost::kIndicatorEvent, {rumble}).Build();
        kit.Add("Entities/Flagged.entity", BuildEntityFile(flagged));
        kit.Load();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            // The index tells each simulation which machine it is, and that decides which fighters
            // it owns and which it holds as copies.
            machines[m].Open(kit.kit, m);
        }
    }

    // Every machine reads the entity block the others published, as the
    // session would hand it over.
    void Step(int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            // All machines finish their step before any block is passed on. Exchanging inside this
            // loop would let later machines read newer blocks than earlier ones.
            for (CharacterSimulation& machine : machines)
            {
                machine.Step();
            }
            ExchangeEntityBlocks(machines, kMachines);
        }
    }

    static constexpr int32_t kMachines = 3;
    // Declared before the machines so that it outlives them, as all three are opened on this one
    // kit.
    CharacterKit kit;
    CharacterSimulation machines[kMachines];
};

// One fighter belongs to the host and one to client 1, so ownership is tested in both directions,
// and client 2 holds only copies.
TEST_F(RemoteFighterTest, CopiesShowTheOwnersStateAndIgnoreLocalInput)
{
    Entity* hostFighter =
        machines[0].SpawnFighter(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    Entity* clientFighter =
        machines[1].SpawnFighter(CharacterKit::kSharedFighter, Vector3(22.0f, 2.0f, 0.0f));
    ASSERT_NE(hostFighter, nullptr);
    ASSERT_NE(clientFighter, nullptr);
    // Runs parallel to owners: entry f is the fighter as its owner holds it, and owners[f] is that
    // machine.
    const Entity* owned[2] = {hostFighter, clientFighter};
    const int32_t owners[2] = {0, 1};
    Step(30);

    // Every other machine holds a Ghost of each fighter.
    for (int32_t f = 0; f < 2; ++f)
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (m == owners[f])
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "fighter of " << owners[f] << " on " << m);
            Entity* copy = machines[m]->GetEntity(owned[f]->GetId());
            ASSERT_NE(copy, nullptr);
            EXPECT_FALSE(copy->IsLocallyOwned());
            EXPECT_EQ(StateOf(*copy), CharacterStateId::Ghost);
            // A copy's real state is Ghost, yet IsInState answers with the state its owner
            // published. Code that asks about a fighter this way gets the same answer on every
            // machine.
            EXPECT_TRUE(copy->IsInState(CharacterStateId::Idle));
        }
    }

    // The owners run; the copies' own sticks and buttons are pushed too, and
    // must change nothing.
    HoldStick(*hostFighter, 1.0f);
    HoldStick(*clientFighter, -1.0f);
    for (int32_t f = 0; f < 2; ++f)
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (m != owners[f])
            {
                Entity* copy = machines[m]->GetEntity(owned[f]->GetId());
                // Each of these would move a locally owned fighter out of its run: a lane change,
                // a revival and a recoil. On a copy all must be without effect.
                HoldStick(*copy, 0.0f, 1.0f);
                HoldButton(*copy, kReviveButton);
                copy->RequestState(CharacterStateId::HitBlock, 0.0f);
                EXPECT_FALSE(TryChangeLaneFromInput(*copy));
            }
        }
    }
    // Past the sprint window, the block recoil and the revive grace.
    Step(90);
    for (int32_t f = 0; f < 2; ++f)
    {
        EXPECT_EQ(StateOf(*owned[f]), CharacterStateId::Move);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (m == owners[f])
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "fighter of " << owners[f] << " on " << m);
            const Entity* copy = machines[m]->GetEntity(owned[f]->GetId());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(StateOf(*copy), CharacterStateId::Ghost);
            EXPECT_TRUE(copy->IsInState(CharacterStateId::Move));
            EXPECT_FALSE(copy->IsInState(CharacterStateId::HitBlock));
            // The copies' sticks were pushed up all the while, so a matching lane shows that the
            // push did not move them.
            EXPECT_EQ(copy->GetLane(), owned[f]->GetLane());
            // Copies trail their owner by the exchange. A run of 3 units a second is 0.05 a step,
            // so 0.5 allows a lag of about ten steps.
            EXPECT_NEAR(copy->GetPosition().x, owned[f]->GetPosition().x, 0.5f);
        }
    }
}

TEST_F(RemoteFighterTest, ARemotePlayerShowsItsIndicatorWhileTheSessionAsks)
{
    Entity* owner =
        machines[0].SpawnFighter("DATA:Entities\\Flagged.entity", Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(owner, nullptr);
    // Gives the spawn time to reach client 1 through the exchanged blocks, as the copy does not
    // exist there before that.
    Step(10);
    Entity* copy = machines[1]->GetEntity(owner->GetId());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(StateOf(*copy), CharacterStateId::Ghost);
    EXPECT_FALSE(copy->GetEventPlayer().IsEventRunning(Ghost::kIndicatorEvent, 0));

    // The owner's machine asks as well, so the indicator stays off there because the fighter is
    // its own and not because nobody asked.
    machines[0].listener.remoteIndicator = true;
    machines[1].listener.remoteIndicator = true;
    Step(3);
    EXPECT_TRUE(copy->GetEventPlayer().IsEventRunning(Ghost::kIndicatorEvent, 0));
    // Only the copy: the owner's own entity never shows it.
    EXPECT_FALSE(owner->GetEventPlayer().IsEventRunning(Ghost::kIndicatorEvent, 0));

    // Only client 1 stops asking while the host goes on. The copy follows the session of the
    // machine it is shown on.
    machines[1].listener.remoteIndicator = false;
    Step(3);
    EXPECT_FALSE(copy->GetEventPlayer().IsEventRunning(Ghost::kIndicatorEvent, 0));
}

} // namespace
