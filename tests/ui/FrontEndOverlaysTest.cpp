// The front end's music cue, saving indicator, frame statistics and debug
// label.
#include <gtest/gtest.h>

#include "FrontEndTestKit.h"
#include "core/ConsoleFileSystem.h"
#include "core/Thread.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

using fetest::FrontEndWorld;
using uitest::SentCommands;

// Fixture that starts the front end in state 1 and lets it settle, so that the commands a later
// step returns come from the test's own calls.
class FrontEndMusicTest : public ::testing::Test
{
protected:
    FrontEndMusicTest()
    {
        world.Start(1);
        // Past the volume fade-in: a steady state sends nothing.
        for (int i = 0; i < 100; ++i)
        {
            // The options test shows the music volume closing a tenth of its gap per step and
            // landing once within 0.01 of the target: 0.9^44 is about 0.0097, so about 45 steps
            // are enough and 100 leave room.
            world.Step();
        }
    }
    SentCommands Step() { return world.Step(); }

    FrontEndWorld world;
    FrontEnd& frontEnd = world.frontEnd();
};

TEST_F(FrontEndMusicTest, ANewEventRespawnsTheCueWithEveryParameter)
{
    // Set before any music plays: sent with the first spawn.
    frontEnd.SetMusicParameter(20, 0.5f);
    frontEnd.SetMusicParameter(10, 2.0f);
    // There is no cue yet, so both parameters are kept and nothing goes out.
    EXPECT_EQ(Step().Count("Set3DCueParameterMessage"), 0);
    frontEnd.SetMusic(77);
    SentCommands sent = Step();
    EXPECT_EQ(sent.Sequence(), "Spawn3DCue Set3DCueParameter Set3DCueParameter");
    const ObjectId cue = frontEnd.GetMusicCue();
    EXPECT_EQ(sent.Only<Spawn3DCueMessage>(),
              std::make_tuple(cue, 77u, Vector3(), Vector3(), 1.0f));
    const auto parameters = sent.All<Set3DCueParameterMessage>();
    // They go out by rising id, 10 before 20, although 20 was set first.
    EXPECT_EQ(parameters[0], std::make_tuple(cue, 10u, 2.0f));
    EXPECT_EQ(parameters[1], std::make_tuple(cue, 20u, 0.5f));

    // The same event, the same position: nothing.
    frontEnd.SetMusic(77);
    frontEnd.SetMusicPosition(Vector3());
    EXPECT_TRUE(Step().Empty());

    frontEnd.SetMusicPosition(Vector3(1.0f, 2.0f, 3.0f));
    frontEnd.SetMusicParameter(10, 3.0f);
    sent = Step();
    // Changing parameter 10 alone sends both parameters again, and the parameters come before the
    // position.
    EXPECT_EQ(sent.Sequence(), "Set3DCueParameter Set3DCueParameter Update3DCue");
    EXPECT_EQ(sent.Only<Update3DCueMessage>(),
              std::make_tuple(cue, Vector3(1.0f, 2.0f, 3.0f), Vector3(), 1.0f));

    // Another event starts at the origin again.
    frontEnd.SetMusic(78);
    sent = Step();
    EXPECT_EQ(sent.Kind(0), "Remove3DCueMessage");
    EXPECT_EQ(std::get<2>(sent.Only<Spawn3DCueMessage>()), Vector3());

    frontEnd.SetMusic(0);
    sent = Step();
    EXPECT_EQ(sent.Sequence(), "Remove3DCue");
    EXPECT_FALSE(frontEnd.GetMusicCue().IsValid());
    // Without a cue, changes are dropped.
    frontEnd.SetMusicParameter(10, 1.0f);
    frontEnd.SetMusicPosition(Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Step().Empty());
}

