// The scenery through the real command buffer into a real render scene: the
// fixture destination's dressed lanes become draw buffers there, move with
// their block and go when the level ends.
#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "game/simulation/Simulation.h"
#include "render/RenderObjectId.h"
#include "render/scene/SceneRecords.h"
#include "support/SimulationTestKit.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kScene;

TEST(SceneryRenderTest, DressedLanesBecomeDrawBuffersOfTheScene)
{
    fjtest::SimulationKit kit;
    kit.Load();
    // Lanes 0 and 1 dressed, lane 2 plain floor.
    fjtest::KitLayout() = {{0, 0.0f, 40.0f, fjtest::SimulationKit::kDressedLane},
                           {1, 0.0f, 40.0f, fjtest::SimulationKit::kDressedLane},
                           {2, 0.0f, 40.0f, "DATA:Lanes\\Floor.lane"}};
    CommandTestWorld w;
    fjtest::KitVoyage voyage;
    fjtest::KitListener listener;
    auto simulation =
        std::make_unique<Simulation>(nullptr, &listener, *kit.loader, voyage, kit.Settings());
    simulation->Begin(kScene, w.buffer, 16.0f / 9.0f);
    w.Run();

    fjtest::KitDestination* destination = fjtest::LastKitDestination();
    ASSERT_NE(destination, nullptr);
    // The floor of every piece is there for the game logic.
    for (int32_t lane = 0; lane < 3; ++lane)
    {
        EXPECT_FLOAT_EQ(simulation->GetLanes().FloorHeight(lane, 20.0f), 0.0f) << lane;
    }
    // The lane meshes: one draw buffer for the block's single column, holding
    // both lanes' quads (a piece of 40: 13 middle tiles, 3 quads each, then
    // the caps and the end face).
    const std::vector<ObjectId>& ids = destination->dressing.GetDrawBufferIds();
    ASSERT_EQ(ids.size(), 1u);
    DrawBufferInformation* record = w.Scene().FindDrawBuffer(ids[0]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetDrawBuffer().GetElements().size(), 2u * (13u * 3u + 7u));
    EXPECT_EQ(record->GetPassMask(), 1u);
    const auto& first = record->GetDrawBuffer().GetElements().front();
    const auto* image = dynamic_cast<const ImageElement*>(first.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->texture, FilenameIdOf("DATA:Textures\\Lane6.png"));

    // The block moves as one and leaves with the level.
    destination->dressing.SetTransform(MatrixTranslation(0.0f, 0.0f, -0.5f));
    simulation->Update(kScene, w.buffer, 16.0f / 9.0f);
    w.Run();
    EXPECT_FLOAT_EQ(record->GetWorldMatrix().m[14], -0.5f);
    simulation->End(kScene, w.buffer);
    w.Run();
    EXPECT_EQ(w.Scene().FindDrawBuffer(ids[0]), nullptr);
    simulation.reset();
}

} // namespace
