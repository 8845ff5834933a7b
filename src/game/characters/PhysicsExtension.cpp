/*
 * Moves one entity's body through a simulation step. Steering calls add to a pending acceleration
 * or set the velocity directly; Integrate turns that into a new body position, starting from the
 * entity's position, and LaneMotion bends it toward a depth lane. ResolveFloorContact then settles
 * that position on the floor, handles a fall below the kill height and writes the result back to
 * the entity and the collision history, so it has to run after Integrate. CountRest compares
 * successive results, and SleepsThisStep uses its snapshot to tell whether the step can be
 * skipped. On a copy that is not locally owned, the position comes from the entity, and ground
 * contact, group, motion factor and angle come from the parsed network state.
 */
#include "game/characters/PhysicsExtension.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "game/characters/LocomotionStates.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"

namespace
{
// Five bits carry 0 to 31, enough for the valid groups 0 to 22.
constexpr int32_t kGroupBits = 5;
constexpr int32_t kMotionFactorBits = 8;
constexpr int32_t kAngleBits = 9;
// The centre line of lane n lies at y = 2n, so lane 3 is at y = 6 before any offset.
constexpr float kLaneSpacing = 2.0f;
constexpr float kRandomOffsetMin = 0.03f;
constexpr float kRandomOffsetMax = 0.07f;
// A lane-change test box: thin along x, the lane's depth, a body's height.
const Vector3 kLaneProbeHalfExtents{0.05f, 0.9f, 1.0f};
// A body this wide (half width 1.5) or wider blocks a lane change.
constexpr float kBlockingHalfWidth = 1.5f;

float PhysicsWrapAngle(float angle)
{
    // Already in [0, 2 pi): the remainder would be the angle itself, exactly.
    if (angle >= 0.0f && angle < kTwoPi)
    {
        return angle;
    }
    angle = std::fmod(angle, kTwoPi);
    // fmod keeps the sign of its first argument: -1 stays -1 and becomes about 5.28 here.
    return angle < 0.0f ? angle + kTwoPi : angle;
}

std::unique_ptr<EntityExtensionTemplate> CreatePhysicsTemplate()
{
    return std::make_unique<PhysicsExtensionTemplate>();
}
} // namespace

PhysicsExtensionTemplate::PhysicsExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::Physics)
{
}

void PhysicsExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    // The extension keeps a plain pointer to this template and reads it throughout its life, so
    // the template must outlive it.
    list.push_back(std::make_unique<PhysicsExtension>(&entity, this));
}

void PhysicsExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(std::make_unique<Fall>(&entity));
    machine.AddState(std::make_unique<Land>(&entity));
}

void PhysicsExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // On another version nothing behind the version byte is consumed, so the reader is left just
    // after it.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    // The reads follow the record's order, which differs from the order of the member
    // declarations. Values have different widths, so swapping or dropping one shifts everything
    // after it.
    motionFactor = reader.ReadSingle();
    snapsToLane = reader.ReadBoolean();
    halfWidth = reader.ReadSingle();
    bodyHeight = reader.ReadSingle();
    halfDepth = reader.ReadSingle();
    bounce = reader.ReadSingle();
    collisionGroup = reader.ReadInt32();
    noGravity = reader.ReadBoolean();
    laneOffset = reader.ReadSingle();
    groundAcceleration = reader.ReadSingle();
    runSpeed = reader.ReadSingle();
    groundFriction = reader.ReadSingle();
    keepInsideCameraView = reader.ReadBoolean();
    keepInsideCameraLimits = reader.ReadBoolean();
    spareValue = reader.ReadSingle();
    gravityScale = reader.ReadSingle();
    softLandingTime = reader.ReadSingle();
    hardLandingTime = reader.ReadSingle();
    randomLaneOffset = reader.ReadBoolean();
    tracksSafePoint = reader.ReadBoolean();
    rotationMode = reader.ReadByte();
    rollRadius = reader.ReadSingle();
    stopsOnLanding = reader.ReadBoolean();
}

