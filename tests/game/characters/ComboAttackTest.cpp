/*
 * Runs one attack at a time through a simulated fighter and checks, step by step, its phases,
 * animation speed, hits and body motion. A test fills an AttackSettingsRecord, wraps it as a root
 * node, opens the arena on that tree, then taps or holds a button and steps the simulation. The
 * running attack is fetched again from the arena's current move after a step, so a null result
 * doubles as the sign that it has ended. Hits are counted as area attacks started since a count
 * taken earlier in the test. Fighter files go into the kit before the arena opens; entities are
 * spawned from them afterwards.
 */
#include "game/characters/ComboAttack.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/EntityManager.h"
#include "support/ComboTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Nodes of input kind 1, the kind AttackTree gives its root, answer to this button.
constexpr int32_t kComboAttackButtonA = 3;
// Length of a simulation step in seconds. Times in the settings turn into step counts through it:
// 0.6 s is 36 steps.
constexpr float kStep = 1.0f / 60.0f;

// The root has no children, and its state kind 0 is what makes the running move an Attack.
ComboTreeRecord AttackTree(const AttackSettingsRecord& attack)
{
    return ComboRoots({ComboMoveNode(1, 0, BuildAttackSettings(attack))});
}

// A travelling attack that strikes on contact and goes on through bodies.
AttackSettingsRecord TravellingAttack(float distance)
{
    // At a lunge speed of 6, a distance of 7 takes about 1.2 s, so the end time of 3 s lies well
    // beyond the travel. The hit box is shorter than the 1.0 and 1.5 units between the targets in
    // the tests below.
    AttackSettingsRecord attack;
    attack.travelDistance = distance;
    attack.lungeSpeed = 6.0f;
    attack.hit.length = 0.5f;
    attack.hitForward = 0.2f;
    attack.stopOnHit = false;
    attack.endTime = 3.0f;
    return attack;
}

// A fighter's body struck by a player's attacks, but no obstacle to a
// travelling one.
PhysicsBodyRecord PassThroughBody(int32_t kind)
{
    // Only the collision group is changed. The rest stays as FighterBody makes it for the kind,
    // which still decides whose attacks can strike the body.
    PhysicsBodyRecord body = FighterBody(kind);
    body.collisionGroup = 6;
    return body;
}

// GoogleTest builds a new fixture for each test, so the arena and its count of attacks start
// fresh. The test that expects a count of exactly 1 without taking an earlier count depends on
// this.
class ComboAttackTest : public ::testing::Test
{
protected:
    // Tests assert the result, because the code after it dereferences arena.hero.
    bool Open(const AttackSettingsRecord& attack)
    {
        return arena.Open(AttackTree(attack)) != nullptr;
    }
    // Null both when no move is running and when the current move is of another class. Loops use
    // it as their end condition and must ask again after a step, since the step may have ended the
    // attack.
    const Attack* RunningAttack() const { return dynamic_cast<const Attack*>(arena.Move()); }
    // The cast is unchecked: the arena must be open and its hero must carry a visuals extension.
    const VisualsExtension& Visuals() const
    {
        return *static_cast<const VisualsExtension*>(
            arena.hero->GetExtension(ExtensionType::Visuals));
    }
    // The start record holds only a checksum, which is looked up to get the full description. Call
    // it only after an attack has started, as it reads the front record without checking that
    // there is one.
    const AreaAttackDescription& LastHit()
    {
        return FindAreaAttackDescription(
            arena.sim->GetAreaAttacks().GetStartRecords().front().descriptionCrc);
    }

    ComboArena arena;
};

