/*
 * Checks how the UI render thread turns window sizes, limits and UI elements into a drawn frame,
 * against a backend that records device calls so that they can be read back. A typical test builds
 * a UIWorld, spawns or updates elements through its render thread, runs a frame and then inspects
 * the posted events, the text log or the recorded calls. Events, log lines and calls pile up
 * across frames, so a test that needs exact contents clears them first or compares counts. Two
 * helpers decode the recordings: one fetches the vertices of the final blit, the other replays the
 * depth test for a single point.
 */
#include "render/ui/RenderThread.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "render/QuadBatch.h"
#include "render/RenderInterface.h"
#include "render/RenderStateDesc.h"
#include "render/RenderTarget.h"
#include "render/SceneLighting.h"
#include "render/scene/ModelInformation.h"
#include "render/scene/RenderScene.h"
#include "resources/CustomModelData.h"
#include "resources/ModelResource.h"

namespace
{

using gpu::Op;
using uitest::UIWorld;

constexpr float k16by9 = 16.0f / 9.0f;
// Key under which TopColourAt finds the fake quad shader, from which it reads the world matrix
// last handed to that shader.
constexpr const char* kQuadShaderPath = "DATA:Shaders\\QuadBatchShader.shader";

TEST(RenderThreadTest, ComputeOutputSizeKeepsTheLargestRectangleOfTheAllowedAspect)
{
    struct Case
    {
        const char* name;
        float minAspect, maxAspect;
        int32_t maxWidth, maxHeight;
        int32_t windowWidth, windowHeight;
        int32_t width, height;
    };
    // Fractions are cut off, not rounded: 1000 x 16/9 = 1777.8 gives 1777, and 1000 / (16/9) =
    // 562.5 gives 562. The lower bound and the size limit both scale the two sides together, so 4
    // x 2 becomes 8 x 4 and 1280 x 720 under a limit of 640 becomes 640 x 360.
    const Case cases[] = {
        {"default limits", 0.0f, 100.0f, 65536, 65536, 1280, 720, 1280, 720},
        {"tiny window grows to 8", 0.0f, 100.0f, 65536, 65536, 4, 2, 8, 4},
        {"too wide: pillarbox", 0.0f, k16by9, 65536, 65536, 2000, 1000, 1777, 1000},
        {"too tall: letterbox", k16by9, 100.0f, 65536, 65536, 1000, 1000, 1000, 562},
        {"size limit", 0.0f, 100.0f, 640, 640, 1280, 720, 640, 360},
    };
    UIWorld world;
    for (const Case& c : cases)
    {
        // Both limits stay set on the shared thread, so each row has to write all four values or
        // it would run under those of the row before.
        world.thread->SetAspectRatioLimits(c.minAspect, c.maxAspect);
        world.thread->SetTargetSizeLimit(c.maxWidth, c.maxHeight);
        const OutputSize out = world.thread->ComputeOutputSize(c.windowWidth, c.windowHeight);
        EXPECT_EQ(out.width, c.width) << c.name;
        EXPECT_EQ(out.height, c.height) << c.name;
    }
    // Limits from a hostile command never make the size arithmetic undefined.
    world.thread->SetAspectRatioLimits(1e30f, 1e30f);
    world.thread->SetTargetSizeLimit(65536, 65536);
    // An aspect of 1e30 asks for a height of 1280 / 1e30, far below one pixel, so the height
    // truncates to 0.
    const OutputSize huge = world.thread->ComputeOutputSize(1280, 720);
    EXPECT_EQ(huge.height, 0);
}

TEST(RenderThreadTest, TheAspectEventIsPostedOnChangeAndAfterAResend)
{
    // The event list is never cleared here, so the expected sizes are running totals: 1 after the
    // first frame, still 1 after an unchanged one, 2 after the resend.
    UIWorld world;
    world.thread->PrepareFrame(world.events);
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(world.events[0]->GetType(), RenderThreadEvent::kAspectRatioChanged);
    EXPECT_FLOAT_EQ(static_cast<RenderThreadAspectRatioChangedEvent&>(*world.events[0]).aspectRatio,
                    k16by9);
    world.thread->PrepareFrame(world.events);
    EXPECT_EQ(world.events.size(), 1u) << "an unchanged aspect posts nothing";
    world.thread->ResendAspectRatioEvent();
    world.thread->PrepareFrame(world.events);
    EXPECT_EQ(world.events.size(), 2u);

    UIWorld square(720, 720);
    // A resend does not force an event. The next PrepareFrame still decides by comparison, and for
    // a square output that comparison finds no change.
    square.thread->ResendAspectRatioEvent();
    square.thread->PrepareFrame(square.events);
    EXPECT_TRUE(square.events.empty()) << "an aspect of exactly 1 looks unchanged";
}

TEST(RenderThreadTest, WindowPositionsMapToUIUnitsAndBarsToTheEdges)
{
    UIWorld world;
    world.thread->PrepareFrame(world.events);
    const struct
    {
        float x, y, u, v;
    } plain[] = {{0, 0, 0, 0}, {1, 1, 1920, 1080}, {0.5f, 0.5f, 960, 540}};
    for (const auto& c : plain)
    {
        const Vector2 p =
            world.thread->WindowToUIPosition(*world.fixture.device, Vector2(c.x, c.y));
        EXPECT_NEAR(p.x, c.u, 0.01f);
        EXPECT_NEAR(p.y, c.v, 0.01f);
    }

    // 2000 x 1000 with at most 16:9: the image is 1777 wide, bars of 111.
    UIWorld wide(2000, 1000);
    wide.thread->SetAspectRatioLimits(0.0f, k16by9);
    wide.thread->PrepareFrame(wide.events);
    // Window positions are fractions of the whole window, bars included. In pixels, 0.02 is 40 and
    // lies in the left bar, which ends at 111; 0.99 is 1980 and lies past the image's right edge
    // at 1888. The centre, pixel 1000, is 889 pixels into the image and maps to about 960.5 and
    // not 960, because the bar of 111.5 is cut to 111. There are no bars above or below, so y is
    // simply 0.25 x 1080 = 270.
    auto at = [&](float x, float y)
    { return wide.thread->WindowToUIPosition(*wide.fixture.device, Vector2(x, y)); };
    EXPECT_FLOAT_EQ(at(0.02f, 0.5f).x, 0.0f) << "left bar";
    EXPECT_NEAR(at(0.99f, 0.5f).x, 1920.0f, 0.01f) << "right bar";
    EXPECT_NEAR(at(0.5f, 0.5f).x, (1000.0f - 111.0f) / 1777.0f * 1920.0f, 0.01f);
    EXPECT_NEAR(at(0.5f, 0.25f).y, 270.0f, 0.01f);

    // An empty window gives an edge, not a NaN.
    world.fixture.platform.windowWidth = 0;
    world.fixture.platform.windowHeight = 0;
    const Vector2 empty =
        world.thread->WindowToUIPosition(*world.fixture.device, Vector2(0.5f, 0.5f));
    EXPECT_FALSE(std::isnan(empty.x) || std::isnan(empty.y));
}

// The six blit vertices (x, y, z, u, v) of the last frame.
std::vector<float> BlitVertices(UIWorld& world)
{
    // Relies on the blit being the last thing in a frame that binds a vertex buffer, so the final
    // recorded binding is the one wanted. With several frames recorded, this is the blit of the
    // latest.
    const auto binds = world.fixture.backend.CallsOf(Op::BindVertexBuffers);
    EXPECT_FALSE(binds.empty());
    // EXPECT_FALSE lets the function go on, and the ASSERT macros cannot be used in a function
    // that returns a value, so this explicit return is what keeps back() off an empty list.
    if (binds.empty())
    {
        return {};
    }
    const auto* buffer = static_cast<const gpu::Resource*>(binds.back().objects[0]);
    const std::vector<uint8_t>* bytes = gpu::RecordingBackend::ContentsOf(buffer);
    EXPECT_NE(bytes, nullptr);
    // Six vertices of five floats make 30 floats, or 120 bytes. If the buffer is absent or has
    // another size, the zeros stay in place and the caller's rectangle check fails instead of
    // reading past the end.
    std::vector<float> out(30);
    if (bytes != nullptr && bytes->size() == 120)
    {
        std::memcpy(out.data(), bytes->data(), 120);
    }
    return out;
}

// Compares the blit with two triangles centred on the clip-space origin, given half extents where
// 1 reaches the window edge. The vertex order matters as well as the corners. Texture v runs from
// 0 at the top to 1 at the bottom, opposite to clip-space y, so swapped v values would show the
// image upside down. The size assertion ends this helper alone; the calling test carries on.
void ExpectBlitRectangle(const std::vector<float>& v, float halfWidth, float halfHeight)
{
    ASSERT_EQ(v.size(), 30u);
    // Corners as (x, y, u, v): bottom-left, top-right, bottom-right;
    // top-right, bottom-left, top-left.
    const float expected[6][4] = {
        {-halfWidth, -halfHeight, 0, 1}, {halfWidth, halfHeight, 1, 0},
        {halfWidth, -halfHeight, 1, 1},  {halfWidth, halfHeight, 1, 0},
        {-halfWidth, -halfHeight, 0, 1}, {-halfWidth, halfHeight, 0, 0},
    };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(v[i * 5 + 0], expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(v[i * 5 + 1], expected[i][1], 1e-4f) << i;
        EXPECT_FLOAT_EQ(v[i * 5 + 2], 0.0f);
        EXPECT_FLOAT_EQ(v[i * 5 + 3], expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i * 5 + 4], expected[i][3]) << i;
    }
}

