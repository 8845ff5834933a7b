/*
 * Checks commands that clear the view or change its settings, and where each one lands: the render
 * thread, one scene, the shared modules or the device. A scene handle narrows a command to that
 * scene, and a handle that resolves to nothing makes it do nothing. Commands take effect only when
 * the buffer runs, in push order. Requests for view modes are stored on the device and turned into
 * events when PostViewModes is called.
 */
#include "render/commands/ViewCommands.h"

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "render/RenderInterface.h"
#include "render/scene/RenderModules.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

const Color kViewCommandsRed{1.0f, 0.0f, 0.0f, 1.0f};

// The order of the three commands matters: the clear sits between two identical spawns, so the
// second one meets a handle that no longer resolves.
TEST(ViewCommandsTest, ClearAllWithoutSceneEmptiesTheElementTableAndStopsEveryCue)
{
    CommandTestWorld w;
    // Gives the clear a playing cue to stop; with an empty set the last sound check would prove
    // nothing.
    w.sound.playing.insert(7);
    w.buffer.PushSpawnCameraMessage(kScene, Vector3{}, Vector3{1, 0, 0}, Vector3{0, 0, 1});
    w.buffer.PushClearAllMessage();
    // After the clear the old scene handle resolves to nothing.
    const ObjectId late =
        w.buffer.PushSpawnCameraMessage(kScene, Vector3{}, Vector3{1, 0, 0}, Vector3{0, 0, 1});
    w.Run();
    EXPECT_TRUE(w.world.thread->GetElements().empty());
    EXPECT_EQ(w.world.thread->FindScene(kScene), nullptr);
    EXPECT_EQ(w.sound.Take(), (std::vector<std::string>{"StopAll"}));
    EXPECT_TRUE(w.sound.playing.empty());
    // The id is allocated when the command is pushed, so it is valid even though its camera was
    // never created.
    EXPECT_TRUE(late.IsValid());
}

TEST(ViewCommandsTest, ClearAllOfASceneEmptiesItAndLaterSpawnsWork)
{
    CommandTestWorld w;
    const ObjectId old =
        w.buffer.PushSpawnCameraMessage(kScene, Vector3{}, Vector3{1, 0, 0}, Vector3{0, 0, 1});
    // Empties the scene but keeps the scene itself, which is why the same handle still works for
    // the spawn below.
    w.buffer.PushClearAllMessage(kScene);
    w.buffer.PushClearAllMessage(kMissingScene);
    const ObjectId fresh =
        w.buffer.PushSpawnCameraMessage(kScene, Vector3{}, Vector3{1, 0, 0}, Vector3{0, 0, 1});
    w.Run();
    EXPECT_EQ(w.Scene().FindCamera(old), nullptr);
    EXPECT_NE(w.Scene().FindCamera(fresh), nullptr);
    EXPECT_TRUE(w.sound.Take().empty()) << "clearing one scene leaves the sounds alone";
}

// The first batch uses handles that name no scene and must change nothing; the second uses real
// targets.
TEST(ViewCommandsTest, ClearColourContentFilterAndDebuggingModeGoWhereTheHandleSays)
{
    CommandTestWorld w;
    const Color uiBefore = w.world.thread->GetClearColor();
    w.buffer.PushSetClearColorMessage(kMissingScene, kViewCommandsRed);
    w.buffer.PushSetContentFilterLevelMessage(kMissingScene, 3);
    // A default id does not stand for the whole view here: the level stays at 1 both in the scene
    // and in the modules.
    w.buffer.PushSetContentFilterLevelMessage(ObjectId(), 4);
    w.buffer.PushSetDebuggingModeMessage(kMissingScene, 5);
    w.Run();
    EXPECT_EQ(w.world.thread->GetClearColor().r, uiBefore.r);
    EXPECT_EQ(w.Scene().GetContentFilterLevel(), 1);
    EXPECT_EQ(w.Modules().contentFilterLevel, 1);
    EXPECT_EQ(w.Scene().GetDebuggingMode(), 0);

    // Without a handle the colour goes to the render thread. The blue sent to the scene next must
    // not replace it, so the thread still reads red 1 afterwards.
    w.buffer.PushSetClearColorMessage(kViewCommandsRed);
    w.buffer.PushSetClearColorMessage(kScene, Color{0.0f, 0.0f, 1.0f, 1.0f});
    w.buffer.PushSetContentFilterLevelMessage(kScene, 2);
    w.buffer.PushSetDebuggingModeMessage(kScene, 3);
    w.Run();
    EXPECT_EQ(w.world.thread->GetClearColor().r, 1.0f);
    EXPECT_EQ(w.Scene().GetClearColor().b, 1.0f);
    EXPECT_EQ(w.Scene().GetContentFilterLevel(), 2);
    // The scene's filter level is also passed on to the shared modules, so both copies have to
    // agree.
    EXPECT_EQ(w.Modules().contentFilterLevel, 2);
    EXPECT_EQ(w.Scene().GetDebuggingMode(), 3);
}

