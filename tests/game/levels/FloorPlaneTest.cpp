/*
 * Checks the water and lava floor planes through the scenery messages they send and the values
 * they return. A background record is written to bytes and loaded back as a template, and a plane
 * is built on it. SpawnVisuals then sends the grid mesh with its shader parameters into a
 * recording buffer. Update sets the clock from the frame number and moves the spawned model with
 * the camera, so SpawnVisuals has to come first for messages to appear. GetWaveHeight needs just
 * the template and the clock.
 */
#include "game/levels/FloorPlane.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "formats/BackgroundWriter.h"
#include "game/levels/BackgroundTemplate.h"
#include "render/Camera.h"
#include "resources/CustomModelData.h"
#include "support/SceneryRecordingBuffer.h"
#include "support/SceneryTestKit.h"

namespace
{

using namespace formats;
using fjtest::SceneryRecordingBuffer;

const ObjectId kFloorPlaneScene(4);

// The record goes through the file format, so a test sees its fields as the loader leaves them,
// with any default or conversion applied.
std::unique_ptr<BackgroundTemplate> Template(const BackgroundRecord& record)
{
    fjtest::NullTemplateLoader loader;
    return fjtest::LoadTemplateBytes<BackgroundTemplate>(BuildBackgroundFile(record), loader);
}

// The plane gets the template's bare address, so the caller keeps the template alive as long as
// the plane. The tests declare the template first, since locals are destroyed in reverse order.
std::unique_ptr<FloorPlane> Plane(bool water, const BackgroundTemplate& t)
{
    if (water)
    {
        return std::make_unique<WaterPlane>(&t);
    }
    return std::make_unique<LavaPlane>(&t);
}

// Only x varies. The y of 1 and z of 2 must leave no trace in the model's place, which the follow
// test expects at y 0 and the recorded height.
Camera FloorPlaneLookingAt(float x)
{
    Camera camera;
    camera.SetTarget(Vector3(x, 1.0f, 2.0f));
    return camera;
}

// The grid starts at y -8 and gains a row per step of 0.2 for water or 0.5 for lava up to the
// extent: 12 gives (12 + 8) / 0.2 = 100 rows or (12 + 8) / 0.5 = 40. Whole rows must fit in 65536
// vertices, which caps water at 546 rows of 120 and lava at 1310 rows of 50.
TEST(FloorPlaneTest, RowsVerticesAndTrianglesOfTheGrid)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* label;
        bool water;
        float extent;
        int32_t rows;
    };
    // An infinite extent or one that is not a number gives no rows, but a huge finite one must end
    // at the cap. For lava, 3.0e38 + 8 over 0.5 is beyond the range of a float, and still 1310
    // rows are expected.
    for (const Case& c :
         {Case{"water 12", true, 12.0f, 100}, Case{"lava 12", false, 12.0f, 40},
          Case{"water -8", true, -8.0f, 0}, Case{"lava -20", false, -20.0f, 0},
          Case{"water one row", true, -7.8f, 1}, Case{"water huge", true, 1.0e6f, 65536 / 120},
          Case{"lava huge", false, 3.0e38f, 65536 / 50}, Case{"water infinite", true, inf, 0},
          Case{"lava no number", false, nan, 0}})
    {
        BackgroundRecord record;
        record.waterExtent = c.extent;
        record.lavaExtent = c.extent;
        const auto t = Template(record);
        const auto plane = Plane(c.water, *t);
        EXPECT_EQ(plane->GetRowCount(), c.rows) << c.label;
        SceneryRecordingBuffer buffer;
        plane->SpawnVisuals(kFloorPlaneScene, buffer);
        const auto spawns = buffer.Named("SpawnCustomModelMessage");
        // The model is sent even when its grid is empty.
        ASSERT_EQ(spawns.size(), 1u) << c.label;
        const CustomModelData& mesh = *spawns[0].customModel;
        const int32_t columns = c.water ? 120 : 50;
        EXPECT_EQ(mesh.GetPartVertexCount(0), c.rows * columns) << c.label;
        EXPECT_LE(mesh.GetPartVertexCount(0), FloorPlane::kMaxVertices);
        // Each square between two rows and two columns makes two triangles, so 100 rows of 120
        // give 99 * 119 * 2 = 23562. A single row has vertices but no squares, and zero rows must
        // not give a negative count.
        const int32_t triangles = c.rows > 1 ? (c.rows - 1) * (columns - 1) * 2 : 0;
        EXPECT_EQ(mesh.GetPartTriangleCount(0), triangles) << c.label;
    }
}

