/*
 * Checks that a stone wakes when a reactive prop on the same entity reports activation, stays
 * awake for a fixed number of steps, and lets the simulation allow respawning meanwhile. The
 * fixture builds two entity files in memory, one with both extensions and one without the prop,
 * and registers the templates that read them. Tests spawn a stone, switch the prop's flag and
 * advance the simulation in whole steps. The replication tests instead write and read the stone's
 * net state directly through bit streams.
 */
#include "game/characters/ValkStoneExtension.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/simulation/EntityManager.h"
#include "support/GameTestKit.h"
#include "support/RecordCacheCheck.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr const char* kStone = "DATA:Entities\\Stone.entity";
constexpr const char* kBareStone = "DATA:Entities\\BareStone.entity";

// The reactive prop stand-in: activated while the test says so.
class TestProp : public EntityExtension, public ReactivePropHooks
{
public:
    using EntityExtension::EntityExtension;
    bool IsActivated() const override { return activated; }
    bool activated = false;
};

class TestPropTemplate : public EntityExtensionTemplate
{
public:
    TestPropTemplate() : EntityExtensionTemplate(ValkStoneExtension::kReactivePropType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(
            std::make_unique<TestProp>(ValkStoneExtension::kReactivePropType, &entity, this));
    }
    // Takes the single zero byte that SetUp writes as this extension's data, so the record is read
    // to its end.
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadByte(); }
};

std::unique_ptr<EntityExtensionTemplate> CreateTestPropTemplate()
{
    return std::make_unique<TestPropTemplate>();
}

class ValkStoneExtensionTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        // Entity ids start from 1 again in each test, so they do not depend on which tests ran
        // before.
        SetSharedEntityIdCounterForTesting(1);
        EntityRecord stone;
        stone.kind = EntityKind::Object;
        stone.extensions.push_back({5, {0}});
        kit.Add("Entities/BareStone.entity", BuildEntityFile(stone));
        // The record is extended after the bare file has been built from it, so the prop reaches
        // Stone.entity and not BareStone.entity.
        stone.extensions.push_back({106, {0}});
        kit.Add("Entities/Stone.entity", BuildEntityFile(stone));
        kit.Load();
        Open(kit);
    }
    void TearDown() override { Close(); }

    Entity* SpawnStone(const char* path, float x)
    {
        Entity* entity = KitSimulation::Spawn(path, Vector3(x, 2.0f, 0.0f));
        EXPECT_NE(entity, nullptr);
        // The step lets the new entity go through one update before a test looks at it.
        Step(1);
        return entity;
    }
    static ValkStoneExtension* StoneOf(const Entity* entity)
    {
        return dynamic_cast<ValkStoneExtension*>(entity->GetExtension(ExtensionType::ValkStone));
    }
    static TestProp* PropOf(const Entity* entity)
    {
        return dynamic_cast<TestProp*>(entity->GetExtension(ValkStoneExtension::kReactivePropType));
    }

    SimulationKit kit;
    // Members are constructed before SetUp runs, so both extension types are registered when the
    // kit loads the entity files.
    ScopedExtensionTemplate m_stone{ExtensionType::ValkStone,
                                    GetValkStoneExtensionTemplateCreator()};
    ScopedExtensionTemplate m_prop{ValkStoneExtension::kReactivePropType, &CreateTestPropTemplate};
};

TEST_F(ValkStoneExtensionTest, OneStepOfActivationKeepsTheStoneActiveFor180Steps)
{
    Entity* entity = SpawnStone(kStone, 20.0f);
    ValkStoneExtension* stone = StoneOf(entity);
    ASSERT_NE(stone, nullptr);
    EXPECT_FALSE(stone->IsActive());
    EXPECT_FALSE(simulation->IsRespawnAllowed());

    PropOf(entity)->activated = true;
    Step(1);
    PropOf(entity)->activated = false;
    // The step that saw the activated prop is already the first active one, so the loop below has
    // 179 more to find.
    int32_t activeSteps = 1;
    EXPECT_TRUE(stone->IsActive());
    EXPECT_TRUE(simulation->IsRespawnAllowed());
    // The limit of 400 ends the test with a failure if the stone stays awake, instead of looping
    // forever.
    while (stone->IsActive() && activeSteps < 400)
    {
        Step(1);
        activeSteps += stone->IsActive() ? 1 : 0;
    }
    EXPECT_EQ(activeSteps, 180);
    EXPECT_FALSE(simulation->IsRespawnAllowed());
}

TEST_F(ValkStoneExtensionTest, StoneWithoutAPropNeverWakes)
{
    Entity* entity = SpawnStone(kBareStone, 20.0f);
    Step(10);
    EXPECT_FALSE(StoneOf(entity)->IsActive());
}

// The first stone stays asleep, so the permission to respawn can come only from the second: one
// active stone is enough.
TEST_F(ValkStoneExtensionTest, EitherOfTwoStonesAllowsRespawning)
{
    Entity* first = SpawnStone(kStone, 10.0f);
    Entity* second = SpawnStone(kStone, 30.0f);
    PropOf(second)->activated = true;
    Step(1);
    EXPECT_FALSE(StoneOf(first)->IsActive());
    EXPECT_TRUE(simulation->IsRespawnAllowed());
    std::vector<Entity*> stones;
    simulation->FindEntitiesWithExtension(ExtensionType::ValkStone, stones);
    ASSERT_EQ(stones.size(), 2u);
}

TEST_F(ValkStoneExtensionTest, RemoteCopyFollowsOnlyTheReceivedFlag)
{
    Entity* entity = SpawnStone(kStone, 20.0f);
    ValkStoneExtension* stone = StoneOf(entity);
    // Owned by another peer from now on.
    entity->SetOwner(2, 5);
    ASSERT_FALSE(entity->IsLocallyOwned());
    PropOf(entity)->activated = true;
    Step(5);
    EXPECT_FALSE(stone->IsActive());

    // The prop stays activated through all three rounds, so the false round shows that a copy
    // ignores it and keeps what it received.
    for (bool flag : {true, false, true})
    {
        uint8_t bytes[4] = {};
        MemoryStream out(bytes, sizeof(bytes));
        BitStreamWriter writer(out);
        writer.WriteBool(flag);
        writer.Flush();
        MemoryStream in(bytes, sizeof(bytes));
        BitStreamReader reader(in);
        stone->ReadNetState(reader);
        Step(3);
        EXPECT_EQ(stone->IsActive(), flag);
    }
}

// The record the writer keeps for the stone follows its one flag.
TEST_F(ValkStoneExtensionTest, TheKeptRecordFollowsTheFlag)
{
    Entity* entity = SpawnStone(kStone, 20.0f);
    EXPECT_EQ(SweepStateBits(*entity, *StoneOf(entity)), 1);
}

TEST_F(ValkStoneExtensionTest, NetStateIsOneBit)
{
    Entity* entity = SpawnStone(kStone, 20.0f);
    PropOf(entity)->activated = true;
    Step(1);
    uint8_t bytes[4] = {};
    MemoryStream out(bytes, sizeof(bytes));
    BitStreamWriter writer(out);
    // An active stone writes 1, and the two bits after it are markers 0 and 1. Filled from the
    // high end, the byte is 1010 0000, or 0xA0; a longer state would push the markers further
    // down.
    StoneOf(entity)->WriteNetState(writer);
    writer.WriteBool(false);
    writer.WriteBool(true);
    writer.Flush();
    EXPECT_EQ(bytes[0], 0xA0);
}

} // namespace
