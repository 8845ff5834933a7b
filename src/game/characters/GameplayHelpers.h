#pragma once
// Free functions that the character states, the AI, the bosses, the health
// and revive extensions and the level code share: start checks that turn
// controller input into a state request, facing rules, searches near an
// entity, random placement, path planning through the lane navigation graph,
// camera-view clamping, difficulty scaling, the floating damage number and
// the fixed consumable and equipment files.
//
// Nothing here keeps state between calls except the cached filename ids and
// reusable scratch lists, which assume the single simulation thread. Every
// function tolerates a missing extension or a missing simulation by doing
// nothing (or answering "no"). A start check acts only on a locally owned
// entity: a remote copy shows only what its owner sent.
#include <cstdint>
#include <string>

#include "core/Matrix.h"
#include "core/Vector.h"
// GetDifficultyFactor, the damage factor of non-players for a difficulty,
// lives with the damage it scales.
#include "game/simulation/AreaAttackDescription.h"

class Entity;
class EntityTemplate;
class NavPath;
struct SimulationContext;

// Start checks. Each returns whether it requested a state (the calling state
// then ends its own update for the step).

// The button that takes hold of what lies within reach (the right trigger);
// held, it keeps hold.
constexpr int32_t kGrabButton = 14;

// Grab, carry or throw from kGrabButton and button 5 (X); needs an
// inventory extension. `reachHeight` is the height above the feet
// that the grab search covers (states pass the body height).
bool TryStartGrab(Entity& entity, float reachHeight);
// One lane up (stick up or d-pad up) or down (stick down or d-pad down)
// through the physics extension over the global lane-change time.
bool TryChangeLaneFromInput(Entity& entity);
// Mount (19) on a new press of button 3 when a playable character stands
// next to something that can be mounted.
bool TryStartMount(Entity& entity);
// RevivingPlayer (21) on a new press of button 3 next to a downed player.
bool TryStartRevive(Entity& entity);

// The combo start query and the combo button test belong with the combo tree
// and are defined there: a targeted context action or the next combo node
// (with `chainOnly` the node is only queued, no state is requested).
bool TryStartComboOrContextAction(Entity& entity, bool chainOnly);
bool IsComboButtonDown(const Entity& entity);

// Facing rules: each writes the visuals extension's facing-left flag.

// A forced facing in the controller input wins.
void ApplyFacingOverride(Entity& entity);
// The forced facing, else the move vector's x; `reverse` inverts the result.
void FaceMoveDirection(Entity& entity, bool reverse);
// The forced facing (unless `away`), else the sign of the horizontal speed
// outside +/-0.01; `away` turns toward where a push came from.
void FaceVelocity(Entity& entity, bool away);

// Searches.

// The first other entity in reach (x +/- 1.25, height z .. z + 1, same lane)
// whose mountable object accepts a rider; 0 when none.
uint16_t FindMountableNearby(const Entity& entity);
// Bit (1 << slot) for every other player within 2.0 in x in the same lane
// who is downed inside the revive window; 0 when none.
uint32_t FindPlayersInLane(const Entity& entity);
// Another living player in the same lane within 2.0 in x.
bool IsLivingPlayerNear(const Entity& entity);
// Some other living player is reviving this one. `pressing` says whether
// one of them holds the revive button (always true for a remote reviver,
// whose button this peer cannot see).
bool IsBeingRevived(const Entity& entity, bool& pressing);
// Some player, not riding, in the entity's lane within `distance` in x.
bool IsPlayerNearInLane(const Entity& entity, float distance);
// Of the players IsPlayerNearInLane counts, the nearest in x that this
// machine owns, else the nearest of the others; 0 when there is none.
uint16_t NearestPlayerInLane(const Entity& entity, float distance);
// A text meant for the player entity `playerId` (0: for nobody in
// particular, the text as it is), through the simulation's listener.
std::string TextForPlayer(const Entity& entity, uint16_t playerId, const std::string& text);
// Locally owned and of a kind whose positions the collision history records.
bool KeepsCollisionHistory(const Entity& entity);

// Random placement through the simulation's shared generator, 100 tries at
// most.

// x within 0.45 view widths of the camera centre, a random lane's depth,
// height 0. The origin without a simulation.
Vector3 RandomPointNearEntity(SimulationContext& context);
// A walkable point in view farther than `minimumDistance` (x-depth plane)
// from the entity; false, with `point` at the origin, after 100 failures.
bool FindRandomStandPointAwayFrom(Entity& entity, float minimumDistance, Vector3& point);
// A free, walkable point within `xRange` of the centre's x and `laneRange`
// lanes of its lane; the origin when no try found floor, else the last point
// with floor (free or not).
Vector3 FindRandomStandPoint(Entity& entity, const Vector3& centre, float xRange,
                             int32_t laneRange);

// Path planning through the simulation's navigation graph; `path` is
// cleared first and stays empty when nothing is found.

// To `offset` beside the target (the shorter side); with `keepInView` a goal
// outside the camera view is not searched.
void PlanPathToEntity(const Entity& from, const Entity& to, float offset, bool keepInView,
                      NavPath& path);
bool PlanPathToPosition(const Entity& entity, const Vector3& position, NavPath& path);

// The view bounds at the entity's depth (half the view width either side of
// the camera centre, or the camera margins): true when x is inside (a bound
// counts as inside), else x is moved onto the violated bound.
bool ClampToCameraView(const Entity& entity, float& x, bool useMargins);

// Numbers.

// Health and stamina scale: the difficulty factor (levels 0..4, beyond
// clamped) times 1, 1, 1.5, 2 for the player count (clamped to 0..3).
float GetDifficultyScale(int32_t playerCount, int32_t difficulty);
// Health pool over maximum health (3.0 each when absent); 0 for a zero
// maximum.
float GetHealthFraction(const Entity& entity);
// A damage number at `transform` lifted by `height`: a stamp when `stamp`,
// else a drift, each only while the simulation's switch for it is on.
void SpawnFloatingNumber(Entity& entity, int32_t value, float height, const Matrix& transform,
                         bool stamp);

// The fixed files, as filename ids computed once.
uint32_t GetHardModeHelmBlueprint();
uint32_t GetFlaskConsumable();
uint32_t GetKeyConsumable();
uint32_t GetReviveConsumable();
uint32_t GetSuperConsumable();

// Spawns `entityTemplate` `forwardDistance` ahead of a locally owned entity
// at `heightFactor` of its body height, facing as the thrower does. Returns
// the new entity's id, 0 when nothing was spawned.
uint16_t SpawnProjectileEntity(Entity& entity, const EntityTemplate* entityTemplate,
                               float heightFactor, float forwardDistance);
