/*
 * Runs single combo moves in a small simulated arena and checks what they do to the fighter step
 * by step. A test fills a settings record, wraps it in a combo node, opens an arena whose hero
 * owns that node, presses the node's button, then advances the simulation and reads body, visuals,
 * pools and recorded attacks. Times are checked by counting steps at 60 per second, mostly with a
 * tolerance of a step or two. The last tests use a fixture with real health instead, since they
 * must show damage being refused or taken.
 */
#include "game/characters/ComboMoves.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "support/ComboTestKit.h"
#include "support/HealthTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// These are input button numbers, not the numbers given to ComboMoveNode. Its first argument picks
// the trigger: here 1 goes with button A, 2 with B, 3 with X, and 9 with button 25. Its second
// argument must match the kind of settings passed as the third, for example 1 with block settings
// or 7 with jump settings.
constexpr int32_t kComboMovesButtonA = 3;
constexpr int32_t kComboMovesButtonB = 4;
constexpr int32_t kComboMovesButtonX = 5;

const VisualsExtension& ComboVisuals(const Entity& entity)
{
    // The cast is unchecked and the result is dereferenced at once, so the entity passed in must
    // carry a Visuals extension.
    return *static_cast<const VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
}

TEST(ComboMovesTest, AStandingBlockLastsWhileItsButtonIsHeld)
{
    ComboArena arena;
    // The order of the two roots matters: the second one is looked up further down as root 1 to
    // prove which node the stick started.
    ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(2, 1, BuildBlockSettings({})),
                                     ComboMoveNode(9, 1, BuildBlockSettings({}))})),
              nullptr);
    Entity& hero = *arena.hero;
    arena.Press(kComboMovesButtonB);
    // The dynamic_cast gives null when no move runs or when it is of another class, so the
    // assertion that follows checks the kind of move as well as its presence. The other tests rely
    // on the same idiom.
    const auto* block = dynamic_cast<const Block*>(arena.Move());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(FindComboState(hero)->IsBlocking());
    EXPECT_FALSE(FindComboState(hero)->IsBlockingAlt());
    EXPECT_EQ(ComboVisuals(hero).GetAnimation(), HashName("Block"));
    EXPECT_FLOAT_EQ(BodyOf(&hero)->GetMotionFactor(), 100.0f);
    arena.sim.Step(20);
    // Comparing pointers shows that the same move is still running, not a second block started in
    // its place.
    EXPECT_EQ(arena.Move(), block);
    // It ends on the step the button is let go.
    ReleaseButton(hero, kComboMovesButtonB);
    arena.sim.Step();
    EXPECT_NE(StateOf(hero), Combo::kId);
    EXPECT_FLOAT_EQ(BodyOf(&hero)->GetMotionFactor(), 1.0f);

    // A block started from the right stick has no button to hold: it ends
    // on its first update even with the stick still pushed.
    arena.sim.Step(2);
    // The push is kept up across the next two steps, so the end of the block cannot be put down to
    // letting go.
    HoldButton(hero, 25);
    arena.sim.Step();
    // Both roots are blocks, so the class of the move could not tell them apart; the node itself
    // has to be compared.
    EXPECT_EQ(arena.ComboOf(hero)->GetCurrentNode(),
              arena.ComboOf(hero)->GetComboTemplate()->GetRoots()[1].get());
    arena.sim.Step();
    EXPECT_NE(StateOf(hero), Combo::kId);
    ReleaseButton(hero, 25);
}

