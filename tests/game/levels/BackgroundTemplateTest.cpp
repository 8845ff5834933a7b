/*
 * Writes background files to bytes, reads them into BackgroundTemplate and checks fields, layers,
 * refusals, preloads and registration. Most tests read the bytes directly through Load, whose
 * outcome tells whether the read failed and how many bytes it used. Others add the file to a
 * SceneryKit, load the kit and fetch the template by its path, which also exercises the loader and
 * its log. Where a file breaks off, the checks look for default values in the fields that come
 * after the break.
 */
#include "game/levels/BackgroundTemplate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/BackgroundWriter.h"
#include "formats/SceneElementWriter.h"
#include "formats/SimulationWriters.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/procedural/SceneElementKinds.h"
#include "game/simulation/LightingSetup.h"
#include "support/LogCapture.h"
#include "support/SceneryRecordingBuffer.h"
#include "support/SceneryTestKit.h"

namespace
{

using namespace formats;

// With no loader given, a null one is used that lives only for this call, so a template read this
// way must not need its loader afterwards. Tests that want a lighting setup found pass the kit's
// loader.
std::unique_ptr<BackgroundTemplate> Load(const BackgroundRecord& record,
                                         fjtest::ReadOutcome* outcome = nullptr,
                                         ITemplateLoader* loader = nullptr)
{
    fjtest::NullTemplateLoader none;
    return fjtest::LoadTemplateBytes<BackgroundTemplate>(
        BuildBackgroundFile(record), loader != nullptr ? *loader : none, outcome);
}

// The smallest useful layer scene: a tree whose root is a single image, so the texture is the only
// thing that varies between layers.
std::vector<uint8_t> ImageTree(const std::string& texture)
{
    SceneImageBody body;
    body.texture = texture;
    return BuildSceneTree(SceneRecord(SceneKind::Image, BuildSceneImageBody(body)));
}

TEST(BackgroundTemplateTest, EveryVersionReadsItsFields)
{
    // The fade factors expected of version 16 are not set in this test. They are the defaults of
    // BackgroundRecord, and changing those means changing 0.75 and 0.5 here. For 14 and 15 the
    // template keeps its own 1.0.
    struct Case
    {
        uint8_t version;
        float waveFade;
        float lavaFade;
    };
    // 14 and 15 store no movement fade factors; 14 ends with three strings.
    for (const Case& c : {Case{14, 1.0f, 1.0f}, Case{15, 1.0f, 1.0f}, Case{16, 0.75f, 0.5f}})
    {
        BackgroundRecord record;
        record.version = c.version;
        record.floorPlaneKind = 3;
        // The file stores phase shifts in degrees and the template holds radians: 180 becomes
        // 3.1415927 and 90 becomes about 1.5708.
        record.wavePhaseShift = 180.0f;
        record.waveFoamPhaseShift = 90.0f;
        const std::vector<uint8_t> bytes = BuildBackgroundFile(record);
        fjtest::ReadOutcome outcome;
        const auto background = Load(record, &outcome);
        EXPECT_FALSE(outcome.failed) << int(c.version);
        // Every byte must be used. A field read in a version that lacks it, or skipped in one that
        // has it, would change the count even if the values happened to match.
        EXPECT_EQ(outcome.consumed, static_cast<int32_t>(bytes.size())) << int(c.version);
        const BackgroundTemplate& t = *background;
        EXPECT_EQ(t.GetType(), TemplateType::Background);
        EXPECT_TRUE(t.GetLayers().empty());
        EXPECT_EQ(t.lightingSetup, nullptr);
        EXPECT_EQ(t.floorPlaneKind, 3);
        EXPECT_FLOAT_EQ(t.waterHeight, record.waterHeight);
        EXPECT_EQ(t.waterFadeColor, Color::FromArgb(record.waterFadeColor));
        // Textures are kept as filename ids, not strings, so the expected name is hashed or looked
        // up the same way before comparing.
        EXPECT_EQ(t.waterTexture, FilenameIdOf(record.waterTexture.c_str()));
        EXPECT_EQ(t.foamTexture, FilenameIdOf(record.foamTexture.c_str()));
        EXPECT_FLOAT_EQ(t.waveXAmplitude, record.waveXAmplitude);
        EXPECT_FLOAT_EQ(t.waveZAmplitude, record.waveZAmplitude);
        EXPECT_FLOAT_EQ(t.waveSpeed, record.waveSpeed);
        EXPECT_FLOAT_EQ(t.waveLength, record.waveLength);
        EXPECT_FLOAT_EQ(t.wavePhaseShift, 3.1415927f);
        EXPECT_FLOAT_EQ(t.waveFoamPhaseShift, 90.0f * (kPi / 180.0f));
        EXPECT_FLOAT_EQ(t.waveFoamMixAmount, record.waveFoamMixAmount);
        EXPECT_FLOAT_EQ(t.waveMovementFadeFactor, c.waveFade);
        EXPECT_FLOAT_EQ(t.waterExtent, record.waterExtent);
        EXPECT_FLOAT_EQ(t.waterFadeStartDistance, record.waterFadeStartDistance);
        EXPECT_EQ(t.lavaTexture, FilenameIdOf(record.lavaTexture.c_str()));
        EXPECT_FLOAT_EQ(t.lavaHeight, record.lavaHeight);
        EXPECT_FLOAT_EQ(t.lavaExtent, record.lavaExtent);
        EXPECT_FLOAT_EQ(t.lavaFadeStartDistance, record.lavaFadeStartDistance);
        EXPECT_EQ(t.lavaFadeColor, Color::FromArgb(record.lavaFadeColor));
        EXPECT_FLOAT_EQ(t.lavaMovementFadeFactor, c.lavaFade);
        EXPECT_EQ(t.lavaNoiseTexture, FilenameIdOf(record.lavaNoiseTexture.c_str()));
        EXPECT_FLOAT_EQ(t.lavaNoiseScale, record.lavaNoiseScale);
        EXPECT_FLOAT_EQ(t.lavaNoiseSpeed, record.lavaNoiseSpeed);
        EXPECT_FLOAT_EQ(t.blurValueA, record.blurValueA);
        EXPECT_FLOAT_EQ(t.blurValueB, record.blurValueB);
    }
}

TEST(BackgroundTemplateTest, OtherVersionsLeaveTheTemplateEmpty)
{
    // 13 and 17 lie just outside the accepted range of 14 to 16, so an off-by-one in the version
    // check shows up here.
    for (const uint8_t version : {13, 17, 0})
    {
        BackgroundRecord record;
        record.version = version;
        fjtest::ReadOutcome outcome;
        const auto background = Load(record, &outcome);
        // The read stops after five bytes, before any field could be taken from a layout that is
        // not known.
        EXPECT_EQ(outcome.consumed, 5) << int(version);
        EXPECT_TRUE(background->GetLayers().empty());
        EXPECT_EQ(background->floorPlaneKind, 0);
        EXPECT_EQ(background->waterTexture, 0u);
        // 1.0 is the blur value of a template that has read nothing, not a value from the file;
        // the same holds for the zeros above.
        EXPECT_FLOAT_EQ(background->blurValueA, 1.0f);
        EXPECT_FLOAT_EQ(background->blurValueB, 1.0f);
    }
}

TEST(BackgroundTemplateTest, LayersAndTheLightingSetupAreRead)
{
    fjtest::SceneryKit kit;
    kit.Add("Lighting/Dusk.lightingsetup", BuildLightingSetupFile({}));
    // Must come before the background is read, because the lighting setup is looked up in the
    // kit's loader during that read.
    kit.Load();
    BackgroundRecord record;
    record.lightingSetup = "DATA:Lighting\\Dusk.lightingsetup";
    BackgroundLayerRecord far;
    far.transform = MatrixTranslation(1.0f, 2.0f, 3.0f);
    // Three different powers of two: a mixed-up axis shows, and each is exact as a float, so plain
    // equality is enough in the check.
    far.parallax = Vector3(0.5f, 0.25f, 0.125f);
    far.flagsSwitch = 0;
    // All four bytes differ, so a wrong byte order in the read cannot pass unnoticed.
    far.tint = 0x80402010;
    far.scene = ImageTree("DATA:Textures\\Hills.png");
    far.group = 2;
    // Left at the record's defaults. Its flagsSwitch is nonzero there, which makes it the
    // counterpart to the 0 of the first layer.
    BackgroundLayerRecord near;
    record.layers = {far, near};
    fjtest::ReadOutcome outcome;
    const auto background = Load(record, &outcome, kit.loader.get());
    EXPECT_FALSE(outcome.failed);
    ASSERT_EQ(background->GetLayers().size(), 2u);
    const BackgroundLayerTemplate& layer = *background->GetLayers()[0];
    EXPECT_TRUE(CompareTransforms(layer.transform, far.transform));
    EXPECT_EQ(layer.parallax, far.parallax);
    EXPECT_FALSE(layer.flagsSwitch);
    EXPECT_EQ(layer.tint, Color::FromArgb(0x80402010));
    EXPECT_EQ(layer.group, 2);
    ASSERT_NE(layer.scene.GetRoot(), nullptr);
    EXPECT_EQ(layer.scene.GetRoot()->GetKind(), SceneElementType::Image);
    EXPECT_TRUE(background->GetLayers()[1]->flagsSwitch);
    ASSERT_NE(background->lightingSetup, nullptr);
    // Compares pointers: the background must refer to the loader's own template and not to a
    // second one with equal contents.
    EXPECT_EQ(background->lightingSetup,
              kit.loader->GetTemplate(TemplateType::LightingSetup,
                                      FilenameIdOf("DATA:Lighting\\Dusk.lightingsetup")));

    // Through the loader as kind 5.
    kit.Add("Backgrounds/Hills.background", BuildBackgroundFile(record));
    // The kit is loaded again because the background file was added after the first load.
    kit.Load();
    const BackgroundTemplate* loaded = kit.Background("DATA:Backgrounds\\Hills.background");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLayers().size(), 2u);

