// The teleporting AI on the fixture level: its attack is the move its
// combo tree starts on button 5. The view at the start spans x 17.5 to 22.5
// (the margins 15.5 to 24).
#include "game/enemies/TeleportAIExtension.h"

#include <gtest/gtest.h>

#include "game/characters/ComboExtension.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/ResourcePools.h"
#include "support/CreatureTestKit.h"

namespace
{

using namespace fjtest;

// Turns step counts into seconds for the time bounds below; 60 steps make one second.
constexpr float kTeleportAIStep = 1.0f / 60.0f;
// The value RunningComboInput is compared with to tell that the enemy's attack move is running.
constexpr int32_t kTeleportAIInputButton5 = 3;

// The constructor builds nothing, so each test calls Load first; until then the two template paths
// are empty and no simulation is open.
class TeleportAIExtensionTest : public ::testing::Test
{
protected:
    // Both enemy templates are registered before kit.Load, and the simulation is opened last, from
    // the loaded kit.
    void Load()
    {
        kit.AddStandardFixtures();
        mage = kit.AddEntity(
            "Mage", EnemyRecord(TeleportAIExtension::kType, formats::BuildTeleportAIRecord({})));
        // Gets the same AI record as the mage but is built on a plain fighter record without a
        // combo extension, so the AI has no move to start.
        formats::EntityRecord bare = FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                                   FighterBody(EntityKind::Enemy), 50.0f);
        bare.extensions.push_back({TeleportAIExtension::kType, formats::BuildTeleportAIRecord({})});
        unarmed = kit.AddEntity("Unarmed", bare);
        kit.Load();
        sim.Open(kit.Simulations());
    }
    // Steps until it teleports (at most `limit`); the steps taken.
    int32_t StepUntilTeleport(Entity& enemy, int32_t limit = 300)
    {
        int32_t steps = 0;
        // The state is tested before each step, so an enemy already teleporting returns 0. A
        // return of `limit` can mean a teleport on the last step or none at all, so the caller has
        // to check the state itself.
        for (; steps < limit && !enemy.IsInState(CharacterStateId::Teleport); ++steps)
        {
            sim.Step();
        }
        return steps;
    }

    CreatureKit kit;
    CharacterSimulation sim;
    std::string mage;
    std::string unarmed;
};

TEST_F(TeleportAIExtensionTest, ItTurnsAndAttacksTheNearestPlayerInRangeWithoutTeleporting)
{
    Load();
    // The near player stands 3.5 to the left, outside the crowding distance of 2.0, and the far
    // one 6.0 to the right. The enemy at 21 is inside the view, so nothing here gives it a reason
    // to teleport.
    Entity* near = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(17.5f, 0.0f, 0.0f));
    Entity* far = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(27.0f, 2.0f, 0.0f));
    Entity* enemy = sim.SpawnFighter(mage.c_str(), Vector3(21.0f, 0.0f, 0.0f));
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(enemy, nullptr);
    // Starts facing right, away from the near player, so facing left at the end proves that it
    // turned.
    VisualsOf(*enemy)->SetFacingLeft(false);
    sim.Step();
    auto* ai = ExtensionOf<TeleportAIExtension>(enemy);
    EXPECT_EQ(ai->GetTargetId(), near->GetId());
    int32_t attacks = 0;
    bool inAttack = false;
    for (int32_t i = 0; i < 240; ++i)
    {
        sim.Step();
        const bool now = RunningComboInput(*enemy) == kTeleportAIInputButton5;
        // Counts only the step on which the attack begins: a move running over many steps adds
        // one, and the next adds one only after a step without it.
        attacks += now && !inAttack ? 1 : 0;
        inAttack = now;
        EXPECT_FALSE(enemy->IsInState(CharacterStateId::Teleport));
    }
    EXPECT_GE(attacks, 2);
    EXPECT_TRUE(VisualsOf(*enemy)->GetFacingLeft());
    EXPECT_EQ(ai->GetTeleportCount(), 0);
}