// With a dash speed and distance set, the block moves first and then has a separate end phase.
// Covering 2 units at 10 units a second takes 0.2 s, about 12 steps, and the 0.1 s end time adds
// about 6 more.
TEST(ComboMovesTest, ADashingBlockBlocksOnlyWhileDashingAndBlendsIntoItsEnd)
{
    BlockSettingsRecord dash;
    dash.dashSpeed = 10.0f;
    dash.dashDistance = 2.0f;
    dash.endTime = 0.1f;
    ComboArena arena;
    ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(2, 1, BuildBlockSettings(dash))})), nullptr);
    Entity& hero = *arena.hero;
    const float startX = hero.GetPosition().x;
    arena.Tap(kComboMovesButtonB);
    const auto* block = dynamic_cast<const Block*>(arena.Move());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetPhase(), Block::Phase::Dash);
    EXPECT_TRUE(FindComboState(hero)->IsBlockingAlt());
    // The cap of 60 steps is far above the 12 or so needed. It keeps a dash that does not finish
    // from hanging the run, and the assertion after the loop then reports it.
    for (int32_t i = 0; i < 60 && block->GetPhase() == Block::Phase::Dash; ++i)
    {
        arena.sim.Step();
    }
    ASSERT_EQ(block->GetPhase(), Block::Phase::DashEnd);
    EXPECT_FALSE(FindComboState(hero)->IsBlockingAlt());
    EXPECT_GE(hero.GetPosition().x - startX, 2.0f);
    EXPECT_EQ(ComboVisuals(hero).GetAnimation(), kAnimIdle);
    // The blend back to idle takes as long as the end phase, so the value expected is the endTime
    // set above.
    EXPECT_FLOAT_EQ(ComboVisuals(hero).GetBlendTime(), 0.1f);
    // Ten steps are about 0.17 s, enough for the 0.1 s end phase to run out.
    arena.sim.Step(10);
    EXPECT_NE(StateOf(hero), Combo::kId);
    EXPECT_EQ(BodyOf(&hero)->GetCollisionGroup(), 1);
}

TEST(ComboMovesTest, ADashIntoABodyGoesOnForItsLeastTimeThenEnds)
{
    // Two least times are tried because one alone could match by chance. The free dash would last
    // 5 / 10 = 0.5 s, or 30 steps, so both expected counts can come about only if the body cuts it
    // short.
    for (float minDashTime : {0.05f, 0.3f})
    {
        SCOPED_TRACE(minDashTime);
        BlockSettingsRecord dash;
        dash.dashSpeed = 10.0f;
        dash.dashDistance = 5.0f;
        dash.minDashTime = minDashTime;
        ComboArena arena;
        ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(2, 1, BuildBlockSettings(dash))})), nullptr);
        ASSERT_NE(arena.sim.SpawnFighter(CharacterKit::kBrute, Vector3(21.0f, 0.0f, 0.0f)),
                  nullptr);
        arena.sim.Step(20);
        // Read after the 20 steps of waiting, so a shift while the two bodies settle is not
        // counted as part of the dash.
        const float startX = arena.hero->GetPosition().x;
        arena.Tap(kComboMovesButtonB);
        const auto* block = dynamic_cast<const Block*>(arena.Move());
        ASSERT_NE(block, nullptr);
        int32_t steps = 0;
        while (block->GetPhase() == Block::Phase::Dash && steps < 60)
        {
            arena.sim.Step();
            ++steps;
        }
        // Held up by the body: ended long before the dash's length.
        EXPECT_LT(arena.hero->GetPosition().x - startX, 2.5f);
        // The half added before the cast rounds to the nearest step: 0.05 s gives 3.5 and so 3
        // steps, 0.3 s gives 18.5 and so 18.
        EXPECT_NEAR(steps, static_cast<int32_t>(minDashTime * 60.0f + 0.5f), 1);
    }
}

