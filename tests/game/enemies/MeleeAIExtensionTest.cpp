// The melee AI on the fixture level with real players (melee targets), the
// real target assignment and enemies whose combo trees start an attack on
// every button the AI presses. The view at the start spans x 17.5 to 22.5
// (the margins 15.5 to 24); the shared generator is seeded by each test.
#include "game/enemies/MeleeAIExtension.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/Rng.h"
#include "game/characters/MeleeTargetExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/AIStateMachine.h"
#include "game/enemies/AIStates.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/EnemyTargetAssignment.h"
#include "game/simulation/EntityManager.h"
#include "support/EnemyTestKit.h"

namespace
{

using namespace fjtest;

// These are the values RunningComboInput reports, with -1 when no combo runs. The tests expect
// button 5 for a plain strike, 6 for the opening strike and 8 for the announcement.
constexpr int32_t kInputButton5 = 3;
constexpr int32_t kInputButton6 = 4;
constexpr int32_t kInputButton8 = 7;

class MeleeAIExtensionTest : public ::testing::Test
{
protected:
    // Registers four enemies before the kit loads: the raider, the unarmed and the bodiless one
    // share the first record, and only the brute takes the second. A test that compares two
    // settings therefore passes both and spawns raider and brute.
    void Load(const formats::MeleeAIRecord& first = {}, const formats::MeleeAIRecord& second = {})
    {
        raider = kit.AddMelee("Raider", first);
        brute = kit.AddMelee("RaiderBrute", second);
        // Swaps the record's last extension for the melee AI, which leaves an enemy that has the
        // AI but no combo tree. Erasing at end() - 1 requires that the record has at least one
        // extension.
        formats::EntityRecord bare = EnemyRecord(0, {});
        bare.extensions.erase(bare.extensions.end() - 1);
        bare.extensions.push_back(
            {static_cast<uint8_t>(MeleeAIExtension::kType), formats::BuildMeleeAIRecord(first)});
        unarmed = kit.AddEntity("Unarmed", bare);
        // A melee enemy without a body: its record with the physics one taken
        // out.
        formats::EntityRecord ghost =
            EnemyRecord(MeleeAIExtension::kType, formats::BuildMeleeAIRecord(first));
        // Erasing invalidates the iterator, so the loop has to leave right after it.
        for (auto it = ghost.extensions.begin(); it != ghost.extensions.end(); ++it)
        {
            if (it->type == ExtensionType::Physics)
            {
                ghost.extensions.erase(it);
                break;
            }
        }
        bodiless = kit.AddEntity("Bodiless", ghost);
        kit.Load();
        // The simulation is opened only after the kit has loaded, and its context, with the
        // generator, is reached only after that. The fixed seed makes the AI's draws repeat from
        // run to run.
        sim.Open(kit.characters.kit);
        sim->GetContext().rng.Seed(1234);
    }
    // Includes one step, so the enemy has already been through an update when the caller first
    // looks at it.
    Entity* SpawnEnemy(const std::string& path, const Vector3& at)
    {
        Entity* enemy = sim.Spawn(path.c_str(), at);
        sim.Step();
        return enemy;
    }
    // Steps until the condition holds, at most `limit` steps; the condition
    // is also checked before the first step.
    bool StepUntil(const std::function<bool()>& done, int32_t limit = 600)
    {
        // The condition is tested again after the loop, so one that comes true on the very last
        // step still counts. Conditions should have no side effects, as they run more than once.
        for (int32_t i = 0; i < limit && !done(); ++i)
        {
            sim.Step();
        }
        return done();
    }
    // This is the state of the AI's own machine, such as MeleeAttack or Idle. It is separate from
    // the entity's character state, such as Hit or KnockDown, which IsInState reads.
    static int32_t AIStateOfEntity(const Entity* enemy)
    {
        return AIOf<MeleeAIExtension>(enemy)->GetStateMachine().GetCurrentId();
    }
    // The AI's own registered state of that id.
    template <class State> static State* StateOf(const Entity* enemy, int32_t id)
    {
        // Gives null when the id is not registered or belongs to another class, so callers check
        // it before use. The state is the one the machine itself runs, not a copy, and changes
        // made to it stay.
        return dynamic_cast<State*>(AIOf<MeleeAIExtension>(enemy)->GetStateMachine().FindState(id));
    }
    // One update of the state alone, on input cleared as the AI clears it;
    // the input it leaves.
    const ControllerInput& RunState(Entity& enemy, AIState& state)
    {
        // Buttons or sticks left from an earlier update would otherwise be taken for this one's
        // output.
        enemy.GetInput().Reset(true);
        enemy.GetInput().ResetSticks();
        state.Update(ObjectId(), sim.buffer, nullptr);
        // Returns the entity's live input, not a copy. A second RunState on the same enemy
        // overwrites what the first reference shows, so each result must be checked before the
        // next call.
        return enemy.GetInput();
    }
    // Puts the entity into a bare state of that id (the fixture fighters
    // have no health extension to give them Hit or KnockDown).
    void Enter(Entity& entity, int32_t id)
    {
        // A state the entity already has is kept; the bare one is added only where it is missing.
        if (!entity.HasState(id))
        {
            entity.GetStateMachine().AddState(std::make_unique<TestState>(&entity, id));
        }
        // The request is followed by a step so that it can take effect, and that step moves the
        // whole simulation on. Tests therefore set position and cooldown again after calling
        // Enter.
        entity.RequestState(id, EntityState::kDefaultParam);
        sim.Step();
    }
    // The player (spawned when null) and one engaged attacker of `path`
    // beside it.
    Entity* Engage(const std::string& path, Entity*& player)
    {
        // The player is passed by reference, so a caller's null is filled on the first call and
        // later calls engage the same player.
        if (player == nullptr)
        {
            player = sim.SpawnFighter(CharacterKit::kFighter, Vector3(20.0f, 2.0f, 0.0f));
        }
        Entity* enemy = SpawnEnemy(path, Vector3(21.5f, 2.0f, 0.0f));
        // The null checks come first because the condition reads both entities. The attack state
        // alone is not enough: the slot has to be that of this player. Null is returned if a spawn
        // fails or the limit of steps runs out.
        if (player == nullptr || enemy == nullptr ||
            !StepUntil(
                [&]
                {
                    return AIStateOfEntity(enemy) == AIStateId::MeleeAttack &&
                           AIOf<MeleeAIExtension>(enemy)->GetSlotTarget() == player->GetId();
                }))
        {
            return nullptr;
        }
        return enemy;
    }