TEST_F(ComboAttackTest, ATimedAttackWindsUpSwingsHitsOncePausesAndRecovers)
{
    AttackSettingsRecord attack;
    attack.hit.length = 2.0f;
    attack.hitForward = 0.75f;
    ASSERT_TRUE(Open(attack));
    const float startX = arena.hero->GetPosition().x;
    arena.Tap(kComboAttackButtonA);
    const Attack* move = RunningAttack();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetPhase(), Attack::Phase::Windup);
    EXPECT_EQ(Visuals().GetAnimation(), kAnimAction01);
    EXPECT_EQ(Visuals().GetAnimationMode(), Attack::kAnimationMode);
    // The wind-up animation is stretched over one step more than its 0.2 s: 0.2 / (0.2 + 1/60) is
    // about 0.923, just under normal speed.
    EXPECT_NEAR(Visuals().GetAnimationSpeed(), 0.2f / (0.2f + kStep), 1e-5f);

    // Phases in order 1, 3, 2; exactly one hit, when the swing ends.
    std::vector<Attack::Phase> phases = {move->GetPhase()};
    const uint32_t before = arena.AttacksStarted();
    // Stays at -1 until the hit is seen. Steps are counted from 1, so a value of 0 or more means
    // the hit has happened.
    int32_t hitStep = -1;
    float hitX = 0.0f;
    int32_t steps = 0;
    std::vector<float> speedsAfterHit;
    std::vector<float> timersAfterHit;
    // The limit of 120 steps, two seconds, makes an attack that never ends fail the checks below
    // instead of hanging the test.
    while (RunningAttack() != nullptr && steps < 120)
    {
        arena.sim.Step();
        ++steps;
        if (const Attack* a = RunningAttack())
        {
            if (a->GetPhase() != phases.back())
            {
                phases.push_back(a->GetPhase());
            }
            if (hitStep < 0 && arena.AttacksStarted() != before)
            {
                hitStep = steps;
                hitX = arena.hero->GetPosition().x;
                // Read in the step in which the new area attack first shows, so the swing must
                // already have run past 0.4 s by then.
                EXPECT_GT(a->GetTimer(), 0.4f);
            }
            // The step of the hit itself fills index 0. Indices 1 to 3 are then the frozen steps
            // and index 4 the one that resumes.
            if (hitStep >= 0 && speedsAfterHit.size() < 5)
            {
                speedsAfterHit.push_back(Visuals().GetAnimationSpeed());
                timersAfterHit.push_back(a->GetTimer());
            }
        }
    }
    EXPECT_EQ(phases, (std::vector<Attack::Phase>{Attack::Phase::Windup, Attack::Phase::Active,
                                                  Attack::Phase::Recovery}));
    EXPECT_EQ(arena.AttacksStarted(), before + 1);
    // The front start record is read next, and without a hit it would not be this attack's.
    ASSERT_GT(hitStep, 0);
    const AreaAttackStartRecord& record = arena.sim->GetAreaAttacks().GetStartRecords().front();
    EXPECT_EQ(record.attackerId, arena.hero->GetId());
    EXPECT_TRUE(record.facingRight);
    // Ahead of where the lunge had taken it.
    EXPECT_GT(hitX, startX);
    // The hit is centred hitForward, 0.75, ahead of where the hero stood in that step, on the side
    // it faces.
    EXPECT_NEAR(record.position.x, hitX + 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(LastHit().length, 2.0f);

    // The hit pause: frozen for three steps, resumed on the fourth, and the
    // attack's own time stands still through all four.
    ASSERT_EQ(speedsAfterHit.size(), 5u);
    EXPECT_EQ(speedsAfterHit[1], 0.0f);
    EXPECT_EQ(speedsAfterHit[2], 0.0f);
    EXPECT_EQ(speedsAfterHit[3], 0.0f);
    EXPECT_EQ(speedsAfterHit[4], 1.0f);
    EXPECT_EQ(timersAfterHit[1], timersAfterHit[4]);
    EXPECT_EQ(StateOf(*arena.hero), EntityStateId::kIdle);
    // 0.6 s of attack plus the four paused steps.
    EXPECT_NEAR(steps, 36 + 4, 2);
}