// Follows a slam through its hang, fall and recovery, once with hits on the way down and once
// without. The fall is written as a string of letters so that the order of hits and pauses can be
// checked, not just their number.
TEST(ComboMovesTest, ASlamPausesOnEachBodyItPassesAndStartsItsLandingPatternOnce)
{
    for (bool hitsOnTheWay : {true, false})
    {
        SCOPED_TRACE(hitsOnTheWay);
        ComboArena arena;
        SlamSettingsRecord slam;
        slam.hangTime = 0.1f;
        slam.hit.length = 3.0f;
        slam.hitHeight = 0.25f;
        // The pattern is added to this arena's own kit, so the arena has to exist before the
        // settings are complete, and the settings before the node is built from them.
        slam.landingPattern = arena.kit.AddPattern("Quake");
        slam.hitsOnTheWay = hitsOnTheWay;
        ComboNodeRecord node = ComboMoveNode(3, 2, BuildSlamSettings(slam));
        // The slam is started in mid-air, so the node must not ask for ground under the hero.
        node.needsGround = false;
        ASSERT_NE(arena.Open(ComboRoots({node})), nullptr);
        Entity& hero = *arena.hero;
        // Two bodies to pass on the way down, inside the sweep ahead.
        for (float x : {21.2f, 22.2f})
        {
            ASSERT_NE(arena.sim.SpawnFighter(CharacterKit::kBrute, Vector3(x, 0.0f, 0.0f)),
                      nullptr);
        }
        arena.sim.Step(30);
        // Up to the top of a jump, then the slam.
        BodyOf(&hero)->SetVelocityZ(14.0f);
        arena.sim.Step();
        // Rising ends when the upward speed reaches zero or turns negative, which puts the button
        // press at the top of the jump.
        while (BodyOf(&hero)->GetVelocity().z > 0.0f)
        {
            arena.sim.Step();
        }
        ASSERT_GT(hero.GetPosition().z, 1.5f);
        // Must be read before the slam starts, because the hang sets gravity to zero and the end
        // of the test compares against the normal value.
        const float gravity = BodyOf(&hero)->GetGravity();
        // The count is a running total, so hits are measured as the difference from this value.
        const uint32_t before = arena.AttacksStarted();
        arena.Tap(kComboMovesButtonX);
        const auto* move = dynamic_cast<const Slam*>(arena.Move());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(ComboVisuals(hero).GetAnimation(), HashName("Slam"));

        int32_t hangSteps = 0;
        while (move->GetPhase() == Slam::Phase::Hang && hangSteps < 60)
        {
            EXPECT_FLOAT_EQ(BodyOf(&hero)->GetVelocity().z, 0.0f);
            EXPECT_FLOAT_EQ(BodyOf(&hero)->GetGravity(), 0.0f);
            arena.sim.Step();
            ++hangSteps;
        }
        // A hang time of 0.1 s is 6 steps.
        EXPECT_NEAR(hangSteps, 6, 1);
        EXPECT_EQ(BodyOf(&hero)->GetCollisionGroup(), Slam::kFallGroup);
        // The animation is frozen during the fall; landing has to set its speed back to 1.
        EXPECT_FLOAT_EQ(ComboVisuals(hero).GetAnimationSpeed(), 0.0f);

        // Each step of the fall: 'F' falling, 'P' held in a pause, 'H' a hit.
        std::string fall;
        std::vector<float> hitHeights;
        for (int32_t i = 0; i < 120 && move->GetPhase() == Slam::Phase::Fall; ++i)
        {
            const uint32_t started = arena.AttacksStarted();
            arena.sim.Step();
            // The step that lands is left out of the string, since its velocity and attacks no
            // longer describe the fall.
            if (move->GetPhase() != Slam::Phase::Fall)
            {
                break;
            }
            // A hit is tested before the velocity, so a step that starts an attack is written as
            // 'H' even if the body already stands still in it.
            if (arena.AttacksStarted() != started)
            {
                fall += 'H';
                const AreaAttackStartRecord& record =
                    arena.sim->GetAreaAttacks().GetStartRecords().front();
                // The attack sits hitHeight, 0.25, above the hero's position at that moment.
                EXPECT_NEAR(record.position.z, hero.GetPosition().z + 0.25f, 1e-4f);
                EXPECT_EQ(record.attackerId, hero.GetId());
                EXPECT_EQ(record.side, EntityKind::Player);
                hitHeights.push_back(record.position.z);
            }
            else
            {
                // An exact comparison with zero is meant: a pause stops the body completely, while
                // a falling body has some downward speed.
                fall += BodyOf(&hero)->GetVelocity().z == 0.0f ? 'P' : 'F';
            }
        }
        ASSERT_NE(move->GetPhase(), Slam::Phase::Fall);
        if (hitsOnTheWay)
        {
            // Two bodies, two hits, each followed by two steps standing still.
            EXPECT_EQ(arena.AttacksStarted() - before, 2u);
            // A fall could read "FFHPPFFHPPF". Finding "HPPF" shows that the pause follows the hit
            // directly and that falling resumes after two steps.
            EXPECT_NE(fall.find("HPPF"), std::string::npos) << fall;
            // Two hits with two paused steps each make 4.
            EXPECT_EQ(std::count(fall.begin(), fall.end(), 'P'), 4) << fall;
            ASSERT_EQ(hitHeights.size(), 2u);
            // The second hit must be lower than the first, which shows that the hero moved on down
            // between them.
            EXPECT_GT(hitHeights[0], hitHeights[1]);
        }
        else
        {
            // Comparing with the count from before the slam also shows that the landing adds
            // nothing to it; the landing is recorded as a pattern start instead.
            EXPECT_EQ(arena.AttacksStarted(), before);
            EXPECT_EQ(fall.find('P'), std::string::npos) << fall;
        }

        // Landed: the pattern starts once, where it landed, facing right.
        EXPECT_TRUE(BodyOf(&hero)->IsOnGround());
        EXPECT_EQ(BodyOf(&hero)->GetCollisionGroup(), 1);
        EXPECT_FLOAT_EQ(ComboVisuals(hero).GetAnimationSpeed(), 1.0f);
        ASSERT_EQ(PatternStarts().size(), 1u);
        const PatternStart& start = PatternStarts()[0];
        EXPECT_EQ(start.pattern, arena.kit.Pattern(slam.landingPattern));
        // Without this check the comparison above would also pass if both sides were null.
        EXPECT_NE(start.pattern, nullptr);
        EXPECT_EQ(start.name, kAnimIdle);
        EXPECT_NEAR(start.position.x, hero.GetPosition().x, 1e-4f);
        EXPECT_NEAR(start.position.z, hero.GetPosition().z, 1e-4f);
        EXPECT_TRUE(start.facingRight);
        EXPECT_EQ(start.ownerId, hero.GetId());
        EXPECT_EQ(start.side, EntityKind::Player);

        // The recovery, then back on its feet with gravity.
        int32_t recoverSteps = 0;
        while (hero.IsInState(Combo::kId) && recoverSteps < 60)
        {
            arena.sim.Step();
            ++recoverSteps;
        }
        // The recovery length is not set in this test, so the 12 steps, 0.2 s, come from the
        // default slam settings.
        EXPECT_NEAR(recoverSteps, 12, 1);
        EXPECT_EQ(StateOf(hero), CharacterStateId::Idle);
        EXPECT_FLOAT_EQ(BodyOf(&hero)->GetGravity(), gravity);
        // Checked again after the recovery, so a pattern started a second time in those steps
        // would show.
        EXPECT_EQ(PatternStarts().size(), 1u);
    }
}