TEST(FloorPlaneTest, TheMeshAndItsParametersAreSentOnce)
{
    BackgroundRecord record;
    // Water leaves 12 - 6 - 0.2 = 5.8 for its fade, while lava has 5 - 6, which is already
    // negative and meets the lower limit. The wave length of 0 meets its own limit of 0.01.
    record.waterExtent = 12.0f;
    record.waterFadeStartDistance = 6.0f;
    record.lavaExtent = 5.0f;
    record.lavaFadeStartDistance = 6.0f;
    record.waveLength = 0.0f;
    const auto t = Template(record);
    for (const bool water : {true, false})
    {
        const auto plane = Plane(water, *t);
        SceneryRecordingBuffer buffer;
        plane->SpawnVisuals(kFloorPlaneScene, buffer);
        const auto& sent = buffer.Commands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].name, "SpawnCustomModelMessage");
        EXPECT_EQ(sent[0].ints[0], water ? 4u : 6u);
        // Elements 12 to 14 of the matrix hold the translation. The model is spawned at y -2;
        // Update later puts it at y 0.
        EXPECT_EQ(
            Vector3(sent[0].transform.m[12], sent[0].transform.m[13], sent[0].transform.m[14]),
            Vector3(0.0f, -2.0f, water ? record.waterHeight : record.lavaHeight));
        const CustomModelData& mesh = *sent[0].customModel;
        EXPECT_EQ(mesh.GetShaderFileId(0),
                  FilenameIdOf(water ? WaterPlane::kShader : LavaPlane::kShader));
        const char* textures[2] = {water ? "WaterTextureMap" : "LavaTextureMap",
                                   water ? "FoamTextureMap" : "LavaNoiseTextureMap"};
        for (const char* name : textures)
        {
            EXPECT_GE(mesh.FindParameter(0, name), 0) << name;
        }
        // Row 1, column 2: at (2 s, s - 8), texture (2 / D, 1 / D).
        const float s = water ? 0.2f : 0.5f;
        const float d = water ? 49.0f : 19.0f;
        // Vertices run row by row, so row 1, column 2 is number 122 for water and 52 for lava.
        const int32_t vertex = (water ? 120 : 50) + 2;
        EXPECT_EQ(mesh.GetPosition(0, vertex), Vector3(2.0f * s, s - 8.0f, 0.0f));
        EXPECT_EQ(mesh.GetUV(0, vertex), Vector2(2.0f / d, 1.0f / d));
        uint32_t i0 = 0;
        uint32_t i1 = 0;
        uint32_t i2 = 0;
        // The first square: (e - C, e - C + 1, e) and (e - C + 1, e + 1, e)
        // with e = C.
        const uint32_t c = water ? 120u : 50u;
        // For water, triangle 0 is (0, 1, 120) and triangle 1 is (1, 121, 120). Both wind the same
        // way; swapping two indices would turn one over.
        mesh.GetTriangle(0, 1, i0, i1, i2);
        EXPECT_EQ(i0, 1u);
        EXPECT_EQ(i1, c + 1u);
        EXPECT_EQ(i2, c);
        mesh.GetTriangle(0, 0, i0, i1, i2);
        EXPECT_EQ(i0, 0u);
        EXPECT_EQ(i1, 1u);
        EXPECT_EQ(i2, c);

        // The three kept variables, then each parameter registered and set.
        std::vector<std::string> names;
        std::vector<float> values;
        for (size_t i = 1; i < sent.size(); ++i)
        {
            if (sent[i].name == "RegisterShaderVariableMessage")
            {
                EXPECT_EQ(sent[i].other, sent[0].id);
                names.push_back(sent[i].text);
            }
            else if (sent[i].name == "SetModelExtraFloatParameter")
            {
                // A value names its variable by the id of the message just before it, so each one
                // has to follow its own registration directly.
                EXPECT_EQ(sent[i].other, sent[i - 1].id);
                values.push_back(sent[i].values[0]);
            }
            else
            {
                EXPECT_EQ(sent[i].name, "SetModelExtraColorParameter");
                EXPECT_EQ(sent[i].color,
                          Color::FromArgb(water ? record.waterFadeColor : record.lavaFadeColor));
            }
        }
        const std::vector<std::string> waterNames = {"time",
                                                     "offset",
                                                     "uvoffset",
                                                     "fadeToColor",
                                                     "waveXAmplitude",
                                                     "waveZAmplitude",
                                                     "waveLength",
                                                     "waveSpeed",
                                                     "wavePhaseShift",
                                                     "waveFoamPhaseShift",
                                                     "waveFoamMixAmount",
                                                     "fadeStartDistance",
                                                     "fadeDistance",
                                                     "waveMovementFadeFactor"};
        const std::vector<std::string> lavaNames = {"time",
                                                    "offset",
                                                    "uvoffset",
                                                    "fadeToColor",
                                                    "LavaNoiseScale",
                                                    "LavaNoiseSpeed",
                                                    "fadeStartDistance",
                                                    "fadeDistance",
                                                    "fadeMovementFadeFactor"};
        EXPECT_EQ(names, water ? waterNames : lavaNames);
        const float k = kPi / 180.0f;
        // Phase shifts are recorded in degrees and sent in radians. The wave length is sent as 2
        // pi over the length, here with 0.01 in place of the recorded 0, about 628.3.
        const std::vector<float> waterValues = {record.waveXAmplitude,
                                                record.waveZAmplitude,
                                                kTwoPi / 0.01f,
                                                record.waveSpeed,
                                                record.wavePhaseShift * k,
                                                record.waveFoamPhaseShift * k,
                                                record.waveFoamMixAmount,
                                                6.0f,
                                                12.0f - 6.0f - 0.2f,
                                                record.waveMovementFadeFactor};
        // The lava's fade length is below 0.1 and held there.
        const std::vector<float> lavaValues = {record.lavaNoiseScale, record.lavaNoiseSpeed, 6.0f,
                                               0.1f, record.lavaMovementFadeFactor};
        const std::vector<float>& expected = water ? waterValues : lavaValues;
        ASSERT_EQ(values.size(), expected.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            // The three variables without a value and the colour come first in names and add
            // nothing to values, so values[0] belongs to names[4].
            EXPECT_FLOAT_EQ(values[i], expected[i]) << names[i + 4];
        }
    }
}