TEST_F(TeleportAIExtensionTest, ItTeleportsWhenCrowdedHurtOrOutOfView)
{
    Load();
    struct Case
    {
        const char* what;
        float enemyX;
        float playerX;
        float healthLoss;
        // Seconds until it teleports, roughly.
        float low;
        float high;
    };
    // Each row triggers one cause alone. In "hurt" the player is 3.5 away and the enemy is in
    // view; in "out of view" the enemy at 27 is past the margin of 24 and the player is 5.5 away.
    const Case cases[] = {
        // A player within 2.0 for a second in all.
        {"crowded", 20.0f, 21.0f, 0.0f, 0.9f, 1.6f},
        {"hurt", 20.0f, 23.5f, 2.0f, 0.0f, 0.2f},
        {"out of view", 27.0f, 21.5f, 0.0f, 0.0f, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reopened for every row, so fighters and timers of the previous case cannot influence
        // this one.
        sim.Open(kit.Simulations());
        Entity* player = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(c.playerX, 0.0f, 0.0f));
        Entity* enemy = sim.SpawnFighter(mage.c_str(), Vector3(c.enemyX, 0.0f, 0.0f));
        ASSERT_NE(player, nullptr);
        ASSERT_NE(enemy, nullptr);
        VisualsOf(*enemy)->SetFacingLeft(c.playerX < c.enemyX);
        if (c.healthLoss > 0.0f)
        {
            // Lowers the pool directly, so the AI has to notice the lost health itself; no hit is
            // played.
            enemy->GetPools().Set(PoolId::Health,
                                  enemy->GetPools().Get(PoolId::Health, 0.0f) - c.healthLoss);
        }
        const int32_t steps = StepUntilTeleport(*enemy);
        ASSERT_TRUE(enemy->IsInState(CharacterStateId::Teleport));
        EXPECT_GE(steps * kTeleportAIStep, c.low);
        EXPECT_LE(steps * kTeleportAIStep, c.high);
        auto* teleport = static_cast<Teleport*>(enemy->FindState(CharacterStateId::Teleport));
        const Vector3 to = teleport->GetDestination();
        const Vector3& at = enemy->GetPosition();
        // Compares squares to avoid a root: the destination must be more than 3.5 away in x and y
        // together, with height left out.
        EXPECT_GT((to.x - at.x) * (to.x - at.x) + (to.y - at.y) * (to.y - at.y), 3.5f * 3.5f);
        EXPECT_EQ(ExtensionOf<TeleportAIExtension>(enemy)->GetRetreatTimer(), 1.0f);
    }
}

TEST_F(TeleportAIExtensionTest, ALostTargetReleasesItsInputAndWithoutAComboItNeverActs)
{
    Load();
    Entity* player = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(18.0f, 0.0f, 0.0f));
    Entity* enemy = sim.SpawnFighter(mage.c_str(), Vector3(21.0f, 0.0f, 0.0f));
    Entity* idle = sim.SpawnFighter(unarmed.c_str(), Vector3(19.0f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(idle, nullptr);
    sim.Step(30);
    auto* ai = ExtensionOf<TeleportAIExtension>(enemy);
    EXPECT_EQ(ai->GetMode(), TeleportAIExtension::Mode::Engage);
    // Only the health pool is emptied, without a call to Kill; the AI must drop the target on that
    // alone.
    player->GetPools().Set(PoolId::Health, -1.0f);
    sim.Step(3);
    EXPECT_EQ(ai->GetMode(), TeleportAIExtension::Mode::ChooseTarget);
    EXPECT_EQ(ai->GetTargetId(), 0);
    // An attack button left down would keep feeding input after the target is gone.
    EXPECT_FALSE(enemy->GetInput().IsDown(TeleportAIExtension::kAttackButton));
    // The one without a combo extension chose its target and stood still.
    EXPECT_EQ(ExtensionOf<TeleportAIExtension>(idle)->GetTeleportCount(), 0);
    EXPECT_FALSE(idle->GetInput().IsDown(TeleportAIExtension::kAttackButton));
    enemy->Kill();
    sim.Step();
    EXPECT_EQ(ai->GetMode(), TeleportAIExtension::Mode::Dead);
}

} // namespace