// The start and end times are both counted from the beginning of the move: 0.5 s is 30 steps and
// 1.0 s is 60, so the end does not wait a further second after the pattern starts.
TEST(ComboMovesTest, AnAttackPatternMoveStartsItsPatternOnceAfterItsStartTime)
{
    ComboArena arena;
    AttackPatternSettingsRecord settings;
    settings.startTime = 0.5f;
    settings.endTime = 1.0f;
    settings.pattern = arena.kit.AddPattern("Rain");
    settings.patternName = "Rain";
    settings.animationMode = 2;
    ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(1, 10, BuildAttackPatternSettings(settings))})),
              nullptr);
    Entity& hero = *arena.hero;
    // Facing left: the pattern still starts facing right.
    HoldStick(hero, -1.0f);
    arena.sim.Step(10);
    ReleaseStick(hero);
    HoldButton(hero, kComboMovesButtonA);
    arena.sim.Step();
    ReleaseButton(hero, kComboMovesButtonA);
    ASSERT_NE(dynamic_cast<const AttackPattern*>(arena.Move()), nullptr);
    EXPECT_TRUE(ComboVisuals(hero).GetFacingLeft());
    EXPECT_EQ(ComboVisuals(hero).GetAnimation(), HashName("Summon"));
    EXPECT_EQ(ComboVisuals(hero).GetAnimationMode(), 2);
    EXPECT_FLOAT_EQ(ComboVisuals(hero).GetBlendTime(), 0.1f);
    // The hero was walking left until the button was pressed, so a zero speed shows that the move
    // stops it.
    EXPECT_FLOAT_EQ(BodyOf(&hero)->GetVelocity().x, 0.0f);

    // Stays at -1 if no pattern starts, which then fails the comparison with 31.
    int32_t startStep = -1;
    // Starts at 1 because the step that took the button press has already run. That is why the
    // expected counts are 31 and 61, not 30 and 60.
    int32_t steps = 1;
    while (hero.IsInState(Combo::kId) && steps < 200)
    {
        arena.sim.Step();
        ++steps;
        if (startStep < 0 && !PatternStarts().empty())
        {
            startStep = steps;
        }
    }
    EXPECT_NEAR(startStep, 31, 1);
    EXPECT_NEAR(steps, 61, 1);
    ASSERT_EQ(PatternStarts().size(), 1u);
    const PatternStart& start = PatternStarts()[0];
    EXPECT_EQ(start.pattern, arena.kit.Pattern(settings.pattern));
    EXPECT_NE(start.pattern, nullptr);
    EXPECT_EQ(start.name, HashName("Rain"));
    EXPECT_NEAR(start.position.x, hero.GetPosition().x, 0.05f);
    EXPECT_TRUE(start.facingRight);
    EXPECT_EQ(start.ownerId, hero.GetId());
    EXPECT_EQ(start.side, EntityKind::Player);
}

