#pragma once
// Plays the real program in process as a player would: the App with its
// front end and session on the sample data, on a test clock at 60 frames a
// second, fed keys and virtual pads through SDL's event queue from a short
// script, one step a line. The script language is kScriptLanguage below
// (`fjplay --help` prints it, and the README holds it).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Census.h"
#include "support/TestClock.h"

class App;

namespace e2e
{

// The script language, as a reference for those who write scripts: each
// step with an example and what it does, then how keys, pads and time-outs
// work. Every example line (two blanks in, up to the next two blanks) is a
// step the driver reads.
extern const char* const kScriptLanguage;

struct PlayStep
{
    enum class Kind
    {
        Pause,
        Sync,
        WaitState,
        WaitScreen,
        WaitFocus,
        Press,
        Hold,
        Capture,
        Sample,
        Down,
        Up,
        Close,
        Repeat,
        End,
        Steer,
        Start,
    };
    Kind kind = Kind::Pause;
    std::string name;
    // For Steer: what the players go for, as the test's steer knows it.
    std::string target;
    double seconds = 0.0;
    int32_t code = 0;
    // Presses; for Repeat the index of its End, for End that of its Repeat.
    int32_t count = 1;
    // For a press repeated until a state, screen or focus shows: WaitState,
    // WaitScreen or WaitFocus and `name`; Pause for a plain press.
    Kind until = Kind::Pause;
    int32_t line = 0;
    // 0: the keyboard; 1 and up: that virtual pad, whose button or (with
    // `axis`) axis `code` is, held at `value` of its reach.
    int32_t pad = 0;
    bool axis = false;
    double value = 0.0;
};

// What a steered player does once within reach of their aim: light blows,
// or one of the moves of TourMoves.h.
enum class TourMove : int32_t
{
    Strike,
    Grapple,
    Guard,
};

// One player as the game had them at a named point of the script (`sample`)
// or, under "end", as last seen in the session during the run.
struct PlayerSample
{
    std::string point;
    int32_t slot = -1;
    // The input that plays the slot (8: the keyboard; 0 and up: pads).
    int32_t controller = -1;
    int32_t character = -1;
    // The fighter's health in the level; -1 with no fighter in a level.
    float health = -1.0f;
    float maxHealth = -1.0f;
    // Where the fighter stands in the level (along, depth, height).
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // The lane the fighter stands in (its depth halved and rounded; up a
    // lane is one more); -1 with no fighter.
    int32_t lane = -1;
    // The edge of the view the fighter stands against, which it cannot walk
    // past: -1 the left, 1 the right, 0 neither.
    int32_t edge = 0;
    // The fighter is still playing an attack of its own: it walks nowhere
    // until the attack is over, blocked or not.
    bool attacking = false;
    int32_t coins = 0;
    // What the player's progress holds besides coins: treasures, items
    // owned, and the lifetime statistics (kills, coins collected, treasures
    // collected, defeats, steps played; by index 1..5).
    int32_t treasures = 0;
    int32_t ownedItems = 0;
    std::array<int32_t, 6> statistics{};
    // The pane the player's panel shows (4: the health bar; 6: the
    // equipment store, 8: the consumables store, ...).
    int32_t pane = -1;
    // The player's panel shows a message that holds them until they
    // confirm it (a notification area's warning, ...).
    bool heldByMessage = false;
};

// What the program showed during the run.
struct PlayReport
{
    int exitStatus = -1;
    // Every change of the state (with the session's sub-state, as
    // "Online/CharacterSelect"), in order.
    std::vector<std::string> states;
    // Screens as they came ("+Name") and went ("-Name"), in order.
    std::vector<std::string> screens;
    // The session's destinations, as their files, in the order entered.
    std::vector<std::string> destinations;
    // Steps done (1-based line numbers) and the first failure, if any.
    int32_t stepsDone = 0;
    std::string failure;
    int32_t frames = 0;
    // Of those, the frames the program spent waiting on its loaders, in
    // which the script waited too.
    int32_t loadingFrames = 0;
    std::string log;
    // The players at each `sample` and at the end, in order.
    std::vector<PlayerSample> players;
    // What the run made, kind by kind, when the driver took a census.
    CensusTable census;
    // How many times steered players began each move, by TourMove.
    std::array<int32_t, 3> moves{};

