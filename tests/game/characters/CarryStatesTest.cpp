#include "game/characters/CarryStates.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "formats/InteractionWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/InventoryExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "support/CarryTestKit.h"
#include "support/CharacterTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr const char* kCarrier = "DATA:Entities\\Carrier.entity";
constexpr const char* kCarryStatesBarrel = "DATA:Entities\\Barrel.entity";
constexpr const char* kThug = "DATA:Entities\\Thug.entity";
constexpr const char* kGoat = "DATA:Entities\\Goat.entity";

constexpr int32_t kHoldButton = CarryButton::Trigger;

InventoryExtension& InventoryOf(const Entity& entity)
{
    return *dynamic_cast<InventoryExtension*>(entity.GetExtension(ExtensionType::Inventory));
}

VisualsExtension& VisualsRefOf(const Entity& entity)
{
    return *dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
}

GrabObjectExtension& GrabOf(const Entity& entity)
{
    return *dynamic_cast<GrabObjectExtension*>(entity.GetExtension(ExtensionType::GrabObject));
}

MountableObjectExtension& MountOf(const Entity& entity)
{
    return *dynamic_cast<MountableObjectExtension*>(
        entity.GetExtension(ExtensionType::MountableObject));
}

// How the object was let go: once, strongly (thrown) or not (dropped).
void ExpectOneRelease(const Entity& entity, bool thrown)
{
    EXPECT_EQ(GrabOf(entity).GetThrowCount(), 1);
    EXPECT_EQ(GrabOf(entity).WasLastThrowStrong(), thrown);
}

class CarryStatesTest : public ::testing::Test
{
protected:
    CarryStatesTest()
    {
        AddCarryFixtures(kit, ReplicationMode::HostOwned);
        kit.Load();
        sim.Open(kit.kit);
    }

    // The carrier standing at x = 20 facing right, and `other` in front.
    Entity* Stage(const char* other, float otherX = 20.6f)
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
        VisualsRefOf(*carrier).SetFacingLeft(false);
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

    ScopedCarryKinds kinds;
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
        Entity* barrel = Stage(kCarryStatesBarrel);
        ASSERT_NE(barrel, nullptr);
        // The trigger grabs, and carries while it is held.
        HoldButton(*carrier, kHoldButton);
        ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Grab, 3));
        EXPECT_EQ(VisualsRefOf(*carrier).GetAnimation(), kAnimGrab);
        sim.Step();
        EXPECT_EQ(StateOf(*barrel), CharacterStateId::Held);
        EXPECT_EQ(GrabOf(*barrel).GetHolderId(), carrier->GetId());
        EXPECT_EQ(InventoryOf(*carrier).carriedId, barrel->GetId());
        // An object rides on the holder's grab bone, a quarter up its body.
        EXPECT_EQ(VisualsRefOf(*barrel).GetLinkTarget(), carrier->GetId());
        EXPECT_NEAR(barrel->GetPosition().z, carrier->GetPosition().z + 0.25f * 1.5f, 1e-4f);
        EXPECT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Idle, 10));

        // Carried along: it follows the holder, and a holder standing still
        // stays where it stands, never shoved by what it carries.
        carrier->SetPosition(Vector3(23.0f, 0.0f, carrier->GetPosition().z));
        sim.Step(30);
        EXPECT_NEAR(carrier->GetPosition().x, 23.0f, 0.01f);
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
        EXPECT_EQ(VisualsRefOf(*carrier).GetAnimation(), throwIt ? kAnimThrow : kAnimGrab);
        EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
        ExpectOneRelease(*barrel, throwIt);
        // The hold is gone: the object leaves Held, and nothing was grabbed
        // in its place.
        EXPECT_TRUE(sim.StepUntilState(*barrel, CharacterStateId::Idle, 5));
        EXPECT_EQ(GrabOf(*barrel).GetHolderId(), 0);
        EXPECT_EQ(VisualsRefOf(*barrel).GetLinkTarget(), 0);
        ReleaseButton(*carrier, CarryButton::Attack);
        ReleaseButton(*carrier, kHoldButton);
        sim.Close();
        sim.Open(kit.kit);
    }
}