// Here the end time runs from the last spawn. The delays of 0.5, 0.25, 0.25 and 0.3 s are 30, 15,
// 15 and 18 steps, so the whole move takes about 78.
TEST(ComboMovesTest, AColumnSpawnsItsAttacksAtItsIntervalsThenWaits)
{
    ColumnSettingsRecord column;
    column.firstDelay = 0.5f;
    column.interval = 0.25f;
    column.endTime = 0.3f;
    column.count = 3;
    column.forward = 1.5f;
    ComboArena arena;
    ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(1, 3, BuildColumnSettings(column))})), nullptr);
    const float x = arena.hero->GetPosition().x;
    const float gravity = BodyOf(arena.hero)->GetGravity();
    const uint32_t before = arena.AttacksStarted();
    arena.Tap(kComboMovesButtonA);
    std::vector<int32_t> spawnSteps;
    int32_t step = 0;
    while (arena.hero->IsInState(Combo::kId) && step < 200)
    {
        // Only a hovering column switches gravity off.
        EXPECT_FLOAT_EQ(BodyOf(arena.hero)->GetGravity(), gravity);
        arena.sim.Step();
        ++step;
        // The size of the vector doubles as the number of attacks already seen, so a step is noted
        // when the total passes it. At most one is noted per step.
        if (arena.AttacksStarted() - before > spawnSteps.size())
        {
            spawnSteps.push_back(step);
        }
    }
    ASSERT_EQ(spawnSteps.size(), 3u);
    EXPECT_NEAR(spawnSteps[0], 30, 1);
    EXPECT_NEAR(spawnSteps[1] - spawnSteps[0], 15, 1);
    EXPECT_NEAR(spawnSteps[2] - spawnSteps[1], 15, 1);
    // The tolerance is wider here.
    EXPECT_NEAR(step - spawnSteps[2], 18, 2);
    // The hero does not turn, so the forward offset of 1.5 is added to the x it started from.
    EXPECT_NEAR(arena.sim->GetAreaAttacks().GetStartRecords().front().position.x, x + 1.5f, 0.05f);
}

// Runs the move with two flasks and with none. The full case goes from 50 to 70 health and leaves
// one flask; the empty case lasts just as long but changes neither health nor count.
TEST(ComboMovesTest, AFlaskHealsOnceAtItsEffectTimeAndAnEmptyOneOnlyShowsIt)
{
    for (int32_t flasks : {2, 0})
    {
        SCOPED_TRACE(flasks);
        ComboArena arena;
        ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(1, 6, BuildDrinkFlaskSettings({}))})),
                  nullptr);
        Entity& hero = *arena.hero;
        hero.GetStats().Add(StatId::FlaskHealth, 20.0f);
        hero.GetPools().Set(PoolId::Health, 50.0f);
        // The listener's key count serves as the number of flasks.
        arena.sim.listener.keys = flasks;
        arena.Tap(kComboMovesButtonA);
        EXPECT_EQ(ComboVisuals(hero).GetAnimation(),
                  HashName(flasks > 0 ? "Drink" : "DrinkPotion_Empty"));
        std::vector<float> health;
        while (hero.IsInState(Combo::kId) && health.size() < 60)
        {
            arena.sim.Step();
            // Sampled after each step, so index 0 holds the health after the first one and the
            // size of the vector is the length of the move in steps.
            health.push_back(hero.GetPools().Get(PoolId::Health, 0.0f));
        }
        EXPECT_NEAR(static_cast<int32_t>(health.size()), 30, 2);
        EXPECT_FLOAT_EQ(health.back(), flasks > 0 ? 70.0f : 50.0f);
        EXPECT_EQ(arena.sim.listener.keys, flasks > 0 ? flasks - 1 : 0);
        if (flasks > 0)
        {
            // Healed when a quarter of a second was left.
            const auto healed = std::find(health.begin(), health.end(), 70.0f) - health.begin();
            // The move lasts about 30 steps and 0.25 s is 15 of them, so healing falls on step 15,
            // which is index 14.
            EXPECT_NEAR(static_cast<int32_t>(healed), 14, 2);
        }
    }
}

