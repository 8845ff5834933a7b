#include "game/characters/CarryStates.h"

#include <gtest/gtest.h>

#include "game/characters/InventoryExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "support/CarryTestKit.h"
#include "support/CharacterTestKit.h"
#include "support/InteractionWriters.h"
#include "support/VisualsTemplateWriter.h"

namespace
{

using namespace fjtest;

constexpr const char* kCarrier = "DATA:Entities\\Carrier.entity";
constexpr const char* kBarrel = "DATA:Entities\\Barrel.entity";
constexpr const char* kThug = "DATA:Entities\\Thug.entity";
constexpr const char* kGoat = "DATA:Entities\\Goat.entity";

constexpr int32_t kHoldButton = CarryButton::Trigger;

InventoryExtension& InventoryOf(const Entity& entity)
{
    return *dynamic_cast<InventoryExtension*>(entity.GetExtension(ExtensionType::Inventory));
}

VisualsExtension& VisualsOf(const Entity& entity)
{
    return *dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
}

KitGrabbable& GrabOf(const Entity& entity)
{
    return *dynamic_cast<KitGrabbable*>(entity.GetExtension(ExtensionType::GrabObject));
}

KitMount& MountOf(const Entity& entity)
{
    return *dynamic_cast<KitMount*>(entity.GetExtension(ExtensionType::MountableObject));
}

class CarryStatesTest : public ::testing::Test
{
protected:
    // Registered by the constructor, put back after the test.
    ScopedCharacterStateCreators m_creators{CharacterStateId::Held, CharacterStateId::Mount,
                                            CharacterStateId::SleepState, CharacterStateId::Flee,
                                            CharacterStateId::PickedUp};
    CarryStatesTest()
    {
        RegisterCarryStateCreators();
        const Bytes visuals = BuildVisualsTemplate(VisualsTemplateRecord{});
        EntityRecord carrier = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                             FighterBody(EntityKind::Player), 100.0f);
        carrier.extensions.push_back({ExtensionType::Visuals, visuals});
        InventoryRecord inventory;
        inventory.grappleHit.length = 2.0f;
        inventory.grappleSlamHit.length = 3.0f;
        carrier.extensions.push_back({ExtensionType::Inventory, BuildInventoryBody(inventory)});
        kit.Add("Entities/Carrier.entity", BuildEntityFile(carrier));

        PhysicsBodyRecord barrelBody;
        barrelBody.collisionGroup = 7;
        EntityRecord barrel =
            BodyRecord(EntityKind::Object, ReplicationMode::HostOwned, barrelBody, 0.0f, false);
        barrel.extensions.push_back({ExtensionType::Visuals, visuals});
        barrel.extensions.push_back({ExtensionType::GrabObject, StandInBody(0)});
        kit.Add("Entities/Barrel.entity", BuildEntityFile(barrel));

        EntityRecord thug = FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                          FighterBody(EntityKind::Enemy), 50.0f);
        thug.extensions.push_back({ExtensionType::Visuals, visuals});
        thug.extensions.push_back({ExtensionType::GrabObject, StandInBody(0)});
        thug.extensions.push_back({ExtensionType::MeleeAI, StandInBody(0)});
        kit.Add("Entities/Thug.entity", BuildEntityFile(thug));