// The carried object rides at its carrier's x, so which of the two the
// physics step meets first goes by their entity ids: spawned in either
// order, a carrier standing still keeps its place, never shoved by what it
// carries.
TEST_F(CarryStatesTest, ACarrierIsNeverShovedByWhatItCarriesWhicheverWasSpawnedFirst)
{
    for (const bool barrelFirst : {false, true})
    {
        SCOPED_TRACE(barrelFirst ? "the barrel spawned first" : "the carrier spawned first");
        Entity* barrel = nullptr;
        if (barrelFirst)
        {
            barrel = sim.SpawnFighter(kCarryStatesBarrel, Vector3(20.6f, 0.0f, 0.0f));
        }
        carrier = sim.SpawnFighter(kCarrier, Vector3(20.0f, 0.0f, 0.0f));
        if (!barrelFirst)
        {
            barrel = sim.SpawnFighter(kCarryStatesBarrel, Vector3(20.6f, 0.0f, 0.0f));
        }
        ASSERT_NE(barrel, nullptr);
        ASSERT_NE(carrier, nullptr);
        ASSERT_EQ(barrel->GetId() < carrier->GetId(), barrelFirst);
        ASSERT_TRUE(sim.Settle(*carrier));
        ASSERT_TRUE(sim.Settle(*barrel));
        VisualsRefOf(*carrier).SetFacingLeft(false);
        HoldButton(*carrier, kHoldButton);
        ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Grab, 3));
        ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Idle, 10));
        ASSERT_EQ(GrabOf(*barrel).GetHolderId(), carrier->GetId());
        carrier->SetPosition(Vector3(23.0f, 0.0f, carrier->GetPosition().z));
        sim.Step(30);
        EXPECT_NEAR(carrier->GetPosition().x, 23.0f, 0.01f);
        EXPECT_NEAR(barrel->GetPosition().x, carrier->GetPosition().x, 1e-4f);
        ReleaseButton(*carrier, kHoldButton);
        sim.Close();
        sim.Open(kit.kit);
    }
}

// A carrier whose input goes quiet (its controls are reset, nothing is held)
// lets go of what it carries from Idle, as it does when the trigger is
// released.
TEST_F(CarryStatesTest, ACarrierWhoseInputIsResetDropsWhatItCarries)
{
    Entity* barrel = Stage(kCarryStatesBarrel);
    ASSERT_NE(barrel, nullptr);
    HoldButton(*carrier, kHoldButton);
    ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Grab, 3));
    ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Idle, 10));
    ASSERT_EQ(InventoryOf(*carrier).carriedId, barrel->GetId());
    carrier->GetInput().Reset(true);
    carrier->GetInput().Update();
    ASSERT_TRUE(carrier->GetInput().IsQuiet());
    ASSERT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Grab, 3));
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
    ExpectOneRelease(*barrel, false);
}

TEST_F(CarryStatesTest, EnemyIsGrabbedOnlyWhenKnockedDownAndBreaksFreeAfterItsTime)
{
    Entity* thug = Stage(kThug);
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
    EXPECT_TRUE(VisualsRefOf(*thug).GetFacingLeft());
    EXPECT_EQ(VisualsRefOf(*thug).GetAnimation(), kAnimHitState01);

    // Held with the trigger down, the fighter breaks free after 2.5 s.
    sim.Step(140);
    EXPECT_EQ(StateOf(*thug), CharacterStateId::Held);
    sim.Step(20);
    EXPECT_NE(StateOf(*thug), CharacterStateId::Held);
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
    ExpectOneRelease(*thug, false);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::Idle);
}

TEST_F(CarryStatesTest, GrappleStrikesChainsAndTurnsToThrow)
{
    Entity* thug = Stage(kThug);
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
    EXPECT_TRUE(VisualsRefOf(*carrier).GetFacingLeft());
    EXPECT_TRUE(InventoryOf(*carrier).throwOnRelease);
    sim.Step();
    ExpectOneRelease(*thug, true);
    EXPECT_EQ(VisualsRefOf(*carrier).GetAnimation(), kAnimThrow);
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
}

