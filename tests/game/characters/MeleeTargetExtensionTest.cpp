// The melee slot of a fighter: attackers elected by priority, then id; the
// holder keeps the slot until it leaves; and the fighter offered to the
// enemy target assignment while it is active.
#include "game/characters/MeleeTargetExtension.h"

#include <gtest/gtest.h>

#include "formats/EnemyWriters.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/objects/Entity.h"
#include "game/simulation/EnemyTargetAssignment.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Melee enemies whose attack priority is in their file name.
constexpr const char* kPriority0 = "DATA:Entities\\Melee0.entity";
constexpr const char* kPriority1 = "DATA:Entities\\Melee1.entity";
constexpr const char* kPriority2 = "DATA:Entities\\Melee2.entity";

class MeleeTargetExtensionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t priority = 0; priority < 3; ++priority)
        {
            EntityRecord melee = FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                               FighterBody(EntityKind::Enemy), 50.0f);
            formats::MeleeAIRecord ai;
            ai.meleePriority = priority;
            melee.extensions.push_back({MeleeAIExtension::kType, formats::BuildMeleeAIRecord(ai)});
            kit.Add("Entities/Melee" + std::to_string(priority) + ".entity",
                    BuildEntityFile(melee));
        }
        kit.Load();
        sim.Open(kit.kit);
        fighter = sim.SpawnFighter();
        ASSERT_NE(fighter, nullptr);
        target =
            dynamic_cast<MeleeTargetExtension*>(fighter->GetExtension(ExtensionType::MeleeTarget));
        ASSERT_NE(target, nullptr);
    }

    // An attacker under a chosen id.
    void Attacker(uint16_t id, const char* path)
    {
        ASSERT_NE(sim->GetEntityManager().CreateEntity(0, id, kit.Template(path),
                                                       Vector3(22.0f, 0.0f, 0.0f), 0),
                  nullptr);
    }

    ScopedCharacterStandIns standIns;
    // The real melee AI: without a combo tree it stands idle, and the slot
    // is the test's to fill.
    ScopedExtensionTemplate meleeAI{MeleeAIExtension::kType, GetMeleeAIExtensionTemplateCreator()};
    CharacterKit kit;
    CharacterSimulation sim;
    Entity* fighter = nullptr;
    MeleeTargetExtension* target = nullptr;
};

TEST_F(MeleeTargetExtensionTest, TheLowestPriorityThenTheLowestIdHoldsTheSlot)
{
    Attacker(40, kPriority2);
    Attacker(55, kPriority1);
    Attacker(60, kPriority1);
    sim.Step();
    target->AddAttacker(40);
    target->AddAttacker(60);
    target->AddAttacker(55);
    EXPECT_EQ(target->GetSlotHolder(), 0);
    sim.Step();
    EXPECT_EQ(target->currentAttacker, 55);

    // A better attacker arriving later waits for the holder to leave.
    Attacker(70, kPriority0);
    sim.Step();
    target->AddAttacker(70);
    sim.Step(10);
    EXPECT_EQ(target->currentAttacker, 55);

    // Leaving without the slot changes nothing; the holder leaving frees it
    // and the next update elects the lowest key.
    target->RemoveAttacker(40);
    EXPECT_EQ(target->currentAttacker, 55);
    target->RemoveAttacker(55);
    EXPECT_EQ(target->currentAttacker, 0);
    sim.Step();
    EXPECT_EQ(target->currentAttacker, 70);
    target->RemoveAttacker(70);
    sim.Step();
    EXPECT_EQ(target->currentAttacker, 60);
}

TEST_F(MeleeTargetExtensionTest, AnAttackerAddedTwiceLeavesOneEntryPerRemoval)
{
    target->AddAttacker(9);
    target->AddAttacker(9);
    target->AddAttacker(8);
    ASSERT_EQ(target->GetAttackers().size(), 3u);
    // Unknown ids count as priority 0, ordered by id.
    sim.Step();
    EXPECT_EQ(target->currentAttacker, 8);
    target->RemoveAttacker(123);
    EXPECT_EQ(target->GetAttackers().size(), 3u);
    target->RemoveAttacker(9);
    ASSERT_EQ(target->GetAttackers().size(), 2u);
    EXPECT_EQ(target->currentAttacker, 8);
    target->RemoveAttacker(8);
    sim.Step();
    EXPECT_EQ(target->currentAttacker, 9);
}

TEST_F(MeleeTargetExtensionTest, AnActiveFighterIsOfferedToTheEnemies)
{
    Entity* brute = sim.SpawnFighter(kPriority0, Vector3(23.0f, 0.0f, 0.0f));
    ASSERT_NE(brute, nullptr);
    const uint16_t fighterId = fighter->GetId();
    EnemyTargetAssignment& assignment = sim->GetTargetAssignment();
    assignment.AddEnemy(brute->GetId(), 1);
    assignment.Recompute();
    EXPECT_EQ(assignment.GetTarget(brute->GetId()), fighterId);

    sim->RemoveEntity(fighterId);
    sim.Step(2);
    ASSERT_EQ(sim->GetEntity(fighterId), nullptr);
    assignment.Recompute();
    EXPECT_EQ(assignment.GetTarget(brute->GetId()), 0);
}

} // namespace