    // Unknown lighting: none; no layers: the rest is read all the same.
    BackgroundRecord bare;
    bare.lightingSetup = "DATA:Lighting\\Missing.lightingsetup";
    bare.floorPlaneKind = 1;
    const auto plain = Load(bare, &outcome, kit.loader.get());
    EXPECT_EQ(plain->lightingSetup, nullptr);
    EXPECT_EQ(plain->floorPlaneKind, 1);
    EXPECT_FLOAT_EQ(plain->blurValueB, bare.blurValueB);
}

// A refused layer record, or a refused record inside a layer's tree, ends
// the read of the file: earlier layers are kept (the stopped one with what
// its tree read), nothing after is read, and the file is named in the log.
TEST(BackgroundTemplateTest, ARefusedRecordEndsTheReadOfTheFile)
{
    SceneImageBody kept;
    kept.texture = "DATA:Textures\\Kept.png";
    SceneElementRecord badChild = SceneRecord(SceneKind::Image, BuildSceneImageBody(kept));
    // A well-formed image record with only its type overwritten, so the type alone causes the
    // refusal.
    badChild.type = 88;
    // A folder with a good child followed by the bad one. The tree has already taken one image
    // when it stops, which the end of this test looks for.
    const std::vector<uint8_t> stoppedTree = BuildSceneTree(
        SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}), {},
                    {SceneRecord(SceneKind::Image, BuildSceneImageBody(kept)), badChild}));
    struct Case
    {
        const char* label;
        BackgroundLayerRecord second;
        size_t layers;
        const char* logged;
    };
    // Refused at the layer's own version, before there is anything to keep, so the layer is not
    // added and only the first one remains.
    BackgroundLayerRecord refused;
    refused.version = 4;
    BackgroundLayerRecord stopped;
    stopped.scene = stoppedTree;
    // Written to the file but expected as 0 after the read, since the group comes after the scene
    // in which the read stops.
    stopped.group = 1;
    BackgroundLayerRecord badTree;
    badTree.scene = ImageTree("DATA:Textures\\Hills.png");
    // The first byte of a tree is its version. Changing it refuses the tree before its first
    // element, but the layer holding it still counts, giving 2 layers.
    badTree.scene[0] = 1;
    for (const Case& c : {Case{"layer version", refused, 1, "background layer record version 4"},
                          Case{"scene element type", stopped, 2, "scene element type 88"},
                          Case{"tree version", badTree, 2, "scene tree version 1"}})
    {
        fjtest::SceneryKit kit;
        BackgroundRecord record;
        // The broken layer sits between two good ones: the first shows that earlier layers are
        // kept, and the third would raise the count to 3 if the read went on.
        record.layers = {BackgroundLayerRecord(), c.second, BackgroundLayerRecord()};
        // Not the default, so reading 0 back shows that the fields after the layers were never
        // reached.
        record.floorPlaneKind = 2;
        kit.Add("Backgrounds/Broken.background", BuildBackgroundFile(record));
        // Has to exist before the kit loads, as the refusal is logged during that load.
        fjtest::LogCapture log;
        kit.Load();
        const BackgroundTemplate* background =
            kit.Background("DATA:Backgrounds\\Broken.background");
        // A refused file still yields a template, holding whatever was read up to the break.
        ASSERT_NE(background, nullptr) << c.label;
        EXPECT_EQ(background->GetLayers().size(), c.layers) << c.label;
        EXPECT_EQ(background->floorPlaneKind, 0) << c.label;
        EXPECT_EQ(background->waterTexture, 0u) << c.label;
        EXPECT_FLOAT_EQ(background->blurValueA, 1.0f) << c.label;
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.label << log.Text();
        // The log gives the file name in capitals, so the search has to use them too.
        EXPECT_NE(log.Text().find("BROKEN.BACKGROUND"), std::string::npos) << log.Text();
        if (c.layers == 2)
        {
            const BackgroundLayerTemplate& partial = *background->GetLayers()[1];
            EXPECT_EQ(partial.group, 0) << c.label;
        }
    }
    // The stopped tree keeps its first image.
    fjtest::SceneryKit kit;
    BackgroundRecord record;
    record.layers = {stopped};
    kit.Add("Backgrounds/Partial.background", BuildBackgroundFile(record));
    kit.Load();
    const BackgroundTemplate* partial = kit.Background("DATA:Backgrounds\\Partial.background");
    ASSERT_NE(partial, nullptr);
    const SceneElement* root = partial->GetLayers()[0]->scene.GetRoot();
    // Stops the test unless there is exactly one child, because the next check indexes it. The
    // folder was written with two, and the refused one must not appear.
    ASSERT_EQ(root->GetChildren().size(), 1u);
    EXPECT_EQ(dynamic_cast<const SceneElementImage&>(*root->GetChildren()[0]).texture,
              FilenameIdOf("DATA:Textures\\Kept.png"));
}