// Two requests before one post must give one event, so a request acts as a flag and not as a
// counter.
TEST(ViewCommandsTest, RequestsAreStoredAndAnsweredOncePerRenderStep)
{
    CommandTestWorld w;
    w.buffer.PushRequestViewModesMessage();
    w.buffer.PushRequestViewModesMessage();
    w.buffer.PushSetVSyncMessage(false);
    w.buffer.PushSetMaxAntiAliasLevelMessage(3);
    w.buffer.PushSetGammaMessage(2.2f);
    w.Run();
    RenderInterface& device = *w.world.fixture.device;
    EXPECT_EQ(device.GetVSync(), 0);
    EXPECT_EQ(w.Modules().antiAliasLevel, 3);
    EXPECT_EQ(w.world.thread->GetGamma(), 2.2f);

    RenderThreadEventList events;
    device.PostViewModes(events);
    int viewModeEvents = 0;
    for (const auto& event : events)
    {
        viewModeEvents += event->GetType() == RenderThreadEvent::kViewModes ? 1 : 0;
    }
    EXPECT_EQ(viewModeEvents, 1);
}

TEST(ViewCommandsTest, ViewModeSelectionAndAspectResendReachTheirModules)
{
    CommandTestWorld w;
    // The first frame may post notices of its own. They are counted here, so that the resend can
    // be measured as exactly one more.
    w.world.thread->PrepareFrame(w.world.events);
    const size_t settled = w.world.events.size();
    w.buffer.PushSetViewModeMessage(-5);
    w.buffer.PushRequestCurrentViewModeMessage();
    w.buffer.PushResendAspectRatioEventMessage();
    w.Run();
    RenderInterface& device = *w.world.fixture.device;
    EXPECT_EQ(device.GetSelectedViewMode(), -5) << "any index is stored as sent";
    w.world.thread->PrepareFrame(w.world.events);
    EXPECT_EQ(w.world.events.size(), settled + 1) << "the aspect notice is posted again";

    RenderThreadEventList events;
    device.PostViewModes(events);
    // Only the current mode was asked for, so the full list must not come along with it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->GetType(), RenderThreadEvent::kCurrentViewMode);
}

// Execute is given an empty set of modules in place of the world's own. Each command has to check
// for what it needs before using it, and the world's device and thread must stay as they were.
TEST(ViewCommandsTest, WithoutRendererContextOrDeviceTheSettingsDoNothing)
{
    CommandTestWorld w;
    EngineModules bare;
    w.buffer.PushRequestViewModesMessage();
    w.buffer.PushRequestCurrentViewModeMessage();
    w.buffer.PushSetViewModeMessage(2);
    w.buffer.PushSetVSyncMessage(false);
    w.buffer.PushSetGammaMessage(2.2f);
    w.buffer.PushSetMaxAntiAliasLevelMessage(3);
    w.buffer.PushResendAspectRatioEventMessage();
    w.buffer.PushSetClearColorMessage(kViewCommandsRed);
    w.buffer.PushClearAllMessage();
    w.buffer.Execute(bare);
    // Execute leaves the commands in the buffer, so they are deleted separately.
    w.buffer.Clear();
    EXPECT_EQ(w.world.fixture.device->GetVSync(), 1);
    EXPECT_NE(w.world.thread->GetGamma(), 2.2f);
}

} // namespace
