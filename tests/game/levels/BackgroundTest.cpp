/*
 * Checks what a level's background sends to the render buffer when it is spawned, updated and
 * removed. A record is written out as file bytes and read back into a template, so the reader is
 * exercised along with the class itself. A Background built from that template, a seed and the
 * voyage's filter values then sends its commands into a recording buffer, whose names, order and
 * values are compared. The Background is given a bare pointer to the template, so each test keeps
 * the owning pointer in a local declared before it.
 */
#include "game/levels/Background.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/BackgroundWriter.h"
#include "formats/SceneElementWriter.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/FloorPlane.h"
#include "game/procedural/ProceduralResultObject.h"
#include "render/Camera.h"
#include "support/SceneryRecordingBuffer.h"
#include "support/SceneryTestKit.h"

namespace
{

using namespace formats;
using fjtest::SceneryRecordingBuffer;

const ObjectId kScene(9);

// Goes through the file format instead of filling a template by hand, so a field the writer and
// the reader treat differently shows up as a wrong command. The loader lives only for this call;
// the caller owns the returned template and must keep it as long as a Background uses it.
std::unique_ptr<BackgroundTemplate> BackgroundTestTemplate(const BackgroundRecord& record)
{
    fjtest::NullTemplateLoader loader;
    return fjtest::LoadTemplateBytes<BackgroundTemplate>(BuildBackgroundFile(record), loader);
}

// Only the target is set, since the target is what the expected parallax offsets are worked out
// from; the rest of the camera keeps its defaults.
Camera LookingAt(const Vector3& target)
{
    Camera camera;
    camera.SetTarget(target);
    return camera;
}

// A layer whose scene is one puppet (colour drawn from the layer's seed) and
// one image.
BackgroundLayerRecord SceneryLayer(const Vector3& parallax = {}, uint8_t group = 0,
                                   uint8_t flagsSwitch = 1)
{
    ScenePuppetBody puppet;
    puppet.puppet = "DATA:Puppets\\Cloud.puppet";
    puppet.colorA = 0x00000000;
    SceneImageBody image;
    image.texture = "DATA:Textures\\Hill.png";
    BackgroundLayerRecord layer;
    layer.parallax = parallax;
    layer.group = group;
    layer.flagsSwitch = flagsSwitch;
    // Comes back as the second colour of the puppet's spawn command and again in its update
    // commands, which is how the tests see that the tint is kept after spawning.
    layer.tint = 0xFF336699;
    // The folder is the root with the puppet before the image. Both objects are needed because
    // puppets and draw buffers have their own spawn, update and remove commands.
    layer.scene =
        BuildSceneTree(SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}), {},
                                   {SceneRecord(SceneKind::Puppet, BuildScenePuppetBody(puppet)),
                                    SceneRecord(SceneKind::Image, BuildSceneImageBody(image))}));
    return layer;
}

TEST(BackgroundTest, WithoutLayersOrPlaneOnlyTheBlurIsSent)
{
    BackgroundRecord record;
    record.blurValueA = 0.3f;
    record.blurValueB = 0.9f;
    const auto t = BackgroundTestTemplate(record);
    Background background(t.get(), 5, 1, 1, 0, 0);
    EXPECT_EQ(background.GetFloorPlane(), nullptr);
    SceneryRecordingBuffer buffer;
    const Camera camera = LookingAt(Vector3(4.0f, 1.0f, 2.0f));
    background.SpawnVisuals(kScene, buffer, camera);
    ASSERT_EQ(buffer.Names(), std::vector<std::string>{"SetPostEffectFjellbrandBlurMessage"});
    EXPECT_EQ(buffer.Commands()[0].scene, kScene);
    EXPECT_FLOAT_EQ(buffer.Commands()[0].values[0], 0.3f);
    EXPECT_FLOAT_EQ(buffer.Commands()[0].values[1], 0.9f);
    // The camera has not moved and there is neither layer nor plane, so neither the update nor the
    // removal may add to the one blur command already recorded.
    background.Update(10, kScene, buffer, camera);
    background.RemoveVisuals(kScene, buffer);
    EXPECT_EQ(buffer.Commands().size(), 1u);

    // A template that stopped at its version byte: the blur of 1 and 1.
    BackgroundRecord old;
    old.version = 12;
    const auto empty = BackgroundTestTemplate(old);
    Background nothing(empty.get(), 5, 1, 1, 0, 0);
    buffer.Clear();
    nothing.SpawnVisuals(kScene, buffer, camera);
    ASSERT_EQ(buffer.Commands().size(), 1u);
    EXPECT_FLOAT_EQ(buffer.Commands()[0].values[0], 1.0f);
    EXPECT_FLOAT_EQ(buffer.Commands()[0].values[1], 1.0f);
}