TEST(BackgroundTemplateTest, LayerCountsBeyondTheBytesLeftAreRefusedAndNegativeOnesAreNone)
{
    BackgroundRecord record;
    record.layers = {BackgroundLayerRecord()};
    // Claims a million layers while the bytes hold one. The count has to be refused against the
    // bytes left.
    record.layerCount = 1000000;
    fjtest::ReadOutcome outcome;
    Load(record, &outcome);
    EXPECT_TRUE(outcome.failed);
    // A count below 0 is no layers, as in the other readers; the rest reads.
    for (const int32_t count : {-1, INT32_MIN})
    {
        BackgroundRecord none;
        none.layerCount = count;
        none.floorPlaneKind = 1;
        fjtest::ReadOutcome read;
        const auto background = Load(none, &read);
        EXPECT_FALSE(read.failed) << count;
        EXPECT_TRUE(background->GetLayers().empty());
        EXPECT_EQ(background->floorPlaneKind, 1);
        EXPECT_FLOAT_EQ(background->blurValueB, none.blurValueB);
    }
}

TEST(BackgroundTemplateTest, PreloadsTheFloorTexturesThenEveryLayer)
{
    BackgroundRecord record;
    record.foamTexture = "";
    BackgroundLayerRecord first;
    first.scene = ImageTree("DATA:Textures\\A.png");
    BackgroundLayerRecord second;
    second.scene = ImageTree("DATA:Textures\\B.png");
    record.layers = {first, second};
    const auto background = Load(record);
    fjtest::SceneryRecordingBuffer buffer;
    background->CollectPreloads(ObjectId(8), buffer, nullptr);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    // The order matters as well as the contents: the textures of the floor come first, then the
    // layers in file order, A before B.
    const std::vector<std::string> expected = {record.waterTexture, record.lavaTexture,
                                               record.lavaNoiseTexture, "DATA:Textures\\A.png",
                                               "DATA:Textures\\B.png"};
    // A hard stop on a wrong count, since the loop uses the same index for both lists.
    ASSERT_EQ(preloads.size(), expected.size());
    for (size_t i = 0; i < preloads.size(); ++i)
    {
        EXPECT_EQ(preloads[i].resource, FilenameIdOf(expected[i].c_str())) << i;
        EXPECT_EQ(preloads[i].ints[0], 1u);
        // Each message must carry the object id passed to CollectPreloads.
        EXPECT_EQ(preloads[i].id, ObjectId(8));
    }
}

TEST(BackgroundTemplateTest, RegistrationMakesKindsFiveAndSix)
{
    RegisterBackgroundTemplateKind();
    RegisterProceduralTemplateKind();
    // The created template lives only until the end of this statement, long enough for the cast to
    // test its concrete type.
    EXPECT_NE(dynamic_cast<BackgroundTemplate*>(CreateGameTemplate(TemplateType::Background).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<ProceduralTemplate*>(CreateGameTemplate(TemplateType::Procedural).get()),
              nullptr);
    // The kinds are registered through free functions and so outlast this test. Setting both to
    // null keeps them from reaching tests that run later, and because the checks above are EXPECT
    // and not ASSERT, a failed check does not skip this.
    RegisterGameTemplateKind(TemplateType::Background, nullptr);
    RegisterGameTemplateKind(TemplateType::Procedural, nullptr);
}

} // namespace
