/*
 * Answers questions about an entity's surroundings and turns the answers into state requests,
 * facings, positions and paths. A start check reads the controller input, looks for something in
 * reach and, when all holds, requests a state with the default parameter. The player searches walk
 * the simulation's list of player ids and look each one up, so an id without an entity is skipped.
 * The placement functions draw from the simulation context's generator, x first and then the lane,
 * and test the point against the lane floor where they need ground. Camera limits come from one
 * helper, so clamping and path planning agree on what is in view.
 */
#include "game/characters/GameplayHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/loc/Localization.h"
#include "core/Color.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/SimulationContext.h"
#include "game/objects/Stats.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/NavGraph.h"
#include "game/simulation/PathPlanning.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{
// Extension types of the enemies and interactive objects that these rules
// test for.
constexpr int32_t kGameplayHelpersSpearItemType = 201;
constexpr int32_t kMeleeAIType = 211;

constexpr int32_t kThrowButton = 5;
constexpr int32_t kActionButton = 3;
constexpr int32_t kDPadUp = 15;
constexpr int32_t kDPadDown = 17;

// Lane n lies at depth n * 2.0, so lanes 0 to 3 have their centres at 0, 2, 4 and 6. Random
// placement and the goal clamp in PlanPathToPosition both build on this.
constexpr float kGameplayHelpersLaneSpacing = 2.0f;
constexpr int32_t kLaneCount = 4;
constexpr float kGrabReach = 1.0f;
constexpr float kMountReach = 1.25f;
constexpr float kMountHeight = 1.0f;
constexpr float kPlayerReach = 2.0f;
// Speeds within this band leave the facing alone, so a body that has all but stopped does not flip
// from side to side.
constexpr float kFacingSpeed = 0.01f;
// Share of the view width to either side of the camera centre: 0.9 of the width in all, which
// leaves a twentieth free at each edge.
constexpr float kPlacementSpread = 0.45f;
// Bounds the placement loops, which would otherwise run forever where no lane has floor in range.
constexpr int32_t kPlacementTries = 100;
constexpr float kDefaultLaneChangeTime = 0.4f;
constexpr float kDefaultPoolValue = 3.0f;
constexpr int32_t kDamageNumberString = 10;

// The filename id of a fixed path, computed on first use.
uint32_t CachedFileId(uint32_t& cache, bool& done, const char* path)
{
    // A flag of its own, not a test for 0, marks the work as done, so even an id of 0 would be
    // computed once.
    if (!done)
    {
        GetFilenameId(cache, path);
        done = true;
    }
    return cache;
}

VisualsExtension* GameplayHelpersVisualsOf(const Entity& entity)
{
    // The cast gives null both for a missing extension and for one of another class, so callers
    // need a single null test.
    return dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
}

PhysicsExtension* PhysicsOf(const Entity& entity)
{
    return dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
}

// Measures along the lane only. Depth is left out, so the callers compare the lanes themselves.
float DistanceX(const Entity& a, const Entity& b)
{
    return std::fabs(a.GetPosition().x - b.GetPosition().x);
}

bool HasMeleeAI(const Entity& entity)
{
    // The template is asked as well, so an entity counts as a melee enemy even when it holds no
    // such extension itself.
    return entity.GetExtension(kMeleeAIType) != nullptr ||
           (entity.GetTemplate() != nullptr &&
            entity.GetTemplate()->GetExtensionTemplate(kMeleeAIType) != nullptr);
}

float ViewWidth(const Simulation& simulation)
{
    return simulation.GetSettingsOrDefaults().viewWidth;
}

// Lanes 0..3 from a draw: a signed remainder made non-negative.
int32_t LaneFromDraw(int draw, int32_t count)
{
    // The remainder takes the sign of the draw: -7 % 4 is -3, which becomes lane 1. The count must
    // be above zero, or the remainder is undefined.
    int32_t lane = draw % count;
    return lane < 0 ? lane + count : lane;
}

