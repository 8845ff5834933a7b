// The record cache of the replication writer (EntityReplication::CachedRecord)
// for what every record carries beside its extensions' own state: the
// position in its network form, the chunk and that chunk's origin, the
// ownership sequence, the state id and the pools that travel. Each is
// changed alone, without telling the cache, and the record the cache gives
// must be the one written afresh.
#include "game/simulation/EntityReplication.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/ids/NetQuantization.h"
#include "support/FakeEntityWorld.h"
#include "support/GameTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr int32_t kCacheChunk = 5;
constexpr float kCacheChunkX = 100.0f;
// One step of an x relative to a chunk (9 bits over 144 m) and of y and z
// (9 bits over 12 m).
constexpr float kCacheXStep = 144.0f / 511.0f;
constexpr float kCacheYZStep = 12.0f / 511.0f;

// A body standing on whichever chunk the test says; its own state is the
// test extension's byte.
class MovableBody : public TestExtension, public PhysicsBodyChunk
{
public:
    using TestExtension::TestExtension;
    int32_t GetCurrentChunk() const override { return chunk; }
    int32_t chunk = kCacheChunk;
};

class MovableBodyTemplate : public TestExtensionTemplate
{
public:
    MovableBodyTemplate() : TestExtensionTemplate(ExtensionType::Physics) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<MovableBody>(GetType(), &entity, this));
    }
};

std::unique_ptr<EntityExtensionTemplate> CreateMovableBody()
{
    return std::make_unique<MovableBodyTemplate>();
}

// An extension of a type that travels which writes a state of its own but
// does not say what it writes it from.
class UnlistedState : public EntityExtension
{
public:
    using EntityExtension::EntityExtension;
    void WriteNetState(BitStreamWriter& writer) override { writer.WriteUInt(value, 8); }
    uint32_t value = 3;
};

class UnlistedStateTemplate : public TestExtensionTemplate
{
public:
    UnlistedStateTemplate() : TestExtensionTemplate(ExtensionType::Pickup) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<UnlistedState>(GetType(), &entity, this));
    }
};

std::unique_ptr<EntityExtensionTemplate> CreateUnlistedState()
{
    return std::make_unique<UnlistedStateTemplate>();
}

// One of a type that travels which, like the base extension, writes nothing.
class QuietStateTemplate : public TestExtensionTemplate
{
public:
    QuietStateTemplate() : TestExtensionTemplate(ExtensionType::ContextTarget) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<EntityExtension>(GetType(), &entity, this));
    }
};

std::unique_ptr<EntityExtensionTemplate> CreateQuietState()
{
    return std::make_unique<QuietStateTemplate>();
}

class EntityReplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.chunkX[kCacheChunk] = kCacheChunkX;
        world.chunkX[kCacheChunk + 1] = kCacheChunkX;
        context.world = &world;
    }

    // A shared entity (so that its record carries the ownership sequence)
    // with a body on chunk 5, a test state (7) when the body says so, and,
    // with `pools`, health, stamina and the
    // overall damage factor.
    std::unique_ptr<Entity> Make(const std::vector<ExtensionRecord>& extensions, bool pools = true)
    {
        EntityRecord record;
        record.replicationMode = ReplicationMode::Shared;
        record.extensions = extensions;
        m_templates.push_back(LoadEntityTemplate(BuildEntityFile(record)));
        auto entity = std::make_unique<Entity>(&context, m_templates.back().get(),
                                               Vector3(kCacheChunkX + 10.0f, 2.0f, 0.5f), 9, 0, 4);
        if (pools)
        {
            entity->GetPools().AddPool(PoolId::Health, 0.0f, 100.0f, 80.0f);
            entity->GetPools().AddPool(PoolId::Stamina, 0.0f, 4.0f, 4.0f);
            entity->GetPools().AddPool(PoolId::DamageFactorAll, 0.0f, 2.0f, 1.0f);
        }
        entity->Activate();
        return entity;
    }

    FakeEntityWorld world;
    SimulationContext context;
    ScopedExtensionTemplate m_body{ExtensionType::Physics, &CreateMovableBody};
    ScopedExtensionTemplate m_unlisted{ExtensionType::Pickup, &CreateUnlistedState};
    ScopedExtensionTemplate m_quiet{ExtensionType::ContextTarget, &CreateQuietState};
    std::vector<std::unique_ptr<EntityTemplate>> m_templates;
};

