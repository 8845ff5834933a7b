#pragma once
// Scripts the tours share: the short tour plays them alone, the whole voyage
// goes on from where they end.
#include <string>

namespace e2e
{

// Only a run on the OpenGL backend can save pictures: the lines marked with
// "@" (a capture, and a wait for the picture to settle) are kept with
// `pictures`, unmarked, and left out otherwise.
inline std::string WithPictures(const std::string& script, bool pictures)
{
    std::string out;
    size_t at = 0;
    while (at < script.size())
    {
        size_t end = script.find('\n', at);
        end = end == std::string::npos ? script.size() : end + 1;
        const std::string line = script.substr(at, end - at);
        if (line.empty() || line[0] != '@')
        {
            out += line;
        }
        else if (pictures)
        {
            out += line.substr(1);
        }
        at = end;
    }
    return out;
}

// From the main menu to a crew of three at the character select, each
// with a fighter: the keyboard's player (already in) and two pads that join
// with A; the first pad takes the first fighter, the second pad and the
// keyboard step past the taken ones to their own.
inline const std::string kThreeChooseTheirFighters = R"(
press Enter until screen MainMenuOptions
press Enter
wait state CharacterSelect
wait 1
pad 1 press A
pad 2 press A
wait 1
pad 1 press A
wait 0.5
pad 2 press DpRight
pad 2 press A
wait 0.5
press Right
press Enter
wait 0.5
)";

// A pad's player leaves the crew through the pause menu: with others still
// playing on the machine its quit asks whether only this player leaves.
inline std::string PadLeavesThroughThePauseMenu(int pad)
{
    const std::string p = "pad " + std::to_string(pad) + " ";
    return p + "press Start until screen InGameMenuOptions\n" + p +
           "press DpDown until focus ButtonQuit\n" + p + "press A\nwait focus ButtonNo\n" + p +
           "press DpLeft until focus ButtonYes\n" + p + "press A\nwait 1\n";
}

// All three hold jump a moment: a hop over a wave or a shock running along
// the floor, and a hand to a fallen friend who lies within reach.
inline const std::string kAllThreeJump = R"(
pad 1 down A
pad 2 down A
down K
wait 1
pad 1 up A
pad 2 up A
up K
)";

// The three confirm the voyage's results, each on its own controller, until
// the crew is back in a level (home).
inline const std::string kAllThreeConfirmTheResults = R"(
repeat until state InGame
pad 1 press A
pad 2 press A
press Enter
end
)";

// The tutorial's end starts the voyage: its cut scene, which the host's
// keyboard player skips by holding confirm (A) for more than a second, then
// the results, which all three confirm, and home. Samples: voyage-start
// (before the skip), home (once there).
inline const std::string kTheVoyageStartSkippedToHome = R"(
wait state VoyageStart
sample voyage-start
wait 0.5
hold Enter 1.5
wait state VoyageEnd
)" + kAllThreeConfirmTheResults + R"(
wait 3
sample home-start
)";

// At home the three walk right together to the landing at the bay's far
// right; once all three stand on it the level ends and the map opens. The
// walk goes in short legs, so that no stick is still held when the map
// takes over the pads.
inline const std::string kTheCrewSailsFromHomeToTheMap = R"(
repeat until state OverworldMap
pad 1 down LeftX 1.0
pad 2 down LeftX 1.0
hold D 0.5
pad 1 up LeftX
pad 2 up LeftX
end
)";

// From the title to the overworld map: the keyboard's player (already in)
// and two pads that join with A; the first pad takes the first fighter, the
// second pad and the keyboard step past the taken ones to their own, and a
// press of confirm once all have fighters sets sail. A new crew starts at the
// tutorial: they walk right together (the keyboard's player steps a lane up
// past the training dummy), the camera locks on the field, two grunts come in
// and the three beat them with their light combos, which ends the level and
// starts the voyage (kTheVoyageStartSkippedToHome); from home they walk to
// the landing and the map (kTheCrewSailsFromHomeToTheMap). Samples: start,
// field, fight (each round), voyage-start, home-start, map. Pictures (marked): the
// title, the character select once all three have chosen, the tutorial as
// the crew stands where it comes in (its first prompt showing), the grunts'
// arrival (a fight the whole voyage's fight on the shore replaces) and the
// map.
inline const std::string kThreePlayersThroughTheTutorialMarked = R"(

wait state MainMenu
@wait 2.5
@capture title
)" + kThreeChooseTheirFighters + R"(
@capture character-select
press Enter until state InGame
wait 3
@capture tutorial
sample start
pad 1 down LeftX 1.0
pad 2 down LeftX 1.0
down W
hold D 0.4
up W
hold D 8
pad 1 up LeftX
pad 2 up LeftX
sample field
@wait 2.5
@capture fight
# The fight: each player's light attack in turn until the level ends.
repeat until state VoyageStart
pad 1 press X 2
pad 2 press X 2
press J 2
sample fight
end
)" + kTheVoyageStartSkippedToHome + kTheCrewSailsFromHomeToTheMap +
                                                                 R"(
sample map
@wait 2
@capture map
)";

inline const std::string kThreePlayersThroughTheTutorial =
    WithPictures(kThreePlayersThroughTheTutorialMarked, false);

// The keyboard's player pauses the level, chooses the menu's quit and says
// yes; the last player of a session to quit ends it at the main menu.
inline const std::string kKeyboardQuitsFromThePauseMenu = R"(
press Escape until screen InGameMenuOptions
press Down until focus ButtonQuit
press Enter
wait focus ButtonNo
press Left until focus ButtonYes
press Enter
wait state MainMenu
)";

// The host of an online session, in a level, opens the pause menu's host
// options (its crew, slot by slot).
inline const std::string kHostOpensTheHostOptions = R"(
press Escape until screen InGameMenuOptions
press Down until focus ButtonHostOptions
press Enter
wait screen OnlineMenu
wait 1
)";

// The host closes the host options and the pause menu, and resumes.
inline const std::string kHostClosesTheHostOptions = R"(
press Escape
wait 0.5
press Escape
wait 0.5
)";

// The host looks at its crew in the host options, and resumes.
inline const std::string kHostLooksAtTheCrew = kHostOpensTheHostOptions + kHostClosesTheHostOptions;

} // namespace e2e
