#pragma once
// How far a script is from its next "capture", for a picture run that draws
// only the frames shortly before one (the software renderer draws a frame in
// a good part of a second, the simulation steps hundreds in that time).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "PlayDriver.h"

namespace e2e
{

// How many frames a picture run draws before each capture
// (PlayDriver::drawnBeforeCapture): enough for whatever the drawing carries
// from frame to frame to settle, which PicturesTest checks.
inline constexpr int32_t kDrawnBeforeCapture = 30;

// The frames the driver looks at before it saves the next capture, from
// step `step` of which `framesInStep` are done: pauses, holds and timed
// steers as long as they last, a counted press `pressFrames` down and as
// many up each time, any other step a frame. A step whose end cannot be told
// (a wait for a state, a screen or a sync, a press or a steer until one, a
// repeat's turn) counts as over when it is the step under way, so that
// every frame of such a step just before a capture is drawn, and as endless
// further on. The largest int32_t when no capture can be told.
inline int32_t FramesBeforeCapture(const std::vector<PlayStep>& steps, size_t step,
                                   int32_t framesInStep, int32_t pressFrames)
{
    constexpr int32_t kFar = std::numeric_limits<int32_t>::max();
    int64_t frames = 0;
    for (size_t i = step; i < steps.size() && frames < kFar; ++i)
    {
        const PlayStep& s = steps[i];
        const int32_t done = i == step ? framesInStep : 0;
        int64_t length = 1;
        switch (s.kind)
        {
        case PlayStep::Kind::Capture:
            return static_cast<int32_t>(frames);
        case PlayStep::Kind::Pause:
        case PlayStep::Kind::Hold:
            length = std::max<int64_t>(1, std::llround(s.seconds * 60.0));
            break;
        case PlayStep::Kind::Press:
        case PlayStep::Kind::Steer:
            if (s.until == PlayStep::Kind::Pause)
            {
                // A timed steer ends on the frame after its time is up.
                length = s.kind == PlayStep::Kind::Press ? int64_t{2} * pressFrames * s.count
                                                         : std::llround(s.seconds * 60.0) + 1;
                break;
            }
            [[fallthrough]];
        case PlayStep::Kind::WaitState:
        case PlayStep::Kind::WaitScreen:
        case PlayStep::Kind::WaitFocus:
        case PlayStep::Kind::Sync:
        case PlayStep::Kind::Repeat:
        case PlayStep::Kind::End:
            if (i != step)
            {
                return kFar;
            }
            length = done;
            break;
        default:
            break;
        }
        frames += std::max<int64_t>(0, length - done);
    }
    return kFar;
}

} // namespace e2e