// The view bounds at a depth: half the view width either side of the
// camera, or the camera margins, shifted by the skew.
void ViewBounds(const Simulation& simulation, float depth, bool useMargins, float& low, float& high)
{
    const float centre = simulation.GetCameraPosition().x;
    const GlobalSettingsTemplate& s = simulation.GetSettingsOrDefaults();
    if (useMargins)
    {
        low = centre - s.leftMargin;
        high = centre + s.rightMargin;
    }
    else
    {
        low = centre - s.viewWidth * 0.5f;
        high = centre + s.viewWidth * 0.5f;
    }
    // The skew slides the window sideways with depth and keeps its width: with skew 0.1 and depth
    // 4, both bounds move 0.4 to the left.
    const float shift = simulation.GetCameraSkew() * depth;
    low -= shift;
    high -= shift;
}

} // namespace

// Works in two modes. With something carried, it looks for a throw or for the release of the grab
// button; with empty hands, it looks for a new press and something to take. Both modes request the
// same Grab state, and the throw flag on the inventory, set just before the request, tells the
// cases apart.
bool TryStartGrab(Entity& entity, float reachHeight)
{
    auto* inventory = FindHooks<InventoryHooks>(&entity, ExtensionType::Inventory);
    Simulation* simulation = entity.GetSimulation();
    if (inventory == nullptr || simulation == nullptr || !entity.IsLocallyOwned())
    {
        return false;
    }
    const ControllerInput& input = entity.GetInput();
    if (inventory->GetCarriedId() != 0)
    {
        // Tested before the release, so letting go of the grab button in the same step as the
        // throw press still throws.
        if (input.IsPressedEdge(kThrowButton))
        {
            inventory->SetThrowOnRelease(true);
            entity.RequestState(CharacterStateId::Grab, EntityState::kDefaultParam);
            return true;
        }
        // Clears a throw flag left from earlier, so a plain release is not taken for a throw.
        inventory->SetThrowOnRelease(false);
        if (!input.IsDown(kGrabButton))
        {
            entity.RequestState(CharacterStateId::Grab, EntityState::kDefaultParam);
            return true;
        }
        return false;
    }
    if (!input.IsPressedEdge(kGrabButton))
    {
        return false;
    }
    // Static so that its memory is reused from call to call. The pointers in it serve this one
    // search and must not be read later.
    static std::vector<Entity*> found;
    found.clear();
    const Vector3& at = entity.GetPosition();
    // With the entity at x 10 and height 0 and a reach height of 2, the box covers x 9 to 11 and
    // heights 0 to 2 in the entity's own lane.
    simulation->FindEntitiesInLaneBox(entity.GetLane(), at.x - kGrabReach, at.x + kGrabReach, at.z,
                                      at.z + reachHeight, found);
    for (Entity* other : found)
    {
        // Dead entities are passed over before the melee test below, so a corpse neither gets
        // grabbed nor ends the search.
        if (other == &entity || other->IsDead())
        {
            continue;
        }
        const auto* grabbable = FindHooks<GrabObjectHooks>(other, ExtensionType::GrabObject);
        // Something already held has a holder id other than 0 and cannot be taken from its holder
        // here.
        if (grabbable == nullptr || grabbable->GetHolderId() != 0)
        {
            continue;
        }
        // A standing melee enemy in front shields whatever lies behind it.
        if (HasMeleeAI(*other) && !other->IsInState(CharacterStateId::KnockDown))
        {
            return false;
        }
        // Taking hold starts with the throw flag down; it is raised again by the throw button in
        // the carrying branch above.
        inventory->SetThrowOnRelease(false);
        entity.RequestState(CharacterStateId::Grab, EntityState::kDefaultParam);
        return true;
    }
    return false;
}

bool TryChangeLaneFromInput(Entity& entity)
{
    if (!entity.IsLocallyOwned())
    {
        return false;
    }
    // The input first: most entities standing still ask nothing, and the
    // body's lookup costs more than reading the sticks.
    const ControllerInput& input = entity.GetInput();
    int32_t step = 0;
    // Up is tested first and so wins when up and down are held together.
    if (input.IsStickUp() || input.IsDown(kDPadUp))
    {
        step = 1;
    }
    else if (input.IsStickDown() || input.IsDown(kDPadDown))
    {
        step = -1;
    }
    else
    {
        return false;
    }
    PhysicsExtension* physics = PhysicsOf(entity);
    if (physics == nullptr)
    {
        return false;
    }
    const GlobalSettingsTemplate* settings = entity.GetGlobalSettings();
    const float time = settings != nullptr ? settings->laneChangeTime : kDefaultLaneChangeTime;
    // The target lane is not clamped here: a step down from lane 0 asks for lane -1, and the
    // physics extension's answer is handed on to the caller.
    return physics->TryChangeLane(entity.GetLane() + step, time);
}