TEST_F(CarryStatesTest, ReleasingTheTriggerDropsAndReleaseToleratesLostObjects)
{
    Entity* thug = Stage(kThug);
    ASSERT_NE(thug, nullptr);
    ASSERT_TRUE(Grapple(*thug));
    ReleaseButton(*carrier, kHoldButton);
    sim.Step(2);
    ExpectOneRelease(*thug, false);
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
    EXPECT_EQ(GrabOf(*thug).GetThrowCount(), 1);
}

TEST_F(CarryStatesTest, MountRidesUntilDismountedOrTheMountIsLost)
{
    Entity* goat = Stage(kGoat, 20.5f);
    ASSERT_NE(goat, nullptr);
    VisualsRefOf(*goat).SetFacingLeft(true);
    auto* mount = static_cast<Mount*>(carrier->FindState(CharacterStateId::Mount));
    ASSERT_NE(mount, nullptr);
    mount->SetMountEntity(goat->GetId());
    Request(*carrier, CharacterStateId::Mount);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::Mount);
    EXPECT_EQ(MountOf(*goat).GetRiderId(), carrier->GetId());
    EXPECT_EQ(VisualsRefOf(*carrier).GetLinkTarget(), goat->GetId());
    EXPECT_TRUE(VisualsRefOf(*carrier).GetFacingLeft());
    sim.Step(30);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::Mount);
    VisualsRefOf(*goat).SetFacingLeft(false);
    sim.Step();
    EXPECT_FALSE(VisualsRefOf(*carrier).GetFacingLeft());

    // A: the mount lets go on its next update, the rider hops off.
    HoldButton(*carrier, CarryButton::Action);
    sim.Step(3);
    ReleaseButton(*carrier, CarryButton::Action);
    EXPECT_NE(StateOf(*carrier), CharacterStateId::Mount);
    EXPECT_EQ(MountOf(*goat).GetRiderId(), 0);
    EXPECT_GT(carrier->GetPosition().z + 1.0f, 1.0f);

    // A mount that is gone ends the ride on the next update.
    sim.Step(60);
    mount->SetMountEntity(goat->GetId());
    Request(*carrier, CharacterStateId::Mount);
    EXPECT_EQ(MountOf(*goat).GetRiderId(), carrier->GetId());
    sim->RemoveEntity(goat->GetId());
    sim.Step(3);
    EXPECT_NE(StateOf(*carrier), CharacterStateId::Mount);
    EXPECT_TRUE(BodyOf(carrier)->IsEnabled());
    EXPECT_EQ(VisualsRefOf(*carrier).GetLinkTarget(), 0);
}

TEST_F(CarryStatesTest, AFleeingCreatureDropsThroughTheFloorAndOutOfTheLevel)
{
    Entity* goat = Stage(kGoat, 22.0f);
    ASSERT_NE(goat, nullptr);
    const uint16_t id = goat->GetId();
    const float killHeight = sim->GetSettings()->killHeight;
    Request(*goat, CharacterStateId::Flee);
    ASSERT_EQ(StateOf(*goat), CharacterStateId::Flee);
    EXPECT_FALSE(VisualsRefOf(*goat).IsShadowVisible());
    // It falls (not frozen in place) and the kill height takes it before the
    // flee's own 1.2 s are up.
    float lowest = goat->GetPosition().z;
    int32_t steps = 1;
    while (sim->GetEntity(id) != nullptr && steps < 80)
    {
        lowest = std::min(lowest, goat->GetPosition().z);
        sim.Step();
        ++steps;
    }
    EXPECT_EQ(sim->GetEntity(id), nullptr);
    EXPECT_LT(lowest, killHeight + 1.0f);
    EXPECT_LT(steps, static_cast<int32_t>(Flee::kDuration * 60.0f));
}