TEST(RenderThreadTest, ThePillarboxedBlitLeavesBarsOnBothSides)
{
    UIWorld world(2000, 1000);
    world.thread->SetAspectRatioLimits(0.0f, k16by9);
    // Gives the fake shader a Gamma variable with handle 7, so the value from SetGamma can be
    // looked up under that handle below. Without this entry the blit writes no gamma at all, which
    // the FXAA readiness test checks.
    world.shaders.Find(kFXAAShaderPath)->variables["Gamma"] = 7;
    world.thread->SetGamma(0.8f);
    world.Frame();
    EXPECT_EQ(world.fixture.device->GetOutputWidth(), 1777);
    EXPECT_EQ(world.fixture.device->GetOutputHeight(), 1000);
    EXPECT_EQ(world.thread->GetOffscreenTarget().GetWidth(), 1777);
    // The 1777 x 1000 image on the 2000 x 1000 window: x spans
    // +-(1 - 223 / 2000), the full height.
    ExpectBlitRectangle(BlitVertices(world), 1.0f - 223.0f / 2000.0f, 1.0f);

    rendertest::FakeShader& fxaa = *world.shaders.Find(kFXAAShaderPath);
    EXPECT_EQ(fxaa.textures[0x20000000], world.thread->GetOffscreenTarget().GetTexture());
    EXPECT_FLOAT_EQ(fxaa.floats[7], 0.8f);
    EXPECT_EQ(fxaa.CountCalls("Begin"), 1);
    EXPECT_EQ(fxaa.CountCalls("End"), 1);
    const auto draws = world.fixture.backend.CallsOf(Op::Draw);
    ASSERT_FALSE(draws.empty());
    // The blit is the frame's last non-indexed draw: six vertices, starting at vertex 0.
    EXPECT_EQ(draws.back().args, (std::vector<double>{6, 0}));

    // The buffer is made once and refilled by discarding maps.
    world.Frame();
    // This world has no UI elements, so the first and last bindings recorded are the blits of the
    // first and second frame. The same object in both shows that the second frame made no new
    // buffer.
    EXPECT_EQ(world.fixture.backend.CallsOf(Op::BindVertexBuffers).back().objects[0],
              world.fixture.backend.CallsOf(Op::BindVertexBuffers).front().objects[0]);
}

