/*
 * Spawns and updates image elements through commands, then checks the values they store and the
 * vertices that a draw adds to the quad batch. Values outside their range are pulled into it, so
 * that a bad one still gives a visible picture, and an update that changes neither place nor
 * texture leaves the change marks down. Drawing has a fixed order: prepare the frame, empty the
 * batch, make the draw context, draw. The last test checks that sprite, puppet and effect commands
 * create, change and remove their own elements.
 */
#include "render/commands/UIImageCommands.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "render/QuadBatch.h"
#include "render/ui/RenderUIAnimated.h"
#include "render/ui/RenderUITexture.h"
#include "resources/TextureResource.h"

namespace
{

using commandtest::CommandTestWorld;
using uitest::At;

const Color kUIImageCommandsWhite{1.0f, 1.0f, 1.0f, 1.0f};
const char* const kPath = "DATA:UI\\Textures\\Frame.png";

// A command world in which one texture is ready from the start, so that an element naming it has
// something to draw.
struct TextureWorld : CommandTestWorld
{
    TextureWorld() { world.resources.Ready(ResourceType::Texture, kPath); }

    // Derived from the path alone, so it is the same in each world and can be used without one.
    static uint32_t Id() { return uitest::UIResources::IdOf(kPath); }

    // The reference is good for as long as the element stays in the render thread; a remove
    // command that runs ends it.
    RenderUITexture& Texture(ObjectId id)
    {
        RenderUIElement* element = world.thread->FindElement(id);
        EXPECT_NE(element, nullptr);
        EXPECT_EQ(element->GetType(), kRenderUITexture);
        return *static_cast<RenderUITexture*>(element);
    }

    // The vertices the element adds when drawn once.
    size_t DrawnVertices(ObjectId id)
    {
        // The frame is prepared before the batch is emptied, so the vertices counted afterwards
        // come from this one draw.
        world.thread->PrepareFrame(world.events);
        QuadBatch& batch = *world.thread->GetQuadBatch();
        batch.Clear();
        batch.ClearDistort();
        RenderUIDrawContext context = world.thread->MakeDrawContext();
        Texture(id).Draw(*world.modules, context);
        // Both lists are added up, so the count does not depend on which of them the quad lands
        // in.
        return batch.GetOpaqueList().GetVertices().size() +
               batch.GetTransparentList().GetVertices().size();
    }
};

TEST(UIImageCommandsTest, TextureValuesFromScreenFilesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // The value sent, while orientationSeen is the value the element must hold. Orientations
        // run from 0 to 6, so 9 becomes 6, -3 becomes 0, and 1 or 2 pass unchanged.
        int32_t orientation;
        int32_t columns, rows;
        float period;
        int32_t orientationSeen;
    };
    // Each flip-book would show no frame with its values as sent.
    const Case cases[] = {
        {"orientation above the table", 9, 4, 2, 2.0f, 6},
        {"negative orientation", -3, 4, 2, 2.0f, 0},
        {"no columns", 1, 0, 2, 2.0f, 1},
        {"negative rows", 2, 4, -5, 2.0f, 2},
        {"zero period", 0, 4, 2, 0.0f, 0},
        {"negative period", 0, 4, 2, -1.0f, 0},
        {"NaN period", 0, 4, 2, nan, 0},
    };
    for (const Case& c : cases)
    {
        // A new world for each case, so that no element or vertex of the case before can satisfy
        // the checks.
        TextureWorld w;
        const ObjectId id = w.buffer.PushSpawnTextureMessage(
            TextureWorld::Id(), At(100, 100), 200.0f, 100.0f, kUIImageCommandsWhite, c.orientation,
            0, true, c.columns, c.rows, c.period, 0, 0.0f);
        w.Run();
        EXPECT_EQ(w.Texture(id).GetOrientation(), c.orientationSeen) << c.name;
        // Four vertices are one quad, which means the flip-book found a frame to show.
        EXPECT_EQ(w.DrawnVertices(id), 4u) << c.name;
    }

    // A full update's orientation is clamped too.
    TextureWorld w;
    const ObjectId id =
        w.buffer.PushSpawnTextureMessage(TextureWorld::Id(), At(100, 100), 200.0f, 100.0f,
                                         kUIImageCommandsWhite, 0, 0, false, 1, 1, 1.0f, 0, 0.0f);
    // The spawn ahead of it in the buffer runs first, so the update finds its element. Its
    // orientation of 1000 ends at 6, as the 9 did at a spawn.
    w.buffer.PushUpdateFullTextureMessage(id, TextureWorld::Id(), At(100, 100), 200.0f, 100.0f,
                                          kUIImageCommandsWhite, 1000, 0);
    w.Run();
    EXPECT_EQ(w.Texture(id).GetOrientation(), 6);
}