        EntityRecord goat =
            BodyRecord(EntityKind::Object, ReplicationMode::HostOwned, barrelBody, 0.0f, false);
        goat.extensions.push_back({ExtensionType::Visuals, visuals});
        goat.extensions.push_back({ExtensionType::MountableObject, StandInBody(0)});
        kit.Add("Entities/Goat.entity", BuildEntityFile(goat));
        kit.Load();
        sim.Open(kit.kit);
    }

    // The carrier standing at x = 20 facing right, and `other` in front.
    Entity* Setup(const char* other, float otherX = 20.6f)
    {
        carrier = sim.SpawnFighter(kCarrier, Vector3(20.0f, 0.0f, 0.0f));
        target = sim.SpawnFighter(other, Vector3(otherX, 0.0f, 0.0f));
        EXPECT_NE(carrier, nullptr);
        EXPECT_NE(target, nullptr);
        if (carrier == nullptr || target == nullptr)
        {
            return nullptr;
        }
        EXPECT_TRUE(sim.Settle(*carrier));
        EXPECT_TRUE(sim.Settle(*target));
        VisualsOf(*carrier).SetFacingLeft(false);
        return target;
    }

    // Knocks the enemy down and grabs it with the trigger held: true once
    // the carrier holds it in Grapple.
    bool Grapple(Entity& enemy)
    {
        Request(enemy, CharacterStateId::KnockDown);
        HoldButton(*carrier, kHoldButton);
        Request(*carrier, CharacterStateId::Grab);
        return sim.StepUntilState(*carrier, CharacterStateId::Grapple, 10);
    }

    void Request(Entity& entity, int32_t state)
    {
        entity.RequestState(state, EntityState::kDefaultParam);
        sim.Step();
    }

    ScopedExtensionTemplate visualsKind{ExtensionType::Visuals,
                                        GetVisualsExtensionTemplateCreator()};
    ScopedExtensionTemplate inventoryKind{ExtensionType::Inventory,
                                          &CreateInventoryExtensionTemplate};
    ScopedExtensionTemplate grabKind{ExtensionType::GrabObject, &KitGrabbableTemplate::Create};
    ScopedExtensionTemplate mountKind{ExtensionType::MountableObject, &KitMountTemplate::Create};
    ScopedExtensionTemplate meleeKind{ExtensionType::MeleeAI, &KitMeleeAITemplate::Create};
    CharacterKit kit;
    CharacterSimulation sim;
    Entity* carrier = nullptr;
    Entity* target = nullptr;
};

TEST_F(CarryStatesTest, GrabCarryThenThrowOrDropAnObject)
{
    for (const bool throwIt : {true, false})
    {
        SCOPED_TRACE(throwIt ? "throw" : "drop");
        Entity* barrel = Setup(kBarrel);
        ASSERT_NE(barrel, nullptr);
        // The trigger grabs, and carries while it is held.
        HoldButton(*carrier, kHoldButton);
        ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Grab, 3));
        EXPECT_EQ(VisualsOf(*carrier).GetAnimation(), kAnimGrab);
        sim.Step();
        EXPECT_EQ(StateOf(*barrel), CharacterStateId::Held);
        EXPECT_EQ(GrabOf(*barrel).holderId, carrier->GetId());
        EXPECT_EQ(InventoryOf(*carrier).carriedId, barrel->GetId());
        // An object rides on the holder's grab bone, a quarter up its body.
        EXPECT_EQ(VisualsOf(*barrel).GetLinkTarget(), carrier->GetId());
        EXPECT_NEAR(barrel->GetPosition().z, carrier->GetPosition().z + 0.25f * 1.5f, 1e-4f);
        EXPECT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Idle, 10));

        // Carried along: it follows the holder.
        carrier->SetPosition(Vector3(23.0f, 0.0f, carrier->GetPosition().z));
        sim.Step(2);
        EXPECT_GT(carrier->GetPosition().x, 22.0f);
        EXPECT_NEAR(barrel->GetPosition().x, carrier->GetPosition().x, 1e-4f);
        EXPECT_EQ(StateOf(*barrel), CharacterStateId::Held);

        // X throws; letting go of the trigger drops.
        if (throwIt)
        {
            HoldButton(*carrier, CarryButton::Attack);
        }
        else
        {
            ReleaseButton(*carrier, kHoldButton);
        }
        ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Grab, 3));
        EXPECT_EQ(VisualsOf(*carrier).GetAnimation(), throwIt ? kAnimThrow : kAnimGrab);
        EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
        EXPECT_EQ(GrabOf(*barrel).throws, std::vector<bool>{throwIt});
        // The hold is gone: the object leaves Held, and nothing was grabbed
        // in its place.
        EXPECT_TRUE(sim.StepUntilState(*barrel, CharacterStateId::Idle, 5));
        EXPECT_EQ(GrabOf(*barrel).holderId, 0);
        EXPECT_EQ(VisualsOf(*barrel).GetLinkTarget(), 0);
        ReleaseButton(*carrier, CarryButton::Attack);
        ReleaseButton(*carrier, kHoldButton);
        sim.Close();
        sim.Open(kit.kit);
    }
}