TEST(BackgroundTest, LayerSeedsComeInOrderFromTheBackgroundsSeed)
{
    BackgroundRecord record;
    // The middle layer has no scenery but still takes its own seed. Skipping it would hand the
    // second seed to the third layer and change how that one looks.
    record.layers = {SceneryLayer(), BackgroundLayerRecord(), SceneryLayer()};
    const auto t = BackgroundTestTemplate(record);
    Background background(t.get(), 1234, 1, 1, 0, 0);
    ASSERT_EQ(background.GetLayers().size(), 3u);
    // A second generator with the same seed replays the draws: one Next for each layer, in list
    // order.
    Rng seeds(1234);
    for (const auto& layer : background.GetLayers())
    {
        EXPECT_EQ(layer->GetSeed(), static_cast<uint32_t>(seeds.Next()));
    }

    // Builds a fresh Background each time, so equal lists mean that the seed alone decides the
    // outcome and nothing is carried over in the shared template. Each line holds the command's
    // name, its red and its x translation, which is element 12 of the matrix.
    const auto record1 = [&](uint32_t seed)
    {
        Background again(t.get(), seed, 1, 1, 0, 0);
        SceneryRecordingBuffer buffer;
        again.SpawnVisuals(kScene, buffer, LookingAt(Vector3(1.0f, 2.0f, 3.0f)));
        std::vector<std::string> lines;
        for (const auto& c : buffer.Commands())
        {
            lines.push_back(c.name + " " + std::to_string(c.color.r) + " " +
                            std::to_string(c.transform.m[12]));
        }
        return lines;
    };
    EXPECT_EQ(record1(1234), record1(1234));
    EXPECT_NE(record1(1234), record1(1235));

    // The third layer's puppet colour is the first draw of its own seed.
    SceneryRecordingBuffer buffer;
    background.SpawnVisuals(kScene, buffer, LookingAt(Vector3()));
    const auto puppets = buffer.Named("SpawnPuppetMessage");
    ASSERT_EQ(puppets.size(), 2u);
    // Index 1 among the puppets belongs to layer 2, because the empty layer between spawned none.
    EXPECT_FLOAT_EQ(puppets[1].color.r, Rng(background.GetLayers()[2]->GetSeed()).NextFloat());
    EXPECT_EQ(puppets[1].color2, Color::FromArgb(0xFF336699));
}

// The offset is the parallax times the look-at point with its y and z exchanged. For the last case
// the factors 0.5, 0.25 and 2 meet 3, 7 and 5, which gives 1.5, 1.75 and 10.
TEST(BackgroundTest, LayerOffsetsForEachParallax)
{
    // Three different values, so that a mixed-up axis cannot give the right offset by chance.
    const Vector3 lookAt(3.0f, 5.0f, 7.0f);
    struct Case
    {
        Vector3 parallax;
        Vector3 offset;
    };
    // x follows the look-at x, y the look-at height (z), z the look-at depth.
    for (const Case& c : {Case{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)},
                          Case{Vector3(1.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 0.0f)},
                          Case{Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 7.0f, 0.0f)},
                          Case{Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 5.0f)},
                          Case{Vector3(0.5f, 0.25f, 2.0f), Vector3(1.5f, 1.75f, 10.0f)}})
    {
        BackgroundRecord record;
        BackgroundLayerRecord layer;
        // The layer also gets a rotation, which makes the order of the product matter: the offset
        // is applied after the layer's own transform and so is not turned by it. With translations
        // alone both orders would agree.
        layer.parallax = c.parallax;
        layer.transform =
            Matrix44Multiply(MatrixRotationZ(0.5f), MatrixTranslation(10.0f, 20.0f, 30.0f));
        record.layers = {layer};
        const auto t = BackgroundTestTemplate(record);
        Background background(t.get(), 1, 1, 1, 0, 0);
        const Matrix expected = Matrix44Multiply(
            layer.transform, MatrixTranslation(c.offset.x, c.offset.y, c.offset.z));
        EXPECT_TRUE(
            CompareTransforms(background.GetLayers()[0]->ComputeTransform(lookAt), expected))
            << c.parallax.x << " " << c.parallax.y << " " << c.parallax.z;
    }
}