TEST(ComboMovesTest, AJumpRisesWhileHeldAndEndsWhenLetGo)
{
    ComboNodeRecord jump = ComboMoveNode(1, 7, BuildJumpSettings({}));
    ComboArena arena;
    ASSERT_NE(arena.Open(ComboRoots({jump})), nullptr);
    Entity& hero = *arena.hero;
    // The button is pressed and kept down, unlike the tap used elsewhere, because letting go is
    // what ends this move.
    arena.Press(kComboMovesButtonA);
    ASSERT_NE(dynamic_cast<const Jump*>(arena.Move()), nullptr);
    EXPECT_FLOAT_EQ(BodyOf(&hero)->GetVelocity().z, 7.0f);
    arena.sim.Step(5);
    // At 7 units a second, 5 steps would cover about 0.58 without gravity, so 0.3 leaves room for
    // the slowing.
    EXPECT_GT(hero.GetPosition().z, 0.3f);
    EXPECT_EQ(ComboVisuals(hero).GetAnimation(), kAnimFallUp);
    EXPECT_EQ(StateOf(hero), Combo::kId);
    // Letting go cuts the jump; the fall takes over in the air.
    ReleaseButton(hero, kComboMovesButtonA);
    arena.sim.Step();
    EXPECT_EQ(StateOf(hero), CharacterStateId::Fall);
}

// Opens an arena whose hero's one move is an aimed area attack (0.2 s of
// wind-up, the "Meteor" pattern) and which knows a "Target" enemy; `area`
// keeps the attack's settings.
bool OpenAreaAttackArena(ComboArena& arena, AreaAttackSettingsRecord& area)
{
    // The caller keeps this record by reference because it later compares the started pattern with
    // area.pattern. Both fields must be filled in before BuildAreaAttackSettings reads them.
    area.windupTime = 0.2f;
    area.pattern = arena.kit.AddPattern("Meteor");
    arena.kit.AddFighter("Target", FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                                 FighterBody(EntityKind::Enemy), 50.0f));
    return arena.Open(ComboRoots({ComboMoveNode(1, 4, BuildAreaAttackSettings(area))})) != nullptr;
}