bool TryStartMount(Entity& entity)
{
    // The tests stop at the first that fails, so the search through the lane comes last and runs
    // just on the step of a button press. The id it finds is tested against 0 and not passed on
    // with the request.
    if (!entity.IsLocallyOwned() || !entity.GetInput().IsPressedEdge(kActionButton) ||
        entity.GetTemplate() == nullptr ||
        entity.GetTemplate()->GetExtensionTemplate(ExtensionType::PlayableCharacter) == nullptr ||
        FindMountableNearby(entity) == 0)
    {
        return false;
    }
    entity.RequestState(CharacterStateId::Mount, EntityState::kDefaultParam);
    return true;
}

bool TryStartRevive(Entity& entity)
{
    // FindPlayersInLane needs a listener to name player slots. Without one its mask is 0 and no
    // revive starts.
    if (!entity.IsLocallyOwned() || !entity.GetInput().IsPressedEdge(kActionButton) ||
        FindPlayersInLane(entity) == 0)
    {
        return false;
    }
    entity.RequestState(CharacterStateId::RevivingPlayer, EntityState::kDefaultParam);
    return true;
}

void ApplyFacingOverride(Entity& entity)
{
    const int32_t facing = entity.GetInput().GetFacing();
    // 0 means that no facing is forced, and the current one stays. Below zero is left, above zero
    // is right.
    if (facing == 0)
    {
        return;
    }
    if (VisualsExtension* visuals = GameplayHelpersVisualsOf(entity))
    {
        visuals->SetFacingLeft(facing < 0);
    }
}

// Picks the side from the input alone, so the entity can turn before it has any speed. With no
// forced facing and a move x of exactly 0, the facing stays as it was.
void FaceMoveDirection(Entity& entity, bool reverse)
{
    VisualsExtension* visuals = GameplayHelpersVisualsOf(entity);
    if (visuals == nullptr)
    {
        return;
    }
    const ControllerInput& input = entity.GetInput();
    bool left = false;
    if (input.GetFacing() != 0)
    {
        left = input.GetFacing() < 0;
    }
    else if (const float x = input.GetMoveVector(true).x; x != 0.0f)
    {
        left = x < 0.0f;
    }
    else
    {
        return;
    }
    // The inversion applies to a forced facing too: forced left with `reverse` set faces right.
    visuals->SetFacingLeft(reverse ? !left : left);
}

// Needs both the physics and the visuals extension; without physics even a forced facing is not
// applied here.
void FaceVelocity(Entity& entity, bool away)
{
    PhysicsExtension* physics = PhysicsOf(entity);
    VisualsExtension* visuals = GameplayHelpersVisualsOf(entity);
    if (physics == nullptr || visuals == nullptr)
    {
        return;
    }
    const float vx = physics->GetVelocity().x;
    if (away)
    {
        // Pushed to the right at speed 3, the entity faces left, toward the source of the push.
        // The branch returns before the forced facing is read, so input cannot override it.
        if (vx > kFacingSpeed)
        {
            visuals->SetFacingLeft(true);
        }
        else if (vx < -kFacingSpeed)
        {
            visuals->SetFacingLeft(false);
        }
        return;
    }
    const int32_t facing = entity.GetInput().GetFacing();
    if (facing != 0)
    {
        visuals->SetFacingLeft(facing < 0);
    }
    else if (vx < -kFacingSpeed)
    {
        visuals->SetFacingLeft(true);
    }
    else if (vx > kFacingSpeed)
    {
        visuals->SetFacingLeft(false);
    }
}

// Takes the first match in the order the lane search lists them, which need not be the nearest
// one.
uint16_t FindMountableNearby(const Entity& entity)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return 0;
    }
    static std::vector<Entity*> found;
    found.clear();
    const Vector3& at = entity.GetPosition();
    simulation->FindEntitiesInLaneBox(entity.GetLane(), at.x - kMountReach, at.x + kMountReach,
                                      at.z, at.z + kMountHeight, found);
    for (const Entity* other : found)
    {
        if (other == &entity)
        {
            continue;
        }
        // The hooks tell whether a rider can get on now, so a mount that refuses one does not end
        // the search.
        const auto* mount = FindHooks<MountableObjectHooks>(other, ExtensionType::MountableObject);
        if (mount != nullptr && mount->CanBeMounted())
        {
            return other->GetId();
        }
    }
    return 0;
}