TEST_F(CarryStatesTest, EnemyIsGrabbedOnlyWhenKnockedDownAndBreaksFreeAfterItsTime)
{
    Entity* thug = Setup(kThug);
    ASSERT_NE(thug, nullptr);
    Request(*carrier, CharacterStateId::Grab);
    sim.Step(3);
    EXPECT_NE(StateOf(*thug), CharacterStateId::Held);
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::Idle);

    ASSERT_TRUE(Grapple(*thug));
    EXPECT_EQ(StateOf(*thug), CharacterStateId::Held);
    EXPECT_TRUE(InventoryOf(*carrier).IsCarryingEnemy());
    // Beside the holder, facing it.
    EXPECT_NEAR(thug->GetPosition().x, carrier->GetPosition().x + 0.8f, 0.05f);
    EXPECT_TRUE(VisualsOf(*thug).GetFacingLeft());
    EXPECT_EQ(VisualsOf(*thug).GetAnimation(), kAnimHitState01);

    // Held with the trigger down, the fighter breaks free after 2.5 s.
    sim.Step(140);
    EXPECT_EQ(StateOf(*thug), CharacterStateId::Held);
    sim.Step(20);
    EXPECT_NE(StateOf(*thug), CharacterStateId::Held);
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
    EXPECT_EQ(GrabOf(*thug).throws, std::vector<bool>{false});
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::Idle);
}

TEST_F(CarryStatesTest, GrappleStrikesChainsAndTurnsToThrow)
{
    Entity* thug = Setup(kThug);
    ASSERT_NE(thug, nullptr);
    ASSERT_TRUE(Grapple(*thug));

    // X without the stick strikes after the wind-up; X again inside the
    // chain window strikes again.
    const AreaAttackManager& attacks = sim->GetAreaAttacks();
    const uint32_t crc = InventoryOf(*carrier).GetInventoryTemplate().grappleHit.GetCrc();
    HoldButton(*carrier, CarryButton::Attack);
    sim.Step();
    ReleaseButton(*carrier, CarryButton::Attack);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::GrappleAttack);
    sim.Step(8);
    EXPECT_EQ(attacks.GetStartCounter(), 0u);
    sim.Step(2);
    ASSERT_EQ(attacks.GetStartCounter(), 1u);
    EXPECT_EQ(attacks.GetStartRecords().front().descriptionCrc, crc);
    // Strikes start at the front edge of the striker.
    EXPECT_NEAR(attacks.GetStartRecords().front().position.x, carrier->GetPosition().x + 0.4f,
                0.05f);
    HoldButton(*carrier, CarryButton::Attack);
    sim.Step();
    ReleaseButton(*carrier, CarryButton::Attack);
    sim.Step(20);
    EXPECT_EQ(attacks.GetStartCounter(), 2u);
    EXPECT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Grapple, 20));
    EXPECT_EQ(StateOf(*thug), CharacterStateId::Held);

    // Pushing away from the facing with X turns round and throws.
    HoldStick(*carrier, -1.0f);
    HoldButton(*carrier, CarryButton::Attack);
    sim.Step();
    EXPECT_TRUE(VisualsOf(*carrier).GetFacingLeft());
    EXPECT_TRUE(InventoryOf(*carrier).throwOnRelease);
    sim.Step();
    EXPECT_EQ(GrabOf(*thug).throws, std::vector<bool>{true});
    EXPECT_EQ(VisualsOf(*carrier).GetAnimation(), kAnimThrow);
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
}

