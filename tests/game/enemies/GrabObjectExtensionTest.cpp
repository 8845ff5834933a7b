// Grabbable objects on the fixture level, carried by the real inventory of
// a player fighter: throws of a barrel and of an enemy, the impact of a
// strong throw, the impact when it dies, a vanished holder, the prompt and
// the holder in the net state.
#include "game/enemies/GrabObjectExtension.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/simulation/AreaAttack.h"
#include "support/CreatureTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;

// Puts barrels and enemies into a carrier's hands, releases them and checks how they fly, strike,
// land or lose their holder. Load() builds both throwables from one record and Hold() makes the
// grab; the release then goes through the inventory, whose throwOnRelease picks a strong or a weak
// throw. The object's own extension tracks holder, throw and impact, and the tests read it along
// with the body and the area attacks. This length marks impacts: Load() writes it into the record
// and Impacts() counts the attacks that have it, so no other attack in these tests may use it.
constexpr float kGrabObjectImpactLength = 2.75f;

// Only for entities that carry an inventory, such as the carrier: the cast result is dereferenced
// unchecked.
InventoryExtension& InventoryOf(const Entity& entity)
{
    return *dynamic_cast<InventoryExtension*>(entity.GetExtension(ExtensionType::Inventory));
}

class GrabObjectExtensionTest : public ::testing::Test
{
protected:
    // Called once at the start of a test. It loads the assets and opens a first simulation; a test
    // with several cases reopens the simulation without loading again.
    void Load(const formats::GrabObjectRecord& grab, bool keepInView = false)
    {
        kit.AddStandardFixtures();
        // A copy, because the impact length is overwritten while the caller's record stays as it
        // was.
        formats::GrabObjectRecord record = grab;
        record.impact.length = kGrabObjectImpactLength;
        barrel = kit.AddEntity(
            "Barrel",
            CreatureRecord(EntityKind::Object, ReplicationMode::HostOwned,
                           ObjectBody(7, keepInView), 10.0f,
                           {{GrabObjectExtension::kType, formats::BuildGrabObjectRecord(record)}}));
        formats::EntityRecord thugRecord = EnemyRecord(
            MeleeAIExtension::kType, formats::BuildMeleeAIRecord(formats::MeleeAIRecord{}));
        // The thug keeps its melee AI and gets the same grab record as the barrel, so differences
        // between their throws don't come from the record.
        thugRecord.extensions.push_back(
            {GrabObjectExtension::kType, formats::BuildGrabObjectRecord(record)});
        thug = kit.AddEntity("Thug", thugRecord);
        kit.Load();
        sim.Open(kit.Simulations());
    }
    // The carrier at x, facing right, holding the object it grabbed with the
    // trigger held.
    Entity* Hold(Entity& object, float x = 20.0f)
    {
        Entity* holder = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(x, 0.0f, 0.0f));
        EXPECT_NE(holder, nullptr);
        // EXPECT_NE doesn't stop the function, so a failed spawn has to leave here before the
        // holder is used.
        if (holder == nullptr)
        {
            return nullptr;
        }
        // The tests put the object 0.6 to the right of the holder, so this turns the holder
        // towards it.
        VisualsOf(*holder)->SetFacingLeft(false);
        // A carrier lets go as soon as the trigger is up.
        HoldButton(*holder, CarryButton::Trigger);
        // The grab is made on the object's extension directly. After one step both sides have to
        // agree: the object is in its held state and the inventory names its id.
        EXPECT_TRUE(ExtensionOf<GrabObjectExtension>(&object)->TryGrab(*holder));
        sim.Step();
        EXPECT_TRUE(object.IsInState(CharacterStateId::Held));
        EXPECT_EQ(InventoryOf(*holder).carriedId, object.GetId());
        return holder;
    }
    // The impacts started so far (attacks with the impact's length).
    int32_t Impacts() const
    {
        int32_t count = 0;
        // The records stay after an attack has started, so this is a total since the simulation
        // was opened, not the number of attacks now running.
        for (const AreaAttackStartRecord& start : sim->GetAreaAttacks().GetStartRecords())
        {
            // A start record holds only the description's checksum, so the length has to be looked
            // up. Exact comparison works because 2.75 has an exact float value.
            count +=
                FindAreaAttackDescription(start.descriptionCrc).length == kGrabObjectImpactLength
                    ? 1
                    : 0;
        }
        return count;
    }

    CreatureKit kit;
    CharacterSimulation sim;
    std::string barrel;
    std::string thug;
};