TEST(UIImageCommandsTest, AMaskModeOutsideTheTableIsTheLastMask)
{
    // Mode 7 as sent would draw the whole texture mesh; clamped to mode 4 it
    // is one quad cut at the mask value.
    TextureWorld w;
    // The last two arguments are the mask mode, 7, and the mask value, 30. The value is in the
    // units of the width, so 30 of 120 is a quarter.
    const ObjectId id =
        w.buffer.PushSpawnTextureMessage(TextureWorld::Id(), At(100, 100), 120.0f, 100.0f,
                                         kUIImageCommandsWhite, 0, 0, false, 1, 1, 1.0f, 7, 30.0f);
    w.Run();
    // Drawn by hand because this test needs the positions of the vertices and not just their
    // number.
    w.world.thread->PrepareFrame(w.world.events);
    QuadBatch& batch = *w.world.thread->GetQuadBatch();
    batch.Clear();
    RenderUIDrawContext context = w.world.thread->MakeDrawContext();
    w.Texture(id).Draw(*w.world.modules, context);
    const auto& vertices = batch.GetTransparentList().GetVertices();
    ASSERT_EQ(vertices.size(), 4u);
    // Finds the right edge of the quad. The cut puts it at 100 + 30 = 130, while the uncut texture
    // would reach 220. Starting from 0 is enough because the quad lies at positive x.
    float right = 0.0f;
    for (const QuadBatchVertex& v : vertices)
    {
        right = std::max(right, v.position.x);
    }
    EXPECT_FLOAT_EQ(right, 130.0f); // the left quarter of 120 units at x 100
}

TEST(UIImageCommandsTest, UnchangedFullUpdatesRebuildNothing)
{
    TextureWorld w;
    const ObjectId id =
        w.buffer.PushSpawnTextureMessage(TextureWorld::Id(), At(10, 10), 64.0f, 32.0f,
                                         kUIImageCommandsWhite, 2, 0, false, 1, 1, 1.0f, 0, 0.0f);
    w.Run();
    // One draw settles the element and takes both change marks down, so a mark seen later must
    // come from an update.
    w.DrawnVertices(id);
    RenderUITexture& texture = w.Texture(id);
    ASSERT_FALSE(texture.IsWorldMatrixChanged());
    ASSERT_FALSE(texture.IsTextureChanged());
    // Texture, place, size and orientation are those of the spawn. The alpha and the last argument
    // differ, and neither may raise a mark.
    w.buffer.PushUpdateFullTextureMessage(id, TextureWorld::Id(), At(10, 10), 64.0f, 32.0f,
                                          Color{1.0f, 1.0f, 1.0f, 0.5f}, 2, 3);
    w.Run();
    EXPECT_FALSE(texture.IsWorldMatrixChanged());
    EXPECT_FALSE(texture.IsTextureChanged());
    // A move from x 10 to 11 is a real change. Without this step, marks that could not rise at all
    // would pass the test too.
    w.buffer.PushUpdateTextureMessage(id, At(11, 10), kUIImageCommandsWhite);
    w.Run();
    EXPECT_TRUE(texture.IsWorldMatrixChanged());
}

TEST(UIImageCommandsTest, SpritePuppetAndEffectCommandsReachTheirElements)
{
    CommandTestWorld w;
    // The test makes none of the resources 5, 6 and 7 ready; the three elements are created all
    // the same.
    const ObjectId sprite = w.buffer.PushSpawnUISpriteMessage(5u, At(0, 0), 100.0f, 100.0f,
                                                              kUIImageCommandsWhite, 0x1234u);
    const ObjectId puppet = w.buffer.PushSpawnUIPuppetMessage(
        6u, At(0, 0), 100.0f, 100.0f, kUIImageCommandsWhite, kUIImageCommandsWhite);
    const ObjectId effect = w.buffer.PushSpawnUIVisualEffectMessage(
        7u, At(0, 0), 100.0f, 100.0f, At(5, 5), kUIImageCommandsWhite);
    // Two of the three commands share the key 0xAA. The later value 5 replaces 3, while 0xBB keeps
    // its 4, so two entries remain.
    w.buffer.PushSetUIPuppetSkinMessage(puppet, 0xAAu, 3u);
    w.buffer.PushSetUIPuppetSkinMessage(puppet, 0xBBu, 4u);
    w.buffer.PushSetUIPuppetSkinMessage(puppet, 0xAAu, 5u);
    w.Run();
    EXPECT_EQ(w.world.thread->FindElement(sprite)->GetType(), kRenderUISprite);
    EXPECT_EQ(w.world.thread->FindElement(effect)->GetType(), kRenderUIVisualEffect);
    auto* p = static_cast<RenderUIPuppet*>(w.world.thread->FindElement(puppet));
    ASSERT_EQ(p->GetType(), kRenderUIPuppet);
    const std::map<uint32_t, uint32_t> skins = {{0xAAu, 5u}, {0xBBu, 4u}};
    EXPECT_EQ(p->GetPendingSkins(), skins);

    w.buffer.PushRemoveUISpriteMessage(sprite);
    w.buffer.PushRemoveUIPuppetMessage(puppet);
    w.buffer.PushRemoveUIVisualEffectMessage(effect);
    w.buffer.PushSetUISpriteAnimationMessage(sprite, 1u); // gone: nothing
    w.Run();
    EXPECT_EQ(w.world.thread->FindElement(sprite), nullptr);
    EXPECT_EQ(w.world.thread->FindElement(puppet), nullptr);
    EXPECT_EQ(w.world.thread->FindElement(effect), nullptr);
}

} // namespace
