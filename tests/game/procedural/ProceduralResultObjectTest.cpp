/*
 * Checks an object that gathers placed items and turns them into render commands. Spawn opens a
 * block with its scene and command buffer, the Add calls fill it, and Build closes it; images and
 * textures are grouped into draw buffers by layer and column. Afterwards SetTransform marks a
 * move, Update sends it once per render object, and RemoveRenderObjects takes everything down so
 * that the block can be spawned again. The tests read the commands back from a recording buffer by
 * name and order. The last one covers random skin choices apart from the object.
 */
#include "game/procedural/ProceduralResultObject.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Rng.h"
#include "game/objects/SkinSelection.h"
#include "resources/CustomModelData.h"
#include "support/SceneryRecordingBuffer.h"

namespace
{

using fjtest::RecordedCommand;
using fjtest::SceneryRecordingBuffer;

const ObjectId kProceduralResultObjectScene(7);
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Differs from white in three channels, so a mix-up between an item's colour and its tint shows in
// the comparisons.
const Color kTint{0.25f, 0.5f, 0.75f, 1.0f};

Matrix At(float x, float y = 0.0f, float z = 0.0f)
{
    return MatrixTranslation(x, y, z);
}

// Adds an image with fixed values except for x and layer. The x both places the image and decides
// its column.
void AddImageAt(ProceduralResultObject& object, float x, int32_t layer)
{
    object.AddImage(11, At(x), 2.0f, 1.0f, 3, kWhite, kTint, 0.5f, nullptr, layer);
}

TEST(ProceduralResultObjectTest, ColumnsFollowTheOwnersLayout)
{
    struct Case
    {
        const char* owner;
        float origin;
        float end;
        float width;
        int32_t columns;
        float x;
        int32_t column;
    };
    // A chunk has one column; a background layer three; the level's own
    // object 16 wide. Items before or past the columns go to the ends, and
    // so does an item at a position that is no number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The counts fit floor(span / width) + 1: 24 / 25 gives 1, 20 / 10 gives 3 and 80 / 16 gives
    // 6. An item's column fits floor((x - origin) / width), clamped: on the level (39 + 40) / 16 =
    // 4.9 gives 4, on the layer (25 + 10) / 10 = 3.5 gives 3, pulled back to 2. A zero width makes
    // both infinite, hence the cap and its last column, while a span that is no number leaves one
    // column.
    for (const Case& c : {Case{"chunk", 0.0f, 24.0f, 25.0f, 1, 23.0f, 0},
                          Case{"chunk", 0.0f, 24.0f, 25.0f, 1, 90.0f, 0},
                          Case{"layer", -10.0f, 10.0f, 10.0f, 3, 25.0f, 2},
                          Case{"layer", -10.0f, 10.0f, 10.0f, 3, -15.0f, 0},
                          Case{"layer", -10.0f, 10.0f, 10.0f, 3, 5.0f, 1},
                          Case{"layer", -10.0f, 10.0f, 10.0f, 3, nan, 0},
                          Case{"layer", -10.0f, 10.0f, 10.0f, 3, inf, 2},
                          Case{"level", -40.0f, 40.0f, 16.0f, 6, 39.0f, 4},
                          Case{"empty", 5.0f, 5.0f, 10.0f, 1, 5.0f, 0},
                          Case{"no width", 0.0f, 10.0f, 0.0f, ProceduralResultObject::kMaxColumns,
                               1.0f, ProceduralResultObject::kMaxColumns - 1},
                          Case{"no span", 0.0f, nan, 10.0f, 1, 1.0f, 0}})
    {
        const ProceduralResultObject object(c.origin, c.end, c.width, 6, 1);
        EXPECT_EQ(object.GetColumnCount(), c.columns) << c.owner;
        EXPECT_EQ(object.ColumnOf(c.x), c.column) << c.owner << " x " << c.x;
    }
}

TEST(ProceduralResultObjectTest, LayerFlagsFollowTheLayerOnlyInFlagsModeOne)
{
    // The last argument is the flags mode: 1 derives the flags from the layer, while 2 gives flags
    // of 2 whatever the layer is.
    const ProceduralResultObject byLayer(-10.0f, 10.0f, 10.0f, 6, 1);
    const ProceduralResultObject fixed(-10.0f, 10.0f, 10.0f, 6, 2);
    // Layers from data outside 0-2 are clamped into range first.
    const int32_t layers[] = {0, 1, 2, 7, -3};
    // After the clamp the flag is 1 << layer: 7 becomes layer 2 and gives 4, -3 becomes layer 0
    // and gives 1.
    const uint32_t expected[] = {1, 2, 4, 4, 1};
    for (size_t i = 0; i < std::size(layers); ++i)
    {
        EXPECT_EQ(byLayer.LayerFlags(layers[i]), expected[i]) << layers[i];
        EXPECT_EQ(fixed.LayerFlags(layers[i]), 2u) << layers[i];
    }
}

TEST(ProceduralResultObjectTest, BuildSpawnsOneDrawBufferPerOccupiedColumnAndLayer)
{
    SceneryRecordingBuffer buffer;
    ProceduralResultObject object(-10.0f, 10.0f, 10.0f, 1, 1);
    // The draw buffers carry this move; the elements keep their local x, and the columns are
    // chosen from that too. With the move added, the image at 9 would count as 12 and fall into
    // column 2 beside the one at 25.
    object.SetTransform(At(3.0f));
    object.Spawn(kProceduralResultObjectScene, buffer);
    // The topmost layer is added first, so the layer order expected below cannot come from the
    // order of the calls.
    AddImageAt(object, 5.0f, 2);
    AddImageAt(object, 9.0f, 0);
    AddImageAt(object, -15.0f, 0);
    AddImageAt(object, 25.0f, 0);
    // Out of range: clamped to layer 2, column 1, joining the first image.
    AddImageAt(object, 1.0f, 9);
    const std::vector<CutLine> cut{{0.5f, -1.0f, 0.0f}};
    // This image and the texture after it share column 0, as (-4 + 10) / 10 = 0.6, so two kinds of
    // element must end up in one draw buffer.
    object.AddImage(12, At(-4.0f), 1.0f, 1.0f, 3, kWhite, kTint, 0.0f, &cut, 1);
    object.AddTexture(13, At(-4.0f), 1.0f, 1.0f, 0, kWhite, kTint, 0.0f, Matrix(), 1);
    // Nothing may go out before Build, because later items can still join a draw buffer that is
    // being filled.
    EXPECT_TRUE(buffer.Commands().empty());
    object.Build();

    // Layer by layer, column by column, each followed by its layer flags.
    const std::vector<std::string> expected = {
        "SpawnDrawBufferMessage",    "SetDrawBufferFlagsMessage", "SpawnDrawBufferMessage",
        "SetDrawBufferFlagsMessage", "SpawnDrawBufferMessage",    "SetDrawBufferFlagsMessage",
        "SpawnDrawBufferMessage",    "SetDrawBufferFlagsMessage", "SpawnDrawBufferMessage",
        "SetDrawBufferFlagsMessage"};
    ASSERT_EQ(buffer.Names(), expected);
    const auto spawns = buffer.Named("SpawnDrawBufferMessage");
    const auto flags = buffer.Named("SetDrawBufferFlagsMessage");
    struct Expected
    {
        size_t elements;
        uint32_t flags;
        float firstX;
    };
    // Layer 0: columns 0 (-15), 1 (9), 2 (25); layer 1: column 0 (the cut
    // image and the texture); layer 2: column 1 (5 and the clamped one).
    const Expected layout[] = {
        {1, 1, -15.0f}, {1, 1, 9.0f}, {1, 1, 25.0f}, {2, 2, -4.0f}, {2, 4, 5.0f}};
    for (size_t i = 0; i < spawns.size(); ++i)
    {
        ASSERT_NE(spawns[i].drawBuffer, nullptr);
        const auto& elements = spawns[i].drawBuffer->GetElements();
        ASSERT_EQ(elements.size(), layout[i].elements) << i;
        // Elements keep the order in which they were added, not an order by x: in the last buffer
        // the image at 5 comes before the clamped one at 1.
        EXPECT_FLOAT_EQ(elements[0]->transform.m[12], layout[i].firstX) << i;
        EXPECT_EQ(flags[i].id, spawns[i].id);
        EXPECT_EQ(flags[i].ints[0], layout[i].flags) << i;
        // The object's fourth constructor argument, passed on as the spawn flags of each draw
        // buffer.
        EXPECT_EQ(spawns[i].ints[0], 1u);
        EXPECT_FLOAT_EQ(spawns[i].transform.m[12], 3.0f);
        EXPECT_EQ(spawns[i].scene, kProceduralResultObjectScene);
    }
    // Spawn 3 is layer 1, column 0. The cast gives null for another element type, so the pointer
    // is asserted before it is used.
    const auto* cutImage =
        dynamic_cast<const ImageElement*>(spawns[3].drawBuffer->GetElements()[0].get());
    ASSERT_NE(cutImage, nullptr);
    ASSERT_EQ(cutImage->cutLines.size(), 1u);
    EXPECT_FLOAT_EQ(cutImage->cutLines[0].offset, 0.5f);
    EXPECT_EQ(cutImage->color1, kTint);
    EXPECT_NE(dynamic_cast<const TextureElement*>(spawns[3].drawBuffer->GetElements()[1].get()),
              nullptr);
    EXPECT_EQ(object.GetDrawBufferIds().size(), 5u);
    EXPECT_FALSE(object.IsSpawning());
}

TEST(ProceduralResultObjectTest, BuildWithoutImagesSpawnsNothingAndItemsOutsideABlockAreDropped)
{
    SceneryRecordingBuffer buffer;
    ProceduralResultObject object(0.0f, 20.0f, 21.0f, 6, 1);
    // No block is open before Spawn, so this image and the model after it are dropped and not kept
    // for later.
    AddImageAt(object, 1.0f, 0);
    object.AddModel(5, At(1.0f), 6, 0);
    object.Spawn(kProceduralResultObjectScene, buffer);
    // Closes an empty block: the one column has no images, so no empty draw buffer is sent for it.
    object.Build();
    // Build has closed the block, so these two come too late and the second Build finds nothing to
    // send.
    AddImageAt(object, 1.0f, 0);
    object.AddLight(At(1.0f), 1.0f, 2.0f, kWhite);
    object.Build();
    EXPECT_TRUE(buffer.Commands().empty());
    EXPECT_TRUE(object.GetDrawBufferIds().empty());
    EXPECT_EQ(object.GetModelCount(), 0u);
    EXPECT_EQ(object.GetLightCount(), 0u);
}

TEST(ProceduralResultObjectTest, PuppetsAreSpawnedFlaggedSkinnedAndAnimated)
{
    SceneryRecordingBuffer buffer;
    ProceduralResultObject object(-10.0f, 10.0f, 10.0f, 6, 1);
    object.SetTransform(At(0.0f, 0.0f, 2.0f));
    object.Spawn(kProceduralResultObjectScene, buffer);
    // Runs on its own clock, so speed 1.5 and time 0.25 must each reach a message. The pairs are
    // selector and skin, sent in list order.
    object.AddPuppet(21, At(1.0f), 0xA11u, 1.5f, 0.25f, kWhite, kTint, 0.75f, false,
                     {{1, 2}, {3, 4}}, 1);
    // Runs on the shared clock. Neither 9.0 may show up: the time comes from the object and no
    // speed message is sent.
    object.AddPuppet(22, At(2.0f), 0xA12u, 9.0f, 9.0f, kWhite, kTint, 0.0f, true, {}, 2);
    object.Build();

    const std::vector<std::string> expected = {
        "SpawnPuppetMessage",        "SetPuppetFlagsMessage",
        "SetPuppetSkinMessage",      "SetPuppetSkinMessage",
        "SetPuppetAnimationMessage", "SetPuppetAnimationSpeedMultiplierMessage",
        "SetPuppetTimeMessage",      "SpawnPuppetMessage",
        "SetPuppetFlagsMessage",     "SetPuppetAnimationMessage",
        "SetPuppetTimeMessage"};
    // Commands 0 to 6 belong to the first puppet and 7 to 10 to the second, which lacks the two
    // skin messages and the speed message.
    ASSERT_EQ(buffer.Names(), expected);
    const auto& c = buffer.Commands();
    EXPECT_EQ(c[0].resource, 21u);
    EXPECT_FLOAT_EQ(c[0].transform.m[12], 1.0f);
    // The 2 comes from the block's transform, as the puppet was added at z = 0. Unlike a draw
    // buffer's elements, a puppet is sent with its final place.
    EXPECT_FLOAT_EQ(c[0].transform.m[14], 2.0f);
    EXPECT_EQ(c[0].color2, kTint);
    EXPECT_FLOAT_EQ(c[0].values[0], 0.75f);
    EXPECT_EQ(c[0].ints[0], 6u);
    EXPECT_EQ(c[1].ints[0], 2u);
    EXPECT_EQ(c[2].resource, 1u);
    EXPECT_EQ(c[2].ints[0], 2u);
    EXPECT_EQ(c[3].resource, 3u);
    EXPECT_EQ(c[4].resource, 0xA11u);
    EXPECT_EQ(c[4].ints[0], 0u);
    EXPECT_FLOAT_EQ(c[5].values[0], 1.5f);
    EXPECT_FLOAT_EQ(c[6].values[0], 0.25f);
    // The shared clock: held at the object's shared time, no speed.
    EXPECT_EQ(c[8].ints[0], 4u);
    EXPECT_EQ(c[9].ints[0], 2u);
    EXPECT_FLOAT_EQ(c[10].values[0], 1.0f);
    // Only the second puppet is listed, under the id it was spawned with; the one with its own
    // clock must stay out.
    ASSERT_EQ(object.GetSharedClockPuppets().size(), 1u);
    EXPECT_EQ(object.GetSharedClockPuppets()[0], c[7].id);
}

TEST(ProceduralResultObjectTest, ModelsLightsEffectsAndCuesArePlacedThroughTheBlock)
{
    SceneryRecordingBuffer buffer;
    // Flags mode 2: the model on layer 0 and the custom model on layer 2 must both get flags of 2.
    ProceduralResultObject object(-10.0f, 10.0f, 10.0f, 6, 2);
    object.SetTransform(At(100.0f));
    object.Spawn(kProceduralResultObjectScene, buffer);
    // The 9 differs from the 6 given to the object, which shows that a model is spawned with its
    // own flags.
    object.AddModel(31, At(1.0f), 9, 0);
    CustomModelData mesh;
    mesh.AddPart(5);
    object.AddCustomModel(mesh, At(2.0f), 1, 2);
    object.AddVisFX(32, At(3.0f));
    object.AddSound(33, At(4.0f));
    object.AddLight(At(5.0f), 6.0f, 7.0f, kTint);
    object.Build();

    const std::vector<std::string> expected = {"SpawnModelMessage",       "SetModelFlagsMessage",
                                               "SpawnCustomModelMessage", "SetModelFlagsMessage",
                                               "SpawnVisFXMessage",       "Spawn3DCueMessage",
                                               "SpawnOmniLightMessage"};
    ASSERT_EQ(buffer.Names(), expected);
    const auto& c = buffer.Commands();
    EXPECT_EQ(c[0].resource, 31u);
    EXPECT_EQ(c[0].ints[0], 9u);
    // Places are the block's 100 plus the item's local x, so this model lands at 101 and the light
    // further down at 105.
    EXPECT_FLOAT_EQ(c[0].transform.m[12], 101.0f);
    EXPECT_EQ(c[1].ints[0], 2u);
    ASSERT_NE(c[2].customModel, nullptr);
    EXPECT_EQ(c[2].customModel->GetPartCount(), 1);
    EXPECT_EQ(c[2].ints[0], 1u);
    EXPECT_EQ(c[3].ints[0], 2u);
    EXPECT_EQ(c[4].resource, 32u);
    EXPECT_FLOAT_EQ(c[4].transform.m[12], 103.0f);
    // The effect's target starts out equal to its transform.
    EXPECT_FLOAT_EQ(c[4].target.m[12], 103.0f);
    EXPECT_FLOAT_EQ(c[4].values[0], 1.0f);
    EXPECT_EQ(c[5].resource, 33u);
    EXPECT_FLOAT_EQ(c[5].position.x, 104.0f);
    EXPECT_FLOAT_EQ(c[5].values[0], 1.0f);
    EXPECT_FLOAT_EQ(c[6].position.x, 105.0f);
    EXPECT_EQ(c[6].color, kTint);
    // Value 0 is 1 without the caller giving it; values 1 and 2 are the two numbers passed to
    // AddLight, in the same order.
    EXPECT_FLOAT_EQ(c[6].values[0], 1.0f);
    EXPECT_FLOAT_EQ(c[6].values[1], 6.0f);
    EXPECT_FLOAT_EQ(c[6].values[2], 7.0f);
}

// A block holding one of everything, spawned and built.
struct FullBlock
{
    FullBlock()
    {
        // Build takes no arguments, so the block writes to the buffer handed over here, which must
        // live at least until Build.
        object.Spawn(kProceduralResultObjectScene, buffer);
        AddImageAt(object, 0.0f, 0);
        object.AddPuppet(21, At(1.0f), 1, 1.0f, 0.0f, kWhite, kTint, 0.5f, true, {}, 0);
        object.AddModel(31, At(2.0f), 6, 0);
        CustomModelData mesh;
        // Custom models share the update and removal messages of plain models, so the tests below
        // expect each of those twice.
        object.AddCustomModel(mesh, At(3.0f), 1, 0);
        object.AddVisFX(32, At(4.0f));
        object.AddSound(33, At(5.0f));
        object.AddLight(At(6.0f), 1.0f, 2.0f, kWhite);
        object.Build();
        // Drops the spawn messages, so a test sees only the commands it causes itself.
        buffer.Clear();
    }

