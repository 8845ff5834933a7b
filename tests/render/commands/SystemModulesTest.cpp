/*
 * Drives the buffer cycle of the engine's modules: a fixed step takes a buffer from
 * GetRenderBuffer, fills it and hands it back with SubmitRenderBuffer, and RenderStep later
 * executes what was submitted, in order, with the summed step times. The notes append to a
 * file-wide list when they execute, which tells execution apart from submission. Further tests
 * cover time bookkeeping, the shared glyph map and sound manager, teardown with buffers still
 * queued, the background switch and the clear of the back buffer.
 */
#include "render/commands/SystemModules.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "UITestSupport.h"
#include "core/MemoryPool.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/commands/ButtonGlyphSetSender.h"
#include "render/scene/ModelInformation.h"
#include "render/scene/RenderScene.h"
#include "render/ui/RenderThread.h"
#include "resources/CustomModelData.h"
#include "resources/ModelResource.h"
#include "support/RecordingSoundManager.h"

namespace
{

// Filled when a note executes, not when it is sent. It outlives each fixture, so SetUp has to
// empty it.
std::vector<std::string> g_executed;

void Note(EngineModules& modules, const CommandText& text)
{
    // The render side the command runs against must be the holder's.
    g_executed.push_back(text.str() + (modules.renderThread != nullptr ? "" : " (no context)"));
}

// Binds Note to a message type that carries one CommandText, so the tests can queue it through
// Send.
FJ_DEFINE_RENDER_COMMAND(StepNoteMessage, Send, CallFunction<&Note>, CommandText)

class SystemModulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_executed.clear();
        auto sound = std::make_unique<fjtest::RecordingSoundManager>();
        // The second argument is the device. It is null here, while the back buffer test at the
        // end passes one that sits on a recording backend.
        modules = SystemModules::Create(60, nullptr, nullptr, std::move(sound));
        ASSERT_NE(modules, nullptr);
    }

    // One fixed step that sends the notes.
    void Step(const std::vector<std::string>& notes, float time = 1.0f / 60.0f)
    {
        PooledRenderBuffer* buffer = modules->GetRenderBuffer();
        for (const std::string& note : notes)
        {
            buffer->Send<StepNoteMessage>(note.c_str());
        }
        modules->SubmitRenderBuffer(buffer, time);
    }

    // Before the modules, so that elements deleted with them can still log.
    std::vector<std::string> log;
    std::unique_ptr<SystemModules> modules;
};

TEST_F(SystemModulesTest, ThreeStepsInOneFrameExecuteInSubmissionOrder)
{
    modules->GetRenderThread().AddUIElement(
        ObjectId(900), std::make_unique<uitest::LoggingElement>("e", kRenderUIButton, &log));

    Step({"1a", "1b"});
    Step({"2a"});
    Step({"3a", "3b"});
    EXPECT_TRUE(g_executed.empty()) << "nothing runs before the render step";
    EXPECT_EQ(modules->GetSubmittedCount(), 3u);
    EXPECT_EQ(modules->GetBuffersOut(), 0);

    modules->RenderStep();
    EXPECT_EQ(g_executed, (std::vector<std::string>{"1a", "1b", "2a", "3a", "3b"}));
    // Three default steps of 1/60 add up to 3/60. The element's first update gets this sum and not
    // the time of a single step.
    EXPECT_FLOAT_EQ(modules->GetLastStepTime(), 3.0f / 60.0f);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "e update " + std::to_string(3.0f / 60.0f));
    EXPECT_EQ(modules->GetSpareCount(), 3u);
    EXPECT_EQ(modules->GetRenderStepCount(), 1);

    // The executed commands hold their blocks until the next hand-out.
    const int inUse = RenderMessagePool().InUse();
    // Five notes were sent, 2 + 1 + 2, each in a block of its own. Other users of the pool may
    // hold more, hence the lower bound.
    EXPECT_GE(inUse, 5);
    PooledRenderBuffer* buffer = modules->GetRenderBuffer();
    // The count falls by all five although one buffer is asked for: a single hand-out frees the
    // commands of all three executed buffers, not just those of the buffer it returns.
    EXPECT_EQ(RenderMessagePool().InUse(), inUse - 5);
    EXPECT_EQ(buffer->GetMessageCount(), 0u);
    EXPECT_FALSE(buffer->IsSubmitted());
    modules->SubmitRenderBuffer(buffer, 0.0f);
}

TEST_F(SystemModulesTest, AFrameWithoutStepsExecutesNothingWithTimeZero)
{
    Step({"once"});
    modules->RenderStep();
    g_executed.clear();
    modules->RenderStep();
    EXPECT_TRUE(g_executed.empty());
    // The first render step used up the 1/60 of the only submission. The sum starts again from
    // zero for each render step, so an idle frame does not repeat the old time.
    EXPECT_FLOAT_EQ(modules->GetLastStepTime(), 0.0f);
    EXPECT_EQ(modules->GetRenderStepCount(), 2);
}

TEST_F(SystemModulesTest, NegativeAndNullSubmissionsOnlyAddTimeThatCounts)
{
    PooledRenderBuffer* buffer = modules->GetRenderBuffer();
    // The buffer counts as submitted, but its negative time is dropped. If it were added, the
    // result below would be -4.75 instead of 0.25.
    modules->SubmitRenderBuffer(buffer, -5.0f);
    PooledRenderBuffer* second = modules->GetRenderBuffer();
    // A null buffer still contributes its time, yet does not count as a submission, so the count
    // stays at 1.
    modules->SubmitRenderBuffer(nullptr, 0.25f);
    // This buffer was handed out and not submitted, so it still belongs to the test, which has to
    // destroy it.
    DestroyRenderBuffer(second);
    EXPECT_EQ(modules->GetSubmittedCount(), 1u);
    modules->RenderStep();
    EXPECT_FLOAT_EQ(modules->GetLastStepTime(), 0.25f);
}