uint32_t FindPlayersInLane(const Entity& entity)
{
    Simulation* simulation = entity.GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    if (listener == nullptr)
    {
        return 0;
    }
    uint32_t mask = 0;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* other = simulation->GetEntity(id);
        // Lane and distance are compared first, so the revive hooks are looked up just for players
        // who are close enough.
        if (other == nullptr || other == &entity || other->GetLane() != entity.GetLane() ||
            DistanceX(*other, entity) > kPlayerReach)
        {
            continue;
        }
        const auto* revive = FindHooks<ReviveHooks>(other, ExtensionType::Revive);
        if (revive == nullptr || revive->GetReviveState() != ReviveHooks::kDowned)
        {
            continue;
        }
        const int32_t slot = listener->GetPlayerSlotOfEntity(id);
        // The range is checked before the shift, since shifting by a negative slot is undefined.
        // Downed players in slots 0 and 2 give 1 | 4 = 5.
        if (slot >= 0 && slot <= 2)
        {
            mask |= 1u << slot;
        }
    }
    return mask;
}

bool IsLivingPlayerNear(const Entity& entity)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return false;
    }
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* other = simulation->GetEntity(id);
        if (other != nullptr && other != &entity && !other->IsDead() &&
            other->GetLane() == entity.GetLane() && DistanceX(*other, entity) <= kPlayerReach)
        {
            return true;
        }
    }
    return false;
}

// Goes through all players instead of stopping at the first reviver, because a later one may be
// holding the button when an earlier one is not.
bool IsBeingRevived(const Entity& entity, bool& pressing)
{
    // Written before the first return, so the caller gets a defined value on every path.
    pressing = false;
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return false;
    }
    bool revived = false;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* reviver = simulation->GetEntity(id);
        if (reviver == nullptr || reviver == &entity || reviver->IsDead())
        {
            continue;
        }
        const auto* revive = FindHooks<ReviveHooks>(reviver, ExtensionType::Revive);
        // The revive hooks are matched by this entity's id, not by a player slot from the
        // listener.
        if (revive == nullptr || !revive->IsRevivingSlot(entity.GetId()))
        {
            continue;
        }
        revived = true;
        // This peer cannot see a remote reviver's button: trust its owner.
        if (!reviver->IsLocallyOwned() || !reviver->HasState(CharacterStateId::RevivingPlayer))
        {
            // A local reviver that has no RevivingPlayer state also counts as pressing.
            pressing = true;
        }
        else
        {
            // Joined with the earlier result, so one reviver with the button up does not cancel
            // another who holds it.
            pressing = pressing || reviver->GetInput().IsDown(kActionButton);
        }
    }
    return revived;
}

// Unlike IsLivingPlayerNear, this counts dead players and does not skip the entity itself: a
// player asking about its own lane finds itself at distance 0, unless it is riding.
bool IsPlayerNearInLane(const Entity& entity, float distance)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return false;
    }
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* player = simulation->GetEntity(id);
        if (player != nullptr && !player->IsInState(CharacterStateId::Mount) &&
            player->GetLane() == entity.GetLane() && DistanceX(*player, entity) <= distance)
        {
            return true;
        }
    }
    return false;
}

// Ownership outranks distance, and distance decides between players of equal ownership. With a
// limit of 5, a remote player at 1 gives way to a local one at 3, and a remote one at 0.5 met
// afterwards does not take the place back. At equal distance the one met first stays.
uint16_t NearestPlayerInLane(const Entity& entity, float distance)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return 0;
    }
    uint16_t nearest = 0;
    bool nearestLocal = false;
    float nearestDistance = 0.0f;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* player = simulation->GetEntity(id);
        if (player == nullptr || player->IsInState(CharacterStateId::Mount) ||
            player->GetLane() != entity.GetLane())
        {
            continue;
        }
        const float d = DistanceX(*player, entity);
        const bool local = player->IsLocallyOwned();
        // 0 stands for no candidate yet, so the first player in range is taken whatever its owner;
        // the limit itself counts as in range.
        if (d <= distance && (nearest == 0 || (local && !nearestLocal) ||
                              (local == nearestLocal && d < nearestDistance)))
        {
            nearest = id;
            nearestLocal = local;
            nearestDistance = d;
        }
    }
    return nearest;
}

