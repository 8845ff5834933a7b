#pragma once
// The moves a steered fighter makes besides light blows, as a player who
// knows the fighter's buttons would: at a knocked-down grunt a pad's player
// grabs it with the right trigger, strikes it while holding it (X) and slams
// it (Y); facing a grunt that swings at them another pad's player raises
// their guard (the left trigger held), so that the lighter grunt's blow
// bounces off and staggers it. A move, once begun, runs its frames to the
// end whatever the level does meanwhile, as a player's thumbs would.
//
// The keyboard's player only strikes: the keys of the moves are bound by the
// player's own settings, which the tours leave as they are. Main thread only.
#include <cstdint>

#include "PlayDriver.h"

class App;

namespace e2e
{

// What a pad holds down on one frame of a move.
struct MoveControls
{
    bool attack = false;  // X
    bool special = false; // Y
    bool grab = false;    // the right trigger
    bool guard = false;   // the left trigger
};

// After a move the player fights on with light blows this many frames
// before another move begins, so that a fight goes on as fights do.
constexpr int32_t kFramesBetweenMoves = 90;

// How many frames the move lasts once begun; 0 for a plain strike.
int32_t MoveFrames(TourMove move);

// The controls on frame `frame` (from 0) of the move; nothing held outside
// 0..MoveFrames-1.
MoveControls MoveFrame(TourMove move, int32_t frame);

// Turns a player's aim at a foe into a move where one fits, among the foes
// in the player's lane: the first pad's player (controller 0) goes for the
// nearest knocked-down grunt that can be held and grapples it once free to
// (standing or running; till then they hold their blows), the second pad's
// (controller 1) guards against a grunt squaring up to them or swinging.
// Otherwise `aim` is left as it was (light blows at the foe). False outside
// a level.
bool ChooseMove(App& game, const PlayerSample& player, SteerAim& aim);

} // namespace e2e