TEST(RenderThreadTest, ADesktopModeSmallerThanTheWindowIsLetterboxed)
{
    UIWorld world(1920, 1200);
    const auto& modes = world.fixture.device->GetViewModes();
    // Stays -1 when no desktop mode of 1280 x 720 is listed. The assertion after the loop then
    // stops the test before that value reaches SelectViewMode.
    int32_t index = -1;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        if (modes[i].kind == kViewModeDesktop && modes[i].width == 1280 && modes[i].height == 720)
        {
            index = static_cast<int32_t>(i);
        }
    }
    ASSERT_GE(index, 0);
    world.fixture.device->SelectViewMode(index);
    // The offscreen image keeps the mode's 1280 x 720 and is stretched by the blit. Scaled to the
    // window's width of 1920 it becomes 1080 high, which is 0.9 of the 1200 rows.
    world.Frame();
    EXPECT_EQ(world.thread->GetOffscreenTarget().GetWidth(), 1280);
    EXPECT_EQ(world.thread->GetOffscreenTarget().GetHeight(), 720);
    // Full width, the middle 1080 of 1200 rows: 60 rows of clear colour
    // above and below.
    ExpectBlitRectangle(BlitVertices(world), 1.0f, 1080.0f / 1200.0f);
}

TEST(RenderThreadTest, NothingIsBlittedUntilTheFXAAShaderIsReady)
{
    UIWorld world;
    rendertest::FakeShader& fxaa = *world.shaders.Find(kFXAAShaderPath);
    // The shader exists but is not ready, so the frame must run to its end without binding a
    // vertex buffer or looking up a variable. Setting it ready afterwards shows that the blit
    // starts on a later frame without any other call.
    fxaa.ready = false;
    world.Frame();
    EXPECT_EQ(fxaa.CountCalls("Begin"), 0);
    EXPECT_TRUE(fxaa.lookups.empty()) << "variables are resolved once the shader is ready";
    EXPECT_EQ(world.fixture.backend.Count(Op::BindVertexBuffers), 0);

    fxaa.ready = true;
    world.Frame();
    EXPECT_EQ(fxaa.CountCalls("Begin"), 1);
    EXPECT_TRUE(fxaa.floats.empty()) << "a shader without Gamma gets no gamma write";
}