PhysicsExtension::PhysicsExtension(Entity* entity, const PhysicsExtensionTemplate* physicsTemplate)
    : EntityExtension(ExtensionType::Physics, entity, physicsTemplate), m_template(physicsTemplate)
{
    const Vector3& at = entity->GetPosition();
    m_body.position = at;
    m_body.motionFactor = m_template->motionFactor;
    m_body.collisionGroup = m_template->collisionGroup;
    m_keepInsideView = m_template->keepInsideCameraView;
    m_targetLane = LaneFromY(at.y);
    // With a scale of 1 this is -40, so a free body gains 0.67 of downward speed per step.
    m_gravity = m_template->noGravity ? 0.0f : kGravity * m_template->gravityScale;
    m_acceleration = Vector3(0.0f, 0.0f, m_gravity);
    m_followsLane = m_template->snapsToLane;
    m_laneYOffset = m_template->laneOffset;
    SimulationContext* context = entity->GetSimulationContext();
    // The random offset stands in only for a template offset of exactly 0; an offset set in the
    // template wins. It comes from the simulation context's generator, so without a context the
    // offset stays 0.
    if (m_template->randomLaneOffset && m_template->laneOffset == 0.0f && context != nullptr)
    {
        m_laneYOffset = context->rng.NextRange(kRandomOffsetMin, kRandomOffsetMax);
    }
    m_lastLaneChangeY = at.y;
    UpdateBounds();
}

// Null while the entity has no simulation. The helpers below then give a null pointer, a skew of 0
// or frame 0, so callers must check the pointers but can use the numbers directly.
Simulation* PhysicsExtension::Sim() const
{
    return GetEntity()->GetSimulation();
}

LaneFloor* PhysicsExtension::Lanes() const
{
    Simulation* simulation = Sim();
    return simulation != nullptr ? &simulation->GetLanes() : nullptr;
}

CollisionHistoryWorld* PhysicsExtension::History() const
{
    Simulation* simulation = Sim();
    return simulation != nullptr ? &simulation->GetCollisionHistory() : nullptr;
}

float PhysicsExtension::Skew() const
{
    Simulation* simulation = Sim();
    return simulation != nullptr ? simulation->GetEntityManager().GetActiveSkew() : 0.0f;
}

uint32_t PhysicsExtension::Frame() const
{
    Simulation* simulation = Sim();
    return simulation != nullptr ? simulation->GetFrame() : 0;
}

void PhysicsExtension::OnActivate()
{
    Wake();
    CollisionHistoryWorld* history = History();
    // A handle of 0 means not registered. Testing it keeps a repeated activation from adding a
    // second body to the history.
    if (history == nullptr || m_historyBody != 0)
    {
        return;
    }
    const Vector3& at = GetEntity()->GetPosition();
    // The entity's position is at its feet while the history wants the centre of the box. A height
    // of 1.5 gives 0.75, so a body at z = 0 covers 0 to 1.5.
    const float half = m_template->bodyHeight * 0.5f;
    m_historyBody = history->AddBody(Vector3(at.x, at.y, at.z + half),
                                     Vector3(m_template->halfWidth, m_template->halfDepth, half),
                                     m_body.collisionGroup, GetEntity(), 0);
}

void PhysicsExtension::OnDeactivate()
{
    Wake();
    RemoveCollisionBody();
}

void PhysicsExtension::RemoveCollisionBody()
{
    if (m_historyBody != 0)
    {
        if (CollisionHistoryWorld* history = History())
        {
            history->RemoveBody(m_historyBody);
        }
        // Clearing the handle makes a second call harmless and lets a later OnActivate register
        // the body again.
        m_historyBody = 0;
    }
}

void PhysicsExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                              const GameCamera* /*view*/)
{
    // Counts on the ground too; floor contact, or the sleeping check that stands in for it, sets
    // it back to 0.
    m_airTime += kStep;
}

