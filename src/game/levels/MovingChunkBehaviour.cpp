/*
 * Steps each kind of chunk movement as a small state machine over the position and velocity held
 * by the base class. An update acts on the current state and switches it once a limit in x, z or
 * time is reached. The travelling kinds need SetRange before they are updated, as it works out the
 * accelerations and distances their states compare against; until then their range is empty. The
 * waiting kinds poll CanStart every step they wait, which also refreshes the flag that
 * WantsIndicator reads.
 */
#include "game/levels/MovingChunkBehaviour.h"

#include <algorithm>
#include <cmath>

#include "game/characters/PhysicsExtension.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/LevelHooks.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"

namespace
{

// A time that divides: at least the minimum.
float DividingTime(float time)
{
    // A time of 0 becomes 0.1, so a maximum speed of 6 gives an acceleration of 60 instead of a
    // division by zero.
    return time > MovingChunkBehaviour::kMinTime ? time : MovingChunkBehaviour::kMinTime;
}

// Within [-limit, limit] whatever the sign of the limit from the file.
float ClampSymmetric(float value, float limit)
{
    // A limit of -5 bounds the value to [-5, 5]; with its sign kept, the low bound would lie above
    // the high one.
    const float bound = std::fabs(limit);
    return std::min(std::max(value, -bound), bound);
}

float ClampRange(float value, float a, float b)
{
    // The ends may come in either order, so a range whose end lies left of its start still clamps.
    return std::min(std::max(value, std::min(a, b)), std::max(a, b));
}

// Aboard means on the ground and over a floor segment of this chunk, looked up by the player's
// lane and x. A player in mid-jump does not count, nor does one without a physics extension.
bool IsAboard(Simulation& simulation, const Entity& player, const Chunk& chunk)
{
    const auto* physics =
        dynamic_cast<const PhysicsExtension*>(player.GetExtension(ExtensionType::Physics));
    if (physics == nullptr || !physics->IsOnGround())
    {
        return false;
    }
    return chunk.HasSegment(
        simulation.GetLanes().FindSegment(player.GetLane(), player.GetPosition().x));
}

} // namespace

// The flag tested here is as fresh as the last CanStart, which the updates call only while
// waiting.
bool MovingChunkBehaviour::WantsIndicator() const
{
    if (m_activator != 0 && m_playerAtActivator)
    {
        return false;
    }
    return !IsMoving() && !IsFinished();
}

bool MovingChunkBehaviour::CanStart(SimulationContext& context, Chunk& chunk)
{
    // Cleared before the early returns, so that a missing simulation or activator cannot leave an
    // old true behind.
    m_playerAtActivator = false;
    Simulation* simulation = context.simulation;
    if (simulation == nullptr)
    {
        return false;
    }
    // An activator replaces the test for players aboard altogether: while its entity cannot be
    // found, the chunk does not start, whoever stands on it.
    if (m_activator != 0)
    {
        Entity* entity = simulation->GetEntity(m_activator);
        if (entity == nullptr)
        {
            return false;
        }
        const auto* activator = dynamic_cast<const MovingChunkActivatorHooks*>(
            entity->GetExtension(kMovingChunkActivatorType));
        const bool activated = activator != nullptr && activator->IsActivated();
        // Presence is read whether or not the activator has been used, since the indicator depends
        // on it before the start.
        if (const auto* target =
                FindHooks<ContextTargetHooks>(entity, ExtensionType::ContextTarget))
        {
            m_playerAtActivator = target->IsPlayerPresent();
        }
        return activated;
    }
    const bool everyone = chunk.GetTemplate().allPlayersAboard;
    bool anyAboard = false;
    for (const uint16_t id : simulation->GetPlayerEntityIds())
    {
        const Entity* player = simulation->GetEntity(id);
        if (player == nullptr)
        {
            // An id without an entity is passed over, so it does not hold back a chunk that waits
            // for everyone.
            continue;
        }
        const bool aboard = IsAboard(*simulation, *player, chunk);
        if (everyone && !aboard)
        {
            return false;
        }
        if (!everyone && aboard)
        {
            return true;
        }
        anyAboard = anyAboard || aboard;
    }
    // Reached with everyone set only if no player found was off the chunk. The second test keeps a
    // chunk with no players at all from starting: with two ids and neither entity found, the
    // result is false.
    return everyone && anyAboard;
}

MovingBehaviourRightOnce::MovingBehaviourRightOnce(const ChunkTemplate& chunkTemplate, float startX)
    : MovingChunkBehaviour(startX), m_template(chunkTemplate), m_startX(startX), m_endX(startX)
{
}