TEST(BackgroundTest, LayersSpawnIntoTheirOwnBlocksAndMoveWithTheCamera)
{
    BackgroundRecord record;
    record.floorPlaneKind = 1;
    // The x factors 1, 0 and 0.5 give a layer that follows fully, one that stands still and one
    // that follows at half rate. With the look-at x at 4 they spawn at 4, 0 and 2.
    record.layers = {SceneryLayer(Vector3(1.0f, 0.0f, 0.0f), 1, 0),
                     SceneryLayer(Vector3(0.0f, 0.0f, 0.0f), 2, 1),
                     SceneryLayer(Vector3(0.5f, 0.0f, 0.0f), 7, 1)};
    const auto t = BackgroundTestTemplate(record);
    Background background(t.get(), 77, 1, 1, 0, 0);
    ASSERT_NE(dynamic_cast<WaterPlane*>(background.GetFloorPlane()), nullptr);
    SceneryRecordingBuffer buffer;
    background.SpawnVisuals(kScene, buffer, LookingAt(Vector3(4.0f, 0.0f, 0.0f)));

    // Per layer: the puppet at once, then its image's draw buffer; then the
    // floor plane; the blur last.
    const auto spawns = buffer.Named("SpawnPuppetMessage");
    const auto draws = buffer.Named("SpawnDrawBufferMessage");
    ASSERT_EQ(spawns.size(), 3u);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(buffer.Names().back(), "SetPostEffectFjellbrandBlurMessage");
    EXPECT_EQ(buffer.Count("SpawnCustomModelMessage"), 1);
    // Spawn flags from the flags switch, layer flags from the group.
    const uint32_t spawnFlags[] = {1, 6, 6};
    // Groups 1 and 2 become the flags 2 and 4, while group 7 ends up with flag 1. The spawn flags
    // above depend on the switch instead: 0 gives 1 and 1 gives 6.
    const uint32_t layerFlags[] = {2, 4, 1};
    const auto puppetFlags = buffer.Named("SetPuppetFlagsMessage");
    const auto bufferFlags = buffer.Named("SetDrawBufferFlagsMessage");
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(spawns[i].ints[0], spawnFlags[i]) << i;
        EXPECT_EQ(draws[i].ints[0], spawnFlags[i]) << i;
        EXPECT_EQ(puppetFlags[i].ints[0], layerFlags[i]) << i;
        EXPECT_EQ(bufferFlags[i].ints[0], layerFlags[i]) << i;
    }
    // Placed where the camera looks before they are built.
    EXPECT_FLOAT_EQ(spawns[0].transform.m[12], 4.0f);
    EXPECT_FLOAT_EQ(spawns[1].transform.m[12], 0.0f);
    EXPECT_FLOAT_EQ(spawns[2].transform.m[12], 2.0f);

    // A step that moves the look-at height only: the layers that follow x
    // stay; the plane follows on its own.
    buffer.Clear();
    // The height is weighted by the y factor, which is 0 in all three layers, so their offsets
    // stay as they were and no puppet may be sent again.
    background.Update(60, kScene, buffer, LookingAt(Vector3(4.0f, 0.0f, 3.0f)));
    EXPECT_EQ(buffer.Count("UpdatePuppetMessage"), 0);
    EXPECT_EQ(buffer.Count("UpdateModelMessage"), 1);

    // Moving x: one update per object of each following layer, with the tint
    // each puppet was spawned with.
    buffer.Clear();
    // From 4 to 6 the following layers move to 6 and 3. The layer with factor 0 keeps its place
    // and must stay silent, hence two updates and not three.
    background.Update(61, kScene, buffer, LookingAt(Vector3(6.0f, 0.0f, 3.0f)));
    const auto moved = buffer.Named("UpdatePuppetMessage");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].id, spawns[0].id);
    EXPECT_FLOAT_EQ(moved[0].transform.m[12], 6.0f);
    EXPECT_EQ(moved[0].color2, Color::FromArgb(0xFF336699));
    EXPECT_EQ(moved[1].id, spawns[2].id);
    EXPECT_FLOAT_EQ(moved[1].transform.m[12], 3.0f);
    EXPECT_EQ(buffer.Count("UpdateDrawBufferMessage"), 2);

    buffer.Clear();
    background.RemoveVisuals(kScene, buffer);
    EXPECT_EQ(buffer.Count("RemovePuppetMessage"), 3);
    EXPECT_EQ(buffer.Count("RemoveDrawBufferMessage"), 3);
    // The plane's model goes last, after the puppets and draw buffers of the layers.
    EXPECT_EQ(buffer.Names().back(), "RemoveModelMessage");
}

TEST(BackgroundTest, TheVoyageFiltersTheLayersScenes)
{
    SceneFolderBody hard;
    hard.minDifficulty = 3;
    // Both conditions sit on the folder, so a voyage that misses either one loses the image inside
    // it.
    hard.requiredBits0 = 0x2;
    SceneImageBody image;
    image.texture = "DATA:Textures\\Secret.png";
    BackgroundLayerRecord layer;
    layer.scene =
        BuildSceneTree(SceneRecord(SceneKind::Folder, BuildSceneFolderBody(hard), {},
                                   {SceneRecord(SceneKind::Image, BuildSceneImageBody(image))}));
    BackgroundRecord record;
    record.layers = {layer};
    record.floorPlaneKind = 2;
    const auto t = BackgroundTestTemplate(record);
    struct Case
    {
        uint32_t difficulty;
        uint64_t mask1;
        int draws;
    };
    // The first case meets both limits exactly: difficulty 3 is enough for a minimum of 3. The
    // second fails on difficulty alone and the third on the bits alone.
    for (const Case& c : {Case{3, 0x2, 1}, Case{2, 0x2, 0}, Case{3, 0x1, 0}})
    {
        // The required bits are held against the last argument. The one before it is 0x2 in each
        // case, so the third case would wrongly draw the image if the two masks were exchanged.
        Background background(t.get(), 1, c.difficulty, 1, 0x2, c.mask1);
        ASSERT_NE(dynamic_cast<LavaPlane*>(background.GetFloorPlane()), nullptr);
        SceneryRecordingBuffer buffer;
        background.SpawnVisuals(kScene, buffer, LookingAt(Vector3()));
        EXPECT_EQ(buffer.Count("SpawnDrawBufferMessage"), c.draws) << c.difficulty;
    }
}

} // namespace