// The order, bit widths and ranges must match ParseNetState exactly, since the stream holds no
// field markers.
void PhysicsExtension::WriteNetState(BitStreamWriter& writer)
{
    writer.WriteBool(m_onGround);
    writer.WriteUInt(static_cast<uint32_t>(std::clamp(m_body.collisionGroup, 0, 31)), kGroupBits);
    // A negative factor has no real power: it travels as 0.
    const float base = std::max(m_body.motionFactor, 0.0f);
    // A body moving freely (factor 1) is by far the most common: 1 to any
    // power is exactly 1, without the power function.
    const float raised = base == 1.0f ? 1.0f : std::pow(base, kMotionFactorPower);
    // The power 0.6 squeezes large factors so that small ones get finer steps: 32 is sent as 8.
    // The limit of 64 is reached at a factor of 1024, and anything above that arrives as 1024.
    const float sent = std::clamp(raised, 0.0f, kMaxNetMotionFactor);
    writer.WriteQuantizedFloat(sent, kMotionFactorBits, 0.0f, kMaxNetMotionFactor);
    writer.WriteQuantizedFloat(PhysicsWrapAngle(m_angle), kAngleBits, 0.0f, kTwoPi);
}

// Lists the values WriteNetState encodes, before their conversion. A field added to one belongs in
// the other as well.
void PhysicsExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_onGround);
    inputs.Add(m_body.collisionGroup);
    inputs.Add(m_body.motionFactor);
    inputs.Add(m_angle);
}

// Fills only the parsed copy; the body stays as it is until TakeNetState applies it.
void PhysicsExtension::ParseNetState(BitStreamReader& reader)
{
    m_parsed.onGround = reader.ReadBool();
    m_parsed.group = static_cast<int32_t>(reader.ReadUInt32(kGroupBits));
    m_parsed.motionFactor = reader.ReadQuantizedFloat(kMotionFactorBits, 0.0f, kMaxNetMotionFactor);
    m_parsed.angle = reader.ReadQuantizedFloat(kAngleBits, 0.0f, kTwoPi);
}

void PhysicsExtension::TakeNetState()
{
    Wake();
    m_onGround = m_parsed.onGround;
    // Five bits can hold up to 31, so this goes through the range check, which keeps the old group
    // for an invalid number.
    SetCollisionGroup(m_parsed.group);
    // Undoes the power used for sending: 8 raised to 1 / 0.6 is 32 again.
    m_body.motionFactor =
        std::pow(std::max(m_parsed.motionFactor, 0.0f), 1.0f / kMotionFactorPower);
    // Stored apart from the shown angle, which ResolveFloorContact eases toward it, so an update
    // does not make the body jump to a new rotation.
    m_receivedAngle = m_parsed.angle;
}

void PhysicsExtension::SetCollisionGroup(int32_t group)
{
    if (group < 0 || group >= kCollisionGroupCount || group == m_body.collisionGroup)
    {
        return;
    }
    Wake();
    m_body.collisionGroup = group;
    // The history holds its own copy of the group. Changing just the body's would leave history
    // queries filtering by the old one.
    if (m_historyBody != 0)
    {
        if (CollisionHistoryWorld* history = History())
        {
            history->SetGroup(m_historyBody, group);
        }
    }
}

bool PhysicsExtension::KeepsInsideCameraView() const
{
    // Reads the switchable member rather than the template's flag, unlike the camera limits below,
    // which follow the template alone.
    return m_keepInsideView && !GetEntity()->IsDead() && IsLocallyOwned();
}

bool PhysicsExtension::KeepsInsideCameraLimits() const
{
    return m_template->keepInsideCameraLimits && !GetEntity()->IsDead() && IsLocallyOwned();
}

bool PhysicsExtension::AvoidsFloorGaps() const
{
    return IsLocallyOwned() && (m_body.collisionGroup == 2 || m_body.collisionGroup == 11);
}

bool PhysicsExtension::CollidesWith(const PhysicsExtension& other) const
{
    return CollisionGroupsCollide(m_body.collisionGroup, other.m_body.collisionGroup);
}

int32_t PhysicsExtension::GetBodyLane() const
{
    return GetEntity()->GetLane();
}

// The bounds are derived from the position, so they have to be refreshed after it changes and
// before anyone compares bodies by them.
void PhysicsExtension::UpdateBounds()
{
    m_body.minX = m_body.position.x - m_template->halfWidth;
    m_body.maxX = m_body.position.x + m_template->halfWidth;
}