TEST(RenderThreadTest, TheAntiAliasLevelPicksTheSampleCountWithTheDevicesFallback)
{
    // The sample count doubles with each level, 1, 2, 4, 8. Levels below 0 count as 0 and levels
    // above 3 as 3, so the settings value needs no range check by the caller.
    const std::pair<int32_t, int32_t> levels[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {7, 8}};
    for (const auto& [level, samples] : levels)
    {
        EXPECT_EQ(RenderThread::SampleCountFor(level), samples) << level;
        UIWorld world;
        world.modules->antiAliasLevel = level;
        world.Frame();
        EXPECT_EQ(world.thread->GetOffscreenTarget().GetSampleCount(), samples) << level;
    }
    // A device without 8 samples renders with the most it has below.
    UIWorld world;
    world.fixture.backend.SetMultisampleLevels(8, 0);
    world.modules->antiAliasLevel = 3;
    world.Frame();
    EXPECT_EQ(world.thread->GetOffscreenTarget().GetSampleCount(), 4);
    // The request stays at 8 samples while the target has 4. A check that compared those two would
    // find a mismatch on each frame and build the target again, which an unchanged texture count
    // rules out.
    const int made = world.fixture.backend.Count(Op::NewTexture);
    world.Frame();
    EXPECT_EQ(world.fixture.backend.Count(Op::NewTexture), made) << "no re-creation each frame";
}

TEST(RenderThreadTest, ElementsDrawByPriorityWithFlushesBeforeScenesAndScissors)
{
    UIWorld world;
    // Elements are added with handles and insertion order unlike their priorities, so the expected
    // draw order can come from priority alone. Negative priorities draw too, before the positive
    // ones, while 0 means not drawn.
    auto& hidden = world.AddLogging(1, "hidden", 0);
    auto& late = world.AddLogging(2, "late", 30);
    auto& scissor = world.AddLogging(3, "scissor", 20, kRenderUIScissor);
    auto& afterScene = world.AddLogging(4, "afterScene", 15);
    auto& scene = world.AddLogging(5, "scene", 10, kRenderUI3DScene);
    auto& first = world.AddLogging(6, "first", -5);
    auto& second = world.AddLogging(7, "second", 3);
    world.Frame(0.25f);

    std::vector<std::string> draws;
    for (const std::string& line : world.log)
    {
        // Keeps the log lines that end in " draw", five characters long, and strips that ending to
        // leave the element's name. Update, offscreen and endframe lines are skipped.
        if (line.size() > 5 && line.compare(line.size() - 5, 5, " draw") == 0)
        {
            draws.push_back(line.substr(0, line.size() - 5));
        }
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"first", "second", "scene", "afterScene", "scissor",
                                               "late"}));
    // Each of these elements leaves one quad in the batch when it draws, and quadsBefore is the
    // number pending when its own draw begins. The first sees 0 and the second 1. The scene sees 0
    // after a flush, the element after it sees the scene's 1, the scissor element sees 0 after
    // another flush, and the last sees 1. A missing flush would let earlier quads land on top of
    // the scene or be cut by the wrong rectangle.
    EXPECT_EQ(first.quadsBefore, 0u);
    EXPECT_EQ(second.quadsBefore, 1u);
    EXPECT_EQ(scene.quadsBefore, 0u) << "flushed before a scene";
    EXPECT_EQ(afterScene.quadsBefore, 1u);
    EXPECT_EQ(scissor.quadsBefore, 0u) << "flushed before a scissor";
    EXPECT_EQ(late.quadsBefore, 1u);
    EXPECT_EQ(world.PendingQuads(), 0u) << "the frame ends flushed";

    // A priority-0 element gets every other call of the frame.
    for (const char* call : {"hidden update 0.250000", "hidden offscreen", "hidden endframe"})
    {
        EXPECT_NE(std::find(world.log.begin(), world.log.end(), call), world.log.end()) << call;
    }
    EXPECT_EQ(hidden.quadsBefore, 0u);
    // A scene draws without scissoring; after it the UI is scissored again
    // and keeps the scene's depth test but writes no depth.
    EXPECT_EQ(scene.rasterAtDraw, kRasterNoScissor);
    EXPECT_EQ(afterScene.rasterAtDraw, kRasterScissor);
    EXPECT_EQ(afterScene.stateAtDraw.depthTest, RenderStateDesc::kOn);
    EXPECT_EQ(afterScene.stateAtDraw.depthWrite, RenderStateDesc::kOff);
    EXPECT_EQ(world.fixture.device->GetCurrentRasterMode(), kRasterNoScissor);
}

TEST(RenderThreadTest, RemovalReleasesBeforeDeletingAndForgetsTheElement)
{
    UIWorld world;
    world.AddLogging(1, "a", 1);
    world.AddLogging(2, "b", 2);
    // Puts both elements into the draw list before one is removed. No further PrepareFrame
    // follows, so the removal itself has to take the entry out; otherwise the DrawFrame below
    // would follow a pointer to a deleted element.
    world.thread->PrepareFrame(world.events);
    world.log.clear();
    world.thread->RemoveUIElement(ObjectId(1));
    EXPECT_EQ(world.log, (std::vector<std::string>{"a release", "a deleted"}));
    EXPECT_EQ(world.thread->GetDrawList().size(), 1u) << "no dangling draw entry";
    world.thread->DrawFrame();
    world.thread->RemoveUIElement(ObjectId(1)); // gone: nothing

    // A spawn onto a handle in use lets the displaced element go first.
    world.log.clear();
    // Handle 2 still belongs to b, so this spawn replaces it. The release has to come before the
    // delete here too, since an element can no longer give back its device objects once it is
    // destroyed.
    world.AddLogging(2, "c", 2);
    EXPECT_EQ(world.log, (std::vector<std::string>{"b release", "b deleted"}));

    world.log.clear();
    world.AddLogging(5, "d", 1);
    // Clearing does not follow draw order: d has the lower priority and yet goes after c. Each
    // element is released and deleted before the next one is touched.
    world.thread->ClearAll();
    EXPECT_EQ(world.log,
              (std::vector<std::string>{"c release", "c deleted", "d release", "d deleted"}));
    EXPECT_TRUE(world.thread->GetElements().empty());
}

