// The ranged AI on the fixture level: its shot is the attack its combo tree
// starts on button 5. The view at the start spans x 17.5 to 22.5 (the
// margins 15.5 to 24).
#include "game/enemies/RangedAIExtension.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "support/EnemyTestKit.h"

namespace
{

using namespace fjtest;

constexpr int32_t kRangedButton5 = 3;

class RangedAIExtensionTest : public ::testing::Test
{
protected:
    void Load(int32_t shots)
    {
        formats::RangedAIRecord record;
        record.fireInterval = 0.5f;
        record.shotCount = shots;
        archer = kit.AddRanged("Archer", record, EnemyComboTree(0.3f));
        kit.Load();
        sim.Open(kit.characters.kit);
    }
    bool StepUntil(const std::function<bool()>& done, int32_t limit = 600)
    {
        for (int32_t i = 0; i < limit && !done(); ++i)
        {
            sim.Step();
        }
        return done();
    }
    // Counts the shots (combos started on button 5) until the entity is gone
    // or `limit` steps have passed; false when it is still there.
    bool RunToRemoval(uint16_t id, int32_t& shots, int32_t limit = 900)
    {
        bool inShot = false;
        for (int32_t i = 0; i < limit; ++i)
        {
            const Entity* entity = sim->GetEntity(id);
            if (entity == nullptr)
            {
                return true;
            }
            const bool now = RunningComboInput(*entity) == kRangedButton5;
            shots += now && !inShot ? 1 : 0;
            inShot = now;
            sim.Step();
        }
        return sim->GetEntity(id) == nullptr;
    }