// Works in x + skew * y, so that sliding along a skewed edge is allowed. The limit is the entity's
// own position, still that of the previous step. With skew 0.5 and the entity at (10, 2) the limit
// is 11; a body at the left edge heading for (9, 2) measures 10 and is put back to x = 10.
// Movement away from the edge passes.
void PhysicsExtension::ApplyCameraEdge(Vector3& position) const
{
    if (m_cameraEdge == kEdgeNone)
    {
        return;
    }
    const float s = Skew();
    const Vector3& e = GetEntity()->GetPosition();
    const float limit = e.x + s * e.y;
    const float screenX = position.x + s * position.y;
    if ((m_cameraEdge == kEdgeLeft && screenX < limit) ||
        (m_cameraEdge == kEdgeRight && screenX > limit))
    {
        position.x = limit - s * position.y;
    }
}

void PhysicsExtension::Integrate()
{
    if (!m_body.enabled)
    {
        return;
    }
    Entity* entity = GetEntity();
    if (!IsLocallyOwned())
    {
        m_body.position = entity->GetPosition();
        m_changingLane = false;
        UpdateBounds();
        return;
    }
    // Kept because the pending acceleration is reset below, while CountRest must still compare
    // what this step used.
    m_integratedAcceleration = m_acceleration;
    // The factor acts as a switch here: above 0 the full acceleration applies, whatever its size;
    // otherwise the velocity is cleared and just the floor chunk can carry the body.
    if (m_body.motionFactor > 0.0f)
    {
        m_body.velocity = m_body.velocity + m_acceleration * kStep;
    }
    else
    {
        m_body.velocity = Vector3();
    }
    Vector3 chunkVelocity;
    // The owner is set on grounded steps and not cleared in the air, so a body that leaves a
    // moving chunk is still carried by it until it lands again.
    if (m_floorOwner >= 0)
    {
        if (Simulation* simulation = Sim())
        {
            chunkVelocity = simulation->GetChunkVelocity(m_floorOwner);
        }
    }
    // Starts from the entity, not from the body's last position, so a position given to the entity
    // between steps takes effect. The velocity was updated first, so gravity already pulls a
    // standing body slightly below its floor, which ResolveFloorContact recognises as contact.
    m_body.position = entity->GetPosition() + m_body.velocity * kStep + chunkVelocity * kStep;
    // Steering lasts one step: ApproachVelocity has to be called again before each integration to
    // keep its effect.
    m_acceleration = Vector3(0.0f, 0.0f, m_gravity);
    LaneMotion();
    UpdateBounds();
}

void PhysicsExtension::LaneMotion()
{
    Entity* entity = GetEntity();
    const Vector3& at = entity->GetPosition();
    Vector3& p = m_body.position;
    LaneFloor* lanes = Lanes();
    // The ground flag is the one from the last floor contact. A launch clears both flags, so the
    // body flies free of its lane until it lands and the template's setting returns.
    if (m_onGround)
    {
        m_followsLane = m_template->snapsToLane;
    }
    if (m_followsLane)
    {
        if (m_changingLane)
        {
            const float target =
                static_cast<float>(m_targetLane) * kLaneSpacing + m_template->laneOffset;
            // f is the share of a full step still needed, signed by direction. A change lasting
            // 0.4 s moves 0.083 per step; with 0.05 left f is 0.6, and the body arrives on the
            // target without overshooting.
            const float f = std::clamp((target - p.y) / m_laneChangeRate, -1.0f, 1.0f);
            p.x += m_laneChangeXRate * f;
            p.y += m_laneChangeRate * f;
            if (entity->GetLane() != m_targetLane && lanes != nullptr)
            {
                const int32_t reached = LaneFromY(p.y);
                // A missing floor counts only for a grounded body, so one in the air may cross a
                // gap.
                const bool noFloor = !lanes->HasWalkableFloorAt(reached, p.x) && m_onGround;
                const bool wall = lanes->FloorHeight(reached, p.x) > p.z + kStepHeight;
                // The step starts from the entity's position, so a body that was pushed back since
                // the last step shows almost no progress here even though it moved this time.
                const bool stuck = std::fabs(p.y - m_lastLaneChangeY) < kStuckDistance;
                if (noFloor || wall || stuck)
                {
                    // Takes back the whole step and heads for the lane the entity is still in. As
                    // the target then equals the entity's lane, the checks above are skipped on
                    // the way back and cannot refuse it again.
                    p = at;
                    const GlobalSettingsTemplate* settings = GetGlobalSettings();
                    StartLaneChange(entity->GetLane(),
                                    settings != nullptr ? settings->laneChangeTime : 0.4f);
                }
            }
            m_lastLaneChangeY = p.y;
            // Less than a full step means the target was reached. The frame noted here starts the
            // cooldown that CanChangeLane checks.
            if (std::fabs(f) < 1.0f)
            {
                m_lastLaneChangeFrame = Frame();
                m_changingLane = false;
            }
        }
        else
        {
            // The depth is set outright, so a y velocity has no effect on a lane follower that is
            // not changing lane.
            p.y = static_cast<float>(entity->GetLane()) * kLaneSpacing + m_laneYOffset;
        }
        ApplyCameraEdge(p);
    }
    else if ((m_body.collisionGroup == 2 || m_body.collisionGroup == 11) && lanes != nullptr)
    {
        const int32_t lane = LaneFromY(p.y);
        // A free body of these groups loses its x and y movement when it would enter a lane with a
        // non-zero surface type or no walkable floor. Its z is kept, so it goes on rising or
        // falling.
        if (lane != entity->GetLane() &&
            (lanes->SurfaceTypeAt(lane, p.x) != 0 || !lanes->HasWalkableFloorAt(lane, p.x)))
        {
            p.x = at.x;
            p.y = at.y;
        }
    }
}