void MovingBehaviourRightOnce::SetRange(float startX, float endX)
{
    m_startX = startX;
    m_endX = endX;
    const float max = m_template.maxSpeed;
    m_acceleration = max / DividingTime(m_template.accelerationTime);
    // Negative, because Move adds whatever acceleration it is given.
    m_deceleration = -(max / DividingTime(m_template.decelerationTime));
    // The distances take the times as the file gives them.
    const float accelerationTime = m_template.accelerationTime;
    const float decelerationTime = m_template.decelerationTime;
    // Distance from rest is half the acceleration times the time squared: a maximum speed of 6
    // reached in 2 s gives 3, so from x 10 the speeding up ends at 10 + 6 = 16.
    m_accelerationEndX = startX + accelerationTime * accelerationTime * m_acceleration * 0.5f;
    // Braking from 6 over 3 s gives a deceleration of -2 and a distance of -9 + 18 = 9, so a range
    // that ends at 100 starts braking at 91.
    m_brakingStartX = endX - (decelerationTime * decelerationTime * m_deceleration * 0.5f +
                              max * decelerationTime);
}

void MovingBehaviourRightOnce::Move(float acceleration)
{
    float speed = m_velocity.x + acceleration * kStep;
    // Written as a negated test so that a speed that is not a number also becomes the crawl. The
    // maximum is applied afterwards and wins if it is the smaller.
    if (!(speed > kMinCrawlSpeed))
    {
        speed = kMinCrawlSpeed;
    }
    if (!(speed < m_template.maxSpeed))
    {
        speed = m_template.maxSpeed;
    }
    m_position.x += speed * kStep;
    if (m_position.x < m_startX)
    {
        m_position.x = m_startX;
        speed = 0.0f;
    }
    else if (m_position.x > m_endX)
    {
        // Landing exactly on the end matters: Update compares the position with it to leave
        // Accelerating and to arrive.
        m_position.x = m_endX;
        speed = 0.0f;
    }
    m_velocity.x = speed;
}

void MovingBehaviourRightOnce::Update(SimulationContext& context, Chunk& chunk, bool& signal)
{
    switch (m_state)
    {
    case Waiting:
        if (CanStart(context, chunk))
        {
            m_state = Accelerating;
        }
        break;
    case Accelerating:
        // A range shorter than the speeding-up distance ends at its end x,
        // which must end the speeding up too, or the chunk never arrives.
        if (m_accelerationEndX > m_position.x && m_position.x < m_endX)
        {
            Move(m_acceleration);
        }
        else
        {
            // This step only changes the state; the chunk moves again on the next one.
            m_state = Cruising;
        }
        break;
    case Cruising:
        if (m_brakingStartX > m_position.x)
        {
            m_velocity.x = m_template.maxSpeed;
            Move(0.0f);
        }
        else
        {
            m_state = Braking;
            // Set on this one step, as the state has already moved on by the next update. A range
            // too short to cruise still passes through here, so it signals too.
            signal = true;
        }
        break;
    case Braking:
        Move(m_deceleration);
        // Move leaves a speed of 0 when it clamps to the end; this lifts it to the crawl for the
        // arrival step, and the first update in Arrived clears it.
        if (!(m_velocity.x > kMinCrawlSpeed))
        {
            m_velocity.x = kMinCrawlSpeed;
        }
        if (m_position.x >= m_endX)
        {
            m_state = Arrived;
        }
        break;
    default:
        m_velocity = Vector3();
        break;
    }
}

MovingBehaviourPingPong::MovingBehaviourPingPong(const ChunkTemplate& chunkTemplate, float startX)
    : MovingChunkBehaviour(startX), m_template(chunkTemplate), m_startX(startX), m_endX(startX)
{
}

void MovingBehaviourPingPong::SetRange(float startX, float endX)
{
    m_startX = startX;
    m_endX = endX;
    m_acceleration = m_template.maxSpeed / DividingTime(m_template.accelerationTime);
    const float accelerationTime = m_template.accelerationTime;
    // One distance serves for speeding up and for braking, at both ends. A maximum speed of 6 with
    // a time of 2 s gives 6, so on a range from 0 to 30 the chunk cruises between 6 and 24.
    m_brakingDistance = accelerationTime * accelerationTime * m_acceleration * 0.5f;
}

void MovingBehaviourPingPong::Move(float acceleration, float crawl)
{
    float speed = ClampSymmetric(m_velocity.x + acceleration * kStep, m_template.maxSpeed);
    // Braking, the speed keeps at least the crawl towards the end it brakes
    // for before the step moves it, as a chunk that moves right once does:
    // raised only after the step, a speed braked below one step's braking
    // backs the chunk off from that end for good, never to arrive.
    if (crawl > 0.0f && !(speed > crawl))
    {
        speed = crawl;
    }
    else if (crawl < 0.0f && !(speed < crawl))
    {
        speed = crawl;
    }
    m_velocity.x = speed;
    // Only the position is clamped; the speed survives at an end, and the acceleration of the next
    // leg turns it round.
    m_position.x = ClampRange(m_position.x + speed * kStep, m_startX, m_endX);
}