TEST_F(CarryStatesTest, ReleasingTheTriggerDropsAndReleaseToleratesLostObjects)
{
    Entity* thug = Setup(kThug);
    ASSERT_NE(thug, nullptr);
    ASSERT_TRUE(Grapple(*thug));
    ReleaseButton(*carrier, kHoldButton);
    sim.Step(2);
    EXPECT_EQ(GrabOf(*thug).throws, std::vector<bool>{false});
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);

    // Nothing carried, an entity that is gone, or one without a grab
    // object: the release only empties the inventory.
    InventoryExtension& inventory = InventoryOf(*carrier);
    inventory.throwOnRelease = true;
    for (const uint16_t carried : {uint16_t{0}, uint16_t{0x3FF0}, carrier->GetId()})
    {
        inventory.carriedId = carried;
        inventory.ReleaseCarried();
        EXPECT_EQ(inventory.carriedId, 0);
        EXPECT_TRUE(inventory.throwOnRelease);
    }
    EXPECT_EQ(GrabOf(*thug).throws.size(), 1u);
}

TEST_F(CarryStatesTest, MountRidesUntilDismountedOrTheMountIsLost)
{
    Entity* goat = Setup(kGoat, 20.5f);
    ASSERT_NE(goat, nullptr);
    VisualsOf(*goat).SetFacingLeft(true);
    auto* mount = static_cast<Mount*>(carrier->FindState(CharacterStateId::Mount));
    ASSERT_NE(mount, nullptr);
    mount->SetMountEntity(goat->GetId());
    Request(*carrier, CharacterStateId::Mount);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::Mount);
    EXPECT_EQ(MountOf(*goat).riderId, carrier->GetId());
    EXPECT_EQ(VisualsOf(*carrier).GetLinkTarget(), goat->GetId());
    EXPECT_TRUE(VisualsOf(*carrier).GetFacingLeft());
    sim.Step(30);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::Mount);
    VisualsOf(*goat).SetFacingLeft(false);
    sim.Step();
    EXPECT_FALSE(VisualsOf(*carrier).GetFacingLeft());

    // A: the mount lets go on its next update, the rider hops off.
    HoldButton(*carrier, CarryButton::Action);
    sim.Step(3);
    ReleaseButton(*carrier, CarryButton::Action);
    EXPECT_NE(StateOf(*carrier), CharacterStateId::Mount);
    EXPECT_EQ(MountOf(*goat).riderId, 0);
    EXPECT_GT(carrier->GetPosition().z + 1.0f, 1.0f);

    // A mount that is gone ends the ride on the next update.
    sim.Step(60);
    mount->SetMountEntity(goat->GetId());
    Request(*carrier, CharacterStateId::Mount);
    EXPECT_EQ(MountOf(*goat).riderId, carrier->GetId());
    sim->RemoveEntity(goat->GetId());
    sim.Step(3);
    EXPECT_NE(StateOf(*carrier), CharacterStateId::Mount);
    EXPECT_TRUE(BodyOf(carrier)->IsEnabled());
    EXPECT_EQ(VisualsOf(*carrier).GetLinkTarget(), 0);
}

TEST_F(CarryStatesTest, SlamStrikesLetsGoAndLunges)
{
    Entity* thug = Setup(kThug);
    ASSERT_NE(thug, nullptr);
    ASSERT_TRUE(Grapple(*thug));
    const AreaAttackManager& attacks = sim->GetAreaAttacks();
    HoldButton(*carrier, CarryButton::Special);
    sim.Step();
    ReleaseButton(*carrier, CarryButton::Special);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::GrappleSlam);
    EXPECT_EQ(VisualsOf(*carrier).GetAnimation(), kAnimAttackGrappleSlam);
    sim.Step(22);
    EXPECT_EQ(attacks.GetStartCounter(), 0u);
    EXPECT_EQ(InventoryOf(*carrier).carriedId, thug->GetId());
    sim.Step(2);
    ASSERT_EQ(attacks.GetStartCounter(), 1u);
    EXPECT_EQ(attacks.GetStartRecords().front().descriptionCrc,
              InventoryOf(*carrier).GetInventoryTemplate().grappleSlamHit.GetCrc());
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
    EXPECT_EQ(GrabOf(*thug).throws, std::vector<bool>{false});
    EXPECT_GT(BodyOf(carrier)->GetVelocity().x, 4.0f);
    EXPECT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Idle, 25));
}

} // namespace