TEST(ComboMovesTest, AnAreaAttackAimsAtItsTargetAndKeepsTheLastPointWhenItIsGone)
{
    AreaAttackSettingsRecord area;
    ComboArena arena;
    ASSERT_TRUE(OpenAreaAttackArena(arena, area));
    Entity* target =
        arena.sim.SpawnFighter("DATA:Entities\\Target.entity", Vector3(26.0f, 4.0f, 0.0f));
    ASSERT_NE(target, nullptr);
    arena.sim.Step(10);
    // The target is set by hand, so this test does not depend on the hero finding a foe in reach
    // by itself.
    arena.ComboOf(*arena.hero)->SetComboTarget(target->GetId());
    // Each aim fires its pattern once, at the point aimed at, facing right.
    const auto aimAndFire = [&](const char* what)
    {
        // A failed ASSERT inside the lambda returns from the lambda, not from the test, so the
        // trace text tells which of the two shots failed.
        SCOPED_TRACE(what);
        // The list of starts is not tied to one shot, so it is emptied first; otherwise the second
        // call would find two entries.
        PatternStarts().clear();
        arena.Tap(kComboMovesButtonA);
        const auto* move = dynamic_cast<const AreaAttack*>(arena.Move());
        ASSERT_NE(move, nullptr);
        EXPECT_FLOAT_EQ(move->GetTargetPoint().x, 26.0f);
        // The lane depth is the target's y, 4.0 here, kept apart from the x it is aimed at.
        EXPECT_FLOAT_EQ(move->GetTargetLaneDepth(), 4.0f);
        EXPECT_EQ(ComboVisuals(*arena.hero).GetAnimation(), HashName("Aim"));
        // The 0.2 s wind-up is 12 steps, so 20 cover the wind-up, the shot and the return from the
        // combo state.
        arena.sim.Step(20);
        EXPECT_NE(StateOf(*arena.hero), Combo::kId);
        ASSERT_EQ(PatternStarts().size(), 1u);
        const PatternStart& start = PatternStarts()[0];
        EXPECT_EQ(start.pattern, arena.kit.Pattern(area.pattern));
        EXPECT_EQ(start.name, kAnimIdle);
        EXPECT_FLOAT_EQ(start.position.x, move->GetTargetPoint().x);
        EXPECT_FLOAT_EQ(start.position.y, move->GetTargetPoint().y);
        EXPECT_FLOAT_EQ(start.position.z, move->GetTargetPoint().z);
        EXPECT_TRUE(start.facingRight);
        EXPECT_EQ(start.ownerId, arena.hero->GetId());
    };
    aimAndFire("at the target");
    // The target is gone: the next aim keeps the last point.
    arena.sim->RemoveEntity(target->GetId());
    arena.sim.Step(2);
    aimAndFire("at the last point");
}

// Nobody sets a player's combo target: its aimed attack aims at the foe in
// reach when it starts, and with none, and nothing aimed at before, where the
// player stands (never the world's origin).
TEST(ComboMovesTest, APlayersAreaAttackAimsAtTheFoeInReachElseWhereItStands)
{
    struct Case
    {
        const char* what;
        bool foe;
        float aimedX;
    };
    const Case cases[] = {
        {"a foe in reach", true, 21.0f},
        {"nothing in reach", false, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AreaAttackSettingsRecord area;
        ComboArena arena;
        ASSERT_TRUE(OpenAreaAttackArena(arena, area));
        Entity* foe = nullptr;
        if (c.foe)
        {
            foe =
                arena.sim.SpawnFighter("DATA:Entities\\Target.entity", Vector3(21.0f, 0.0f, 0.0f));
            ASSERT_NE(foe, nullptr);
        }
        arena.sim.Step(10);
        // Taken after the bodies have settled, just before the shot, so the aim can be held to
        // 0.05 of where the foe really stands.
        const float foeX = foe != nullptr ? foe->GetPosition().x : 0.0f;
        const float heroX = arena.hero->GetPosition().x;
        PatternStarts().clear();
        arena.Tap(kComboMovesButtonA);
        const auto* move = dynamic_cast<const AreaAttack*>(arena.Move());
        ASSERT_NE(move, nullptr);
        EXPECT_NEAR(move->GetTargetPoint().x, c.foe ? foeX : heroX, 0.05f);
        // This looser check ties the point to the planned spot, about 21 with a foe and 20
        // without, so an aim at the world's origin would fail.
        EXPECT_NEAR(move->GetTargetPoint().x, c.aimedX, 0.5f);
        EXPECT_FLOAT_EQ(move->GetTargetLaneDepth(), 0.0f);
        // Starting the move also stores the foe it found as the combo target; 0 means that there
        // is none.
        EXPECT_EQ(arena.ComboOf(*arena.hero)->GetComboTarget(), foe != nullptr ? foe->GetId() : 0);
        arena.sim.Step(20);
        ASSERT_EQ(PatternStarts().size(), 1u);
        EXPECT_FLOAT_EQ(PatternStarts()[0].position.x, move->GetTargetPoint().x);
    }
}

TEST(ComboMovesTest, AnInvulnerableTauntWithoutTheHealthExtensionOnlyTaunts)
{
    // The kit's fighters carry a stand-in health extension of their own kind.
    TauntSettingsRecord taunt;
    taunt.invulnerable = true;
    taunt.duration = 0.25f;
    ComboArena arena;
    ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(1, 8, BuildTauntSettings(taunt))})), nullptr);
    arena.Tap(kComboMovesButtonA);
    ASSERT_NE(dynamic_cast<const Taunt*>(arena.Move()), nullptr);
    EXPECT_EQ(ComboVisuals(*arena.hero).GetAnimation(), HashName("Taunt"));
    // The taunt lasts 0.25 s, or 15 steps, and one more takes the hero back to idle.
    arena.sim.Step(16);
    EXPECT_EQ(StateOf(*arena.hero), EntityStateId::kIdle);
}

