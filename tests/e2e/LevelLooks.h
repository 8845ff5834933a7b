#pragma once
// What a test's hooks look at in the running program: the session, the
// level it plays, and where a player watching the screen would go to fight.
#include <string>

#include "PlayDriver.h"

class App;
class OnlineState;
class Simulation;

namespace e2e
{

// The session's state, or null before the front end has one.
OnlineState* SessionOf(App& game);

// The level's simulation while the session plays one, or null.
Simulation* LevelOf(App& game);

// What a player watching the screen goes for: the living foe nearest them
// along the level, in its lane; the crab, whose shell spans every lane,
// from where they stand, at the near side of its shell. With nobody to
// fight they walk on to the right, as the level leads. False outside a
// level, which leaves them standing.
bool AimAtTheNearestFoe(App& game, const PlayerSample& player, SteerAim& aim);

// Where a player goes to meet someone: the living entity nearest them
// whose template's file name holds `name` (in any case: "smith" finds the
// smith), in its lane, to stand beside it without striking. False outside
// a level or when nothing of that name is about, which leaves them
// standing.
bool AimAtTheNamed(App& game, const std::string& name, const PlayerSample& player, SteerAim& aim);

} // namespace e2e
