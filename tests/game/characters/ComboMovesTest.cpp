#include "game/characters/ComboMoves.h"

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "support/ComboTestKit.h"

namespace
{

using namespace fjtest;

constexpr int32_t kButtonA = 3;
constexpr int32_t kButtonB = 4;

const VisualsExtension& VisualsOf(const Entity& entity)
{
    return *static_cast<const VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
}

TEST(ComboMovesTest, AStandingBlockLastsWhileItsButtonIsHeld)
{
    ComboArena arena;
    ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(2, 1, BuildBlockSettings({})),
                                     ComboMoveNode(9, 1, BuildBlockSettings({}))})),
              nullptr);
    Entity& hero = *arena.hero;
    arena.Press(kButtonB);
    const auto* block = dynamic_cast<const Block*>(arena.Move());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(FindComboState(hero)->IsBlocking());
    EXPECT_FALSE(FindComboState(hero)->IsBlockingAlt());
    EXPECT_EQ(VisualsOf(hero).GetAnimation(), HashName("Block"));
    EXPECT_FLOAT_EQ(BodyOf(&hero)->GetMotionFactor(), 100.0f);
    arena.sim.Step(20);
    EXPECT_EQ(arena.Move(), block);
    // It ends on the step the button is let go.
    ReleaseButton(hero, kButtonB);
    arena.sim.Step();
    EXPECT_NE(StateOf(hero), Combo::kId);
    EXPECT_FLOAT_EQ(BodyOf(&hero)->GetMotionFactor(), 1.0f);

    // A block started from the right stick has no button to hold.
    arena.sim.Step(2);
    HoldButton(hero, 25);
    arena.sim.Step();
    ReleaseButton(hero, 25);
    EXPECT_EQ(arena.ComboOf(hero)->GetCurrentNode(),
              arena.ComboOf(hero)->GetComboTemplate()->GetRoots()[1].get());
    arena.sim.Step();
    EXPECT_NE(StateOf(hero), Combo::kId);
}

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
    arena.Tap(kButtonB);
    const auto* block = dynamic_cast<const Block*>(arena.Move());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetPhase(), Block::Phase::Dash);
    EXPECT_TRUE(FindComboState(hero)->IsBlockingAlt());
    for (int32_t i = 0; i < 60 && block->GetPhase() == Block::Phase::Dash; ++i)
    {
        arena.sim.Step();
    }
    ASSERT_EQ(block->GetPhase(), Block::Phase::DashEnd);
    EXPECT_FALSE(FindComboState(hero)->IsBlockingAlt());
    EXPECT_GE(hero.GetPosition().x - startX, 2.0f);
    EXPECT_EQ(VisualsOf(hero).GetAnimation(), kAnimIdle);
    EXPECT_FLOAT_EQ(VisualsOf(hero).GetBlendTime(), 0.1f);
    arena.sim.Step(10);
    EXPECT_NE(StateOf(hero), Combo::kId);
    EXPECT_EQ(BodyOf(&hero)->GetCollisionGroup(), 1);
}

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
    const uint32_t before = arena.AttacksStarted();
    arena.Tap(kButtonA);
    std::vector<int32_t> spawnSteps;
    int32_t step = 0;
    while (arena.hero->IsInState(Combo::kId) && step < 200)
    {
        arena.sim.Step();
        ++step;
        if (arena.AttacksStarted() - before > spawnSteps.size())
        {
            spawnSteps.push_back(step);
        }
    }
    ASSERT_EQ(spawnSteps.size(), 3u);
    EXPECT_NEAR(spawnSteps[0], 30, 1);
    EXPECT_NEAR(spawnSteps[1] - spawnSteps[0], 15, 1);
    EXPECT_NEAR(spawnSteps[2] - spawnSteps[1], 15, 1);
    EXPECT_NEAR(step - spawnSteps[2], 18, 2);
    EXPECT_NEAR(arena.sim->GetAreaAttacks().GetStartRecords().front().position.x, x + 1.5f, 0.05f);
}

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
        arena.sim.listener.keys = flasks;
        arena.Tap(kButtonA);
        EXPECT_EQ(VisualsOf(hero).GetAnimation(),
                  HashName(flasks > 0 ? "Drink" : "DrinkPotion_Empty"));
        std::vector<float> health;
        while (hero.IsInState(Combo::kId) && health.size() < 60)
        {
            arena.sim.Step();
            health.push_back(hero.GetPools().Get(PoolId::Health, 0.0f));
        }
        EXPECT_NEAR(static_cast<int32_t>(health.size()), 30, 2);
        EXPECT_FLOAT_EQ(health.back(), flasks > 0 ? 70.0f : 50.0f);
        EXPECT_EQ(arena.sim.listener.keys, flasks > 0 ? flasks - 1 : 0);
        if (flasks > 0)
        {
            // Healed when a quarter of a second was left.
            const auto healed = std::find(health.begin(), health.end(), 70.0f) - health.begin();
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
    arena.Press(kButtonA);
    ASSERT_NE(dynamic_cast<const Jump*>(arena.Move()), nullptr);
    EXPECT_FLOAT_EQ(BodyOf(&hero)->GetVelocity().z, 7.0f);
    arena.sim.Step(5);
    EXPECT_GT(hero.GetPosition().z, 0.3f);
    EXPECT_EQ(VisualsOf(hero).GetAnimation(), kAnimFallUp);
    EXPECT_EQ(StateOf(hero), Combo::kId);
    // Letting go cuts the jump; the fall takes over in the air.
    ReleaseButton(hero, kButtonA);
    arena.sim.Step();
    EXPECT_EQ(StateOf(hero), CharacterStateId::Fall);
}

TEST(ComboMovesTest, AnAreaAttackAimsAtItsTargetAndKeepsTheLastPointWhenItIsGone)
{
    AreaAttackSettingsRecord area;
    area.windupTime = 0.2f;
    area.pattern = "DATA:Entities\\Brute.entity";
    ComboArena arena;
    arena.kit.AddFighter("Target", FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                                 FighterBody(EntityKind::Enemy), 50.0f));
    ASSERT_NE(arena.Open(ComboRoots({ComboMoveNode(1, 4, BuildAreaAttackSettings(area))})),
              nullptr);
    Entity* target =
        arena.sim.SpawnFighter("DATA:Entities\\Target.entity", Vector3(26.0f, 4.0f, 0.0f));
    ASSERT_NE(target, nullptr);
    arena.sim.Step(10);
    arena.ComboOf(*arena.hero)->SetComboTarget(target->GetId());
    arena.Tap(kButtonA);
    const auto* move = dynamic_cast<const AreaAttack*>(arena.Move());
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(move->GetTargetPoint().x, 26.0f);
    EXPECT_FLOAT_EQ(move->GetTargetLaneDepth(), 4.0f);
    EXPECT_EQ(VisualsOf(*arena.hero).GetAnimation(), HashName("Aim"));
    arena.sim.Step(20);
    EXPECT_NE(StateOf(*arena.hero), Combo::kId);
    // The pattern names a file that is no attack pattern: nothing starts.
    EXPECT_TRUE(PatternStarts().empty());

    // The target is gone: the next aim keeps the last point.
    arena.sim->RemoveEntity(target->GetId());
    arena.sim.Step(2);
    arena.Tap(kButtonA);
    move = dynamic_cast<const AreaAttack*>(arena.Move());
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(move->GetTargetPoint().x, 26.0f);
}

} // namespace