TEST_F(CarryStatesTest, SlamStrikesLetsGoAndLunges)
{
    Entity* thug = Stage(kThug);
    ASSERT_NE(thug, nullptr);
    ASSERT_TRUE(Grapple(*thug));
    const AreaAttackManager& attacks = sim->GetAreaAttacks();
    HoldButton(*carrier, CarryButton::Special);
    sim.Step();
    ReleaseButton(*carrier, CarryButton::Special);
    EXPECT_EQ(StateOf(*carrier), CharacterStateId::GrappleSlam);
    EXPECT_EQ(VisualsRefOf(*carrier).GetAnimation(), kAnimAttackGrappleSlam);
    sim.Step(22);
    EXPECT_EQ(attacks.GetStartCounter(), 0u);
    EXPECT_EQ(InventoryOf(*carrier).carriedId, thug->GetId());
    sim.Step(2);
    ASSERT_EQ(attacks.GetStartCounter(), 1u);
    EXPECT_EQ(attacks.GetStartRecords().front().descriptionCrc,
              InventoryOf(*carrier).GetInventoryTemplate().grappleSlamHit.GetCrc());
    EXPECT_EQ(InventoryOf(*carrier).carriedId, 0);
    ExpectOneRelease(*thug, false);
    EXPECT_GT(BodyOf(carrier)->GetVelocity().x, 4.0f);
    EXPECT_TRUE(sim.StepUntilState(*carrier, CharacterStateId::Idle, 25));
}

// Three machines hand each other their entity blocks every step: what the
// owner of a grab or a ride does reaches every other peer's copy, and a
// peer that cannot take the object over, or holds only a copy of the
// carrier, changes nothing.
class CarryReplicationTest : public ::testing::Test
{
protected:
    static constexpr const char* kSharedCarrier = "DATA:Entities\\CarrierShared.entity";
    static constexpr const char* kSharedBarrel = "DATA:Entities\\BarrelShared.entity";
    static constexpr const char* kSharedGoat = "DATA:Entities\\GoatShared.entity";
    static constexpr int32_t kMachines = 3;

    CarryReplicationTest()
    {
        AddCarryFixtures(kit, ReplicationMode::HostOwned);
        AddCarryFixtures(kit, ReplicationMode::Shared, "Shared");
        kit.Load();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            machines[m].Open(kit.kit, m);
        }
    }

    // The carrier of machine `owner` at x = 20 facing right and the host's
    // object in front of it, known to every machine.
    bool Place(int32_t owner, const char* object)
    {
        Entity* spawned = machines[owner].SpawnFighter(kSharedCarrier, Vector3(20.0f, 0.0f, 0.0f));
        Entity* thing = machines[0].SpawnFighter(object, Vector3(20.6f, 0.0f, 0.0f));
        if (spawned == nullptr || thing == nullptr)
        {
            return false;
        }
        carrierId = spawned->GetId();
        objectId = thing->GetId();
        VisualsRefOf(*spawned).SetFacingLeft(false);
        Step(60);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (On(m, carrierId) == nullptr || On(m, objectId) == nullptr)
            {
                return false;
            }
        }
        return true;
    }
    void Step(int32_t steps = 1) { StepMachines(machines, kMachines, steps); }
    Entity* On(int32_t m, uint16_t id) { return machines[m]->GetEntity(id); }

    ScopedCarryKinds kinds;
    CharacterKit kit;
    CharacterSimulation machines[kMachines];
    // They agree on every entity they share, step by step (MachineAgreement.h).
    AgreeingMachines agreeing{machines, kMachines};
    uint16_t carrierId = 0;
    uint16_t objectId = 0;
};

