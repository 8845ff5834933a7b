#pragma once
// What a test's hooks look at in the running program: the session, the
// level it plays, and where a player watching the screen would go to fight.
#include <string>

#include "PlayDriver.h"

class App;
class Entity;
class OnlineState;
class Simulation;

namespace e2e
{

// The session's state, or null before the front end has one.
OnlineState* SessionOf(App& game);

// The level's simulation while the session plays one, or null.
Simulation* LevelOf(App& game);

// An enemy led by the ranged AI: it walks into the view as far as its
// margin, shoots a few arrows and walks off again.
bool IsArcher(const Entity& entity);

// A foe a player watching the screen fights: a foot soldier, or an archer,
// who shoots from afar but stands to be struck meanwhile. (A crew that went
// only for foot soldiers walked on into an archer, pushed it ahead of them
// to the view's edge and knocked it out past it with the blows they struck
// at the edge; there it never came in again, and its wave never ended.)
bool IsFoe(const Entity& entity);

// What a player watching the screen goes for: the living foe nearest them
// along the level, in its lane; the crab, whose shell spans every lane,
// from where they stand, at the near side of its shell. An archer out of
// reach beyond the view's edge is given room to come in (SteerAim). With
// nobody to fight they walk on to the right, as the level leads. False
// outside a level, which leaves them standing.
bool AimAtTheNearestFoe(App& game, const PlayerSample& player, SteerAim& aim);

// Where a player goes to meet someone: the living entity nearest them
// whose template's file name holds `name` (in any case: "smith" finds the
// smith), in its lane, to stand beside it without striking. False outside
// a level or when nothing of that name is about, which leaves them
// standing.
bool AimAtTheNamed(App& game, const std::string& name, const PlayerSample& player, SteerAim& aim);

// Where a player stands to run an errand at what AimAtTheNamed found for
// `name`, and whether `player` stands there now: what is laid down lands a
// little ahead and the god takes an offering within half a metre of it, so
// the carrier stops short of the shrine; a ram is climbed on from beside
// it, a chest opened and a door unlocked from before it; the key is
// walked onto.
bool AimForTheErrand(const std::string& name, const PlayerSample& player, SteerAim& aim);

// Keeps a player beside a crewmate standing at `x` (within 2.5 along the
// level), in `lane` (-1: their own) and without striking: how the players
// not on an errand keep near it, as the camera holds a crew within one view.
void KeepBeside(float x, int32_t lane, SteerAim& aim);

// `text` in capitals, as the tours compare file names.
std::string Upper(std::string text);

// The file name of an entity's template in capitals, or "" without one.
std::string FileOf(const Entity& entity);

// A chunk of the level that moves, found by its file.
struct Floater
{
    bool found = false;
    // Its left edge where the level placed it, now, and its speed along,
    // and its width.
    float start = 0.0f;
    float x = 0.0f;
    float speed = 0.0f;
    float width = 0.0f;
    bool finished = false;
};

// Follows the raft of the destination whose chunk files hold `place` (in
// capitals: "FJORD", "RUIN"; "" for any): where it started, where it is, how fast it
// goes and whether its movement is over. Leaves `raft` as it was outside a
// destination or while no such raft is in the level.
void FollowTheRaft(Simulation& level, const std::string& place, Floater& raft);

} // namespace e2e
