// Reactive props: the trigger distances, the cycle through activation,
// attack, held activity and deactivation, stay-active and remove-when-active,
// trigger entities, and the attack's facing (right for a prop without
// visuals).
#include <string>

#include <gtest/gtest.h>

#include "game/characters/VisualsExtension.h"
#include "game/simulation/AreaAttack.h"
#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

// Steps real simulations to check when a reactive prop is set off, which states it then passes
// through and what its attack looks like. The fixture builds one base prop record, derives
// variants that each change a single trait, adds a trigger object without records and loads the
// kit. Each test then opens its own simulation on that kit, spawns props by the stored paths,
// places fighters near them and steps, reading the result from the prop's state and from the
// simulation's area attack records.
class ReactivePropTest : public ::testing::Test
{
protected:
    ReactivePropTest()
    {
        formats::ReactivePropRecord prop;
        prop.activateTime = 0.25f;
        prop.deactivateTime = 0.25f;
        prop.activeTime = 0.5f;
        prop.hasAttack = true;
        propPath = kit.AddObject("Prop", {{106, formats::BuildReactivePropRecord(prop)}});
        bare = kit.AddObject("BareProp", {{106, formats::BuildReactivePropRecord(prop)}},
                             ReplicationMode::HostOwned, true, false);
        // Each variant copies the base record, so its timings and attack match and only the one
        // flag can explain a different outcome.
        formats::ReactivePropRecord staying = prop;
        staying.stayActive = true;
        stayPath = kit.AddObject("StayProp", {{106, formats::BuildReactivePropRecord(staying)}});
        formats::ReactivePropRecord vanishing = prop;
        vanishing.removeWhenActive = true;
        vanishPath =
            kit.AddObject("VanishProp", {{106, formats::BuildReactivePropRecord(vanishing)}});
        formats::ReactivePropRecord flow = prop;
        flow.triggeredByTriggerEntities = true;
        flowPath = kit.AddObject("FlowProp", {{106, formats::BuildReactivePropRecord(flow)}});
        triggerPath = kit.AddObject("LevelFlow/ReactiveTrigger", {});
        kit.Load();
    }

    ObjectKit kit;
    std::string propPath;
    std::string bare;
    std::string stayPath;
    std::string vanishPath;
    std::string flowPath;
    std::string triggerPath;
};

TEST_F(ReactivePropTest, APlayerTriggersBelowTheXRangeAndWithinTheLaneRange)
{
    struct Case
    {
        float dx;
        float playerY;
        bool triggers;
    };
    // The prop stands in lane 1 (y 2) with range x 1.25 and lane range 1.
    const Case cases[] = {{1.25f, 2.0f, false}, {1.2f, 2.0f, true}, {-1.2f, 2.0f, true},
                          {0.0f, 0.0f, true},   {0.0f, 4.0f, true}, {0.0f, 6.0f, false}};
    // Lanes are 2 apart in y, so y 0 and 4 are one lane from the prop and trigger, while y 6 is
    // two lanes away and does not. The x range is exclusive: 1.25 fails, 1.2 passes on either
    // side.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.playerY);
        // A fresh simulation per case keeps an earlier fighter from setting off the next prop.
        ObjectSimulation sim(kit);
        Entity* prop = sim.SpawnObject(propPath, Vector3(25.0f, 2.0f, 0.0f));
        Entity& player =
            sim.RequireStanding(CharacterKit::kFighter, Vector3(25.0f + c.dx, c.playerY, 0.0f));
        // The cases lie only 0.05 apart around the range, so a fighter shifted while coming to
        // stand would void the result.
        ASSERT_NEAR(player.GetPosition().x, 25.0f + c.dx, 0.001f);
        sim.Step();
        EXPECT_EQ(ExtensionOf<ReactivePropExtension>(prop)->IsTriggered(), c.triggers);
        EXPECT_EQ(StateOf(*prop) == ObjectStateId::ReactivePropActivate, c.triggers);
    }
}

