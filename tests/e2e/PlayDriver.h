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
//   wait focus Name          until a shown screen's focused element has that
//                            name (ButtonExitToDesktop, ButtonYes, ...)
//   press Enter [n]          key down, up 1/6 s later, then 1/6 s of rest; n times
//   press Enter until screen Name   (or: until state Name, until focus
//                            Name) again and again until it holds, as a
//                            player does on a page that is not yet listening
//                            or walking a menu to a button
//   hold Right 2             key down for 2 s, then up
//   capture name             saves the window as name.png in the preference
//                            folder (OpenGL backend only)
//   # a comment
//
// Keys are SDL's key names (Return, Escape, Up, Down, Left, Right, Space, A)
// and Enter; screen names match in any case. A wait gives up after
// `timeoutSeconds` of game time; the run then notes the failure and quits
// the program. So does a program that has not ended by itself
// `timeoutSeconds` after the last step: a script leaves as a player does.
#include <cstdint>
#include <string>
#include <vector>

#include "support/TestClock.h"

namespace e2e
{

struct PlayStep
{
    enum class Kind
    {
        Pause,
        WaitState,
        WaitScreen,
        WaitFocus,
        Press,
        Hold,
        Capture,
    };
    Kind kind = Kind::Pause;
    std::string name;
    double seconds = 0.0;
    int32_t code = 0;
    int32_t count = 1;
    // For a press repeated until a state, screen or focus shows: WaitState,
    // WaitScreen or WaitFocus and `name`; Pause for a plain press.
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
    // The lines of the log that tell of a fault (refused, failed, cannot,
    // not found, ...), leaving out what the host's SDL says of its own
    // set-up.
    std::vector<std::string> FaultLines() const;
    // The whole report, for a failing test's message.
    std::string Summary() const;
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

private:
    std::vector<PlayStep> m_steps;
};

} // namespace e2e