bool PhysicsExtension::CanChangeLane(int32_t targetLane) const
{
    Entity* entity = GetEntity();
    const int32_t lane = entity->GetLane();
    if (std::abs(lane - targetLane) != 1)
    {
        return false;
    }
    const GlobalSettingsTemplate* settings = GetGlobalSettings();
    const float cooldown = settings != nullptr ? settings->laneChangeCooldown : 0.15f;
    // With a cooldown of 0.15 s, 8 frames since the last change (0.133 s) refuse and 10 frames
    // (0.167 s) pass.
    if (static_cast<float>(Frame() - m_lastLaneChangeFrame) * kStep < cooldown)
    {
        return false;
    }
    LaneFloor* lanes = Lanes();
    if (lanes == nullptr)
    {
        return false;
    }
    const Vector3& at = entity->GetPosition();
    const float s = Skew();
    // The arrival point, moved in x so that x + skew * y stays the same, as StartLaneChange does.
    // With skew 0.5, going from lane 1 at x = 10 to lane 2 arrives at x = 9, y = 4: both ends
    // measure 11.
    const Vector3 q(at.x + s * static_cast<float>(lane - targetLane) * kLaneSpacing,
                    static_cast<float>(targetLane) * kLaneSpacing, at.z);
    if (lanes->SurfaceTypeAt(lane, at.x) != 0)
    {
        return false;
    }
    if (m_onGround && !lanes->HasWalkableFloorAt(targetLane, q.x))
    {
        return false;
    }
    // Tests the target lane at the arrival point and at half the sideways shift, because the body
    // enters that lane before it has finished moving in x.
    if (!lanes->IsNotBlockedAt(targetLane, q.x) ||
        !lanes->IsNotBlockedAt(targetLane, (at.x + q.x) * 0.5f))
    {
        return false;
    }
    // The same height limit as the wall test in LaneMotion, so a change is not granted just to be
    // turned back by that test.
    if (lanes->FloorHeight(targetLane, q.x) > at.z + kStepHeight)
    {
        return false;
    }
    if (const CollisionHistoryWorld* history = History())
    {
        // Only groups this body collides with are considered, and the widest overlap decides:
        // narrower bodies do not stop the change.
        const float widest = history->LargestOverlapHalfWidth(
            q, kLaneProbeHalfExtents, GetCollidingGroupsMask(m_body.collisionGroup), 0);
        if (widest >= kBlockingHalfWidth)
        {
            return false;
        }
    }
    return true;
}

bool PhysicsExtension::TryChangeLane(int32_t targetLane, float duration)
{
    if (!CanChangeLane(targetLane))
    {
        return false;
    }
    StartLaneChange(targetLane, duration);
    return true;
}