TEST_F(ReactivePropTest, TheCycleAttacksOnceHoldsWhileTriggeredAndComesBackToIdle)
{
    ObjectSimulation sim(kit);
    Entity* prop = sim.SpawnObject(propPath, Vector3(25.0f, 0.0f, 0.0f));
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(25.5f, 0.0f, 0.0f));
    sim.Step();
    ASSERT_EQ(StateOf(*prop), ObjectStateId::ReactivePropActivate);
    EXPECT_TRUE(ExtensionOf<ReactivePropExtension>(prop)->IsActivated());
    // Read during activation, before the attack starts, so the difference counts this cycle's
    // attacks alone.
    const uint32_t startsBefore = sim->GetAreaAttacks().GetStartCounter();
    ASSERT_TRUE(sim.StepUntilState(*prop, ObjectStateId::ReactivePropActiveIdle, 30));
    EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), startsBefore + 1);
    EXPECT_EQ(sim->GetAreaAttacks().GetStartRecords()[0].attackerId, prop->GetId());
    // Held while the player stays.
    sim.Step(120);
    // 120 steps are 2 s, four times the active time of 0.5 s, so the prop would have left this
    // state if the time ran out while triggered.
    EXPECT_EQ(StateOf(*prop), ObjectStateId::ReactivePropActiveIdle);
    EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), startsBefore + 1);
    // The player leaves: 0.5 s active, 0.25 s deactivating, then Idle.
    objects::FindPhysicsOf(&player)->SetEnabled(false);
    // 15 units from the prop, far outside its range. At 60 steps a second the two phases take
    // about 30 and 15 steps; the limits of 40 and 20 leave a little slack.
    player.SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    ASSERT_TRUE(sim.StepUntilState(*prop, ObjectStateId::ReactivePropDeactivate, 40));
    ASSERT_TRUE(sim.StepUntilState(*prop, EntityStateId::kIdle, 20));
}

TEST_F(ReactivePropTest, StayActiveNeverDeactivatesAndRemoveWhenActiveGoesAfterItsAttack)
{
    ObjectSimulation sim(kit);
    Entity* staying = sim.SpawnObject(stayPath, Vector3(24.0f, 0.0f, 0.0f));
    Entity* vanishing = sim.SpawnObject(vanishPath, Vector3(25.0f, 0.0f, 0.0f));
    // Kept now because the entity is gone by the time it is looked up.
    const uint16_t vanishingId = vanishing->GetId();
    // Stands 0.5 from both props, so one fighter sets off both.
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(24.5f, 0.0f, 0.0f));
    const uint32_t startsBefore = sim->GetAreaAttacks().GetStartCounter();
    sim.Step(30);
    EXPECT_EQ(sim->GetEntity(vanishingId), nullptr);
    // One start from each prop: the vanishing one attacks before it is removed.
    EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), startsBefore + 2);
    objects::FindPhysicsOf(&player)->SetEnabled(false);
    player.SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    // 3 s, while an ordinary prop would be idle again after about 0.75 s.
    sim.Step(180);
    EXPECT_EQ(StateOf(*staying), ObjectStateId::ReactivePropActiveIdle);
}

TEST_F(ReactivePropTest, OnlyTriggerEntitiesSetOffAFlowProp)
{
    ObjectSimulation sim(kit);
    Entity* prop = sim.SpawnObject(flowPath, Vector3(25.0f, 0.0f, 0.0f));
    // Right on top of the prop, where an ordinary one would trigger.
    sim.RequireStanding(CharacterKit::kFighter, Vector3(25.0f, 0.0f, 0.0f));
    sim.Step(5);
    EXPECT_EQ(StateOf(*prop), EntityStateId::kIdle);
    // In any lane.
    sim.SpawnObject(triggerPath, Vector3(25.5f, 6.0f, 0.0f));
    sim.Step();
    // The trigger stands at y 6, three lanes from the prop, where a fighter would be out of range.
    EXPECT_EQ(StateOf(*prop), ObjectStateId::ReactivePropActivate);
}

// The attack faces where the visuals face; a prop without visuals has no
// facing of its own and attacks facing right.
TEST_F(ReactivePropTest, TheAttackFacesTheVisualsOrRightWithoutThem)
{
    ObjectSimulation sim(kit);
    Entity* left = sim.SpawnObject(propPath, Vector3(22.0f, 0.0f, 0.0f));
    VisualsOf(*left)->SetFacingLeft(true);
    Entity* noVisuals = sim.SpawnObject(bare, Vector3(28.0f, 0.0f, 0.0f));
    ASSERT_EQ(VisualsOf(*noVisuals), nullptr);
    // Each fighter stands 0.5 to the right of its own prop and over 5 from the other. The
    // left-facing prop therefore attacks away from its fighter, which shows that the facing comes
    // from the visuals and not from the target.
    sim.RequireStanding(CharacterKit::kFighter, Vector3(22.5f, 0.0f, 0.0f));
    sim.RequireStanding(ObjectKit::kSecondFighter, Vector3(28.5f, 0.0f, 0.0f));
    sim.Step(30);
    int32_t seen = 0;
    for (const AreaAttackStartRecord& record : sim->GetAreaAttacks().GetStartRecords())
    {
        if (record.attackerId == left->GetId())
        {
            EXPECT_FALSE(record.facingRight);
            ++seen;
        }
        if (record.attackerId == noVisuals->GetId())
        {
            EXPECT_TRUE(record.facingRight);
            ++seen;
        }
    }
    // Without this count, a prop that never attacked would skip its facing check unnoticed.
    EXPECT_EQ(seen, 2);
}

} // namespace