std::string TextForPlayer(const Entity& entity, uint16_t playerId, const std::string& text)
{
    Simulation* simulation = entity.GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    return playerId != 0 && listener != nullptr ? listener->TextForPlayer(playerId, text) : text;
}

bool KeepsCollisionHistory(const Entity& entity)
{
    if (!entity.IsLocallyOwned() || entity.GetTemplate() == nullptr)
    {
        return false;
    }
    const int32_t kind = entity.GetTemplate()->GetKind();
    return kind != EntityKind::Object && kind != EntityKind::Player;
}

// The point is centred on the camera and not tested for floor; callers that need ground use one of
// the two stand-point searches.
Vector3 RandomPointNearEntity(SimulationContext& context)
{
    Simulation* simulation = context.simulation;
    if (simulation == nullptr)
    {
        return Vector3();
    }
    const float spread = kPlacementSpread * ViewWidth(*simulation);
    // Maps a draw from 0..1 to -1..1 and then to the spread: with a view 20 wide the spread is 9,
    // and a draw of 0.75 lands 4.5 right of the centre.
    const float x =
        simulation->GetCameraPosition().x + (context.rng.NextFloat() * 2.0f - 1.0f) * spread;
    // The generator is shared, so adding, dropping or swapping a draw changes what later users of
    // it get.
    const int32_t lane = LaneFromDraw(context.rng.Next(), kLaneCount);
    return Vector3(x, static_cast<float>(lane) * kGameplayHelpersLaneSpacing, 0.0f);
}

bool FindRandomStandPointAwayFrom(Entity& entity, float minimumDistance, Vector3& point)
{
    // Set first, so a failed search hands back the origin and not the caller's old value.
    point = Vector3();
    Simulation* simulation = entity.GetSimulation();
    SimulationContext* context = entity.GetSimulationContext();
    if (simulation == nullptr || context == nullptr)
    {
        return false;
    }
    const float centre = simulation->GetCameraPosition().x;
    const float spread = kPlacementSpread * ViewWidth(*simulation);
    const Vector3& at = entity.GetPosition();
    // Each try takes exactly two draws, whether the point is accepted or not.
    for (int32_t i = 0; i < kPlacementTries; ++i)
    {
        const float x = centre + (context->rng.NextFloat() * 2.0f - 1.0f) * spread;
        const int32_t lane = LaneFromDraw(context->rng.Next(), kLaneCount);
        const float depth = static_cast<float>(lane) * kGameplayHelpersLaneSpacing;
        const float dx = x - at.x;
        const float dy = depth - at.y;
        // Distance is measured over x and depth, leaving out height: 3 along the lane and 4 in
        // depth make 5. It must exceed the minimum, and the floor is looked up just for points
        // that pass.
        if (std::sqrt(dx * dx + dy * dy) > minimumDistance &&
            simulation->GetLanes().HasWalkableFloorAt(lane, x))
        {
            point = Vector3(x, depth, 0.0f);
            return true;
        }
    }
    return false;
}

