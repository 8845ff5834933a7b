/*
 * Steers an entity by writing its controller input rather than moving it directly. Each step on
 * the owning peer clears the sticks, lets Think decide and then runs the current AI state.
 * MoveToEntity and MoveToPosition hand a goal to a state and switch to it, while FollowPath turns
 * waypoints into stick values and lane button presses. The lane change timer links two of these:
 * FollowPath starts it and Update counts it down.
 */
#include "game/enemies/AIExtensionBase.h"

#include <algorithm>
#include <cmath>

#include "game/characters/PhysicsExtension.h"
#include "game/enemies/AIStates.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/NavGraph.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr float kAIExtensionBaseStep = 1.0f / 60.0f;
// Lane n lies at depth 2n, so lane 3 is at y = 6.
constexpr float kAIExtensionBaseLaneSpacing = 2.0f;
} // namespace

AIExtensionBase::AIExtensionBase(int32_t type, Entity* entity,
                                 const EntityExtensionTemplate* extensionTemplate)
    : EntityExtension(type, entity, extensionTemplate)
{
    // Added here so that OnActivate has Idle to reset to, whatever CreateAIStates adds.
    m_states.AddState(std::make_unique<AIIdle>(entity));
}

void AIExtensionBase::CopyStateTo(EntityExtension& other) const
{
    // Only the target carries over; the current state and the lane change timer stay behind.
    if (auto* ai = dynamic_cast<AIExtensionBase*>(&other); ai != nullptr && ai != this)
    {
        ai->m_targetId = m_targetId;
    }
}

void AIExtensionBase::OnActivate()
{
    // May be null. FollowPath then uses no depth offset, the last waypoint's tolerance throughout,
    // and never changes lane.
    m_physics = dynamic_cast<PhysicsExtension*>(GetEntity()->GetExtension(ExtensionType::Physics));
    CreateAIStates();
    m_states.ResetTo(AIStateId::Idle);
    m_laneChangeTimer = 0.0f;
}

void AIExtensionBase::OnDeactivate()
{
    m_states.ResetTo(AIStateId::Stopped);
}

void AIExtensionBase::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    if (AIState* current = m_states.GetCurrentState())
    {
        current->OnSpawn(scene, buffer, view);
    }
}

void AIExtensionBase::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    if (AIState* current = m_states.GetCurrentState())
    {
        current->OnDespawn(scene, buffer);
    }
}

void AIExtensionBase::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    if (!IsLocallyOwned())
    {
        return;
    }
    // Must come before Think and the states, which write this step's input; a state that stops
    // steering thus lets the stick fall back to rest.
    GetEntity()->GetInput().ResetSticks();
    if (m_laneChangeTimer > 0.0f)
    {
        m_laneChangeTimer -= kAIExtensionBaseStep;
    }
    Think();
    m_states.Update(scene, buffer, view);
}

void AIExtensionBase::HandleEvent(const EntityEvent& event)
{
    if (event.GetKind() == EntityEventKind::Target)
    {
        m_targetId = static_cast<const EntityEventTarget&>(event).targetId;
    }
}

void AIExtensionBase::MoveToEntity(uint16_t targetId, float distance, bool keepInView)
{
    if (auto* state = dynamic_cast<AIMoveToEntity*>(m_states.FindState(AIStateId::MoveToEntity)))
    {
        // The goal is stored before the switch, so the state already has it when it starts.
        state->SetTarget(targetId, distance, keepInView);
    }
    GoToState(AIStateId::MoveToEntity);
}

void AIExtensionBase::MoveToPosition(const Vector3& point, bool hold)
{
    if (auto* state =
            dynamic_cast<AIMoveToPosition*>(m_states.FindState(AIStateId::MoveToPosition)))
    {
        state->SetTarget(point, hold);
    }
    GoToState(AIStateId::MoveToPosition);
}