TEST_F(FrontEndMusicTest, TheSavingIndicatorStaysOpaqueThenFadesAndTheDebugLabelHides)
{
    UIElement* puppet =
        frontEnd.FindScreenElement(frontEnd.GetScreenIndex("Saving"), "PuppetSaving");
    UIElement* debugLabel =
        frontEnd.FindScreenElement(frontEnd.GetScreenIndex("Debug"), "LabelDebug");
    ASSERT_NE(puppet, nullptr);
    ASSERT_NE(debugLabel, nullptr);
    EXPECT_FALSE(puppet->IsVisible());
    EXPECT_FALSE(debugLabel->IsVisible());

    // A changed value is needed first, because SaveUserData(false) returns false when nothing has
    // changed.
    world.services().SetInt(world.user(), 40, 1);
    ASSERT_TRUE(frontEnd.SaveUserData(false));
    // Finished but not yet collected still counts as saving.
    for (int i = 0; i < 5000 && world.services().HasPendingRequests(); ++i)
    {
        // The count bounds the wait, so a request that never finishes lets the test go on instead
        // of hanging it.
        Thread::Sleep(1);
    }
    // This step collects the finished save, so it is the last to see one, and alphas[0] belongs to
    // it.
    Step();
    EXPECT_TRUE(puppet->IsVisible());
    std::vector<float> alphas{puppet->GetColour().a};
    for (int i = 0; i < 130; ++i)
    {
        Step();
        alphas.push_back(puppet->GetColour().a);
    }
    // Opaque for 1.5 s after the last step that saw a save, then 0.5 s of
    // fading; visible (and transparent) from then on.
    EXPECT_EQ(alphas[0], 1.0f);
    EXPECT_EQ(alphas[88], 1.0f);
    // At 60 steps a second index 104 is 105 steps or 1.75 s, a quarter second into the fade: (2.0
    // - 1.75) / 0.5 = 0.5. Index 88 lies at 1.48 s, still opaque, and 121 past 2 s.
    EXPECT_NEAR(alphas[104], 0.5f, 1e-4f);
    EXPECT_EQ(alphas[121], 0.0f);
    EXPECT_TRUE(puppet->IsVisible());
    EXPECT_EQ(puppet->GetColour().r, 1.0f);
}

TEST(FrontEndStatisticsTest, TheLabelShowsTheAveragedFrameRateAndTheShareOfTheFrame)
{
    FrontEndWorld world({}, "-showfps");
    world.app().timings = FrameTimings{0.004f, 0.002f, 0.005f, 0.0166f};
    const SentCommands start = world.Start(1);
    // The statistics label comes before the debug screen's label.
    const auto spawns = start.All<SpawnLabelMessage>();
    ASSERT_EQ(spawns.size(), 2u);
    const auto spawn = spawns.front();
    const ObjectId label = std::get<0>(spawn);
    EXPECT_EQ(std::get<1>(spawn).str(), "");
    const Matrix& place = std::get<2>(spawn);
    // The last four floats hold the label's position (30, 30, 0.01); the rest is the identity.
    EXPECT_EQ(std::vector<float>(place.m, place.m + 16),
              std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 30, 0.01f, 1}));
    EXPECT_EQ(std::get<3>(spawn), FilenameIdOf("DATA:Fonts\\FontEnglish.font"));
    EXPECT_EQ(std::make_tuple(std::get<4>(spawn), std::get<5>(spawn), std::get<6>(spawn)),
              std::make_tuple(16.0f, 500.0f, 500.0f));
    EXPECT_EQ(std::get<9>(spawn), Color(1.0f, 1.0f, 1.0f, 1.0f));

    SentCommands sent;
    for (int i = 0; i < 600; ++i)
    {
        // The figures are averages, so many steps with the same timings let them settle; the last
        // step's commands are the ones checked.
        sent = world.Step();
    }
    const auto text = sent.Only<UpdateLabelTextMessage>();
    EXPECT_EQ(std::get<0>(text), label);
    // 1 / 0.0166 s gives about 60.2, shown as 60fps. The usage is the sum of the three parts over
    // the frame: (4 + 2 + 5) / 16.6 = 0.663, shown as 66%.
    EXPECT_EQ(std::get<1>(text).str(),
              "Frame: 60fps\nTotal Frame Usage:66%\nCPU Sim:4.0ms Rdr:2.0ms\nGPU:5.0ms\n");
    const auto priorities = sent.All<UpdatePriorityMessage>();
    ASSERT_FALSE(priorities.empty());
    EXPECT_EQ(priorities.back(), std::make_tuple(label, 2147483647));

    const SentCommands end = world.Shutdown();
    EXPECT_EQ(std::get<0>(end.Only<RemoveLabelMessage>()), label);
}

} // namespace