// The camera's x is cut towards zero to whole grid steps, and the model is shifted back by half
// its width: 120 * 0.2 / 2 = 12 for water, 50 * 0.5 / 2 = 12.5 for lava. Whole steps keep the
// vertices on the same world positions as the camera glides.
TEST(FloorPlaneTest, FollowsTheCameraInWholeStepsWithItsClock)
{
    BackgroundRecord record;
    const auto t = Template(record);
    struct Case
    {
        bool water;
        float lookAt;
        float modelX;
        float uvOffset;
    };
    const float big = 1.0e20f;
    // For water, 3.7 / 0.2 = 18.5 gives 18 steps: x is 3.6 - 12 = -8.4 and the texture offset 18 /
    // 50 = 0.36. At -0.3 water takes -1 step and lava 0, where rounding down would give -2 and -1.
    // A target that is not a number counts as 0 steps, and a huge one is held at 2147483520, the
    // largest float below 2^31.
    for (const Case& c :
         {Case{true, 3.7f, 18.0f * 0.2f - 12.0f, 0.36f}, Case{false, 3.7f, -9.0f, 0.35f},
          Case{true, -0.3f, -1.0f * 0.2f - 12.0f, -0.02f}, Case{false, -0.3f, -12.5f, 0.0f},
          Case{true, std::numeric_limits<float>::quiet_NaN(), -12.0f, 0.0f},
          Case{false, big, 2147483520.0f * 0.5f - 12.5f, 2147483520.0f / 20.0f}})
    {
        const auto plane = Plane(c.water, *t);
        SceneryRecordingBuffer buffer;
        plane->SpawnVisuals(kFloorPlaneScene, buffer);
        const ObjectId model = plane->GetModel();
        // Read before the buffer is cleared, because the updates below must refer to the first
        // three registered variables, in the same order.
        const auto registered = buffer.Named("RegisterShaderVariableMessage");
        buffer.Clear();
        plane->Update(60, kFloorPlaneScene, buffer, FloorPlaneLookingAt(c.lookAt));
        const std::vector<std::string> expected = {
            "UpdateModelMessage", "SetModelExtraFloatParameter", "SetModelExtraFloatParameter",
            "SetModelExtraFloatParameter"};
        ASSERT_EQ(buffer.Names(), expected);
        const auto& sent = buffer.Commands();
        EXPECT_EQ(sent[0].id, model);
        EXPECT_FLOAT_EQ(sent[0].transform.m[12], c.modelX) << c.lookAt;
        EXPECT_FLOAT_EQ(sent[0].transform.m[13], 0.0f);
        EXPECT_FLOAT_EQ(sent[0].transform.m[14], c.water ? record.waterHeight : record.lavaHeight);
        for (size_t i = 1; i < 4; ++i)
        {
            EXPECT_EQ(sent[i].id, model);
            EXPECT_EQ(sent[i].other, registered[i - 1].id);
        }
        EXPECT_FLOAT_EQ(sent[1].values[0], 1.0f);
        EXPECT_FLOAT_EQ(sent[2].values[0], c.modelX);
        EXPECT_FLOAT_EQ(sent[3].values[0], c.uvOffset) << c.lookAt;
    }
}