void AIExtensionBase::FollowPath(NavPath& path)
{
    Entity& entity = *GetEntity();
    ControllerInput& input = entity.GetInput();
    if (path.IsEmpty())
    {
        input.ResetSticks();
        return;
    }
    Vector2 stick(0.0f, 0.0f);
    // Released on each pass, so a press made below lasts until the next call only.
    input.Press(kLaneDownButton, false);
    input.Press(kLaneUpButton, false);

    Simulation* simulation = GetSimulation();
    const float skew = simulation != nullptr ? simulation->GetCameraSkew() : 0.0f;
    const float depthOffset = m_physics != nullptr ? m_physics->GetLaneYOffset() : 0.0f;
    const float halfWidth =
        m_physics != nullptr ? m_physics->GetPhysicsTemplate().halfWidth : kLastWaypointTolerance;
    const Vector3& position = entity.GetPosition();
    const int32_t lane = entity.GetLane();
    // Depth still to cover to the waypoint's lane. For lane 2 with y = 2.5 and an offset of 0.5,
    // that is 4 - 2 = 2.
    auto depthTo = [&](const NavWaypoint& w) {
        return static_cast<float>(w.lane) * kAIExtensionBaseLaneSpacing -
               (position.y - depthOffset);
    };

    while (!path.IsEmpty())
    {
        const NavWaypoint& w = path.GetWaypoints().front();
        // The skew shifts x with depth: with skew 0.5, depth 2, waypoint x 10 and entity x 9, dx
        // is 1 + 10 - 9 = 2.
        const float dx = skew * depthTo(w) + w.x - position.x;
        // Waypoints along the way count as reached within half a body width, the final one within
        // its own tolerance. Several can be dropped in one step.
        const float tolerance = m_physics != nullptr && path.GetWaypoints().size() > 1
                                    ? halfWidth
                                    : kLastWaypointTolerance;
        if (std::fabs(dx) < tolerance && lane == w.lane)
        {
            path.PopFront();
            continue;
        }
        break;
    }
    if (!path.IsEmpty())
    {
        const NavWaypoint w = path.GetWaypoints().front();
        const float dy = depthTo(w);
        // Full deflection far away, easing off in proportion to the distance once the product
        // falls below 1.
        stick.x = std::clamp((skew * dy + w.x - position.x) * kStickGain, -1.0f, 1.0f);
        if (lane != w.lane && m_laneChangeTimer <= 0.0f && simulation != nullptr &&
            m_physics != nullptr)
        {
            // The corridor the entity crosses into the waypoint's lane, seen at
            // that lane's depth and started a little behind the body.
            const float x0 = position.x - skew * dy;
            const float back = halfWidth * kCorridorBack;
            // With x0 = 4 and back = 0.5, a waypoint at 10 starts the corridor at 3.5 and one at 1
            // starts it at 4.5.
            const float x1 = w.x > x0 ? x0 - back : x0 + back;
            if (simulation->GetLanes().IsFloorContinuous(w.lane, x1, w.x))
            {
                // A corridor from 3.5 to 10 gives centre 6.75 and half length 3.25.
                const Vector3 centre((w.x + x1) * 0.5f,
                                     static_cast<float>(w.lane) * kAIExtensionBaseLaneSpacing,
                                     position.z);
                const Vector3 half(std::fabs(x1 - w.x) * 0.5f, kCorridorHalfDepth,
                                   kCorridorHalfHeight);
                const uint32_t mask = GetCollisionGroupMask(m_physics->GetCollisionGroup());
                if (!simulation->GetCollisionHistory().Overlaps(centre, half, mask, 0))
                {
                    if (w.lane < lane)
                    {
                        input.Press(kLaneDownButton, true);
                        stick.y = -1.0f;
                    }
                    else
                    {
                        input.Press(kLaneUpButton, true);
                        stick.y = 1.0f;
                    }
                    // Started only on a press, so a blocked corridor is tested again on the next
                    // call, while a granted change waits out the cooldown.
                    m_laneChangeTimer = GetLaneChangeCooldown();
                }
            }
        }
    }
    // Sent even when the lane change was refused, so the entity keeps closing in on x; if the loop
    // emptied the path, this is zero.
    input.SetStick(stick);
}
