#pragma once
// What each of a player's buttons does in play, named once for every page
// that shows the controls: the pause menu's controls card and the options'
// list of keys both read their rows from here. The buttons are not written
// down a second time: a combo move's button is the one the combo system
// reads for its input kind, the grab's the one the character's grab rule
// reads, and walking is the left stick.
//
// What starts which move is the fighters' data (their combo trees bind input
// kinds to moves); a test presses every button of this table on every
// fighter of the data and checks that the move its caption names starts.
//
// Plain tables; any thread.
#include <cstdint>
#include <span>
#include <vector>

enum class PlayerAction : int32_t
{
    MoveLeft,
    MoveRight,
    MoveUp,
    MoveDown,
    Jump,
    LightAttack,
    HeavyAttack,
    // The class's own move: the shield's dash, the axe's whirl, the hammer's
    // pound, the bow's volley.
    Special,
    Grab,
    Block,
    DrinkFlask,
    Super,
    Taunt,
    WarStomp,
};

struct PlayerControl
{
    PlayerAction action;
    // The controller button (ControllerButton) that does it.
    int32_t button;
    // The localised name of the action.
    int32_t caption;
};

// Every action with its button, in the order the options list them.
std::span<const PlayerControl> PlayerControls();
// The action's row; null for none.
const PlayerControl* FindPlayerControl(PlayerAction action);
// The row of the action a button does; null for a button that does nothing
// of its own in play.
const PlayerControl* FindPlayerControlOfButton(int32_t button);

// One row of the controls card: a caption and the actions whose buttons it
// lists, in order.
struct PlayerControlGroup
{
    // The card's label that lists the keys.
    const char* keysLabel;
    int32_t caption;
    std::vector<PlayerAction> actions;
};

// The controls card's rows, top to bottom.
const std::vector<PlayerControlGroup>& PlayerControlGroups();