TEST_F(CarryReplicationTest, AGrabAndADropReachEveryPeer)
{
    for (const int32_t owner : {0, 1})
    {
        SCOPED_TRACE(owner == 0 ? "the host carries" : "client 1 carries");
        ASSERT_TRUE(Place(owner, kSharedBarrel));
        Entity& carrier = *On(owner, carrierId);
        HoldButton(carrier, kHoldButton);
        carrier.RequestState(CharacterStateId::Grab, EntityState::kDefaultParam);
        Step(10);
        // The carrier's peer took the barrel over.
        EXPECT_EQ(InventoryOf(carrier).carriedId, objectId);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            SCOPED_TRACE(m);
            Entity& barrel = *On(m, objectId);
            EXPECT_EQ(barrel.IsLocallyOwned(), m == owner);
            EXPECT_TRUE(barrel.IsInState(CharacterStateId::Held));
            EXPECT_EQ(VisualsRefOf(barrel).GetLinkTarget(), carrierId);
            EXPECT_EQ(VisualsRefOf(barrel).GetAnimation(), kAnimCarry);
            // Held above the carrier, wherever it is seen.
            EXPECT_NEAR(barrel.GetPosition().z, On(m, carrierId)->GetPosition().z + 0.25f * 1.5f,
                        0.05f);
        }

        // Letting go of the trigger drops it, and every copy lets go.
        ReleaseButton(carrier, kHoldButton);
        Step(10);
        EXPECT_EQ(InventoryOf(carrier).carriedId, 0);
        ExpectOneRelease(*On(owner, objectId), false);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            SCOPED_TRACE(m);
            EXPECT_FALSE(On(m, objectId)->IsInState(CharacterStateId::Held));
            EXPECT_EQ(VisualsRefOf(*On(m, objectId)).GetLinkTarget(), 0);
        }
        for (CharacterSimulation& machine : machines)
        {
            machine.Open(kit.kit, static_cast<int32_t>(&machine - machines));
        }
    }
}

TEST_F(CarryReplicationTest, AnObjectThePeerCannotTakeOrACopysGrabTakesNothing)
{
    ASSERT_TRUE(Place(1, kCarryStatesBarrel));
    Entity& carrier = *On(1, carrierId);
    carrier.RequestState(CharacterStateId::Grab, EntityState::kDefaultParam);
    Step(10);
    EXPECT_EQ(InventoryOf(carrier).carriedId, 0);
    EXPECT_EQ(StateOf(carrier), CharacterStateId::Idle);

    // The host's copy of client 1's carrier stands next to a barrel the
    // host could hand over; asked to grab, it still does nothing.
    Entity& copy = *On(0, carrierId);
    ASSERT_FALSE(copy.IsLocallyOwned());
    copy.RequestState(CharacterStateId::Grab, EntityState::kDefaultParam);
    Step(10);
    EXPECT_NE(StateOf(copy), CharacterStateId::Grab);
    EXPECT_EQ(InventoryOf(copy).carriedId, 0);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        Entity& barrel = *On(m, objectId);
        EXPECT_EQ(barrel.IsLocallyOwned(), m == 0);
        EXPECT_FALSE(barrel.IsInState(CharacterStateId::Held));
        EXPECT_EQ(GrabOf(barrel).GetHolderId(), 0);
        EXPECT_FALSE(On(m, carrierId)->IsInState(CharacterStateId::Grab));
    }
}

TEST_F(CarryReplicationTest, ARideReachesEveryPeerAndOnlyTheRidersOwnerCanStartIt)
{
    struct Case
    {
        const char* name;
        const char* goat;
        // The machine whose carrier is asked to mount: client 1 owns it.
        int32_t asked;
        bool rides;
    };
    const Case cases[] = {
        {"a goat client 1 can take", kSharedGoat, 1, true},
        {"the host's own goat", kGoat, 1, false},
        {"asked of the host's copy of the rider", kGoat, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Place(1, c.goat));
        Entity& rider = *On(c.asked, carrierId);
        static_cast<Mount*>(rider.FindState(CharacterStateId::Mount))->SetMountEntity(objectId);
        rider.RequestState(CharacterStateId::Mount, EntityState::kDefaultParam);
        Step(10);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            SCOPED_TRACE(m);
            EXPECT_EQ(On(m, carrierId)->IsInState(CharacterStateId::Mount), c.rides);
            EXPECT_EQ(VisualsRefOf(*On(m, carrierId)).GetLinkTarget(), c.rides ? objectId : 0);
            EXPECT_EQ(On(m, objectId)->IsLocallyOwned(), m == (c.rides ? 1 : 0));
        }
        // Only the machine that owns the goat knows its rider.
        const int32_t goatOwner = c.rides ? 1 : 0;
        EXPECT_EQ(MountOf(*On(goatOwner, objectId)).GetRiderId(), c.rides ? carrierId : 0);
        for (CharacterSimulation& machine : machines)
        {
            machine.Open(kit.kit, static_cast<int32_t>(&machine - machines));
        }
    }
}

} // namespace