TEST_F(ComboAttackTest, TheChargeWindowDecidesTheRelease)
{
    struct Case
    {
        const char* name;
        // Steps the button stays down after the one that starts the attack. 200 steps, over three
        // seconds, outlast the charge.
        int32_t heldSteps;
        // When false, a full charge releases itself as a normal swing. When true, the attack goes
        // on charging while the button is down.
        bool holdAtFullCharge;
        Attack::ChargeResult result;
    };
    // A charge of one second: 51 steps is 0.85, 30 is 0.5, 3 is 0.05.
    const Case cases[] = {
        {"strong", 51, false, Attack::ChargeResult::Strong},
        {"normal", 30, false, Attack::ChargeResult::Normal},
        {"too early", 3, false, Attack::ChargeResult::Failed},
        {"full charge releases itself", 200, false, Attack::ChargeResult::Normal},
        {"held at full charge", 200, true, Attack::ChargeResult::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A case opens a tree of its own, so it needs its own arena instead of the fixture's.
        ComboArena local;
        AttackSettingsRecord attack;
        attack.chargeTime = 1.0f;
        attack.holdAtFullCharge = c.holdAtFullCharge;
        attack.hit.length = 2.0f;
        // Differs from the normal length of 2 so that the length of the hit tells which of the two
        // was used.
        attack.strongHit.length = 3.0f;
        attack.strongPattern = local.kit.AddPattern("Burst");
        ASSERT_NE(local.Open(AttackTree(attack)), nullptr);
        HoldButton(*local.hero, kComboAttackButtonA);
        local.sim.Step();
        const auto* move = dynamic_cast<const Attack*>(local.Move());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->GetPhase(), Attack::Phase::Charge);
        Attack::ChargeResult result = Attack::ChargeResult::None;
        // The result is read before the phase is checked, so an attack that leaves the charge by
        // itself has its result stored before the loop breaks.
        for (int32_t i = 1; i <= c.heldSteps && local.Move() == move; ++i)
        {
            result = move->GetChargeResult();
            if (move->GetPhase() != Attack::Phase::Charge)
            {
                break;
            }
            local.sim.Step();
        }
        if (c.holdAtFullCharge)
        {
            EXPECT_EQ(local.Move(), move);
            EXPECT_EQ(move->GetPhase(), Attack::Phase::Charge);
            EXPECT_EQ(result, c.result);
            continue;
        }
        ReleaseButton(*local.hero, kComboAttackButtonA);
        const float releasedAt = local.hero->GetPosition().x;
        // In the self-releasing case the loop has just stopped at the end of the charge, so its
        // hit still lies ahead of this count.
        const uint32_t before = local.AttacksStarted();
        local.sim.Step();
        if (local.Move() == move)
        {
            result = move->GetChargeResult();
        }
        else if (result == Attack::ChargeResult::None)
        {
            // A failed release ends the attack within the step, so there is no running move left
            // to ask. A missing result therefore counts as Failed.
            result = Attack::ChargeResult::Failed;
        }
        EXPECT_EQ(result, c.result);
        if (c.result == Attack::ChargeResult::Failed)
        {
            // Released outside both windows: no swing at all.
            EXPECT_EQ(local.Move(), nullptr);
            // Another second of steps gives a late swing or pattern time to show up.
            local.sim.Step(60);
            EXPECT_EQ(local.AttacksStarted(), before);
            EXPECT_TRUE(PatternStarts().empty());
            continue;
        }
        for (int32_t i = 0; i < 60 && local.AttacksStarted() == before; ++i)
        {
            local.sim.Step();
        }
        ASSERT_EQ(local.AttacksStarted(), before + 1);
        const float length =
            FindAreaAttackDescription(
                local.sim->GetAreaAttacks().GetStartRecords().front().descriptionCrc)
                .length;
        EXPECT_FLOAT_EQ(length, c.result == Attack::ChargeResult::Strong ? 3.0f : 2.0f);
        // Only a strong swing starts the strong pattern, once, where it swung.
        if (c.result != Attack::ChargeResult::Strong)
        {
            EXPECT_TRUE(PatternStarts().empty());
            continue;
        }
        ASSERT_EQ(PatternStarts().size(), 1u);
        const PatternStart& start = PatternStarts()[0];
        EXPECT_EQ(start.pattern, local.kit.Pattern(attack.strongPattern));
        // Two null pointers would also pass the comparison above, so null is ruled out separately.
        EXPECT_NE(start.pattern, nullptr);
        EXPECT_EQ(start.name, kAnimIdle);
        EXPECT_NEAR(start.position.x, releasedAt, 0.01f);
        EXPECT_TRUE(start.facingRight);
        EXPECT_EQ(start.ownerId, local.hero->GetId());
        EXPECT_EQ(start.side, EntityKind::Player);
    }
}