TEST_F(GrabObjectExtensionTest, ThrowsOfABarrelAndOfAnEnemy)
{
    Load(formats::GrabObjectRecord{});
    struct Case
    {
        const char* what;
        bool enemy;
        bool strong;
        // The x speed along the thrown entity's own facing.
        float alongFacing;
    };
    const Case cases[] = {
        {"weak barrel", false, false, 3.0f},
        {"strong barrel", false, true, 9.0f},
        // A weak throw sends an enemy backwards, a strong one forwards.
        {"weak enemy", true, false, -3.0f},
        {"strong enemy", true, true, 9.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sim.Open(kit.Simulations());
        Entity* object =
            sim.SpawnFighter(c.enemy ? thug.c_str() : barrel.c_str(), Vector3(20.6f, 0.0f, 0.0f));
        ASSERT_NE(object, nullptr);
        // The enemy is on the ground when it is grabbed. The step lets the requested state take
        // effect before Hold().
        if (c.enemy)
        {
            object->RequestState(CharacterStateId::KnockDown, EntityState::kDefaultParam);
            sim.Step();
        }
        Entity* holder = Hold(*object);
        ASSERT_NE(holder, nullptr);
        auto* grab = ExtensionOf<GrabObjectExtension>(object);
        EXPECT_EQ(grab->GetHolderKind(), EntityKind::Player);
        InventoryOf(*holder).throwOnRelease = c.strong;
        InventoryOf(*holder).ReleaseCarried();
        // Speeds are given along the object's own facing, not the holder's. A weakly thrown enemy
        // that faces left should have x speed -3 * -1 = 3, and one that faces right -3.
        const float facing = VisualsOf(*object)->GetFacingLeft() ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(BodyOf(object)->GetVelocity().x, c.alongFacing * facing);
        // The upward speed is the same for all four throws. Both speeds are read before the next
        // step, which could already change them.
        EXPECT_FLOAT_EQ(BodyOf(object)->GetVelocity().z, 7.0f);
        EXPECT_FALSE(grab->IsHeld());
        EXPECT_TRUE(grab->IsThrown());
        sim.Step();
        // An enemy goes back to being knocked down after the throw, while a barrel only has to
        // leave the held state.
        if (c.enemy)
        {
            EXPECT_TRUE(object->IsInState(CharacterStateId::KnockDown));
        }
        else
        {
            EXPECT_FALSE(object->IsInState(CharacterStateId::Held));
        }
    }
}

// The body is built to stay in view and the throw starts close to the right edge, so the barrel
// meets the edge in flight. Only the strong throw may turn that into an impact.
TEST_F(GrabObjectExtensionTest, AStrongThrowStrikesAtTheCameraEdgeAndAWeakOneJustLands)
{
    Load(formats::GrabObjectRecord{}, true);
    for (const bool strong : {true, false})
    {
        SCOPED_TRACE(strong ? "strong" : "weak");
        sim.Open(kit.Simulations());
        Entity* object = sim.SpawnFighter(barrel.c_str(), Vector3(21.6f, 0.0f, 0.0f));
        ASSERT_NE(object, nullptr);
        Entity* holder = Hold(*object, 21.0f);
        ASSERT_NE(holder, nullptr);
        auto* grab = ExtensionOf<GrabObjectExtension>(object);
        InventoryOf(*holder).throwOnRelease = strong;
        InventoryOf(*holder).ReleaseCarried();
        // Steps until the throw is over, by impact or by landing, for at most two seconds.
        for (int32_t i = 0; i < 120 && grab->IsThrown(); ++i)
        {
            sim.Step();
        }
        EXPECT_FALSE(grab->IsThrown());
        EXPECT_EQ(Impacts(), strong ? 1 : 0);
        // The impact destroys the barrel; a landed one gets its group back.
        EXPECT_EQ(object->IsDead(), strong);
        if (!strong)
        {
            // Group 7 is the one Load() gave the barrel. If it weren't restored, a landed barrel
            // would go on colliding as a thrown one.
            EXPECT_EQ(BodyOf(object)->GetCollisionGroup(), 7);
        }
        // Half a second more shows that the impact doesn't repeat and that the weak throw doesn't
        // strike late.
        sim.Step(30);
        EXPECT_EQ(Impacts(), strong ? 1 : 0);
    }
}

// Here the barrel isn't kept in view, so it can fly past the edge to the brute. The 2.9 units
// between their centres take at most about a third of a second at 9 units a second.
TEST_F(GrabObjectExtensionTest, AStrongThrowStrikesOnSideContact)
{
    Load(formats::GrabObjectRecord{});
    Entity* object = sim.SpawnFighter(barrel.c_str(), Vector3(20.6f, 0.0f, 0.0f));
    Entity* brute = sim.SpawnFighter(CharacterKit::kBrute, Vector3(23.5f, 0.0f, 0.0f));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(brute, nullptr);
    Entity* holder = Hold(*object);
    ASSERT_NE(holder, nullptr);
    auto* grab = ExtensionOf<GrabObjectExtension>(object);
    InventoryOf(*holder).throwOnRelease = true;
    InventoryOf(*holder).ReleaseCarried();
    int32_t steps = 0;
    // Ends in the step that starts the impact, so the position checked below is where the barrel
    // struck.
    for (; steps < 60 && Impacts() == 0; ++steps)
    {
        sim.Step();
    }
    EXPECT_EQ(Impacts(), 1);
    // It struck in the air, against the brute, not on landing.
    EXPECT_LT(object->GetPosition().x, 23.5f);
    EXPECT_FALSE(grab->IsThrown());
    // The attack belongs to the thrown object, not to the fighter who threw it.
    EXPECT_EQ(sim->GetAreaAttacks().GetStartRecords().front().attackerId, object->GetId());
}

TEST_F(GrabObjectExtensionTest, AnObjectThatStrikesWhenItDiesStrikesOnce)
{
    formats::GrabObjectRecord record;
    record.impactWhenDead = true;
    // With this off, the impact doesn't destroy the object, and its death comes from Kill() alone.
    record.impactDestroys = false;
    Load(record);
    Entity* object = sim.SpawnFighter(barrel.c_str(), Vector3(20.6f, 0.0f, 0.0f));
    ASSERT_NE(object, nullptr);
    auto* grab = ExtensionOf<GrabObjectExtension>(object);
    object->Kill();
    // The extra steps would show a second impact if the finished one weren't remembered.
    sim.Step(5);
    EXPECT_EQ(Impacts(), 1);
    EXPECT_TRUE(grab->IsImpactDone());
}

TEST_F(GrabObjectExtensionTest, AVanishedHolderIsDropped)
{
    Load(formats::GrabObjectRecord{});
    Entity* object = sim.SpawnFighter(barrel.c_str(), Vector3(20.6f, 0.0f, 0.0f));
    ASSERT_NE(object, nullptr);
    Entity* holder = Hold(*object);
    ASSERT_NE(holder, nullptr);
    auto* grab = ExtensionOf<GrabObjectExtension>(object);
    // Taken out from under the inventory's feet: nothing lets go of it.
    InventoryOf(*holder).carriedId = 0;
    // With the inventory already emptied, the object has to find out by itself that its holder's
    // id no longer leads to an entity.
    sim->RemoveEntity(holder->GetId());
    sim.Step(3);
    EXPECT_FALSE(grab->IsHeld());
    EXPECT_FALSE(object->IsInState(CharacterStateId::Held));
    // Id 0 means no holder, so it is refused even though the object is free again.
    EXPECT_FALSE(grab->TryGrab(uint16_t(0)));
}

TEST_F(GrabObjectExtensionTest, ThePromptFollowsItsModeAndAPlayerInReach)
{
    struct Case
    {
        int32_t mode;
        bool playerNear;
        bool shown;
    };
    // Mode 0 hides the prompt even from a player 0.9 units away, mode 1 needs that player, and
    // mode 2 shows it with the player 5 units off.
    const Case cases[] = {
        {0, true, false},
        {1, false, false},
        {1, true, true},
        {2, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " near " << c.playerNear);
        // Every case needs its own kit, because the prompt mode is part of the record that is
        // built in before loading.
        CreatureKit local;
        local.AddStandardFixtures();
        formats::GrabObjectRecord record;
        record.promptMode = c.mode;
        // The y check below expects 0.45 for this offset, so the two values have to change
        // together.
        record.promptDepthOffset = 0.5f;
        const std::string path = local.AddEntity(
            "Barrel",
            CreatureRecord(EntityKind::Object, ReplicationMode::HostOwned, ObjectBody(), 0.0f,
                           {{GrabObjectExtension::kType, formats::BuildGrabObjectRecord(record)}}));
        local.Load();
        CharacterSimulation run(local.enemies.characters);
        Entity* object = run.SpawnFighter(path.c_str(), Vector3(20.0f, 2.0f, 0.0f));
        ASSERT_NE(object, nullptr);
        Entity* player = run.SpawnFighter(CreatureKit::kCarrier,
                                          Vector3(c.playerNear ? 20.9f : 25.0f, 2.0f, 0.0f));
        ASSERT_NE(player, nullptr);
        run.Step(2);
        auto* grab = ExtensionOf<GrabObjectExtension>(object);
        EXPECT_EQ(grab->GetPrompt().IsValid(), c.shown);
        if (!c.shown)
        {
            continue;
        }
        const std::vector<RecordedCommand> spawned = run.buffer.Named("SpawnText3DMessage");
        // Two steps have run but only one spawn is allowed: after that the prompt is moved by
        // updates, not created again.
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_FLOAT_EQ(spawned[0].values[0], 0.35f);
        // At the object, lifted by half its height and 0.3, the box's middle
        // over it in x, shifted by the depth offset.
        const Matrix& at = spawned[0].transform;
        EXPECT_FLOAT_EQ(spawned[0].values[1], GrabObjectExtension::kPromptBoxWidth);
        // The text's position is the left edge of its box, so half the width is added to get the
        // middle.
        EXPECT_NEAR(at.m[12] + 0.5f * GrabObjectExtension::kPromptBoxWidth, object->GetPosition().x,
                    1e-3f);
        EXPECT_NEAR(at.m[13], object->GetPosition().y + 0.45f, 1e-3f);
        EXPECT_NEAR(at.m[14], object->GetPosition().z + 0.75f + 0.3f, 1e-3f);
        EXPECT_GT(run.buffer.Count("UpdateText3DPositionMessage"), 0);
        // Held, it goes.
        ASSERT_TRUE(grab->TryGrab(*player));
        run.Step();
        EXPECT_FALSE(grab->GetPrompt().IsValid());
        EXPECT_EQ(run.buffer.Count("RemoveText3DMessage"), 1);
    }
}

TEST_F(GrabObjectExtensionTest, TheHolderTravelsInTheNetStateAndAShortReadKeepsIt)
{
    Load(formats::GrabObjectRecord{});
    Entity* object = sim.SpawnFighter(barrel.c_str(), Vector3(20.6f, 0.0f, 0.0f));
    ASSERT_NE(object, nullptr);
    auto* grab = ExtensionOf<GrabObjectExtension>(object);
    // No entity has this id, and the grab still succeeds because the id isn't looked up here. The
    // simulation must not be stepped from now on, or the object would drop the missing holder.
    ASSERT_TRUE(grab->TryGrab(uint16_t(0x1234)));
    MemoryStream stream(16);
    {
        BitStreamWriter writer(stream);
        grab->WriteNetState(writer);
        writer.Flush();
    }
    // The holder's id is the whole net state: 16 bits, two bytes.
    EXPECT_EQ(stream.GetLength(), 2);
    // An object that is already held refuses a second holder.
    ASSERT_TRUE(grab->TryGrab(uint16_t(7)) == false);
    stream.SetPosition(0);
    {
        BitStreamReader reader(stream);
        grab->ReadNetState(reader);
    }
    EXPECT_EQ(grab->GetHolderId(), 0x1234);
    // One byte is only half an id. The read has to leave the old holder in place rather than take
    // an id made of the bits that did arrive.
    MemoryStream shortStream(reinterpret_cast<const uint8_t*>("\x56"), 1);
    BitStreamReader shortReader(shortStream);
    grab->ReadNetState(shortReader);
    EXPECT_EQ(grab->GetHolderId(), 0x1234);
}

// The record the writer keeps for the barrel follows every bit of its
// holder.
TEST_F(GrabObjectExtensionTest, TheKeptRecordFollowsTheHolder)
{
    Load(formats::GrabObjectRecord{});
    Entity* object = sim.SpawnFighter(barrel.c_str(), Vector3(20.6f, 0.0f, 0.0f));
    ASSERT_NE(object, nullptr);
    // The sweep has to count the 16 bits of the holder's id. Another field in the net state would
    // change this number and the two-byte length in the test above.
    EXPECT_EQ(SweepStateBits(*object, *ExtensionOf<GrabObjectExtension>(object)), 16);
}

} // namespace
