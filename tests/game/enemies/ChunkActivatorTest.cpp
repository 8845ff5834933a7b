// End to end with the level code: a lever with the real activator, placed
// in a lift chunk, keeps the lift waiting until a player uses it; the use
// starts the lift, and the lever's context target is switched off.
#include <string>

#include <gtest/gtest.h>

#include "formats/InteractionWriters.h"
#include "formats/LevelWriters.h"
#include "game/characters/ContextActionExtension.h"
#include "game/enemies/LevelSupportObjects.h"
#include "game/levels/Chunk.h"
#include "game/levels/Destination.h"
#include "game/levels/MovingChunkBehaviour.h"
#include "game/objects/EntityEvent.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace fjtest;

// Builds a dock chunk that places a gate chunk, whose own scene holds the lever. The lever
// therefore arrives with the chunk it is to start.
class ChunkActivatorTest : public ::testing::Test
{
protected:
    ChunkActivatorTest()
    {
        formats::EntityRecord lever;
        lever.replicationMode = ReplicationMode::HostOwned;
        lever.extensions = {
            {ExtensionType::ContextTarget,
             formats::BuildContextTargetBody(formats::ContextTargetRecord{})},
            {MovingChunkActivatorExtension::kType, formats::ByteBuilder().U8(1).Get()}};
        // Registered with a forward slash and no prefix, but named by the scene as
        // "DATA:Entities\\RealLever.entity"; the chunk files below follow the same pattern.
        kit.Add("Entities/RealLever.entity", formats::BuildEntityFile(lever));
        formats::ChunkFileRecord dock = FloorChunk(20, 0, 0);
        dock.placements = {{9, 2, "DATA:Chunks\\Gate.chunk", 0}};
        formats::ChunkFileRecord gate = FloorChunk(3, 2, 3);
        gate.scene = EntityScene({{"DATA:Entities\\RealLever.entity", Vector3(1.0f, 6.0f, 0.0f)}});
        kit.AddChunk("Chunks/Dock.chunk", dock);
        kit.AddChunk("Chunks/Gate.chunk", gate);
        kit.Load();
        voyage = SectionsVoyage(kit, {"DATA:Chunks\\Dock.chunk"});
    }

    LevelKit kit;
    // The real context target in place of the kit's stand-in.
    ScopedExtensionTemplate target{ExtensionType::ContextTarget,
                                   &CreateContextTargetExtensionTemplate};
    VoyageDescription voyage;
};

// Finds the lever through the id the behaviour holds, which also proves that the two were linked.
// Waiting, use and movement are then checked in turn on the same gate.
TEST_F(ChunkActivatorTest, TheUsedLeverStartsItsChunk)
{
    LevelSimulation sim(kit, voyage);
    sim.Step();
    Chunk& gate = *sim.Level().GetChunk(0);
    MovingChunkBehaviour* behaviour = gate.GetBehaviour();
    ASSERT_NE(behaviour, nullptr);
    Entity* lever = sim->GetEntity(behaviour->GetActivator());
    ASSERT_NE(lever, nullptr);
    auto* real = dynamic_cast<MovingChunkActivatorExtension*>(
        lever->GetExtension(MovingChunkActivatorExtension::kType));
    ASSERT_NE(real, nullptr);
    const float start = gate.GetPosition().x;
    // A full 60 steps without movement show that the gate waits for the lever and is not merely
    // slow to start.
    sim.Step(60);
    EXPECT_FALSE(behaviour->IsMoving());
    EXPECT_FLOAT_EQ(gate.GetPosition().x, start);

    lever->QueueEvent(MakeEntityEvent<EntityEventActivate>(uint16_t{3}));
    sim.Step(3);
    EXPECT_TRUE(real->IsActivated());
    const auto* context =
        dynamic_cast<ContextTargetExtension*>(lever->GetExtension(ExtensionType::ContextTarget));
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->enabled);
    // The lever reacts within three steps; the gate gets 30 more before its movement is checked,
    // so that its x has visibly grown.
    sim.Step(30);
    EXPECT_TRUE(behaviour->IsMoving());
    EXPECT_GT(gate.GetPosition().x, start);
}

} // namespace