// Prefers a point that is free of other bodies but settles for one with floor, so a crowded area
// still yields a place to stand.
Vector3 FindRandomStandPoint(Entity& entity, const Vector3& centre, float xRange, int32_t laneRange)
{
    Simulation* simulation = entity.GetSimulation();
    SimulationContext* context = entity.GetSimulationContext();
    if (simulation == nullptr || context == nullptr)
    {
        return Vector3();
    }
    const int32_t centreLane = Entity::LaneFromPosition(centre);
    // The lane range is cut to the existing lanes: centre lane 3 with a range of 1 gives lanes 2
    // and 3, a count of 2.
    const int32_t first = std::max(0, centreLane - laneRange);
    const int32_t last = std::min(kLaneCount - 1, centreLane + laneRange);
    // Happens when the range lies wholly outside the lanes or is negative. Going on would pass a
    // count of 0 or less to LaneFromDraw.
    if (last < first)
    {
        return Vector3();
    }
    const int32_t count = last - first + 1;
    const PhysicsExtension* physics = PhysicsOf(entity);
    // Without a physics extension the mask is 0 and names no collision group.
    const uint32_t mask =
        physics != nullptr ? GetCollidingGroupsMask(physics->GetCollisionGroup()) : 0;
    // A thin upright box: 0.9 to either side in depth, just short of the 1.0 that is half a lane,
    // so bodies centred in the next lane are kept out of the test as far as their own size allows.
    const Vector3 halfExtents(0.05f, 0.45f * kGameplayHelpersLaneSpacing, 1.0f);
    LaneFloor& lanes = simulation->GetLanes();
    Vector3 result;
    for (int32_t i = 0; i < kPlacementTries; ++i)
    {
        const float x = centre.x + (context->rng.NextFloat() * 2.0f - 1.0f) * xRange;
        const int32_t lane = first + LaneFromDraw(context->rng.Next(), count);
        if (lanes.FindSegment(lane, x) < 0 || !lanes.HasWalkableFloorAt(lane, x))
        {
            continue;
        }
        // Stored before the overlap test, so that when each try is blocked the last point with
        // floor is what remains.
        result = Vector3(x, static_cast<float>(lane) * kGameplayHelpersLaneSpacing, 0.0f);
        if (!simulation->GetCollisionHistory().Overlaps(result, halfExtents, mask, 0))
        {
            break;
        }
    }
    return result;
}

void PlanPathToEntity(const Entity& from, const Entity& to, float offset, bool keepInView,
                      NavPath& path)
{
    path.Clear();
    Simulation* simulation = from.GetSimulation();
    if (simulation == nullptr)
    {
        return;
    }
    // Infinite bounds exclude no goal, which leaves the plan unrestricted when the view does not
    // matter.
    float low = -std::numeric_limits<float>::infinity();
    float high = std::numeric_limits<float>::infinity();
    if (keepInView)
    {
        // Taken at the target's depth, not the walker's, because the goal lies beside the target
        // and the skew moves the bounds with depth.
        ViewBounds(*simulation, to.GetPosition().y, true, low, high);
    }
    PlanPathBeside(*simulation, from, to, offset, low, high, path);
}

bool PlanPathToPosition(const Entity& entity, const Vector3& position, NavPath& path)
{
    path.Clear();
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return false;
    }
    static NavGraph graph;
    Vector3 goal = position;
    // Brings the goal's depth onto the lanes, 0 to 6, before a lane number is derived from it: a
    // depth of 7.5 becomes 6, the centre of lane 3.
    goal.y =
        std::clamp(goal.y, 0.0f, static_cast<float>(kLaneCount - 1) * kGameplayHelpersLaneSpacing);
    // The graph is built anew for this walker and this goal x, so the shared static object carries
    // over no earlier plan.
    simulation->BuildNavGraph(entity, WalkerMargin(entity), goal.x, graph);
    const bool found = graph.FindPath(entity.GetLane(), entity.GetPosition().x,
                                      Entity::LaneFromPosition(goal), goal.x, path);
    graph.Clear();
    return found;
}

bool ClampToCameraView(const Entity& entity, float& x, bool useMargins)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        // Without a simulation there are no bounds, so x counts as inside and is left alone.
        return true;
    }
    float low = 0.0f;
    float high = 0.0f;
    ViewBounds(*simulation, entity.GetPosition().y, useMargins, low, high);
    if (x < low)
    {
        x = low;
        return false;
    }
    if (x > high)
    {
        x = high;
        return false;
    }
    return true;
}

float GetDifficultyScale(int32_t playerCount, int32_t difficulty)
{
    // Indexed by the player count. The entry for 0 lets an entity made before any player is listed
    // scale as for one.
    static constexpr float kByPlayers[4] = {1.0f, 1.0f, 1.5f, 2.0f};
    // One difficulty table for damage and health alike.
    return GetDifficultyFactor(difficulty) * kByPlayers[std::clamp(playerCount, 0, 3)];
}

float GetHealthFraction(const Entity& entity)
{
    const float health = entity.GetPools().Get(PoolId::Health, kDefaultPoolValue);
    const float maximum = entity.GetStats().Get(StatId::MaxHealth, kDefaultPoolValue);
    // A zero maximum would divide by zero: such an entity shows as spent.
    return maximum > 0.0f ? health / maximum : 0.0f;
}