TEST_F(ComboAttackTest, ATravellingAttackStrikesEachBodyOnceWithAPauseEach)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        arena.kit.AddFighter("Dummy" + std::to_string(i),
                             FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                           PassThroughBody(EntityKind::Enemy), 50.0f));
    }
    ASSERT_TRUE(Open(TravellingAttack(7.0f)));
    std::vector<uint16_t> dummies;
    for (int32_t i = 0; i < 3; ++i)
    {
        // The bodies stand at x 22, 23.5 and 25, in the order of their spawning.
        Entity* dummy =
            arena.sim.SpawnFighter(("DATA:Entities\\Dummy" + std::to_string(i) + ".entity").c_str(),
                                   Vector3(22.0f + 1.5f * static_cast<float>(i), 0.0f, 0.0f));
        ASSERT_NE(dummy, nullptr);
        dummies.push_back(dummy->GetId());
    }
    arena.sim.Step(10);
    const uint32_t before = arena.AttacksStarted();
    arena.Tap(kComboAttackButtonA);
    const Attack* move = RunningAttack();
    ASSERT_NE(move, nullptr);
    int32_t pausedSteps = 0;
    for (int32_t i = 0; i < 240 && RunningAttack() != nullptr; ++i)
    {
        arena.sim.Step();
        if (RunningAttack() != nullptr && Visuals().GetAnimationSpeed() == 0.0f)
        {
            ++pausedSteps;
        }
        // Stops while the attack is still the current move, once the sweep has filled its hit
        // list.
        if (move->GetPhase() == Attack::Phase::Recovery)
        {
            break;
        }
    }
    EXPECT_EQ(arena.AttacksStarted(), before + 3);
    std::vector<uint16_t> struck = move->GetHitList();
    // Only the hit list is sorted; dummies stays in spawn order. The two match because later
    // spawns have higher ids.
    std::sort(struck.begin(), struck.end());
    EXPECT_EQ(struck, dummies);
    // Three bodies with three frozen steps each give 9, the same pause as the three zero speeds
    // after a timed attack's hit.
    EXPECT_EQ(pausedSteps, 3 * 3);
}

TEST_F(ComboAttackTest, ATravellingAttackPassesTheDeadAndItsOwnKindAndStrikesAPropOnce)
{
    const PhysicsBodyRecord enemyBody = PassThroughBody(EntityKind::Enemy);
    arena.kit.AddFighter(
        "Corpse", FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, enemyBody, 50.0f));
    arena.kit.AddFighter(
        "Live", FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, enemyBody, 50.0f));
    arena.kit.AddFighter("Friend", FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                                 PassThroughBody(EntityKind::Player), 50.0f));
    // The prop shares the enemies' body, so its entity kind and its breakable extension set it
    // apart, not its collision.
    EntityRecord prop =
        FighterRecord(EntityKind::Object, ReplicationMode::HostOwned, enemyBody, 0.0f);
    prop.extensions.push_back({KitBreakableTemplate::kType, VersionOnlyBody()});
    arena.kit.AddFighter("Prop", prop);
    ASSERT_TRUE(Open(TravellingAttack(6.0f)));
    std::vector<Entity*> path;
    // Corpse, friend, prop and live enemy stand at x 21.5, 22.5, 23.5 and 24.5. With the live
    // enemy last, striking it shows that the sweep went through the other three.
    float x = 21.5f;
    for (const char* name : {"Corpse", "Friend", "Prop", "Live"})
    {
        path.push_back(arena.sim.SpawnFighter(
            (std::string("DATA:Entities\\") + name + ".entity").c_str(), Vector3(x, 0.0f, 0.0f)));
        ASSERT_NE(path.back(), nullptr) << name;
        x += 1.0f;
    }
    Entity& corpse = *path[0];
    // The corpse counts as dead through this state alone; its health is left untouched.
    corpse.GetStateMachine().AddState(std::make_unique<TestState>(&corpse, EntityStateId::kDeath));
    corpse.RequestState(EntityStateId::kDeath, 0.0f);
    arena.sim.Step(10);
    // The requested state is entered during the steps above, and the attack must not start before
    // that.
    ASSERT_TRUE(corpse.IsInState(EntityStateId::kDeath));
    const uint32_t before = arena.AttacksStarted();
    arena.Tap(kComboAttackButtonA);
    const Attack* move = RunningAttack();
    ASSERT_NE(move, nullptr);
    for (int32_t i = 0; i < 240 && RunningAttack() != nullptr; ++i)
    {
        arena.sim.Step();
        if (move->GetPhase() == Attack::Phase::Recovery)
        {
            break;
        }
    }
    // A sweep that fell short would also leave bodies unstruck, so the hero must have gone past
    // the last one before the counts mean anything.
    ASSERT_GT(arena.hero->GetPosition().x, path[3]->GetPosition().x);
    // The prop once, however long the sweep stays on it, and the live enemy.
    EXPECT_EQ(arena.AttacksStarted(), before + 2);
    // Compared unsorted: the list keeps the order of the strikes, and the prop at 23.5 comes
    // before the enemy at 24.5.
    EXPECT_EQ(move->GetHitList(), (std::vector<uint16_t>{path[2]->GetId(), path[3]->GetId()}));
}