void PhysicsExtension::StartLaneChange(int32_t targetLane, float duration)
{
    Wake();
    m_targetLane = targetLane;
    m_changingLane = true;
    // A duration of 0 or less crosses the whole lane in one step.
    m_laneChangeRate = duration > 0.0f ? kStep * kLaneSpacing / duration : kLaneSpacing;
    // Moves x against y by the skew, so the body keeps its place across the skewed view.
    // LaneMotion supplies the direction through the sign of f.
    m_laneChangeXRate = -(Skew() * m_laneChangeRate);
    // Gives the stuck test a starting point; a value left from an earlier change could end this
    // one on its first step.
    m_lastLaneChangeY = GetEntity()->GetPosition().y;
}

void PhysicsExtension::ApproachVelocity(float targetX, float targetY, float limit)
{
    // A negative limit would give clamp a lower bound above its upper one, which is undefined.
    const float bound = std::fabs(limit);
    const Vector3 before = m_acceleration;
    // Adds to the pending acceleration, so several calls in one step sum up. From rest toward 3
    // with a limit of 50, 180 would be needed; the clamp leaves 50, a gain of 0.83 in this step.
    m_acceleration.x += std::clamp((targetX - m_body.velocity.x) / kStep, -bound, bound);
    m_acceleration.y += std::clamp((targetY - m_body.velocity.y) / kStep, -bound, bound);
    // A brake on a body that stands still adds nothing and leaves it asleep.
    if (!(m_acceleration == before))
    {
        Wake();
    }
}

void PhysicsExtension::SetGravityFactor(float factor)
{
    Wake();
    m_gravity = m_template->noGravity ? 0.0f : kGravity * m_template->gravityScale * factor;
    // Replaces the pending acceleration, dropping any steering already added this step, so call
    // this before ApproachVelocity. The factor applies to the template's gravity and does not
    // build on an earlier factor.
    m_acceleration = Vector3(0.0f, 0.0f, m_gravity);
}

bool PhysicsExtension::LaunchToward(const Vector3& target, float t)
{
    // Written as a negation so that a NaN time is refused as well.
    if (!(t > 0.0f))
    {
        return false;
    }
    Wake();
    const Vector3& at = GetEntity()->GetPosition();
    // The ground flag must go too, or the next LaneMotion would return the body to its lane at
    // once.
    m_onGround = false;
    m_followsLane = false;
    // Solves 0 = z + v * t + g * t * t / 2 for v; the target's z is not used. From z = 0 with
    // gravity -40 and t = 0.5 the upward speed is 10, and a target 3 away in x gives 6. It uses
    // the gravity in force now, so a gravity factor has to be set beforehand.
    m_body.velocity = Vector3((target.x - at.x) / t, (target.y - at.y) / t,
                              (-at.z - m_gravity * 0.5f * t * t) / t);
    return true;
}

// Decides both whether RecordPosition is told to keep past positions and whether the body is
// barred from sleeping. An entity without a template counts as an object.
bool PhysicsExtension::KeepsHistory() const
{
    const EntityTemplate* entityTemplate = GetEntity()->GetTemplate();
    const int32_t kind = entityTemplate != nullptr ? entityTemplate->GetKind() : EntityKind::Object;
    return IsLocallyOwned() && kind != EntityKind::Player && kind != EntityKind::Object;
}