// The clock comes from the frame number alone, not from adding up calls: the frames here jump, and
// each time is still frame / 60, wrapped.
TEST(FloorPlaneTest, TheClockWrapsAndRunsWithoutVisuals)
{
    BackgroundRecord record;
    const auto t = Template(record);
    const auto plane = Plane(true, *t);
    SceneryRecordingBuffer buffer;
    struct Case
    {
        uint32_t frame;
        float time;
    };
    // 299999 / 60 = 4999.983 is still below the wrap, while 300000 / 60 = 5000 comes back to
    // nearly 0. The time of -1 marks a case where only the range is checked.
    for (const Case& c : {Case{0, 0.0f}, Case{60, 1.0f}, Case{299999, 4999.9834f},
                          Case{300000, 0.00048828125f}, Case{4000000000u, -1.0f}})
    {
        plane->Update(c.frame, kFloorPlaneScene, buffer, FloorPlaneLookingAt(0.0f));
        if (c.time >= 0.0f)
        {
            EXPECT_NEAR(plane->GetTime(), c.time, 0.002f) << c.frame;
        }
        EXPECT_GE(plane->GetTime(), 0.0f);
        EXPECT_LT(plane->GetTime(), FloorPlane::kClockWrap);
    }
    // Before SpawnVisuals and after RemoveVisuals only the clock moves.
    EXPECT_TRUE(buffer.Commands().empty());
    plane->SpawnVisuals(kFloorPlaneScene, buffer);
    const ObjectId model = plane->GetModel();
    buffer.Clear();
    plane->RemoveVisuals(kFloorPlaneScene, buffer);
    // The second removal has no model left and must send nothing, so two calls leave one message.
    plane->RemoveVisuals(kFloorPlaneScene, buffer);
    ASSERT_EQ(buffer.Names(), std::vector<std::string>{"RemoveModelMessage"});
    EXPECT_EQ(buffer.Commands()[0].id, model);
    buffer.Clear();
    plane->Update(120, kFloorPlaneScene, buffer, FloorPlaneLookingAt(1.0f));
    EXPECT_TRUE(buffer.Commands().empty());
    EXPECT_FLOAT_EQ(plane->GetTime(), 2.0f);
}

// Lava answers with the water's wave fields too, so one formula is checked on both kinds:
// amplitude * cos(speed * time + 2 pi / length * x + phase).
TEST(FloorPlaneTest, WaveHeightFollowsTheWaterFieldsOnBothKinds)
{
    BackgroundRecord record;
    record.waveZAmplitude = 0.3f;
    record.waveSpeed = 1.25f;
    record.waveLength = 5.0f;
    record.lavaExtent = 99.0f;
    BackgroundRecord flat = record;
    flat.waveZAmplitude = 0.0f;
    BackgroundRecord noLength = record;
    noLength.waveLength = -2.0f;
    const auto waves = Template(record);
    const auto still = Template(flat);
    const auto tight = Template(noLength);
    for (const bool water : {true, false})
    {
        const auto plane = Plane(water, *waves);
        SceneryRecordingBuffer buffer;
        // Frame 90 sets the clock to 1.5 s, which adds 1.25 * 1.5 = 1.875 to the angle. At x 2.5,
        // half a wave length, the position adds pi.
        plane->Update(90, kFloorPlaneScene, buffer, FloorPlaneLookingAt(0.0f));
        const float time = plane->GetTime();
        for (const float x : {-3.0f, 0.0f, 2.5f, 40.0f})
        {
            const float phase = 0.7f;
            EXPECT_FLOAT_EQ(plane->GetWaveHeight(x, phase),
                            0.3f * std::cos(1.25f * time + (kTwoPi / 5.0f) * x + phase))
                << water << " " << x;
        }
        EXPECT_FLOAT_EQ(Plane(water, *still)->GetWaveHeight(1.0f, 0.5f), 0.0f);
        // This plane is never updated, so its clock is 0. The length of -2 is held at 0.01, which
        // makes x 0.001 a tenth of a wave: 0.3 * cos(0.2 pi), about 0.243.
        EXPECT_FLOAT_EQ(Plane(water, *tight)->GetWaveHeight(0.001f, 0.0f),
                        0.3f * std::cos((kTwoPi / 0.01f) * 0.001f));
    }
}

} // namespace