    // Declared before the object, so it is built first and destroyed last, outliving the object
    // that writes to it.
    SceneryRecordingBuffer buffer;
    ProceduralResultObject object{-10.0f, 10.0f, 10.0f, 6, 1};
};

TEST(ProceduralResultObjectTest, AMovedBlockSendsOneUpdatePerObjectOnlyWhenItMoved)
{
    FullBlock block;
    ProceduralResultObject& object = block.object;
    SceneryRecordingBuffer& buffer = block.buffer;
    object.Update(kProceduralResultObjectScene, buffer);
    // The block already has this transform, since none was set before, so the call must not count
    // as a move.
    object.SetTransform(Matrix::Identity);
    object.Update(kProceduralResultObjectScene, buffer);
    EXPECT_TRUE(buffer.Commands().empty());

    object.SetTransform(At(10.0f, 0.0f, 1.0f));
    // The second, equal call must not clear the mark left by the first, because that move has not
    // been sent yet.
    object.SetTransform(At(10.0f, 0.0f, 1.0f));
    EXPECT_TRUE(object.IsDirty());
    object.Update(kProceduralResultObjectScene, buffer);
    const std::vector<std::string> expected = {"UpdateDrawBufferMessage", "UpdatePuppetMessage",
                                               "UpdateModelMessage",      "UpdateModelMessage",
                                               "UpdateVisFXMessage",      "Update3DCueMessage",
                                               "UpdateOmniLightMessage"};
    ASSERT_EQ(buffer.Names(), expected);
    const auto& c = buffer.Commands();
    // The draw buffer gets the block's transform alone, as its elements keep their local places.
    // The others get the block's combined with their own, such as 10 + 6 = 16 for the light.
    EXPECT_FLOAT_EQ(c[0].transform.m[12], 10.0f);
    EXPECT_FLOAT_EQ(c[1].transform.m[12], 11.0f);
    EXPECT_FLOAT_EQ(c[1].transform.m[14], 1.0f);
    // The tint the puppet was spawned with goes with every move.
    EXPECT_EQ(c[1].color2, kTint);
    EXPECT_FLOAT_EQ(c[1].values[0], 0.5f);
    EXPECT_FLOAT_EQ(c[2].transform.m[12], 12.0f);
    EXPECT_FLOAT_EQ(c[3].transform.m[12], 13.0f);
    EXPECT_FLOAT_EQ(c[4].transform.m[12], 14.0f);
    EXPECT_FLOAT_EQ(c[5].position.x, 15.0f);
    EXPECT_FLOAT_EQ(c[6].position.x, 16.0f);
    // The light's two numbers go out again with the move, not just its position.
    EXPECT_FLOAT_EQ(c[6].values[1], 1.0f);
    EXPECT_FLOAT_EQ(c[6].values[2], 2.0f);

    buffer.Clear();
    // The update before this one cleared the mark, so a further call without a move sends nothing.
    object.Update(kProceduralResultObjectScene, buffer);
    EXPECT_TRUE(buffer.Commands().empty());
}

TEST(ProceduralResultObjectTest, RemovalRemovesEverythingOnceAndTheBlockCanSpawnAgain)
{
    FullBlock block;
    ProceduralResultObject& object = block.object;
    SceneryRecordingBuffer& buffer = block.buffer;
    object.RemoveRenderObjects(kProceduralResultObjectScene, buffer);
    const std::vector<std::string> expected = {"RemoveDrawBufferMessage", "RemovePuppetMessage",
                                               "RemoveModelMessage",      "RemoveModelMessage",
                                               "RemoveVisFXMessage",      "Remove3DCueMessage",
                                               "RemoveOmniLightMessage"};
    EXPECT_EQ(buffer.Names(), expected);
    // The ids of removed puppets must go too, or the list would name render objects that no longer
    // exist.
    EXPECT_TRUE(object.GetSharedClockPuppets().empty());

    buffer.Clear();
    // Even a real move must stay silent now: neither the update nor the second removal may send a
    // message for the old ids.
    object.SetTransform(At(1.0f));
    object.Update(kProceduralResultObjectScene, buffer);
    object.RemoveRenderObjects(kProceduralResultObjectScene, buffer);
    EXPECT_TRUE(buffer.Commands().empty());

    // After a removal, Spawn opens the block again and it takes items and builds as it did the
    // first time.
    object.Spawn(kProceduralResultObjectScene, buffer);
    AddImageAt(object, 0.0f, 0);
    object.Build();
    EXPECT_EQ(buffer.Count("SpawnDrawBufferMessage"), 1);
}

TEST(ProceduralResultObjectTest, SkinChoicesDrawOnlyWhatTheirChancesNeed)
{
    RandomSkinSelection always;
    always.selector = 1;
    // The chance is left at its default, which counts as certain, so no float is drawn to decide.
    always.skins = {10, 11, 12};
    RandomSkinSelection none;
    none.selector = 2;
    // Has neither skins nor a chance, and must leave the generator untouched: a float drawn for it
    // would shift the choice for the selection after it.
    none.chance = 0.0f;
    RandomSkinSelection half;
    half.selector = 3;
    half.skins = {30, 31};
    half.chance = 0.5f;
    const std::vector<RandomSkinSelection> selections{always, none, half};

    Rng rng(99);
    Rng mirror(99);
    std::vector<SkinChoice> choices;
    DrawSkinChoices(selections, rng, choices);
    // Always: one Next for the skin. No skins: nothing. Half: a float, then
    // a Next when it passes.
    std::vector<SkinChoice> expected{{1, always.skins[static_cast<size_t>(mirror.Next()) % 3]}};
    // This float has to be taken after the first pick above, because both calls advance the same
    // mirror.
    if (mirror.NextFloat() <= 0.5f)
    {
        expected.emplace_back(3, half.skins[static_cast<size_t>(mirror.Next()) % 2]);
    }
    EXPECT_EQ(choices, expected);
    // Equal choices could still hide an extra draw at the end. Comparing the states rules that
    // out, as a stray draw would shift whatever is generated later from the same Rng.
    EXPECT_EQ(rng.GetState(), mirror.GetState());
}

} // namespace