// A player with the real health extension whose A taunts invulnerably and
// whose B taunts without it.
class TauntTest : public HealthFixture
{
protected:
    static constexpr const char* kTaunter = "DATA:Entities\\Taunter.entity";

    void AddFixtures() override
    {
        // The base fixture's entries are added first, and the taunter then joins them in the same
        // kit.
        HealthFixture::AddFixtures();
        TauntSettingsRecord guarded;
        guarded.invulnerable = true;
        guarded.duration = 0.5f;
        // Copied from the guarded taunt, so the two moves differ in the one flag under test and
        // share their duration.
        TauntSettingsRecord open = guarded;
        open.invulnerable = false;
        HealthRecord health;
        // Three points of health let a strike of 1 show as 2 without killing the fighter.
        health.baseHealth = 3.0f;
        kit.Add("Entities/Taunter.entity",
                BuildEntityFile(ComboHealthFighterRecord(
                    EntityKind::Player,
                    ComboRoots({ComboMoveNode(1, 8, BuildTauntSettings(guarded)),
                                ComboMoveNode(2, 8, BuildTauntSettings(open))}),
                    health)));
    }

    static DamageList Strike(float amount)
    {
        DamageList list;
        DamageEntry entry;
        entry.type = DamageType::kFirst;
        entry.amount = amount;
        list.entries.push_back(entry);
        return list;
    }

    // Held as a member so that it lasts as long as the fixture, covering both the spawning and the
    // steps of a test.
    ScopedExtensionTemplate combo{ExtensionType::Combo, GetComboExtensionTemplateCreator()};
};

TEST_F(TauntTest, AnInvulnerableTauntTakesNoDamageForItsDurationAndDoesNotBlink)
{
    for (int32_t button : {kComboMovesButtonA, kComboMovesButtonB})
    {
        const bool invulnerable = button == kComboMovesButtonA;
        SCOPED_TRACE(invulnerable);
        // Each pass begins with fresh fighters, so health lost in one does not carry over to the
        // next.
        Clear();
        Entity& hero = Standing(kTaunter, 20.0f);
        Entity& foe = Standing(kFoe, 23.0f);
        HealthExtension* health = HealthExtOf(hero);
        ASSERT_NE(health, nullptr);
        HoldButton(hero, button);
        sim.Step();
        ReleaseButton(hero, button);
        ASSERT_EQ(StateOf(hero), Combo::kId);
        EXPECT_EQ(health->IsInvulnerable(), invulnerable);
        // No blinking: the taunting fighter stays in sight all along.
        for (int32_t i = 0; i < 10; ++i)
        {
            // A counter of -1 means that no blinking is under way; the full alpha beside it
            // confirms that on screen.
            EXPECT_EQ(health->GetBlinkCounter(), -1);
            EXPECT_FLOAT_EQ(ComboVisuals(hero).GetAlpha(), 1.0f);
            sim.Step();
        }
        // The strike comes after 11 steps, well within the 30 that the 0.5 s taunt lasts.
        HitWith(hero, foe, Strike(1.0f), false);
        sim.Step();
        EXPECT_FLOAT_EQ(hero.GetPools().Get(PoolId::Health, 0.0f), invulnerable ? 3.0f : 2.0f);
        // The unguarded taunt has already shown that the same strike costs one point, so the check
        // of the end applies to the guarded one alone.
        if (!invulnerable)
        {
            continue;
        }
        // Half a second after the taunt began it is over.
        sim.Step(19);
        // By now 1 + 10 + 1 + 19 = 31 steps have run, one more than the taunt's 30.
        EXPECT_FALSE(health->IsInvulnerable());
        HitWith(hero, foe, Strike(1.0f), false);
        sim.Step();
        // The first strike was refused and this one counts, so health goes from 3 to 2.
        EXPECT_FLOAT_EQ(hero.GetPools().Get(PoolId::Health, 0.0f), 2.0f);
    }
}

} // namespace