TEST_F(ComboAttackTest, AnAirAttackHangsAndKeepsItsLungeThroughTheHit)
{
    AttackSettingsRecord attack;
    attack.lungeSpeed = 4.0f;
    // Only a lift above 0 lifts; this one does nothing.
    attack.liftSpeed = -3.0f;
    ComboNodeRecord node = ComboMoveNode(1, 0, BuildAttackSettings(attack));
    // With the flag left on, the node would be refused in the air and no attack would start.
    node.needsGround = false;
    ASSERT_NE(arena.Open(ComboRoots({node})), nullptr);
    Entity& hero = *arena.hero;
    PhysicsExtension& body = *BodyOf(&hero);
    // Kept for the end of the test: the attack sets gravity to 0 while it runs and has to give
    // this value back.
    const float gravity = body.GetGravity();
    body.SetVelocityZ(12.0f);
    arena.sim.Step(8);
    ASSERT_FALSE(body.IsOnGround());
    HoldStick(hero, 1.0f);
    arena.Tap(kComboAttackButtonA);
    ASSERT_NE(RunningAttack(), nullptr);
    EXPECT_FLOAT_EQ(body.GetGravity(), 0.0f);
    const float height = hero.GetPosition().z;
    const uint32_t before = arena.AttacksStarted();
    for (int32_t i = 0; i < 60 && arena.AttacksStarted() == before; ++i)
    {
        arena.sim.Step();
        EXPECT_NEAR(hero.GetPosition().z, height, 1e-4f);
    }
    ASSERT_EQ(arena.AttacksStarted(), before + 1);
    // Airborne, the hit does not stop the lunge.
    EXPECT_FLOAT_EQ(body.GetVelocity().x, 4.0f);
    // Neither what is left of the jump's upward speed of 12 nor the lift of -3 may show here.
    EXPECT_FLOAT_EQ(body.GetVelocity().z, 0.0f);
    ReleaseStick(hero);
    // One second lets the attack end and the hero fall back to the floor.
    arena.sim.Step(60);
    EXPECT_FLOAT_EQ(body.GetGravity(), gravity);
    EXPECT_TRUE(body.IsOnGround());
}

TEST_F(ComboAttackTest, APressDuringTheChargeQueuesNothing)
{
    AttackSettingsRecord charged;
    charged.chargeTime = 1.0f;
    charged.chainTime = 0.0f;
    ComboNodeRecord node = ComboMoveNode(1, 0, BuildAttackSettings(charged));
    // Nothing stands in reach, and that alone would stop a follow-up. The flag removes this
    // reason, so only the charge can keep the press from being queued.
    node.chainsWithoutTarget = true;
    node.children = {ComboMoveNode(2, 0, BuildAttackSettings({}))};
    ASSERT_NE(arena.Open(ComboRoots({node})), nullptr);
    HoldButton(*arena.hero, kComboAttackButtonA);
    arena.sim.Step();
    const Attack* move = RunningAttack();
    ASSERT_NE(move, nullptr);
    arena.sim.Step(5);
    arena.Tap(4);
    // Together with the steps before it this makes about 30, half of the one-second charge, so the
    // release gives a normal swing.
    arena.sim.Step(24);
    ASSERT_EQ(move->GetPhase(), Attack::Phase::Charge);
    EXPECT_FALSE(move->IsChainQueued());
    ReleaseButton(*arena.hero, kComboAttackButtonA);
    int32_t steps = 0;
    while (arena.hero->IsInState(Combo::kId) && steps < 120)
    {
        arena.sim.Step();
        ++steps;
    }
    // The normal swing ran to its end; the child never started.
    EXPECT_EQ(arena.ComboOf(*arena.hero)->GetCurrentNode(),
              arena.ComboOf(*arena.hero)->GetComboTemplate()->GetRoots()[0].get());
    EXPECT_EQ(StateOf(*arena.hero), EntityStateId::kIdle);
}