    // Declared before the simulation, so it is destroyed after it; the simulation is opened on
    // this kit's characters.
    EnemyKit kit;
    CharacterSimulation sim;
    std::string raider;
    std::string brute;
    std::string unarmed;
    std::string bodiless;
};

TEST_F(MeleeAIExtensionTest, ANewAIWalksToAStandPointNearTheCameraHoldingItsGrabButton)
{
    Load();
    // x 27 lies beyond the right margin of 24, so the AI has to walk in.
    Entity* enemy = SpawnEnemy(raider, Vector3(27.0f, 2.0f, 0.0f));
    ASSERT_NE(enemy, nullptr);
    MeleeAIExtension* ai = AIOf<MeleeAIExtension>(enemy);
    EXPECT_TRUE(ai->IsRepositioning());
    EXPECT_GE(ai->GetStandRadius(), 1.0f);
    EXPECT_LE(ai->GetStandRadius(), 2.0f);
    sim.Step(5);
    EXPECT_EQ(AIStateOfEntity(enemy), AIStateId::MoveToPosition);
    EXPECT_TRUE(enemy->GetInput().IsDown(AIButton::Hold));
    const float standX = ai->GetStandPoint().x;
    // 20 is the middle of the view from 17.5 to 22.5. With a radius of 1 to 2 the stand point
    // falls between 18 and 22, inside the view.
    EXPECT_NEAR(standX, 20.0f, ai->GetStandRadius());
    ASSERT_TRUE(StepUntil([&] { return !ai->IsRepositioning(); }));
    EXPECT_LT(std::fabs(enemy->GetPosition().x - 20.0f), ai->GetStandRadius());
    // Without a target the AI stands and presses nothing from now on.
    for (int32_t i = 0; i < 240; ++i)
    {
        sim.Step();
        // -1 means that no combo runs, so this also catches a press that lasts a single step.
        ASSERT_EQ(RunningComboInput(*enemy), -1) << "step " << i;
        ASSERT_EQ(AIStateOfEntity(enemy), AIStateId::Idle);
    }
    EXPECT_EQ(ai->GetSlotTarget(), 0);
}

TEST_F(MeleeAIExtensionTest, AnAnnouncingAIPressesItsAnnounceOnceWhenFirstInView)
{
    formats::MeleeAIRecord record;
    record.announce = true;
    Load(record);
    Entity* enemy = SpawnEnemy(raider, Vector3(27.0f, 2.0f, 0.0f));
    MeleeAIExtension* ai = AIOf<MeleeAIExtension>(enemy);
    ASSERT_TRUE(StepUntil([&] { return AIStateOfEntity(enemy) == AIStateId::Announce; }));
    // The announcement stays pending while its state runs and is cleared only later, after the
    // button press has started the combo.
    EXPECT_TRUE(ai->IsAnnouncePending());
    ASSERT_TRUE(StepUntil([&] { return RunningComboInput(*enemy) == kInputButton8; }, 5));
    ASSERT_TRUE(StepUntil([&] { return !ai->IsAnnouncePending(); }));
    int32_t announces = 0;
    // Remembers the step before, so that a combo lasting many steps counts once, at its start. It
    // begins false, so an announce combo still running on the first step would count as well.
    bool inCombo = false;
    for (int32_t i = 0; i < 300; ++i)
    {
        sim.Step();
        const bool now = RunningComboInput(*enemy) == kInputButton8;
        announces += now && !inCombo ? 1 : 0;
        inCombo = now;
        EXPECT_NE(AIStateOfEntity(enemy), AIStateId::Announce);
    }
    EXPECT_EQ(announces, 0);
}

TEST_F(MeleeAIExtensionTest, AnIdleAIOffScreenLeapsBackIntoViewOnlyWithItsLeapFlag)
{
    for (const bool leap : {true, false})
    {
        SCOPED_TRACE(leap ? "leap flag set" : "leap flag clear");
        // The flag is part of the loaded record, so each round builds its own kit and simulation,
        // with the same seed for both.
        EnemyKit local;
        formats::MeleeAIRecord record;
        record.leapIn = leap;
        const std::string path = local.AddMelee("Leaper", record);
        local.Load();
        CharacterSimulation run(local.characters);
        run->GetContext().rng.Seed(7);
        // Beyond the margin at 24, and far enough that the AI is still outside when the hit ends
        // its walk.
        Entity* enemy = run.Spawn(path.c_str(), Vector3(30.0f, 2.0f, 0.0f));
        ASSERT_NE(enemy, nullptr);
        run.Step(2);
        MeleeAIExtension* ai = AIOf<MeleeAIExtension>(enemy);
        // A hit ends repositioning: the AI stands off screen.
        DamageList none;
        enemy->QueueEvent(MakeEntityEvent<EntityEventHit>(uint16_t(0), uint8_t(0), none, 0));
        run.Step();
        EXPECT_FALSE(ai->IsRepositioning());
        bool launched = false;
        for (int32_t i = 0; i < 60 && !launched; ++i)
        {
            run.Step();
            // A launch is leaving the ground while moving left, towards the view; leaving the
            // ground alone would not show the direction.
            launched = !BodyOf(enemy)->IsOnGround() && BodyOf(enemy)->GetVelocity().x < 0.0f;
        }
        // Checks both ways: with the flag the leap must start within 60 steps, without it none
        // may.
        EXPECT_EQ(launched, leap);
        if (leap)
        {
            // The leap lands within the view, near the camera.
            for (int32_t i = 0; i < 120 && !BodyOf(enemy)->IsOnGround(); ++i)
            {
                run.Step();
            }
            EXPECT_NEAR(enemy->GetPosition().x, 22.0f, 2.5f);
        }
        else
        {
            EXPECT_FALSE(ai->IsRepositioning());
            // Without the flag the AI neither leaps nor walks back, so it is still past the right
            // margin.
            EXPECT_GT(enemy->GetPosition().x, 24.0f);
        }
    }
}

TEST_F(MeleeAIExtensionTest, OfTwoAIsOnOnePlayerTheLowerPriorityAttacksAndTheOtherSupports)
{
    formats::MeleeAIRecord low;
    low.meleePriority = 12;
    // With both chances at zero, the plain strike on button 5 is the one to expect from the
    // attacker.
    low.openingStrikeChance = 0.0f;
    low.pressChance = 0.0f;
    formats::MeleeAIRecord high = low;
    // The smaller number is the better priority, so the brute with 5 beats the raider with 12.
    high.meleePriority = 5;
    Load(low, high);
    Entity* player = sim.SpawnFighter(CharacterKit::kFighter, Vector3(20.0f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    // The later spawn (higher id) has the better priority.
    Entity* second = SpawnEnemy(raider, Vector3(22.0f, 2.0f, 0.0f));
    // Spawned second on purpose: its id is higher, so winning the slot shows that priority decides
    // and not the order of ids.
    Entity* first = SpawnEnemy(brute, Vector3(18.0f, 2.0f, 0.0f));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_GT(first->GetId(), second->GetId());
    auto* slot =
        dynamic_cast<MeleeTargetExtension*>(player->GetExtension(ExtensionType::MeleeTarget));
    ASSERT_NE(slot, nullptr);
    // Both have to be attackers before the slot is read; otherwise the first to arrive could hold
    // it for want of a rival.
    ASSERT_TRUE(StepUntil([&] { return slot->GetAttackers().size() == 2; }));
    ASSERT_TRUE(StepUntil([&] { return slot->GetSlotHolder() != 0; }));
    EXPECT_EQ(slot->GetSlotHolder(), first->GetId());
    ASSERT_TRUE(StepUntil([&] { return AIStateOfEntity(first) == AIStateId::MeleeAttack; }));
    ASSERT_TRUE(StepUntil([&] { return AIStateOfEntity(second) == AIStateId::MeleeSupport; }));
    // The engaged attacker aims its combos at the player and strikes with
    // button 5 once it stands in range; the supporter holds back.
    bool struck = false;
    for (int32_t i = 0; i < 600 && !struck; ++i)
    {
        sim.Step();
        struck = RunningComboInput(*first) == kInputButton5;
        // Checked on every step up to the strike, so a supporter that attacks even briefly fails
        // the test.
        EXPECT_NE(RunningComboInput(*second), kInputButton5);
    }
    EXPECT_TRUE(struck);
    auto* combo = dynamic_cast<ComboExtension*>(first->GetExtension(ExtensionType::Combo));
    EXPECT_EQ(combo->GetComboTarget(), player->GetId());
    EXPECT_EQ(AIStateOfEntity(second), AIStateId::MeleeSupport);
}

TEST_F(MeleeAIExtensionTest, AnOpeningStrikeComesFirstWhenItsDrawSucceeds)
{
    formats::MeleeAIRecord record;
    // A chance of 1 makes the opening draw succeed whatever the seed, and the zero below keeps
    // other presses out.
    record.openingStrikeChance = 1.0f;
    record.pressChance = 0.0f;
    Load(record);
    Entity* player = sim.SpawnFighter(CharacterKit::kFighter, Vector3(20.0f, 2.0f, 0.0f));
    Entity* enemy = SpawnEnemy(raider, Vector3(21.5f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(StepUntil([&] { return AIStateOfEntity(enemy) == AIStateId::MeleeAttack; }));
    ASSERT_TRUE(StepUntil([&] { return RunningComboInput(*enemy) != -1; }));
    EXPECT_EQ(RunningComboInput(*enemy), kInputButton6);
    // Facing the target, the next strikes are plain attacks.
    EXPECT_EQ(enemy->GetInput().GetFacing(), -1);
    // Waits for the first combo to end; otherwise the next wait would be met at once by the
    // opening strike still running.
    ASSERT_TRUE(StepUntil([&] { return RunningComboInput(*enemy) == -1; }));
    ASSERT_TRUE(StepUntil([&] { return RunningComboInput(*enemy) != -1; }));
    EXPECT_EQ(RunningComboInput(*enemy), kInputButton5);
}

TEST_F(MeleeAIExtensionTest, AnAIWithoutAComboTreeOrABodyStaysIdle)
{
    Load();
    Entity* player = sim.SpawnFighter(CharacterKit::kFighter, Vector3(20.0f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    for (const std::string* path : {&unarmed, &bodiless})
    {
        SCOPED_TRACE(*path);
        // From x 27 the armed raider walks into view, so staying in place here comes from the
        // missing combo tree or body.
        Entity* enemy = SpawnEnemy(*path, Vector3(27.0f, 2.0f, 0.0f));
        ASSERT_NE(enemy, nullptr);
        // Taken after the step inside SpawnEnemy, so the comparison covers just the 120 steps that
        // follow.
        const float x = enemy->GetPosition().x;
        sim.Step(120);
        EXPECT_EQ(AIStateOfEntity(enemy), AIStateId::Idle);
        EXPECT_NEAR(enemy->GetPosition().x, x, 0.01f);
        EXPECT_EQ(AIOf<MeleeAIExtension>(enemy)->GetSlotTarget(), 0);
    }
}

TEST_F(MeleeAIExtensionTest, LeavingTheLevelLeavesTheSlotAndTheAssignment)
{
    formats::MeleeAIRecord record;
    record.openingStrikeChance = 0.0f;
    Load(record);
    Entity* player = sim.SpawnFighter(CharacterKit::kFighter, Vector3(20.0f, 2.0f, 0.0f));
    Entity* enemy = SpawnEnemy(raider, Vector3(21.5f, 2.0f, 0.0f));
    auto* slot =
        dynamic_cast<MeleeTargetExtension*>(player->GetExtension(ExtensionType::MeleeTarget));
    ASSERT_TRUE(StepUntil([&] { return slot->GetSlotHolder() == enemy->GetId(); }));
    // The id is saved first, because the enemy pointer is not to be used after the removal.
    const uint16_t id = enemy->GetId();
    sim->RemoveEntity(id);
    // The slot is given up within two steps, while the assignment is checked only after a whole
    // balancing interval.
    sim.Step(2);
    EXPECT_TRUE(slot->GetAttackers().empty());
    EXPECT_EQ(slot->GetSlotHolder(), 0);
    // Gone from the assignment at its next balancing.
    sim.Step(EnemyTargetAssignment::kInterval);
    EXPECT_EQ(sim->GetTargetAssignment().GetTarget(id), 0);
}

TEST_F(MeleeAIExtensionTest, AnEngagedAttackerStepsBackWalksInOrStrikesByItsDistance)
{
    formats::MeleeAIRecord record;
    record.openingStrikeChance = 0.0f;
    Load(record);
    Entity* player = nullptr;
    Entity* enemy = Engage(raider, player);
    ASSERT_NE(enemy, nullptr);
    auto* ai = AIOf<MeleeAIExtension>(enemy);
    auto* attack = StateOf<AIMeleeAttack>(enemy, AIStateId::MeleeAttack);
    ASSERT_NE(attack, nullptr);
    const float approach = ai->GetMeleeTemplate().approachDistance;
    const float half = ai->GetPhysics()->GetPhysicsTemplate().halfWidth;
    // The cases rest on this order: the midpoint of the two distances is in striking range only if
    // the half width is the smaller.
    ASSERT_LT(half, approach);
    struct Case
    {
        const char* what;
        float offset; // enemy x - player x
        float stick;
        bool strikes;
    };
    // A stick of 1 pushes right. Too close on the right the AI steps right, away from the player,
    // and on the left it steps left. Half a unit beyond the approach distance on the right it
    // walks left, towards the player. In between it stands still and strikes.
    const Case cases[] = {
        {"inside the half width, right", 0.5f * half, 1.0f, false},
        {"inside the half width, left", -0.5f * half, -1.0f, false},
        {"beyond the approach", approach + 0.5f, -1.0f, false},
        {"in between", 0.5f * (half + approach), 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Vector3 at = player->GetPosition();
        // No simulation step follows, so the enemy is exactly at this offset when the state
        // updates.
        enemy->SetPosition(Vector3(at.x + c.offset, at.y, at.z));
        // A running cooldown would hold the strike back, and a strike in one case would otherwise
        // carry over into the next.
        ai->SetAttackCooldown(0.0f);
        const ControllerInput& input = RunState(*enemy, *attack);
        EXPECT_EQ(input.GetLeftStickRaw().x, c.stick);
        EXPECT_EQ(input.IsDown(AIButton::Attack), c.strikes);
        // A strike starts the cooldown from the record; stepping back or walking in leaves it at
        // zero.
        EXPECT_FLOAT_EQ(ai->GetAttackCooldown(), c.strikes ? record.attackCooldown : 0.0f);
    }
}

TEST_F(MeleeAIExtensionTest, ABlockerWaitingAndAKnockedDownAIOnlyHoldTheirBlock)
{
    formats::MeleeAIRecord record;
    record.openingStrikeChance = 0.0f;
    formats::MeleeAIRecord blocker = record;
    blocker.blocker = true;
    Load(record, blocker);
    Entity* player = nullptr;
    Entity* enemy = Engage(brute, player);
    ASSERT_NE(enemy, nullptr);
    auto* ai = AIOf<MeleeAIExtension>(enemy);
    auto* attack = StateOf<AIMeleeAttack>(enemy, AIStateId::MeleeAttack);
    const float half = ai->GetPhysics()->GetPhysicsTemplate().halfWidth;
    const float approach = ai->GetMeleeTemplate().approachDistance;
    const Vector3 at = player->GetPosition();
    // Too far and in range: a blocker whose cooldown runs neither walks
    // nor strikes; without a cooldown it does.
    for (const float offset : {approach + 1.0f, 0.5f * (half + approach)})
    {
        SCOPED_TRACE(offset);
        enemy->SetPosition(Vector3(at.x + offset, at.y, at.z));
        ai->SetAttackCooldown(1.0f);
        const ControllerInput& waiting = RunState(*enemy, *attack);
        EXPECT_TRUE(waiting.IsDown(AIButton::Block));
        EXPECT_FALSE(waiting.IsDown(AIButton::Attack));
        EXPECT_EQ(waiting.GetLeftStickRaw().x, 0.0f);
        ai->SetAttackCooldown(0.0f);
        const ControllerInput& free = RunState(*enemy, *attack);
        EXPECT_FALSE(free.IsDown(AIButton::Block));
        // Accepts either action, since the offset decides which it is: the stick when too far, the
        // attack in range.
        EXPECT_TRUE(free.GetLeftStickRaw().x != 0.0f || free.IsDown(AIButton::Attack));
    }
    // Knocked down, any AI holds its block and does nothing else.
    Enter(*enemy, CharacterStateId::KnockDown);
    ASSERT_TRUE(enemy->IsInState(CharacterStateId::KnockDown));
    // Enter ran a step, so the enemy is put back in striking range with no cooldown. Only the
    // knockdown is then left to stop an attack.
    enemy->SetPosition(Vector3(at.x + 0.5f * (half + approach), at.y, at.z));
    ai->SetAttackCooldown(0.0f);
    const ControllerInput& down = RunState(*enemy, *attack);
    EXPECT_TRUE(down.IsDown(AIButton::Block));
    EXPECT_FALSE(down.IsDown(AIButton::Attack));
    // Still zero, which shows that no strike was made: one would have set the record's cooldown.
    EXPECT_FLOAT_EQ(ai->GetAttackCooldown(), 0.0f);
}

TEST_F(MeleeAIExtensionTest, AfterAHitTheAIAnnouncesOnceAndWithItsRejoinFlagLeavesItsSlot)
{
    formats::MeleeAIRecord record;
    record.openingStrikeChance = 0.0f;
    formats::MeleeAIRecord rejoining = record;
    rejoining.rejoinAfterHit = true;
    Load(record, rejoining);
    Entity* player = nullptr;
    for (const std::string* path : {&raider, &brute})
    {
        // The raider has the first record without the rejoin flag and the brute the second with
        // it.
        const bool rejoin = path == &brute;
        SCOPED_TRACE(rejoin);
        Entity* enemy = Engage(*path, player);
        ASSERT_NE(enemy, nullptr);
        auto* ai = AIOf<MeleeAIExtension>(enemy);
        auto* attack = StateOf<AIMeleeAttack>(enemy, AIStateId::MeleeAttack);
        auto* slot =
            dynamic_cast<MeleeTargetExtension*>(player->GetExtension(ExtensionType::MeleeTarget));
        ASSERT_EQ(slot->GetSlotHolder(), enemy->GetId());
        Enter(*enemy, CharacterStateId::Hit);
        ASSERT_TRUE(enemy->IsInState(CharacterStateId::Hit));
        // The input of this update is not checked; it lets the attack state run while the body is
        // in Hit.
        RunState(*enemy, *attack);
        Enter(*enemy, CharacterStateId::Idle);
        ASSERT_FALSE(enemy->IsInState(CharacterStateId::Hit));
        const float half = ai->GetPhysics()->GetPhysicsTemplate().halfWidth;
        const float approach = ai->GetMeleeTemplate().approachDistance;
        const Vector3 at = player->GetPosition();
        // In range and without a cooldown a plain strike would be due, so its absence below shows
        // that the announcement goes first.
        enemy->SetPosition(Vector3(at.x + 0.5f * (half + approach), at.y, at.z));
        ai->SetAttackCooldown(0.0f);
        // The first update after the hit only announces.
        const ControllerInput& first = RunState(*enemy, *attack);
        EXPECT_TRUE(first.IsDown(AIButton::Announce));
        EXPECT_FALSE(first.IsDown(AIButton::Attack));
        // Compares two truths: the enemy still holds the slot exactly when its rejoin flag is
        // clear.
        EXPECT_EQ(slot->GetSlotHolder() == enemy->GetId(), !rejoin);
        const ControllerInput& second = RunState(*enemy, *attack);
        EXPECT_FALSE(second.IsDown(AIButton::Announce));
        // Frees the player's slot, so that the next enemy can engage the same player in the next
        // round.
        sim->RemoveEntity(enemy->GetId());
        sim.Step(2);
    }
}

TEST_F(MeleeAIExtensionTest, APounceIsRolledOnceAQuarterOfTimesAndAFailedRollStopsIt)
{
    formats::MeleeAIRecord record;
    record.openingStrikeChance = 0.0f;
    Load(record);
    Entity* player = nullptr;
    Entity* enemy = Engage(raider, player);
    ASSERT_NE(enemy, nullptr);
    auto* attack = StateOf<AIMeleeAttack>(enemy, AIStateId::MeleeAttack);
    Enter(*player, CharacterStateId::KnockDown);
    ASSERT_TRUE(player->IsInState(CharacterStateId::KnockDown));
    // Seeds whose first draw passes (at most 0.25) and fails.
    uint32_t pass = 0;
    uint32_t fail = 0;
    // Zero stands for "not found yet", so the seeds start at 1. A later seed may replace an
    // earlier one of the same kind until both are found, and either serves. A draw of 0.25 itself
    // passes.
    for (uint32_t seed = 1; pass == 0 || fail == 0; ++seed)
    {
        Rng probe(seed);
        const float draw = probe.NextFloat();
        (draw <= AIMeleeAttack::kPounceChance ? pass : fail) = seed;
    }
    // This is the generator the AI draws from. Seeding it right before the update makes the
    // probe's first draw the AI's too, provided the update draws nothing else before its roll.
    Rng& rng = sim->GetContext().rng;
    rng.Seed(pass);
    EXPECT_TRUE(RunState(*enemy, *attack).IsDown(AIButton::Pounce));
    // A successful roll leaves further rolls allowed, which is what lets the failing one below
    // take place.
    EXPECT_TRUE(attack->MayRollPounce());
    rng.Seed(fail);
    EXPECT_FALSE(RunState(*enemy, *attack).IsDown(AIButton::Pounce));
    EXPECT_FALSE(attack->MayRollPounce());
    EXPECT_FALSE(attack->IsPouncePending());
    // No second roll until a pounce was made: a winning draw changes nothing.
    rng.Seed(pass);
    // The seed would win if a roll were made, so an unpressed button shows that none was.
    EXPECT_FALSE(RunState(*enemy, *attack).IsDown(AIButton::Pounce));
    EXPECT_FALSE(attack->MayRollPounce());
}

TEST_F(MeleeAIExtensionTest, SupportersStandBeyondTheAttackRangeByTheirIdsAndMovesRetryCloser)
{
    formats::MeleeAIRecord record;
    record.openingStrikeChance = 0.0f;
    record.pressChance = 0.0f;
    // Supporters then stand 1 to 4 from the player, inside the view.
    record.attackRange = 1.0f;
    record.approachDistance = 0.8f;
    Load(record);
    // The spread follows the supporters' ids, which come from a counter the
    // whole process shares: start it where the ids are known, whatever the
    // tests before this one spawned, so that the supporter on the right
    // stands 2 from the player and the one on the left 3, both in view.
    SetSharedEntityIdCounterForTesting(1);
    Entity* player = nullptr;
    // Engaged before the others spawn, so the slot is taken and the two that follow become
    // supporters.
    Entity* engaged = Engage(raider, player);
    ASSERT_NE(engaged, nullptr);
    // 0x100 is divisible by 4, which gives the two spawns the remainders 1 and 2 that are checked
    // below.
    SetSharedEntityIdCounterForTesting(0x100);
    std::vector<Entity*> supporters;
    for (const float x : {23.0f, 17.0f})
    {
        Entity* enemy = SpawnEnemy(raider, Vector3(x, 2.0f, 0.0f));
        ASSERT_NE(enemy, nullptr);
        supporters.push_back(enemy);
    }
    ASSERT_EQ(supporters[0]->GetId() % 4, 1);
    ASSERT_EQ(supporters[1]->GetId() % 4, 2);
    ASSERT_TRUE(StepUntil(
        [&]
        {
            return AIStateOfEntity(supporters[0]) == AIStateId::MeleeSupport &&
                   AIStateOfEntity(supporters[1]) == AIStateId::MeleeSupport;
        }));
    for (Entity* enemy : supporters)
    {
        SCOPED_TRACE(enemy->GetId());
        auto* support = StateOf<AIMeleeSupport>(enemy, AIStateId::MeleeSupport);
        ASSERT_NE(support, nullptr);
        support->OnEnter(); // plans on its next update
        RunState(*enemy, *support);
        // Also guards the next line, since the last waypoint of an empty path must not be read.
        ASSERT_FALSE(support->GetPath().GetWaypoints().empty());
        const float goal = support->GetPath().GetWaypoints().back().x;
        // The distance is the id's remainder by 4 plus the attack range: 1 + 1 = 2 for the first
        // supporter and 2 + 1 = 3 for the second. It is taken without a sign, so either side of
        // the player will do.
        EXPECT_NEAR(std::fabs(goal - player->GetPosition().x),
                    static_cast<float>(enemy->GetId() % 4) + record.attackRange, 1e-3f);
    }

    // An approach whose distance puts both sides outside the view (x 15.5
    // to 24 with its margins) tries again at 0.3 of it.
    Entity* walker = supporters[0];
    auto* move = StateOf<AIMoveToEntity>(walker, AIStateId::MoveToEntity);
    ASSERT_NE(move, nullptr);
    // With the player at about 20, a distance of 10 means x 10 or 30, both out of view. The retry
    // at 0.3 gives 3, so x 17 or 23, and both fit.
    move->SetTarget(player->GetId(), 10.0f, true);
    move->OnEnter();
    RunState(*walker, *move);
    ASSERT_FALSE(move->GetPath().GetWaypoints().empty());
    EXPECT_NEAR(std::fabs(move->GetPath().GetWaypoints().back().x - player->GetPosition().x), 3.0f,
                1e-3f);

    // New move parameters reach the running state without restarting it.
    auto* ai = AIOf<MeleeAIExtension>(walker);
    AIStateMachine& machine = ai->GetStateMachine();
    ai->MoveToEntity(player->GetId(), 10.0f, true);
    // Applies the requested change by hand, without a simulation step, so nothing else moves
    // between the checks.
    machine.ApplyPending(ObjectId(), sim.buffer, nullptr);
    ASSERT_EQ(machine.GetCurrentId(), AIStateId::MoveToEntity);
    RunState(*walker, *move);
    // Entering the state again would plan afresh, so the size of this path is the mark to compare
    // with afterwards.
    const size_t planned = move->GetPath().GetWaypoints().size();
    ASSERT_GT(planned, 0u);
    // Target, distance and view flag all differ from the first call. They must show in the state
    // at once, before the machine applies anything.
    ai->MoveToEntity(engaged->GetId(), 4.0f, false);
    EXPECT_EQ(move->GetTargetId(), engaged->GetId());
    EXPECT_FLOAT_EQ(move->GetDistance(), 4.0f);
    EXPECT_FALSE(move->GetKeepInView());
    machine.ApplyPending(ObjectId(), sim.buffer, nullptr);
    EXPECT_EQ(machine.GetCurrentId(), AIStateId::MoveToEntity);
    EXPECT_EQ(move->GetPath().GetWaypoints().size(), planned); // not entered again
}

} // namespace