void SpawnFloatingNumber(Entity& entity, int32_t value, float height, const Matrix& transform,
                         bool stamp)
{
    Simulation* simulation = entity.GetSimulation();
    SimulationContext* context = entity.GetSimulationContext();
    if (simulation == nullptr || context == nullptr)
    {
        return;
    }
    Matrix placed = transform;
    // Shifts x by at most a quarter to either side, so numbers from quick blows do not sit exactly
    // on one another: a draw of 0.9 moves it by 0.2. The draw is taken even when the number is not
    // shown, so the display switches do not alter the generator's sequence. Elements 12 and 14 are
    // the x and height of the translation.
    placed.m[12] += (context->rng.NextFloat() - 0.5f) * 0.5f;
    placed.m[14] += height;
    const Localization* localization = Localization::Instance();
    const std::string text = localization != nullptr
                                 ? std::string(localization->FormatInt(kDamageNumberString, value))
                                 : std::to_string(value);
    if (stamp)
    {
        if (simulation->ShowsDamageStamps())
        {
            simulation->GetFloatingTexts().AddStamp(text, placed, 0.365f,
                                                    Color{1.0f, 1.0f, 0.0f, 1.0f});
        }
    }
    else if (simulation->ShowsDamageDrift())
    {
        simulation->GetFloatingTexts().AddDrift(text, placed, 0.2774f,
                                                Color{1.0f, 0.270588f, 0.0f, 1.0f});
    }
}

uint32_t GetHardModeHelmBlueprint()
{
    static uint32_t id = 0;
    static bool done = false;
    // The id and its flag belong to this path alone. Each of these functions has its own pair; a
    // shared one would hand back whichever id was computed first.
    return CachedFileId(id, done, "DATA:Equipment\\Blueprints\\BP_HELM_HARDMODE.EQUIPMENT");
}

uint32_t GetFlaskConsumable()
{
    static uint32_t id = 0;
    static bool done = false;
    return CachedFileId(id, done, "DATA:CONSUMABLES\\FLASK.CONSUMABLE");
}

uint32_t GetKeyConsumable()
{
    static uint32_t id = 0;
    static bool done = false;
    return CachedFileId(id, done, "DATA:CONSUMABLES\\KEY.CONSUMABLE");
}

uint32_t GetReviveConsumable()
{
    static uint32_t id = 0;
    static bool done = false;
    return CachedFileId(id, done, "DATA:CONSUMABLES\\REVIVE.CONSUMABLE");
}

uint32_t GetSuperConsumable()
{
    static uint32_t id = 0;
    static bool done = false;
    return CachedFileId(id, done, "DATA:CONSUMABLES\\SUPER.CONSUMABLE");
}

// Refuses on a copy owned elsewhere, so the owner's machine alone does the spawning instead of
// each machine adding one of its own.
uint16_t SpawnProjectileEntity(Entity& entity, const EntityTemplate* entityTemplate,
                               float heightFactor, float forwardDistance)
{
    Simulation* simulation = entity.GetSimulation();
    PhysicsExtension* physics = PhysicsOf(entity);
    VisualsExtension* visuals = GameplayHelpersVisualsOf(entity);
    if (!entity.IsLocallyOwned() || entityTemplate == nullptr || simulation == nullptr ||
        physics == nullptr || visuals == nullptr)
    {
        return 0;
    }
    const bool left = visuals->GetFacingLeft();
    const Vector3& at = entity.GetPosition();
    // A thrower at x 10 facing left with a distance of 1.5 spawns at x 8.5. With a body height of
    // 2 and a factor of 0.5, the start is 1 above the feet.
    const Vector3 start(at.x + (left ? -forwardDistance : forwardDistance), at.y,
                        at.z + physics->GetPhysicsTemplate().bodyHeight * heightFactor);
    uint16_t id = 0;
    Entity* spawned = nullptr;
    if (!simulation->SpawnEntityGet(id, entityTemplate, start, spawned) || spawned == nullptr)
    {
        return 0;
    }
    if (VisualsExtension* spawnedVisuals = GameplayHelpersVisualsOf(*spawned))
    {
        spawnedVisuals->SetFacingLeft(left);
    }
    // Just a spear needs to know its thrower; other spawned entities have no such hooks and skip
    // this.
    if (auto* spear = FindHooks<SpearItemHooks>(spawned, kGameplayHelpersSpearItemType))
    {
        spear->SetThrower(entity.GetId());
    }
    return id;
}