    bool SawState(const std::string& state) const;
    bool SawScreen(const std::string& screen) const;
    // The players noted under that point, by slot.
    std::vector<PlayerSample> PlayersAt(const std::string& point) const;
    // The lines of the log that tell of a fault (refused, failed, cannot,
    // not found, ...), leaving out what the host's SDL says of its own
    // set-up.
    std::vector<std::string> FaultLines() const;
    // The whole report, for a failing test's message.
    std::string Summary() const;
};

// Where a "steer" step sends one player: the target's place along the level
// and its lane, and how near along the level a blow of theirs lands.
struct SteerAim
{
    float x = 0.0f;
    // -1: the player stays in the lane they are in.
    int32_t lane = -1;
    float reach = 1.5f;
    // False: within reach the player only turns to face it (someone to
    // talk to, not to fight).
    bool strike = true;
    // Within reach (and facing it) the player begins this move instead of
    // striking, and plays it to its end (pads only).
    TourMove move = TourMove::Strike;
    // Held at the view's edge with the aim beyond it, the player steps back
    // from the edge a moment and then goes for it again, instead of
    // striking the air there: for a foe that comes into the view only where
    // no warrior stands (an archer knocked out past the edge).
    bool makeRoom = false;
    // The player stands where they are with their guard raised (the left
    // trigger held) for as long as the aim says so, instead of going or
    // striking: a blow that does not break a guard does them no harm (pads
    // only; the keyboard's player goes for the aim as ever).
    bool guard = false;
};

class PlayDriver
{
public:
    // Parses the script; false with `error` naming the line on a fault.
    bool Load(const std::string& script, std::string& error);
    // Runs the program with `arguments` (after the program name) and the
    // loaded script in a preference folder of its own.
    PlayReport Run(const std::vector<std::string>& arguments);

    double timeoutSeconds = 90.0;
    // The calendar the program reads for the whole run (seconds since 1970):
    // levels, enemies and effects seed their randomness from it, so a fixed
    // one makes every run of a script play the same voyage. The real
    // calendar comes back when the run ends.
    int64_t calendarSeconds = fjtest::TestClock::kDefaultCalendarSeconds;
    // Takes a census of what the program makes (Census.h) into the report.
    bool census = false;
    // Where "capture" saves its pictures; empty: the preference folder.
    std::string captureFolder;
    // -1 draws every frame. From 0 on, only the frames this many or fewer
    // before a capture are drawn (every frame of a wait of unknown length
    // just before one): the rest run their steps undrawn, which makes a
    // picture run on the software renderer many times faster.
    int32_t drawnBeforeCapture = -1;
    // The size the program's window is made with; 0 keeps the program's
    // own (1280 x 720). The OpenGL backend draws, and captures, at it.
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    // Called once the program has ended, while its preference folder (with
    // the saved settings and progress, under the user's id) still exists.
    std::function<void(const std::string& preferences)> onFinished;
    // Called every frame once the driver has looked at the program, with
    // what it has seen so far.
    std::function<void(App& game, const PlayReport& report)> onFrame;
    // Answers the script's "sync <name>" steps, asked every frame until it
    // says true (the game runs on meanwhile): how a test steers several
    // machines through the same points. Without it a sync passes at once.
    std::function<bool(const std::string& name)> sync;
    // Answers the script's "steer <target>" steps, asked every frame of one
    // for each player with a living fighter (as the game shows them this
    // frame): true with where that player should go for the target; false
    // leaves the player standing. Without it a steer step fails the run.
    std::function<bool(App& game, const std::string& target, const PlayerSample& player,
                       SteerAim& aim)>
        steer;

private:
    std::vector<PlayStep> m_steps;
};

} // namespace e2e