void PhysicsExtension::ResolveFloorContact()
{
    Entity* entity = GetEntity();
    const bool local = IsLocallyOwned();
    LaneFloor* lanes = Lanes();
    Vector3& p = m_body.position;
    Vector3& v = m_body.velocity;
    const int32_t lane = entity->GetLane();
    if (local && m_template->tracksSafePoint && lanes != nullptr)
    {
        int32_t flags = 0;
        // Remembers the latest spot over floor that is neither blocked nor unsafe. Ground contact
        // is not required, so a jump over good floor updates it too.
        if (lanes->IsOnFloor(lane, p.x, flags) &&
            (flags & (LaneFloor::kFlagBlocked | LaneFloor::kFlagUnsafe)) == 0)
        {
            m_safeLane = lane;
            m_safeX = p.x;
            m_safeSegment = lanes->FindSegment(lane, p.x);
        }
    }
    bool floorFound = false;
    if (!m_body.enabled)
    {
        // A disabled body follows its entity and drops any velocity and steering, so nothing
        // builds up to be released when it is enabled again.
        p = entity->GetPosition();
        v = Vector3();
        m_acceleration = Vector3(0.0f, 0.0f, m_gravity);
    }
    else
    {
        float queryValue = 0.0f;
        float bounceFactor = 0.0f;
        float height = LaneFloor::kNoFloorHeight;
        Vector3 normal(0.0f, 0.0f, 1.0f);
        int32_t owner = -1;
        const bool found = !m_fallsThroughFloor && lanes != nullptr &&
                           lanes->Query(lane, p.x, queryValue, bounceFactor, height, normal, owner);
        floorFound = found;
        if (local)
        {
            // The order matters: a held body counts as grounded even without floor, and a rising
            // one as airborne even below the floor height. Between the floor and 0.1 above it no
            // branch applies and the previous state stays, so a body on a downward slope does not
            // flicker between ground and air.
            if (m_body.motionFactor == 0.0f)
            {
                m_onGround = true;
            }
            else if (!found || v.z > 0.0f)
            {
                m_onGround = false;
            }
            else if (height > p.z)
            {
                m_onGround = true;
            }
            else if (p.z > height + kAirborneHeight)
            {
                m_onGround = false;
            }
            if (m_onGround)
            {
                if (m_template->stopsOnLanding)
                {
                    // From the next step on Integrate clears the velocity, and the first test
                    // above keeps the body grounded.
                    m_body.motionFactor = 0.0f;
                }
                m_floorOwner = owner;
            }
        }
        // Not limited to the owner: a peer's copy snaps to the floor here using the received
        // ground flag.
        if (m_onGround && !m_template->noGravity && found)
        {
            m_floorNormal = normal;
            m_airTime = 0.0f;
            p.z = height;
            if (v.z < 0.0f)
            {
                m_landingSpeed = v.z;
                // A fall at -12 with bounce 0.1 and a floor factor of 1 gives 1.2 upward. At
                // gravity -40 a rebound lifts off only above about 0.67, since the next step's
                // gravity takes that much; a smaller one ends in contact again.
                v.z = -(m_template->bounce * v.z * bounceFactor);
            }
        }
        if (local)
        {
            const GlobalSettingsTemplate* settings = GetGlobalSettings();
            const float killHeight = settings != nullptr ? settings->killHeight : -10.0f;
            if (killHeight > p.z)
            {
                bool respawned = false;
                // A living entity that tracks a safe point pays the damage and returns there. A
                // dead one, one without tracking or one whose safe point cannot be used is
                // removed.
                if (!entity->IsDead() && m_template->tracksSafePoint)
                {
                    Simulation* simulation = Sim();
                    const float fallDamage =
                        simulation != nullptr ? simulation->GetFallDamage() : 0.0f;
                    entity->GetPools().Change(PoolId::Health, PoolChangeMode::Add, -fallDamage, 0);
                    respawned = RespawnAtSafePoint();
                }
                if (!respawned)
                {
                    if (Simulation* simulation = Sim())
                    {
                        // The code below still uses the entity, so removal must not destroy it on
                        // the spot.
                        simulation->RemoveEntity(entity->GetId());
                    }
                }
            }
            // Mode 0 resets the angle, mode 1 keeps it but stops the spin, and mode 2 rolls with
            // the speed: 2 along x at radius 0.5 gives 4 radians per second. Any other mode, and a
            // body in the air, keeps its spin.
            if (m_onGround)
            {
                if (m_template->rotationMode == 0)
                {
                    m_angle = 0.0f;
                    m_angularSpeed = 0.0f;
                }
                else if (m_template->rotationMode == 1)
                {
                    m_angularSpeed = 0.0f;
                }
                else if (m_template->rotationMode == 2 && m_template->rollRadius > 0.0f)
                {
                    m_angularSpeed = v.x / m_template->rollRadius;
                }
            }
            m_angle = PhysicsWrapAngle(m_angle + m_angularSpeed * kStep);
        }
        else
        {
            m_angle = SmoothTowardAngle(m_receivedAngle, m_angle, kAngleSmoothing);
        }
    }
    // Applied again because the position may have changed since Integrate. It must come before
    // SetPosition: afterwards the limit would be the new position itself and hold nothing back.
    ApplyCameraEdge(p);
    entity->SetPosition(p);
    if (m_historyBody != 0)
    {
        if (CollisionHistoryWorld* history = History())
        {
            history->RecordPosition(m_historyBody,
                                    Vector3(p.x, p.y, p.z + m_template->bodyHeight * 0.5f),
                                    KeepsHistory());
        }
    }
    UpdateBounds();
    if (local)
    {
        CountRest(floorFound);
    }
    else
    {
        m_restSteps = 0;
    }
}

