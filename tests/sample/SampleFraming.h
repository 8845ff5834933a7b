#pragma once
// How the level camera frames what a player must see: boxes of the world
// projected onto the screen (UI units: 1080 high, 1080 x the aspect wide),
// the outer tenth that a television's safe zone of 0.9 cuts, what the HUD
// covers during a fight (the players' panels along the top, the boss's bar
// at the bottom, laid out from the archive's own screens), and the boxes of
// the world each boss must show in. Main thread only; the sample data must
// be open (SampleData::Open).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Vector.h"
#include "support/RecordingRenderBuffer.h"

class Entity;
class Simulation;
class StringPool;
class UIAnimationLibrary;
class UIElement;
class UIScreen;

namespace sampletest
{

// A box on the screen, in UI units; empty until a point is added.
struct ScreenBox
{
    float left = 1e9f;
    float top = 1e9f;
    float right = -1e9f;
    float bottom = -1e9f;

    void Add(float x, float y);
    void Add(const ScreenBox& other);
    bool Overlaps(const ScreenBox& other) const;
    std::string Describe() const;
};

// The screen box around the projections of the eight corners of a box of
// the world, as the level camera shows it now.
ScreenBox ProjectBox(const Simulation& simulation, const Vector3& low, const Vector3& high);

// A warrior as the player must see them, standing at `feet`: a little
// either side, from the ground under the feet to some head room above the
// head.
ScreenBox WarriorBox(const Simulation& simulation, const Vector3& feet);

// A part of the screen the HUD draws over, with what it is.
struct CoveredBox
{
    std::string what;
    ScreenBox box;
};

// Empty when the box lies inside the safe zone of a screen of that aspect
// and clear of every covered box; else what lies outside or under what.
std::string OutsideTheView(const ScreenBox& box, float aspect,
                           const std::vector<CoveredBox>& covered = {});

// Empty when the box shows whole, inside the safe zone of a screen of that
// aspect, or not at all, wholly off the screen; else where the view's edge
// cuts it.
std::string CutByTheView(const ScreenBox& box, float aspect);

// What the HUD draws over in a fight, on a screen of that aspect: each of
// the three players' panels as the level shows it (portrait, name, bars,
// counts and flask; a combo's count comes and goes over the crew) and the
// boss's bar with its name. Laid out from the archive's "Online" and
// "GameMain" screens at a safe zone of 0.9 (the boss's bar sits highest).
const std::vector<CoveredBox>& HudInAFight(float aspect);

// Where the view's bottom, as the level camera shows it now, shows the void
// or the end of the floor plane: looks along the view's bottom row (and a
// row a little above it) that meet neither the level's floor, one of the
// boxes of `floors` (low and high corners: a box's top and its face towards
// the camera), nor
// the floor plane's surface (the water's or the lava's grid, where the
// plane laid it about the camera now). Empty when every look meets one.
std::string BottomPastTheFloor(const Simulation& simulation,
                               const std::vector<std::pair<Vector3, Vector3>>& floors);

// What a pane of a player's panel (one of the "Online" screen's panes, a
// store's, the upgrades') draws over, on a screen of that aspect, in slot
// `slot`'s panel, as the game brings it in; empty when the screen has no such
// pane.
ScreenBox PaneInPlayerPanel(const char* pane, int32_t slot, float aspect);

// Notes the banks of ground a level spawned into `buffer` (the shore's
// strand and the cave's sea ice, which reach out before the lanes towards
// the camera), each from the lanes before the crew's (lanes -2 and -1) out to
// its front, from its one end to the other, where its model stands: floors
// for BottomPastTheFloor.
void NoteGroundBanks(const fjtest::RecordingRenderBuffer& buffer,
                     std::vector<std::pair<Vector3, Vector3>>& banks);

// Where the view, as the level camera shows it now, shows an end of the
// level's ground: looks down the view's left and right edges (and a column
// a little in from each), from the bottom up to the middle of the view, that
// meet the lanes' top (height 0, from the front lane's edge to the back
// lane's) or their front face (its upper 3 m) beyond either end of the
// ground the lanes lay along the level. `sides` picks the edges looked at:
// 1 the left, 2 the right, 3 both. Empty when no look does.
std::string EndsOfTheGround(Simulation& simulation, int32_t sides = 3);

// The element named `name` in the tree under `element` (itself included),
// or null.
const UIElement* FindBelow(const UIElement& element, const char* name);

// A screen of the archive ("DATA:UI\Screens\<name>.screen") read by the
// engine's reader; null, with a test failure, when it does not load.
std::unique_ptr<UIScreen> LoadSampleScreen(const std::string& name, UIAnimationLibrary& library,
                                           const StringPool& strings);

// The boxes of the world a boss must show in, where its parts are now: the
// crab's shell and legs, the yeti's head and both fists, the sentinel's
// drum (its cannon) and both feet, the little king with its crown and
// wings. Empty for an entity that is none of the four.
std::vector<std::pair<Vector3, Vector3>> BossBoxes(Entity& boss);

} // namespace sampletest