TEST_F(EntityReplicationTest, EveryValueTheRecordCarriesWritesItAfresh)
{
    const auto entity = Make({{ExtensionType::Physics, TestExtensionBody(0, "", false, 7)}});
    auto* body = dynamic_cast<MovableBody*>(entity->GetExtension(ExtensionType::Physics));
    ASSERT_NE(body, nullptr);
    const auto move = [&entity](float dx, float dy, float dz)
    {
        const Vector3 at = entity->GetPosition();
        entity->SetPosition(Vector3(at.x + dx, at.y + dy, at.z + dz));
    };
    // A pool's range changes only by a copy of another table's.
    const auto range = [&entity](int32_t pool, float max)
    {
        ResourcePools other(nullptr, nullptr, nullptr, Matrix::Identity);
        other.AddPool(pool, 0.0f, max, entity->GetPools().Get(pool, 0.0f));
        other.CopyTo(entity->GetPools());
    };
    ExpectRecordFollows(*entity,
                        {
                            {"x", [&] { move(kCacheXStep, 0.0f, 0.0f); }},
                            {"y", [&] { move(0.0f, kCacheYZStep, 0.0f); }},
                            {"z", [&] { move(0.0f, 0.0f, kCacheYZStep); }},
                            {"x off the chunk", [&] { body->chunk = -1; }},
                            {"x on the chunk again", [&] { body->chunk = kCacheChunk; }},
                            {"the chunk", [&] { body->chunk = kCacheChunk + 1; }},
                            // A moving chunk carries the entity along: the same world x,
                            // another x relative to it.
                            {"the chunk's origin", [&] { world.chunkX[kCacheChunk + 1] += 3.0f; }},
                            {"the ownership sequence", [&] { entity->AdvanceOwnershipSequence(); }},
                            {"the state",
                             [&]
                             {
                                 entity->RequestState(7, 0.0f);
                                 entity->GetStateMachine().ApplyPending();
                             }},
                            {"health", [&] { entity->GetPools().Set(PoolId::Health, 40.0f); }},
                            {"health's range", [&] { range(PoolId::Health, 50.0f); }},
                            {"stamina", [&] { entity->GetPools().Set(PoolId::Stamina, 1.0f); }},
                            {"the overall damage factor",
                             [&] { entity->GetPools().Set(PoolId::DamageFactorAll, 0.5f); }},
                            {"the body's own state", [&] { body->netValue = 200; }},
                        });
}

// A position is sent in steps: moving within one keeps the record, and the
// record kept is still the one written afresh.
TEST_F(EntityReplicationTest, AMoveWithinOneStepOfThePositionKeepsTheRecord)
{
    const auto entity = Make({{ExtensionType::Physics, TestExtensionBody(0)}});
    RecordsOf(*entity);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 at = entity->GetPosition();
        entity->SetPosition(Vector3(at.x + kCacheXStep / 16.0f, at.y, at.z));
        const EntityRecords records = RecordsOf(*entity);
        EXPECT_EQ(records.cached, records.fresh) << i;
        EXPECT_TRUE(records.reused) << i;
    }
}

// An extension that writes a state without listing what it writes it from
// has its entity's record written every time; one that writes none costs
// nothing.
TEST_F(EntityReplicationTest, AStateWrittenFromUnlistedValuesIsWrittenEveryTime)
{
    const auto entity =
        Make({{ExtensionType::Physics, TestExtensionBody(0)}, {ExtensionType::Pickup, {}}});
    auto* unlisted = dynamic_cast<UnlistedState*>(entity->GetExtension(ExtensionType::Pickup));
    ASSERT_NE(unlisted, nullptr);
    for (const uint32_t value : {3u, 3u, 9u, 9u})
    {
        unlisted->value = value;
        const EntityRecords records = RecordsOf(*entity);
        EXPECT_FALSE(records.reused) << value;
        EXPECT_EQ(records.cached, records.fresh) << value;
    }
    // Writing nothing is what the base extension does: those records keep.
    const auto plain = Make({{ExtensionType::Physics, TestExtensionBody(0)},
                             {ExtensionType::ContextTarget, TestExtensionBody(0)}});
    RecordsOf(*plain);
    EXPECT_TRUE(RecordsOf(*plain).reused);
}

// Writing a state marks something in the entity that taking a peer's state
// undoes (the visuals show the first animation taken after a write at once),
// so a state taken into the entity throws the cache away even when it holds
// the very values the cache was written from (no pools here: their levels
// would not come back as the very same values).
TEST_F(EntityReplicationTest, TakingAStateIntoTheEntityWritesTheNextRecordAfresh)
{
    const auto entity = Make({{ExtensionType::Physics, TestExtensionBody(0)}}, false);
    RecordsOf(*entity);
    ASSERT_TRUE(RecordsOf(*entity).reused);
    MemoryStream state(64);
    {
        BitStreamWriter writer(state);
        entity->WriteNetState(writer);
    }
    MemoryStream in(state.GetBuffer(), state.GetLength());
    BitStreamReader reader(in);
    ASSERT_TRUE(entity->ParseNetState(reader));
    entity->TakeNetState(entity->GetPosition(), -1, entity->GetOwner());
    const EntityRecords records = RecordsOf(*entity);
    EXPECT_FALSE(records.reused);
    EXPECT_EQ(records.cached, records.fresh);
    EXPECT_TRUE(RecordsOf(*entity).reused);
}

} // namespace