// The map that text layout reads through the modules starts with the first
// icon set and is the one the commands change.
TEST_F(SystemModulesTest, TheButtonGlyphMapIsTheOneTheCommandsSet)
{
    const ButtonGlyphLookup* lookup = modules->GetEngineModules().buttonAssignmentMap;
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->GetButtonGlyph('A'), 0xFFF0u);
    // A character without an icon comes back as its own code.
    EXPECT_EQ(lookup->GetButtonGlyph('Q'), static_cast<uint32_t>('Q'));

    ButtonGlyphSetSender sender;
    PooledRenderBuffer* buffer = modules->GetRenderBuffer();
    sender.Update(*buffer, 1);
    // Commands run in the order they were pushed, so this single assignment comes after the whole
    // set queued by the sender and has to survive it.
    buffer->PushSetButtonAssignmentMessage(static_cast<int8_t>('Q'), 0xFFEFu);
    modules->SubmitRenderBuffer(buffer, 0.0f);
    EXPECT_EQ(lookup->GetButtonGlyph('A'), 0xFFF0u) << "nothing changes before the render step";
    modules->RenderStep();
    EXPECT_EQ(lookup->GetButtonGlyph('A'), 0xFFE0u);
    EXPECT_EQ(lookup->GetButtonGlyph('s'), 0xFFE6u);
    EXPECT_EQ(lookup->GetButtonGlyph('Q'), 0xFFEFu);
}

// The sound nodes of the puppets and sprites that the scenes and the UI make
// play through the manager the sound-cue commands play through: without it
// they would play nothing at all.
TEST_F(SystemModulesTest, PuppetsAndSpritesPlayTheirSoundNodesThroughTheEnginesSoundManager)
{
    SoundManager* sound = modules->GetEngineModules().soundManager;
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(modules->GetRenderModules().animation.soundManager, sound);
}

TEST_F(SystemModulesTest, SubmittedBuffersDieUnexecutedWithTheModules)
{
    // Taken before the step, so an equal count after the reset shows that the queued command gave
    // its block back without running.
    const int inUse = RenderMessagePool().InUse();
    Step({"never"});
    modules.reset();
    EXPECT_TRUE(g_executed.empty());
    EXPECT_EQ(RenderMessagePool().InUse(), inUse);
}

TEST_F(SystemModulesTest, TheSwitchToTheBackgroundReleasesTheScenesDeviceObjects)
{
    RenderThread& thread = modules->GetRenderThread();
    thread.Spawn3DScene(ObjectId(3), Matrix::Identity, 100.0f, 100.0f, 0,
                        Color(1.0f, 1.0f, 1.0f, 1.0f));
    RenderScene* scene = thread.FindScene(ObjectId(3));
    ASSERT_NE(scene, nullptr);
    CustomModelData data;
    // One part with three vertices and one triangle is the smallest mesh that has something to
    // prepare for a draw.
    data.AddPart(0);
    for (int i = 0; i < 3; ++i)
    {
        data.AddVertex(0, Vector3(static_cast<float>(i), 0, 0));
    }
    data.AddTriangle(0, 0, 1, 2);
    scene->SpawnCustomModel(ObjectId(1), data, Matrix::Identity, 0);
    ModelInformation* model = scene->FindModel(ObjectId(1));
    ASSERT_NE(model, nullptr);
    model->GetModel().PrepareSubMeshes(); // what its first draw does
    ASSERT_TRUE(model->GetModel().IsInLoadState(ResourceLoadState::Ready));

    modules->EnterBackground();
    // The model itself stays in the scene, so the pointer is still usable here; what it loses is
    // its ready state.
    EXPECT_FALSE(model->GetModel().IsInLoadState(ResourceLoadState::Ready));
    modules->EnterForeground();
    RenderThreadEventList events;
    modules->TakeEvents(events);
    EXPECT_TRUE(events.empty()); // no preload batch was waiting
}

TEST(SystemModulesDeviceTest, TheBackBufferIsClearedOpaqueWhateverTheClearColoursAlpha)
{
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window(1280, 720);
    rendertest::FakePlatform platform;
    auto device = std::make_unique<RenderInterface>(&platform, &window, backend);
    const gpu::TargetView* backBuffer = device->GetBackBufferView();
    ASSERT_NE(backBuffer, nullptr);
    auto modules = SystemModules::Create(60, std::move(device), nullptr,
                                         std::make_unique<fjtest::RecordingSoundManager>());
    ASSERT_NE(modules, nullptr);
    modules->GetRenderThread().SetClearColor(Color(0.2f, 0.4f, 0.6f, 0.25f));
    // Forgets the calls recorded during setup, so that the clears counted below come from the
    // render step.
    backend.ClearCalls();
    modules->RenderStep();
    int clears = 0;
    for (const gpu::Call& call : backend.CallsOf(gpu::Op::ClearTarget))
    {
        // A frame may clear other targets too, and the rule on alpha is checked for the back
        // buffer alone.
        if (call.objects.at(0) == backBuffer)
        {
            ++clears;
            ASSERT_EQ(call.args.size(), 4u);
            // 0.2f is not exactly 0.2, so the colour parts need a tolerance. The alpha of 1 is
            // exact, although 0.25 was set.
            EXPECT_NEAR(call.args[0], 0.2, 1e-6);
            EXPECT_NEAR(call.args[2], 0.6, 1e-6);
            EXPECT_EQ(call.args[3], 1.0) << "the window shows no alpha";
        }
    }
    EXPECT_GE(clears, 1);
}

} // namespace