TEST(RenderThreadTest, ReleasingDeviceObjectsReachesEveryScene)
{
    UIWorld world;
    world.thread->Spawn3DScene(ObjectId(3), Matrix::Identity, 100.0f, 100.0f, 0,
                               Color(1.0f, 1.0f, 1.0f, 1.0f));
    RenderScene* scene = world.thread->FindScene(ObjectId(3));
    ASSERT_NE(scene, nullptr);
    CustomModelData data;
    data.AddPart(0);
    // The three points lie on one line, so the triangle covers no area. That is enough here, as
    // the test asks whether buffers exist and not what they show.
    for (int i = 0; i < 3; ++i)
    {
        data.AddVertex(0, Vector3(static_cast<float>(i), 0, 0));
    }
    data.AddTriangle(0, 0, 1, 2);
    scene->SpawnCustomModel(ObjectId(1), data, Matrix::Identity, 0);
    ModelInformation* model = scene->FindModel(ObjectId(1));
    ASSERT_NE(model, nullptr);
    RenderInterface& device = *world.fixture.device;
    scene->Draw(device); // makes the quad batches
    Camera camera;
    model->Draw(device, camera, SceneLighting()); // builds the model's buffers
    // Both objects must exist at this point, or the null checks after the release would pass
    // without having tested anything.
    ASSERT_NE(scene->GetQuadBatch(), nullptr);
    ASSERT_NE(model->GetModel().GetVertexBuffer(), nullptr);

    world.thread->ReleaseDeviceObjects();
    EXPECT_EQ(scene->GetQuadBatch(), nullptr);
    EXPECT_EQ(model->GetModel().GetVertexBuffer(), nullptr);
    EXPECT_FALSE(model->GetModel().IsInLoadState(ResourceLoadState::Ready));
    // The next draws build them again.
    scene->Draw(device);
    model->Draw(device, camera, SceneLighting());
    EXPECT_NE(scene->GetQuadBatch(), nullptr);
    EXPECT_NE(model->GetModel().GetVertexBuffer(), nullptr);
}

TEST(RenderThreadTest, HandlersIgnoreUnknownHandlesAndOtherKinds)
{
    UIWorld world;
    world.UseRecordingSkin();
    world.thread->SpawnLabel(ObjectId(1), "label", uitest::At(0, 0), 0, 10, 100, 20, Color(), 0, 0);
    world.thread->SpawnButton(ObjectId(2), "button", uitest::At(10, 10), 100, 40, Color(), true,
                              true, 0);
    // Handle 1 is a label and handle 2 a button, so this call and the next each reach an element
    // of the wrong kind. Casting without checking the kind would write button fields into a label
    // or the other way round.
    world.thread->UpdateButton(ObjectId(1), uitest::At(500, 500), Color(), false, false);
    world.thread->UpdateLabelText(ObjectId(2), "not a label");
    world.thread->UpdateFullButton(ObjectId(99), "nobody", Matrix(), 1, 1, Color(), 0, 0, 0);
    world.thread->UpdatePriority(ObjectId(99), 5);
    // A priority other than 0 is needed for the button to be drawn, and it shows that a valid
    // handle still works after the ignored calls.
    world.thread->UpdatePriority(ObjectId(2), 1);
    world.Frame();
    // The name is still the one given at spawn, so the label text sent to handle 2 changed
    // nothing, and no element came into being for handle 99.
    EXPECT_EQ(world.log, (std::vector<std::string>{"Button button"}));
}

TEST(RenderThreadTest, TheUITimeWrapsAtAThousandSecondsAndReachesTheSkin)
{
    UIWorld world;
    auto& skin = world.UseRecordingSkin();
    world.thread->UpdateUIElements(0.0f, 999.5f);
    // The second step brings the sum to 1999, and one wrap of 1000 leaves 999. The skin is given
    // the wrapped time by PrepareFrame, not by the update.
    world.thread->UpdateUIElements(0.0f, 999.5f);
    EXPECT_FLOAT_EQ(world.thread->GetUITime(), 999.0f);
    world.thread->PrepareFrame(world.events);
    EXPECT_FLOAT_EQ(skin.time, 999.0f);
}