// Each leg runs the same three states, with signs and ends swapped on the way back. It never asks
// CanStart and leaves the signal alone.
void MovingBehaviourPingPong::Update(SimulationContext&, Chunk&, bool&)
{
    const float max = m_template.maxSpeed;
    const float x = m_position.x;
    if (m_towardsEnd)
    {
        switch (m_state)
        {
        case Accelerating:
            // A range shorter than the speeding-up distance turns at its end.
            if (m_startX + m_brakingDistance > x && x < m_endX)
            {
                Move(m_acceleration);
            }
            else
            {
                m_state = Cruising;
            }
            break;
        case Cruising:
            if (m_endX - m_brakingDistance > x)
            {
                m_velocity.x = max;
                Move(0.0f);
            }
            else
            {
                m_state = Braking;
            }
            break;
        default:
            if (m_endX > x)
            {
                Move(-m_acceleration, kMinCrawlSpeed);
            }
            else
            {
                // The turn takes a step of its own without moving; the way back starts from the
                // end with the small speed left over.
                m_towardsEnd = false;
                m_state = Accelerating;
            }
            break;
        }
        return;
    }
    switch (m_state)
    {
    case Accelerating:
        // The second test turns a chunk on a short range at its start, as the check against the
        // end does on the way out.
        if (x > m_endX - m_brakingDistance && x > m_startX)
        {
            Move(-m_acceleration);
        }
        else
        {
            m_state = Cruising;
        }
        break;
    case Cruising:
        if (x > m_startX + m_brakingDistance)
        {
            m_velocity.x = -max;
            Move(0.0f);
        }
        else
        {
            m_state = Braking;
        }
        break;
    default:
        if (x > m_startX)
        {
            // The positive acceleration slows a leftward speed, while the negative crawl keeps it
            // heading for the start.
            Move(m_acceleration, -kMinCrawlSpeed);
        }
        else
        {
            m_towardsEnd = true;
            m_state = Accelerating;
        }
        break;
    }
}

MovingBehaviourSinking::MovingBehaviourSinking(const ChunkTemplate& chunkTemplate, float startX)
    : MovingChunkBehaviour(startX), m_template(chunkTemplate),
      m_acceleration(chunkTemplate.maxSpeed / DividingTime(chunkTemplate.accelerationTime))
{
}

void MovingBehaviourSinking::Update(SimulationContext& context, Chunk& chunk, bool& signal)
{
    const float max = m_template.maxSpeed;
    switch (m_state)
    {
    case Waiting:
        if (CanStart(context, chunk))
        {
            m_timer = 0.0f;
            m_state = Delay;
        }
        break;
    case Delay:
        m_timer += kStep;
        // The comparison is strict and the timer is raised first, so a delay of 0 passes on the
        // first step in this state.
        if (m_timer > m_template.sinkDelay)
        {
            m_state = Sinking;
            signal = true;
        }
        break;
    case Sinking:
        // Down is negative z, so speeding up subtracts, and the clamp holds the fall at the
        // maximum speed.
        m_velocity.z = ClampSymmetric(m_velocity.z - m_acceleration * kStep, max);
        m_position.z += m_velocity.z * kStep;
        if (m_position.z < kSunkDepth)
        {
            m_position.z = kSunkDepth;
            m_velocity.z = 0.0f;
            // The timer is shared with the sink delay and must restart here, or the resurface
            // delay would be cut short.
            m_timer = 0.0f;
            m_state = Sunk;
        }
        break;
    case Sunk:
        if (m_template.resurfaceDelay > 0.0f)
        {
            m_timer += kStep;
            if (m_timer > m_template.resurfaceDelay)
            {
                m_state = Rising;
            }
        }
        break;
    default:
        m_velocity.z = ClampSymmetric(m_velocity.z + m_acceleration * kStep, max);
        m_position.z += m_velocity.z * kStep;
        if (m_position.z > kRestHeight)
        {
            m_position.z = kRestHeight;
            m_velocity.z = 0.0f;
            // Back at rest height the whole cycle may run again, once CanStart allows it.
            m_state = Waiting;
        }
        break;
    }
}

// All but the resting kind keep a reference to the template, which must outlive them. The
// travelling kinds still need SetRange afterwards.
std::unique_ptr<MovingChunkBehaviour> CreateMovingChunkBehaviour(const ChunkTemplate& chunkTemplate,
                                                                 float startX)
{
    switch (chunkTemplate.movingKind)
    {
    case MovingKind::RightOnce:
        return std::make_unique<MovingBehaviourRightOnce>(chunkTemplate, startX);
    case MovingKind::NotMoving:
        return std::make_unique<MovingBehaviourNotMoving>(startX);
    case MovingKind::PingPong:
        return std::make_unique<MovingBehaviourPingPong>(chunkTemplate, startX);
    case MovingKind::Sinking:
        return std::make_unique<MovingBehaviourSinking>(chunkTemplate, startX);
    default:
        return nullptr;
    }
}
