#pragma once
// The menu tour: what a player meets around the game rather than in a fight.
// From the main menu the keyboard's player opens the online page and backs
// out, then opens the options, visits every tab and changes what each offers
// (the window mode, the resolution and refresh lists, anti-aliasing, the
// safe area, gamma and camera-shake sliders; both volumes; the gameplay
// switches and the glyph set), rebinds a key through the press-key prompt
// and puts the keys back with the controls' defaults, opens the reset of a
// fighter's progress and cancels it, and leaves the options keeping what
// was changed. In a level a pad joins and picks a fighter from its own
// panel, and the pause menu's controls are opened and closed. At home the
// keyboard's player visits the trophy wall, the smith (whose store they
// browse on to its helmets with the right shoulder), the brewer and the
// upgrade statue, each through its pane, and steps out of it again.
//
// The scripts are pieces the tours put together (TourScripts.h); the
// voyage plays the menu's piece before it sets sail and the home's piece
// when the crew is home.
#include <functional>
#include <string>

#include "PlayDriver.h"

class App;
class PlatformServices;

namespace e2e
{

// From the title to the main menu's page of choices, through the online
// page and the options, and back to the page with "ButtonStartGame" in focus:
// a script that goes on with "press Enter" starts a local session.
extern const std::string kMenuTourFrontEnd;

// In a level the keyboard's player plays alone: pad 1 joins, browses the
// fighters on its panel and takes one; then the keyboard's player opens the
// pause menu's controls, closes them and resumes. Leaves pad 1 playing.
extern const std::string kMenuTourInLevel;

// At home, with the keyboard's player standing in the bay: they walk to the
// trophy wall, the smith, the brewer and the upgrade statue in turn ("steer
// trophies", "steer smithy", "steer brewer", "steer statue" with
// `SteerToHome` below), use each (K) and step out of its pane (Escape); in
// the smith's store they first turn two tabs on (E), to the helmets.
// Samples: trophies, smithy, brewer, statue (each while its pane shows).
extern const std::string kMenuTourAtHome;

// The steer of the home's piece for a driver: true with where a player goes
// for `target` ("trophies", "smithy", "brewer", "statue"): everyone walks there
// together, as the camera keeps a crew within one screen; `there` says once
// the keyboard's player stands close enough to use it. Other targets leave
// the players standing.
bool SteerToHome(App& game, const std::string& target, const PlayerSample& player, SteerAim& aim,
                 bool& there);

// Installs on `driver` a frame hook that calls `seed` once, on the first
// frame at the main menu after the profile has loaded and before a session
// reads it, to store progress as the game stores it; an `onFrame` already
// installed is called first on every frame.
void SeedProgressAtTheMainMenu(PlayDriver& driver,
                               const std::function<void(PlatformServices& services)>& seed);

// The whole menu tour as one run on the recording device with a census:
// the front end's piece, a local session on a profile that has played the
// tutorial and cleared the shore (so it starts at home, where the sea gate
// stands open, with the treasure for one upgrade and every trophy but the
// first won), the level's piece, the home's piece and the tour's own errands
// at home (an upgrade bought, a draught and a helmet refused for want of
// money, the fighter's own first item equipped again, a won trophy looked
// at; sample: upgraded); then the crew sails
// through the sea gate to the fjord, where pad 1 leaves and the keyboard's
// player quits and leaves through the main menu's exit.
// The frame statistics are shown (-showfps). Installs its own steer and
// sync on the driver and sets `census`; an
// `onFrame` already installed is called first on every frame.
PlayReport RunMenuTour(PlayDriver& driver);

// The menu tour as a test plays it (RunMenuTour, a minute's time-out), with
// every check of what it is for: the states and destinations it passed, the
// screens it opened, the pad that joined with a fighter of its own, home's
// panes, the kinds it is there to make and, read back from the profile's
// saved settings afterwards, what the options kept. Publishes its census as
// "menus" and returns the run's report. Installs `onFinished` on the driver.
PlayReport RunAndCheckMenuTour(PlayDriver& driver);

} // namespace e2e