    EnemyKit kit;
    CharacterSimulation sim;
    std::string archer;
};

TEST_F(RangedAIExtensionTest, ItWalksIntoViewFiresItsShotsAndWalksBackOut)
{
    Load(2);
    Entity* enemy = sim.Spawn(archer.c_str(), Vector3(28.0f, 2.0f, 0.0f));
    ASSERT_NE(enemy, nullptr);
    sim.Step();
    RangedAIExtension* ai = AIOf<RangedAIExtension>(enemy);
    EXPECT_EQ(ai->GetHomePosition().x, 28.0f);
    sim.Step(10);
    EXPECT_EQ(ai->GetStateMachine().GetCurrentId(), AIStateId::MoveToPosition);
    EXPECT_LT(enemy->GetPosition().x, 28.0f);
    ASSERT_TRUE(StepUntil([&] { return RunningComboInput(*enemy) == kRangedButton5; }));
    // It fires from inside the view's margins, once its interval has passed.
    float x = enemy->GetPosition().x;
    EXPECT_TRUE(ClampToCameraView(*enemy, x, true));
    EXPECT_EQ(ai->GetShotsFired(), 0);
    sim.Step();
    EXPECT_EQ(ai->GetShotsFired(), 1);
    ASSERT_TRUE(StepUntil([&] { return ai->IsLeaving(); }));
    EXPECT_EQ(ai->GetShotsFired(), 2);
    // Leaving, it first turns toward its home side with the input released...
    EXPECT_EQ(ai->GetMoveVector().x, 0.0f);
    sim.Step();
    EXPECT_EQ(ai->GetMoveVector().x, 1.0f);
    EXPECT_EQ(enemy->GetInput().GetLeftStickRaw().x, 0.0f);
    // ...and is removed as soon as it stands outside the view proper.
    int32_t shots = 0;
    ASSERT_TRUE(RunToRemoval(enemy->GetId(), shots, 2));
    EXPECT_EQ(shots, 0);
}

TEST_F(RangedAIExtensionTest, ALeavingAIWalksHomeUntilItLeavesTheView)
{
    Load(1);
    Entity* enemy = sim.Spawn(archer.c_str(), Vector3(12.0f, 0.0f, 0.0f));
    ASSERT_NE(enemy, nullptr);
    sim.Step();
    RangedAIExtension* ai = AIOf<RangedAIExtension>(enemy);
    ASSERT_TRUE(StepUntil([&] { return RunningComboInput(*enemy) == kRangedButton5; }));
    // Pushed deep into the view while it shoots, it has a way to walk home.
    enemy->SetPosition(Vector3(21.0f, enemy->GetPosition().y, enemy->GetPosition().z));
    ASSERT_TRUE(StepUntil([&] { return ai->IsLeaving(); }));
    sim.Step(2);
    EXPECT_EQ(ai->GetMoveVector().x, -1.0f);
    EXPECT_EQ(enemy->GetInput().GetLeftStickRaw().x, -1.0f);
    const uint16_t id = enemy->GetId();
    float lastX = enemy->GetPosition().x;
    int32_t steps = 0;
    for (; steps < 300 && sim->GetEntity(id) != nullptr; ++steps)
    {
        lastX = enemy->GetPosition().x;
        sim.Step();
    }
    EXPECT_EQ(sim->GetEntity(id), nullptr);
    // It walked out of the view rather than waiting to count as stuck.
    EXPECT_LT(lastX, 17.5f);
    EXPECT_LT(steps, 90);
}

TEST_F(RangedAIExtensionTest, AShotCountOfZeroStillFiresOnce)
{
    Load(0);
    Entity* enemy = sim.Spawn(archer.c_str(), Vector3(28.0f, 2.0f, 0.0f));
    ASSERT_NE(enemy, nullptr);
    int32_t shots = 0;
    ASSERT_TRUE(RunToRemoval(enemy->GetId(), shots));
    EXPECT_EQ(shots, 1);
}

TEST_F(RangedAIExtensionTest, ALeavingAIThatCannotMoveIsRemovedAfterItsStuckTimeInView)
{
    Load(1);
    struct Case
    {
        const char* what;
        bool post;
        // Steps until it is removed (within 15).
        int32_t steps;
    };
    // Both shoot from deep inside the view (one moved there while it
    // shoots). One finds a post in its way home and pushes against it: the
    // pushes move it back and forth by a hair, so only the steps in which
    // it stands exactly still count toward its stuck time. The other has
    // its home where it stands, so it has no way to go.
    const Case cases[] = {{"blocked by a post", true, 452}, {"home where it stands", false, 90}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Vector3 spawn = c.post ? Vector3(12.0f, 0.0f, 0.0f) : Vector3(21.0f, 4.0f, 0.0f);
        Entity* enemy = sim.Spawn(archer.c_str(), spawn);
        ASSERT_NE(enemy, nullptr);
        sim.Step();
        auto* ai = AIOf<RangedAIExtension>(enemy);
        ASSERT_TRUE(StepUntil([&] { return RunningComboInput(*enemy) == kRangedButton5; }));
        if (c.post)
        {
            enemy->SetPosition(Vector3(21.0f, enemy->GetPosition().y, enemy->GetPosition().z));
            ASSERT_NE(sim.Spawn(SimulationKit::kPost, Vector3(19.0f, enemy->GetPosition().y, 0.0f)),
                      nullptr);
        }
        ASSERT_TRUE(StepUntil([&] { return ai->IsLeaving(); }));
        const uint16_t id = enemy->GetId();
        const float x0 = enemy->GetPosition().x;
        int32_t steps = 0;
        bool stayed = true;
        while (sim->GetEntity(id) != nullptr && steps < 1200)
        {
            float x = enemy->GetPosition().x;
            stayed = stayed && ClampToCameraView(*enemy, x, false) &&
                     std::fabs(enemy->GetPosition().x - x0) < 0.05f;
            sim.Step();
            ++steps;
        }
        EXPECT_EQ(sim->GetEntity(id), nullptr);
        EXPECT_TRUE(stayed);
        EXPECT_NEAR(steps, c.steps, 15);
    }
}

} // namespace
