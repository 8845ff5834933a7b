/*
 * Writes an entity's position to a bit stream, reads it back and checks that chunk and world
 * position survive the trip. A test body reports its template's value as its current chunk, and
 * the fake world says where that chunk starts. The position is sent relative to the chunk, so the
 * reader's result has to go through ChunkToWorld to be compared.
 */
#include "game/simulation/EntityPosition.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/PhysicsBody.h"
#include "support/FakeEntityWorld.h"
#include "support/GameTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// A body whose chunk is its template's value.
class ChunkBody : public TestExtension, public PhysicsBodyChunk
{
public:
    using TestExtension::TestExtension;
    int32_t GetCurrentChunk() const override
    {
        return static_cast<const TestExtensionTemplate*>(GetTemplate())->value;
    }
};

class ChunkBodyTemplate : public TestExtensionTemplate
{
public:
    ChunkBodyTemplate() : TestExtensionTemplate(ExtensionType::Physics) {}
    // Puts a ChunkBody in the list in place of the plain test extension, so that the entity has a
    // body that can tell its chunk.
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<ChunkBody>(GetType(), &entity, this));
    }
};

std::unique_ptr<EntityExtensionTemplate> CreateChunkBody()
{
    return std::make_unique<ChunkBodyTemplate>();
}

TEST(EntityPositionTest, BodiesTravelRelativeToTheirChunk)
{
    ScopedExtensionTemplate body(2, &CreateChunkBody);
    FakeEntityWorld world;
    world.chunkX[5] = 100.0f;
    SimulationContext context;
    context.world = &world;

    struct Case
    {
        int32_t chunk;
        bool hasBody;
        float worldX;
        int32_t expectedChunk;
    };
    // In the first case chunk 5 starts at 100, so world x 112 travels as 12 and comes back as 100
    // + 12. Without a body no chunk is known and -1 is expected, even though the case names chunk
    // 5.
    for (const Case c : {Case{5, true, 112.0f, 5}, Case{-1, true, 12.0f, -1},
                         Case{5, false, 12.0f, -1}, Case{7, true, 12.0f, 7}})
    {
        EntityRecord record;
        if (c.hasBody)
        {
            record.extensions = {{2, TestExtensionBody(c.chunk)}};
        }
        const auto loaded = LoadEntityTemplate(BuildEntityFile(record));
        const EntityTemplate& entityTemplate = *loaded;
        Entity entity(&context, &entityTemplate, {c.worldX, 2.0f, 0.0f}, 1, 0, 0);

        MemoryStream stream;
        {
            // The inner block ends the writer's life before the stream's buffer and length are
            // read.
            BitStreamWriter writer(stream);
            WriteEntityPosition(writer, entity);
        }
        MemoryStream in(stream.GetBuffer(), stream.GetLength());
        BitStreamReader reader(in);
        Vector3 position;
        int32_t chunk = 0;
        ReadEntityPosition(reader, entityTemplate, &context, position, chunk);
        EXPECT_EQ(chunk, c.expectedChunk) << c.chunk;
        // A chunk the level does not have (7) counts as at 0.
        const Vector3 back = ChunkToWorld(&world, position, chunk);
        // The comparison allows a small error, since the coordinates need not come back exactly.
        EXPECT_NEAR(back.x, c.worldX, 0.3f) << c.chunk;
        EXPECT_NEAR(back.y, 2.0f, 0.024f);
    }
}

} // namespace