void PhysicsExtension::CountRest(bool floorFound)
{
    // Only what nothing else in the step touches may sleep: a body that
    // pushes nobody (so the overlap pass has nothing to do with it), keeps no
    // history of its own, tracks no safe point and stands on its floor.
    LaneFloor* lanes = Lanes();
    const bool mayRest = floorFound && m_onGround && m_body.enabled && !m_changingLane &&
                         !m_template->noGravity && !m_template->tracksSafePoint &&
                         !m_fallsThroughFloor && lanes != nullptr &&
                         GetCollidingGroupsMask(m_body.collisionGroup) == 0 && !KeepsHistory();
    if (!mayRest)
    {
        m_restSteps = 0;
        return;
    }
    RestState now;
    now.position = m_body.position;
    now.velocity = m_body.velocity;
    // The value used by the integration, as the pending one has already been reset to gravity and
    // would hide steering.
    now.acceleration = m_integratedAcceleration;
    now.floorNormal = m_floorNormal;
    now.motionFactor = m_body.motionFactor;
    now.angle = m_angle;
    now.angularSpeed = m_angularSpeed;
    now.landingSpeed = m_landingSpeed;
    now.floorOwner = m_floorOwner;
    now.collisionGroup = m_body.collisionGroup;
    now.cameraEdge = m_cameraEdge;
    now.lane = GetEntity()->GetLane();
    // Storing the version lets the sleeping check notice a changed floor by comparing one number,
    // without a floor query.
    now.laneVersion = lanes->GetLaneVersion(now.lane);
    now.contactFlags = m_body.contactFlags;
    now.followsLane = m_followsLane;
    if (!(now == m_rest))
    {
        m_rest = now;
        m_restSteps = 0;
        return;
    }
    // The step that left the body as the one before did will do so again
    // for as long as nothing it reads changes.
    if (++m_restSteps >= kRestSteps && s_sleepingAllowed)
    {
        m_asleep = true;
    }
}

bool PhysicsExtension::SleepsThisStep()
{
    if (!m_asleep)
    {
        return false;
    }
    const Entity* entity = GetEntity();
    const LaneFloor* lanes = Lanes();
    // An entity still where its body came to rest stands in the lane it
    // rested in.
    if (!(entity->GetPosition() == m_body.position) || lanes == nullptr ||
        lanes->GetLaneVersion(m_rest.lane) != m_rest.laneVersion ||
        m_cameraEdge != m_rest.cameraEdge || !IsLocallyOwned())
    {
        Wake();
        return false;
    }
    // What the floor contact of a body standing on its floor does to it.
    m_airTime = 0.0f;
    return true;
}

bool PhysicsExtension::RespawnAtSafePoint()
{
    Wake();
    bool found = false;
    LaneFloor* lanes = Lanes();
    // The lane is -1 until a safe spot has been recorded; then, as when the segment cannot supply
    // a point, the caller is told it failed.
    if (lanes != nullptr && m_safeLane >= 0)
    {
        Vector3 point;
        if (lanes->ClampToSegment(m_safeLane, m_safeSegment, m_safeX, 3.0f * m_template->halfWidth,
                                  point))
        {
            // Moves only the body. The entity follows when ResolveFloorContact writes the position
            // back; called outside it, the next Integrate would start from the entity's old place.
            m_body.position = point;
            found = true;
        }
    }
    m_body.velocity.x = 0.0f;
    m_body.velocity.z = 0.0f;
    if (found)
    {
        GetEntity()->RequestState(EntityStateId::kIdle, EntityState::kDefaultParam);
    }
    return found;
}

ExtensionTemplateCreator GetPhysicsExtensionTemplateCreator()
{
    return &CreatePhysicsTemplate;
}
