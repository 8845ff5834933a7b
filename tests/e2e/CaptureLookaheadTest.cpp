// How many frames a picture run still has to go before its next capture:
// the frames it draws are chosen by this count, so a count too high draws
// for nothing and one too low saves a frame that was never drawn.
#include "CaptureLookahead.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Kind = e2e::PlayStep::Kind;

// The rows expect a press to take twice this many frames, so the counted press of 3 adds 3 * 2 *
// 10 = 60.
constexpr int32_t kPress = 10;
// The answer wherever there is no capture to count towards: none left ahead, or a step of unknown
// length still to come before it.
constexpr int32_t kFar = std::numeric_limits<int32_t>::max();

e2e::PlayStep Step(Kind kind, double seconds = 0.0, int32_t count = 1, Kind until = Kind::Pause)
{
    e2e::PlayStep step;
    step.kind = kind;
    step.seconds = seconds;
    step.count = count;
    step.until = until;
    return step;
}

// One script and the run's position in it: the index of the step under way and the frames already
// spent there.
struct Case
{
    const char* what;
    std::vector<e2e::PlayStep> steps;
    size_t step;
    int32_t framesInStep;
    int32_t expected;
};

// Times are counted at 60 frames a second: a pause of 2.5 s is 150 frames, and 10 already gone
// leave 140. A timed steer of 0.5 s is 30 frames and one more to end, so 10 gone leave 21.
TEST(CaptureLookaheadTest, CountsTheFramesOfEveryStepUpToTheNextCapture)
{
    const e2e::PlayStep capture = Step(Kind::Capture);
    const e2e::PlayStep waitState = Step(Kind::WaitState);
    const Case cases[] = {
        {"the capture is the next step", {capture}, 0, 0, 0},
        {"a pause of 2.5 s under way", {Step(Kind::Pause, 2.5), capture}, 0, 10, 140},
        {"the last frame of a pause", {Step(Kind::Pause, 0.5), capture}, 0, 29, 1},
        {"a hold, a counted press and instant steps",
         {Step(Kind::Hold, 1.0), Step(Kind::Press, 0.0, 3), Step(Kind::Sample), Step(Kind::Down),
          capture},
         0,
         0,
         60 + 3 * 2 * kPress + 1 + 1},
        {"a wait of unknown length under way is as good as over",
         {waitState, Step(Kind::Pause, 0.5), capture},
         0,
         500,
         30},
        {"one further on keeps the capture out of sight",
         {Step(Kind::Pause, 0.5), waitState, capture},
         0,
         0,
         kFar},
        {"a press until a state under way",
         {Step(Kind::Press, 0.0, 1, Kind::WaitState), capture},
         0,
         40,
         0},
        {"a press until a state further on",
         {Step(Kind::Sample), Step(Kind::Press, 0.0, 1, Kind::WaitState), capture},
         0,
         0,
         kFar},
        {"a timed steer ends the frame after its time",
         {Step(Kind::Steer, 0.5), capture},
         0,
         10,
         21},
        {"a steer until a sync further on",
         {Step(Kind::Sample), Step(Kind::Steer, 0.0, 1, Kind::Sync), capture},
         0,
         0,
         kFar},
        {"a repeat's end just past the capture", {capture, Step(Kind::End)}, 1, 0, kFar},
        {"no capture left", {Step(Kind::Pause, 1.0), Step(Kind::Close)}, 0, 0, kFar},
        {"past the end of the script", {capture}, 1, 0, kFar},
    };
    for (const Case& c : cases)
    {
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the printed
        // text tells which row failed.
        EXPECT_EQ(e2e::FramesBeforeCapture(c.steps, c.step, c.framesInStep, kPress), c.expected)
            << c.what;
    }
}

} // namespace
