#pragma once
// Plays the real program in process as a player would: the App with its
// front end and session on the sample data, on a test clock at 60 frames a
// second, fed keys through SDL's event queue from a short script, one step a
// line:
//
//   wait 1.5                 let 1.5 s of game time pass
//   wait state MainMenu      until the front end's state (Initial, MainMenu,
//                            Online, Shutdown) or the session's sub-state
//                            (CharacterSelect, OverworldMap, VoyageStart,
//                            InGame, ...) is the one named
//   wait screen Name         until the screen of that name is shown
//   press Enter [n]          key down, up 1/6 s later, then 1/6 s of rest; n times
//   press Enter until screen Name   (or: until state Name) again and again
//                            until it holds, as a player does on a page
//                            that is not yet listening
//   hold Right 2             key down for 2 s, then up
//   capture name             saves the window as name.png in the preference
//                            folder (OpenGL backend only)
//   # a comment
//
// Keys are SDL's key names (Return, Escape, Up, Down, Left, Right, Space, A)
// and Enter; screen names match in any case. A wait gives up after `timeoutSeconds` of game time;
// the run then notes the failure and quits the program.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/TestClock.h"

class App;

namespace e2e
{

struct PlayStep
{
    enum class Kind
    {
        Pause,
        Sync,
        WaitState,
        WaitScreen,
        Press,
        Hold,
        Capture,
    };
    Kind kind = Kind::Pause;
    std::string name;
    double seconds = 0.0;
    int32_t code = 0;
    int32_t count = 1;
    // For a press repeated until a state or screen shows: WaitState or
    // WaitScreen and `name`; Pause for a plain press.
    Kind until = Kind::Pause;
    int32_t line = 0;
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
    std::string log;

    bool SawState(const std::string& state) const;
    bool SawScreen(const std::string& screen) const;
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
    // Called every frame once the driver has looked at the program, with
    // what it has seen so far.
    std::function<void(App& game, const PlayReport& report)> onFrame;
    // Answers the script's "sync <name>" steps, asked every frame until it
    // says true (the game runs on meanwhile): how a test steers several
    // machines through the same points. Without it a sync passes at once.
    std::function<bool(const std::string& name)> sync;

private:
    std::vector<PlayStep> m_steps;
};

} // namespace e2e
