#pragma once
// How a steered player goes for their aim, frame by frame, as a player
// watching the screen would: into the aim's lane first, then along the level
// up to it; within reach they turn to face it and strike. A fighter that
// walks and does not move is blocked: they strike what is in the way a
// while, then walk on; one held at the view's edge with an aim beyond it
// that asks for room steps back from the edge a moment instead, then goes
// for it again. What the frame holds down is returned; the driver presses
// it on the player's keys or pad. Header-only, so that its tests hold the
// driver's own rule; main thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "PlayDriver.h"
#include "TourMoves.h"

namespace e2e
{

// The controller number of the keyboard's player; pads are 0 and up.
inline constexpr int32_t kKeyboardController = 8;

// What a "steer" step holds down for one player, and how it goes.
struct Steering
{
    int32_t controller = -1;
    // Along the level (-1 left, 1 right), across the lanes (1 up a lane, -1
    // down), and the light blow.
    int32_t along = 0;
    int32_t across = 0;
    bool strike = false;
    // The way the fighter last walked or turned (0: not known yet).
    int32_t facing = 0;
    // Frames of the blow's beat, of turning, of walking without moving, of
    // striking at what blocked the way, and of stepping back from the
    // view's edge (and which way).
    int32_t beat = 0;
    int32_t turning = 0;
    int32_t still = 0;
    int32_t bashing = 0;
    int32_t backing = 0;
    int32_t backWay = 0;
    float lastX = 0.0f;
    // The move under way (TourMoves.h), its next frame, and what of it the
    // pad holds down.
    TourMove move = TourMove::Strike;
    int32_t moveFrame = 0;
    MoveControls held{};
    // Frames of light blows still to come before the next move.
    int32_t rest = 0;
    // Frames a message has held the player, and whether their confirm
    // (Space, a pad's A) is down.
    int32_t confirming = 0;
    bool confirmDown = false;
};

// What one frame of steering holds down.
struct SteerFrame
{
    int32_t along = 0;
    int32_t across = 0;
    bool strike = false;
    MoveControls controls;
    // The aim's move began this frame.
    bool moveBegun = false;
};

// Walking this many frames without moving is being blocked; then the
// player strikes this many frames at what is in the way, or steps back
// from the view's edge this many.
inline constexpr int32_t kBlockedFrames = 30;
inline constexpr int32_t kBashFrames = 60;
inline constexpr int32_t kBackFrames = 60;
inline constexpr int32_t kTurnFrames = 2;

// A light blow every third of a second: down for 9 frames, up for 11, so
// that blows in a row chain.
inline bool StrikeBeat(Steering& st)
{
    return st.beat++ % 20 < 9;
}

// One frame of one player going for their aim (the rule at the top).
inline SteerFrame SteerPlayerFrame(Steering& st, const PlayerSample& player, const SteerAim& aim)
{
    SteerFrame out;
    const float dx = aim.x - player.x;
    st.rest = std::max(st.rest - 1, 0);
    if (st.move != TourMove::Strike)
    {
        // A move once begun is played to its end, wherever the aim went.
        out.controls = MoveFrame(st.move, st.moveFrame);
        if (++st.moveFrame >= MoveFrames(st.move))
        {
            st.move = TourMove::Strike;
            st.moveFrame = 0;
            st.rest = kFramesBetweenMoves;
        }
    }
    else if (aim.guard && st.controller != kKeyboardController)
    {
        out.controls.guard = true;
        st.beat = 0;
        st.still = 0;
    }
    else if (st.bashing > 0)
    {
        --st.bashing;
        out.strike = StrikeBeat(st);
    }
    else if (st.backing > 0)
    {
        --st.backing;
        out.along = st.backWay;
        st.facing = out.along;
    }
    else if (aim.lane >= 0 && aim.lane != player.lane)
    {
        out.across = aim.lane > player.lane ? 1 : -1;
        st.still = 0;
        st.beat = 0;
    }
    else if (std::fabs(dx) > aim.reach)
    {
        out.along = dx > 0.0f ? 1 : -1;
        st.facing = out.along;
        st.beat = 0;
        // Frames spent finishing its own blows are not frames blocked:
        // counted, a fighter whose chain of blows outlasts the count (one
        // striking into the view's edge, whose foe fell meanwhile) was taken
        // for blocked again after every bash, and struck the air there for
        // good while the crew waited on it.
        st.still = !player.attacking && std::fabs(player.x - st.lastX) < 0.01f ? st.still + 1 : 0;
        if (st.still >= kBlockedFrames)
        {
            st.still = 0;
            if (aim.makeRoom && player.edge == out.along)
            {
                st.backing = kBackFrames;
                st.backWay = -out.along;
            }
            else
            {
                st.bashing = kBashFrames;
            }
            out.along = 0;
        }
    }
    else
    {
        st.still = 0;
        const int32_t want = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : st.facing);
        if (want != 0 && want != st.facing && st.turning < kTurnFrames)
        {
            ++st.turning;
            out.along = want;
            st.beat = 0;
        }
        else
        {
            st.facing = want != 0 ? want : st.facing;
            st.turning = 0;
            if (aim.move != TourMove::Strike && st.controller != kKeyboardController &&
                st.rest == 0 && MoveFrames(aim.move) > 1)
            {
                st.move = aim.move;
                out.controls = MoveFrame(st.move, 0);
                st.moveFrame = 1;
                out.moveBegun = true;
            }
            else
            {
                out.strike = aim.strike && StrikeBeat(st);
            }
        }
    }
    st.lastX = player.x;
    return out;
}

} // namespace e2e