// The packed vertex colour that the frame's depth test leaves on top at one
// point of UI space: replays the recorded depth clears, depth states and
// indexed quad draws of the frame for the pixel under the point, the way
// the device would, and returns the colour of the last triangle that passed
// there (0 when none did). Positions go through the quad shader's world
// matrix and the UI camera, as the vertex shader takes them.
uint32_t TopColourAt(UIWorld& world, float x, float y)
{
    const Camera& camera = world.thread->GetUICamera();
    const rendertest::FakeShader* shader = world.shaders.Find(kQuadShaderPath);
    if (shader == nullptr)
    {
        ADD_FAILURE() << "no quad shader";
        return 0;
    }
    // Vectors are rows here, so the world matrix comes first in the product. The shader keeps the
    // last world matrix it was given, so the replay holds as long as the quad draws of a frame
    // share one.
    const Matrix toClip = Matrix44Multiply(shader->lastWorld, camera.GetViewProjection());
    // UI space spans the output: 1080 x aspect units across, 1080 down.
    const float px = x / (1080.0f * camera.GetViewportAspect()) * 2.0f - 1.0f;
    // Flips y, because UI space grows downward and clip space upward: y = 0 gives 1 and y = 1080
    // gives -1. On a 16:9 output, the point (250, 250) becomes about (-0.74, 0.54).
    const float py = 1.0f - y / 1080.0f * 2.0f;

    // Starts at the far plane, so a triangle drawn before any recorded clear is still tested
    // against a defined depth.
    float depth = 1.0f;
    uint32_t top = 0;
    const gpu::DepthStencilDesc* state = nullptr;
    const std::vector<uint8_t>* vertices = nullptr;
    const std::vector<uint8_t>* indices = nullptr;
    for (const gpu::Call& call : world.fixture.backend.Calls())
    {
        switch (call.op)
        {
        case Op::ClearDepth:
            depth = static_cast<float>(call.args[1]);
            break;
        case Op::SetDepthState:
            state = &static_cast<const gpu::DepthState*>(call.objects[0])->GetDesc();
            break;
        case Op::BindVertexBuffers:
            // The stride tells quad vertices from other layouts. A binding with another stride,
            // such as the 20-byte blit vertices, sets the pointer to null, and indexed draws that
            // follow are skipped instead of being decoded wrongly.
            vertices = call.args[2] == sizeof(QuadBatchVertex)
                           ? gpu::RecordingBackend::ContentsOf(
                                 static_cast<const gpu::Resource*>(call.objects[0]))
                           : nullptr;
            break;
        case Op::BindIndexBuffer:
            indices = gpu::RecordingBackend::ContentsOf(
                static_cast<const gpu::Resource*>(call.objects[0]));
            break;
        case Op::DrawIndexed:
        {
            if (vertices == nullptr || indices == nullptr || state == nullptr)
            {
                break;
            }
            const auto first = static_cast<size_t>(call.args[1]);
            const auto count = static_cast<size_t>(call.args[0]);
            // Walks the index range as a triangle list. The bound i + 3 drops a trailing group of
            // fewer than three indices.
            for (size_t i = first; i + 3 <= first + count; i += 3)
            {
                QuadBatchVertex v[3];
                Vector3 ndc[3];
                for (size_t k = 0; k < 3; ++k)
                {
                    uint16_t index = 0;
                    // The buffers are plain bytes, so indices and vertices are copied out with
                    // memcpy; casting the pointer could break alignment and aliasing rules.
                    std::memcpy(&index, indices->data() + (i + k) * sizeof(uint16_t),
                                sizeof(index));
                    std::memcpy(&v[k], vertices->data() + index * sizeof(QuadBatchVertex),
                                sizeof(QuadBatchVertex));
                    const Vector4 c = TransformVector4(
                        Vector4(v[k].position.x, v[k].position.y, v[k].position.z, 1.0f), toClip);
                    ndc[k] = Vector3(c.x / c.w, c.y / c.w, c.z / c.w);
                }
                // Barycentric weights of the pixel; outside when one is negative.
                const float area = (ndc[1].x - ndc[0].x) * (ndc[2].y - ndc[0].y) -
                                   (ndc[2].x - ndc[0].x) * (ndc[1].y - ndc[0].y);
                // A triangle seen edge-on or collapsed to a line covers no pixel, and its zero
                // area would make the weights below divide by zero.
                if (area == 0.0f)
                {
                    continue;
                }
                // Dividing by the signed area makes the weights positive inside for either
                // winding, so no triangle is culled for facing away. A weight of exactly 0 counts
                // as inside, which means a point on the diagonal of a quad can hit both of its
                // triangles.
                const float w1 = ((px - ndc[0].x) * (ndc[2].y - ndc[0].y) -
                                  (ndc[2].x - ndc[0].x) * (py - ndc[0].y)) /
                                 area;
                const float w2 = ((ndc[1].x - ndc[0].x) * (py - ndc[0].y) -
                                  (px - ndc[0].x) * (ndc[1].y - ndc[0].y)) /
                                 area;
                const float w0 = 1.0f - w1 - w2;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                {
                    continue;
                }
                // Depth after the division by w is linear across the screen, so plain weights are
                // enough and no perspective correction is needed.
                const float z = w0 * ndc[0].z + w1 * ndc[1].z + w2 * ndc[2].z;
                // With the depth test off, the triangle passes whatever the stored depth is.
                // Comparison::Always also leaves this value as it is.
                bool passes = true;
                if (state->depthEnable)
                {
                    switch (state->depthFunction)
                    {
                    case gpu::Comparison::Never:
                        passes = false;
                        break;
                    case gpu::Comparison::Less:
                        passes = z < depth;
                        break;
                    case gpu::Comparison::Equal:
                        passes = z == depth;
                        break;
                    case gpu::Comparison::LessEqual:
                        passes = z <= depth;
                        break;
                    case gpu::Comparison::Greater:
                        passes = z > depth;
                        break;
                    case gpu::Comparison::NotEqual:
                        passes = z != depth;
                        break;
                    case gpu::Comparison::GreaterEqual:
                        passes = z >= depth;
                        break;
                    case gpu::Comparison::Always:
                        break;
                    }
                }
                if (passes)
                {
                    // One vertex stands for the whole triangle, which holds while each quad has a
                    // single colour. Blending is not modelled: a translucent triangle that passes
                    // replaces the colour as an opaque one does.
                    top = v[0].color;
                    // Depth is stored only when the test is enabled as well, as on a real device,
                    // where turning the test off also turns off depth writes.
                    if (state->depthEnable && state->depthWrite)
                    {
                        depth = z;
                    }
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return top;
}

// Later elements sit nearer the viewer: the game side adds this much to the
// z of each element over the one updated before it.
constexpr float kLaterElementLift = 0.001f;

// The hardest case is an opaque element over a blended one: the green quad is drawn first, in the
// opaque layer, and writes its depth, so the red one drawn later must fail the depth test because
// it lies 0.001 farther away. With two blended elements no depth is written, and the later draw
// wins by order alone.
TEST(RenderThreadTest, WhereElementsOverlapTheLaterOneStaysOnTopInBothLayers)
{
    // Two single-frame textures overlapping around UI (250, 250): the first
    // red at priority 1, the second green at priority 2 and one step nearer.
    // Opaque quads go to the depth-writing layer, blended ones to the layer
    // drawn after it without depth writes.
    struct Case
    {
        const char* name;
        int32_t firstBlend, secondBlend;
    } const cases[] = {
        {"opaque over opaque", kBlendModeOpaque, kBlendModeOpaque},
        {"blended over opaque", kBlendModeOpaque, kBlendModeAlpha},
        {"opaque over blended", kBlendModeAlpha, kBlendModeOpaque},
        {"blended over blended", kBlendModeAlpha, kBlendModeAlpha},
    };
    const uint32_t red = Color(1.0f, 0.0f, 0.0f, 1.0f).ToAbgr();
    const uint32_t green = Color(0.0f, 1.0f, 0.0f, 1.0f).ToAbgr();
    for (const Case& c : cases)
    {
        UIWorld world;
        const char* path = "DATA:UI\\Textures\\White.png";
        world.resources.Ready(ResourceType::Texture, path);
        const uint32_t texture = uitest::UIResources::IdOf(path);
        world.thread->SpawnTexture(ObjectId(1), texture, uitest::At(100, 100), 200, 200,
                                   Color(1.0f, 0.0f, 0.0f, 1.0f), 0, c.firstBlend, true, 1, 1, 1.0f,
                                   0, 0.0f);
        world.thread->SpawnTexture(
            ObjectId(2), texture, MatrixTranslation(200, 200, kLaterElementLift), 200, 200,
            Color(0.0f, 1.0f, 0.0f, 1.0f), 0, c.secondBlend, true, 1, 1, 1.0f, 0, 0.0f);
        world.thread->UpdatePriority(ObjectId(1), 1);
        world.thread->UpdatePriority(ObjectId(2), 2);
        // Drops calls recorded during setup, so the replay sees this one frame and its own depth
        // clears.
        world.fixture.backend.ClearCalls();
        world.Frame();
        // The first quad covers 100 to 300 on both axes and the second 200 to 400, so 150 lies in
        // the first alone, 250 in both, 350 in the second alone and 50 in neither.
        EXPECT_EQ(TopColourAt(world, 150, 150), red) << c.name << ": only the first";
        EXPECT_EQ(TopColourAt(world, 250, 250), green) << c.name << ": the overlap";
        EXPECT_EQ(TopColourAt(world, 350, 350), green) << c.name << ": only the second";
        EXPECT_EQ(TopColourAt(world, 50, 50), 0u) << c.name << ": neither";
    }
}

TEST(RenderThreadTest, TheUICameraShowsUISpaceUnmirroredWithYDown)
{
    UIWorld world;
    world.thread->PrepareFrame(world.events);
    const Camera& camera = world.thread->GetUICamera();
    const Vector2 points[] = {{0, 0}, {100, 200}, {1800, 1000}, {1920, 1080}};
    for (const Vector2& p : points)
    {
        const Vector2 ui = camera.ProjectToUI(p.x, p.y);
        EXPECT_NEAR(ui.x, p.x, 0.05f);
        EXPECT_NEAR(ui.y, p.y, 0.05f);
    }
    // Its axes describe the screen: right is +x, up is -y.
    EXPECT_NEAR(camera.GetRight().x, 1.0f, 1e-5f);
    EXPECT_NEAR(camera.GetUpAxis().y, -1.0f, 1e-5f);
    // The 1080-high plane fills the 30 degree view, between planes 150
    // units either side of it.
    EXPECT_NEAR(std::fabs(camera.GetPosition().z), 2015.3074f, 0.01f);
    // The distance is half the plane's height over the tangent of half the view angle: 540 /
    // tan(15 degrees) = 2015.3074. The sign of the camera's z is left out of the check above,
    // which is about distance alone.
    EXPECT_NEAR(camera.GetNear(), 2015.3074f - 150.0f, 0.01f);
    EXPECT_NEAR(camera.GetFar(), 2015.3074f + 150.0f, 0.01f);
}

TEST(RenderThreadTest, ALiftedElementIsNearerTheEyeInDrawingAndInTheOnScreenTest)
{
    UIWorld world; // 1920 x 1080 units
    world.thread->PrepareFrame(world.events);
    const Camera& camera = world.thread->GetUICamera();
    const Matrix toClip = UIViewProjection(camera);
    // Takes a UI point through the view-projection matrix and divides by w, giving clip-space x
    // and y from -1 to 1 and the depth that the depth test compares.
    auto clip = [&](float x, float y, float z)
    {
        const Vector4 c = TransformVector4(Vector4(x, y, z, 1.0f), toClip);
        return Vector3(c.x / c.w, c.y / c.w, c.z / c.w);
    };
    // On the plane, UI space lands on the output unmirrored with y down.
    EXPECT_NEAR(clip(0, 0, 0).x, -1.0f, 1e-4f);
    EXPECT_NEAR(clip(0, 0, 0).y, 1.0f, 1e-4f);
    EXPECT_NEAR(clip(1920, 1080, 0).x, 1.0f, 1e-4f);
    // Lifted toward the viewer: smaller depth, and further from the centre
    // of the view, as something nearer looks bigger.
    EXPECT_LT(clip(1800, 900, kLaterElementLift).z, clip(1800, 900, 0).z);
    EXPECT_LT(clip(1800, 900, 100).z, clip(1800, 900, kLaterElementLift).z);
    // The point at x = 1800 lies right of the centre at 960, so growing bigger moves it further
    // right.
    EXPECT_GT(clip(1800, 900, 100).x, clip(1800, 900, 0).x);

    // The on-screen test sees the same depth. 140 units toward the viewer
    // the view is 1920 x (d - 140) / d wide, x from about 67 to 1853; 140
    // units away, from about -67 to 1987.
    world.UseRecordingSkin();
    struct Case
    {
        // Each button is 30 units square and placed by its left edge. At 1870 it fits on the plane
        // but starts beyond 1853 once lifted by 140; at 1930 it is off the plane's edge but inside
        // 1987 when pushed back. Both shifts stay within the 150 units between the UI plane and
        // the near and far planes, so x decides the outcome and not depth.
        const char* name;
        float x, z;
        bool drawn;
    } const cases[] = {
        {"inside the right edge on the plane", 1870, 0, true},
        {"the same, lifted toward the viewer", 1870, 140, false},
        {"beyond the right edge on the plane", 1930, 0, false},
        {"the same, pushed away", 1930, -140, true},
    };
    uint32_t handle = 10;
    for (const Case& c : cases)
    {
        world.log.clear();
        world.thread->SpawnButton(ObjectId(handle), c.name, MatrixTranslation(c.x, 500, c.z), 30,
                                  30, Color(), false, true, 0);
        world.thread->UpdatePriority(ObjectId(handle), 1);
        world.Frame();
        EXPECT_EQ(!world.log.empty(), c.drawn) << c.name;
        // Removing the button keeps it from being drawn, and so logged, in the next case, where an
        // empty log has to mean that the new button was culled.
        world.thread->RemoveUIElement(ObjectId(handle++));
    }
}

} // namespace

// Converting a float outside the integer range, or a NaN, is undefined in C++, so the function
// must settle these cases before the cast: 3e9 exceeds the largest value, 2147483647, and gives
// that limit. Fractions are cut toward zero on both sides, so -1.9 gives -1 and not -2.
TEST(TruncateToInt32Test, SaturatesAndMapsNaNToZero)
{
    EXPECT_EQ(TruncateToInt32(std::nanf("")), 0);
    EXPECT_EQ(TruncateToInt32(3e9f), INT32_MAX);
    EXPECT_EQ(TruncateToInt32(-3e9f), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(1.9f), 1);
    EXPECT_EQ(TruncateToInt32(-1.9f), -1);
}
