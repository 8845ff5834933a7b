#include "TourMoves.h"

#include <cmath>
#include <limits>

#include "LevelLooks.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/InventoryExtension.h"
#include "game/objects/Entity.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"

namespace e2e
{
namespace
{

constexpr int32_t kGrappler = 0;
constexpr int32_t kGuard = 1;

// The grapple: the trigger goes down at once and stays down (the grab, then
// the hold); a press of X a quarter of a second in strikes the held grunt,
// a press of Y a little later slams it, well before it would struggle free.
constexpr int32_t kGrappleFrames = 100;
constexpr int32_t kStrikeFrom = 15;
constexpr int32_t kSlamFrom = 45;
constexpr int32_t kPressLength = 8;
// The guard stays up two seconds, long enough for a grunt that
// squares up to swing.
constexpr int32_t kGuardFrames = 120;

// How near a knocked-down grunt must lie before the grappler goes for it
// rather than on with the fight, and how near the guard's foe must stand.
constexpr float kGrappleNotice = 6.0f;
constexpr float kGrabReach = 0.9f;
constexpr float kGuardNotice = 2.2f;

bool Pressed(int32_t frame, int32_t from)
{
    return frame >= from && frame < from + kPressLength;
}

// A grunt the grappler can take hold of: knocked down, alive, and grabbable
// by nobody else yet.
bool Holdable(const Entity& entity)
{
    if (entity.IsDead() || !IsEnemyFighter(entity) ||
        !entity.IsInState(CharacterStateId::KnockDown))
    {
        return false;
    }
    const auto* grab = FindHooks<GrabObjectHooks>(&entity, ExtensionType::GrabObject);
    return grab != nullptr && grab->GetHolderId() == 0;
}

} // namespace

int32_t MoveFrames(TourMove move)
{
    switch (move)
    {
    case TourMove::Grapple:
        return kGrappleFrames;
    case TourMove::Guard:
        return kGuardFrames;
    default:
        return 0;
    }
}

MoveControls MoveFrame(TourMove move, int32_t frame)
{
    MoveControls controls;
    if (frame < 0 || frame >= MoveFrames(move))
    {
        return controls;
    }
    if (move == TourMove::Grapple)
    {
        controls.grab = true;
        controls.attack = Pressed(frame, kStrikeFrom);
        controls.special = Pressed(frame, kSlamFrom);
    }
    else if (move == TourMove::Guard)
    {
        controls.guard = true;
    }
    return controls;
}

bool ChooseMove(App& game, const PlayerSample& player, SteerAim& aim)
{
    Simulation* level = LevelOf(game);
    OnlineState* session = SessionOf(game);
    if (level == nullptr || session == nullptr)
    {
        return false;
    }
    if (player.controller != kGrappler && player.controller != kGuard)
    {
        return true;
    }
    const uint16_t id = session->GetPlayerSlots().GetEntityId(static_cast<uint32_t>(player.slot));
    const Entity* self = id != 0 ? level->GetEntity(id) : nullptr;
    if (self == nullptr)
    {
        return true;
    }
    // A grab is read only by a fighter standing or running: one still in
    // its blows' recovery waits for it rather than strike again.
    const bool free =
        self->IsInState(CharacterStateId::Idle) || self->IsInState(CharacterStateId::Move);
    float nearest = std::numeric_limits<float>::max();
    for (const Entity* entity : level->GetEntityManager().GetEntities())
    {
        const float distance = std::fabs(entity->GetPosition().x - player.x);
        if (distance >= nearest || entity->GetLane() != player.lane)
        {
            continue;
        }
        if (player.controller == kGrappler && Holdable(*entity) && distance < kGrappleNotice)
        {
            nearest = distance;
            aim.x = entity->GetPosition().x;
            aim.lane = entity->GetLane();
            aim.reach = kGrabReach;
            aim.strike = false;
            aim.move = free ? TourMove::Grapple : TourMove::Strike;
        }
        else if (player.controller == kGuard && !entity->IsDead() && IsEnemyFighter(*entity) &&
                 distance < kGuardNotice && !IsInBlockCombo(*entity) &&
                 (entity->IsInState(CharacterStateId::Combo) ||
                  entity->IsInState(CharacterStateId::Idle)))
        {
            nearest = distance;
            aim.x = entity->GetPosition().x;
            aim.lane = entity->GetLane();
            aim.reach = kGuardNotice;
            aim.move = TourMove::Guard;
        }
    }
    return true;
}

} // namespace e2e