TEST_F(ComboAttackTest, TimesThatRunBackwardsPlayTheAnimationForwardAtSpeedOne)
{
    // The hit comes before the end of the wind-up, the end before the hit.
    AttackSettingsRecord attack;
    // The swing would last 0.2 - 0.4 = -0.2 s and the recovery 0.1 - 0.2 = -0.1 s. No playing
    // speed can be derived from such spans, so the speed must be 1.
    attack.windupTime = 0.4f;
    attack.hitTime = 0.2f;
    attack.endTime = 0.1f;
    ASSERT_TRUE(Open(attack));
    arena.Tap(kComboAttackButtonA);
    const Attack* move = RunningAttack();
    ASSERT_NE(move, nullptr);
    std::vector<Attack::Phase> phases;
    for (int32_t i = 0; i < 60 && RunningAttack() != nullptr; ++i)
    {
        const Attack::Phase phase = move->GetPhase();
        arena.sim.Step();
        if (RunningAttack() != nullptr && move->GetPhase() != phase)
        {
            phases.push_back(move->GetPhase());
            EXPECT_FLOAT_EQ(Visuals().GetAnimationSpeed(), 1.0f);
        }
    }
    // Only changes of phase are recorded, so the wind-up in which the attack starts is not in the
    // list.
    EXPECT_EQ(phases, (std::vector<Attack::Phase>{Attack::Phase::Active, Attack::Phase::Recovery}));
    EXPECT_EQ(arena.AttacksStarted(), 1u);
}

TEST_F(ComboAttackTest, AProjectileAttackThrowsAndNeverStartsAQueuedChain)
{
    AttackSettingsRecord attack;
    // The projectile is an entity spawned from this template, so a throw shows as one more entity
    // in the manager.
    attack.projectile = CharacterKit::kBrute;
    attack.projectileForward = 1.5f;
    attack.chainTime = 0.0f;
    ComboNodeRecord node = ComboMoveNode(1, 0, BuildAttackSettings(attack));
    node.chainsWithoutTarget = true;
    node.children = {ComboMoveNode(1, 0, BuildAttackSettings({}))};
    ASSERT_NE(arena.Open(ComboRoots({node})), nullptr);
    const size_t entities = arena.sim->GetEntityManager().GetEntities().size();
    arena.Tap(kComboAttackButtonA);
    const Attack* move = RunningAttack();
    ASSERT_NE(move, nullptr);
    arena.sim.Step(2);
    arena.Tap(kComboAttackButtonA);
    EXPECT_TRUE(move->IsChainQueued());
    const uint32_t before = arena.AttacksStarted();
    int32_t steps = 0;
    while (arena.hero->IsInState(Combo::kId) && steps < 120)
    {
        arena.sim.Step();
        ++steps;
    }
    // A queued child waits for its parent's hit. A throw does not count as one, so the child is
    // still waiting when the attack ends.
    EXPECT_FALSE(move->HasSpawnedHit());
    EXPECT_EQ(arena.AttacksStarted(), before);
    EXPECT_EQ(arena.sim->GetEntityManager().GetEntities().size(), entities + 1);
    // The whole attack ran to its end; the queued child never started.
    EXPECT_NEAR(steps, 36, 3);
    // The current node moves to the child when it is queued, not when it starts, so this shows the
    // queueing and the step count above shows that nothing followed.
    EXPECT_EQ(arena.ComboOf(*arena.hero)->GetCurrentNode(),
              arena.ComboOf(*arena.hero)->GetComboTemplate()->GetRoots()[0]->children[0].get());
}

} // namespace
