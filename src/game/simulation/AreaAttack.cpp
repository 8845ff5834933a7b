/*
 * Sweeps boxes along lanes in timed pulses to deal damage, and shares the start of such attacks
 * between peers. The manager's Update drives its live attacks; a sweep spawns pulses and moves
 * their segments, and a segment queries the collision history and hands what it finds to
 * HitEntity, which queues the blow on the target. The sweep owns one hit set per pulse, shared by
 * that pulse's segments, so an entity takes at most one blow from a pulse. Locally owned starts
 * are also kept as records for Write; a receiving peer parses them with ReadBlock and plays them
 * with ApplyBlock.
 */
#include "game/simulation/AreaAttack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EventPlayer.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"

namespace
{
// One Update counts as this much time for pulse timers and events, however long it really took.
// Segments move by a distance per Update, so they depend on the same rate.
constexpr float kAreaAttackStep = 1.0f / 60.0f;
// Lane 3 is centred on Y 6. The sweep's half width of 1 is half this spacing, so neighbouring
// lanes touch without a gap.
constexpr float kAreaAttackLaneSpacing = 2.0f;
constexpr float kMinTrailSpacing = 0.1f;
constexpr int32_t kRagdollState = 9;
constexpr int32_t kBlockerGroup = 1;
// Writer and reader share these widths, so a change alters the stream for both. Four bits can
// count up to 15 records, which is the ceiling for kMaxSentRecords.
constexpr int32_t kAreaAttackCounterBits = 16;
constexpr int32_t kAreaAttackCountBits = 4;
constexpr int32_t kSideBits = 2;
constexpr int32_t kLifetimeEvent = 1;

int32_t g_segmentCounter = 0;

// One list shared by every segment's query.
std::vector<CollisionHit>& QueryResults()
{
    // Static so that its storage is reused from query to query. Nothing called while a segment
    // walks the list may start another segment's query, which would replace the hits under the
    // loop.
    static std::vector<CollisionHit> results;
    return results;
}

// Multiplied on the left, it flips the frame's first axis and leaves its position alone. Effects
// of a left-facing sweep use it.
const Matrix kMirror(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                     0.0f, 0.0f, 1.0f);

Vector3 NormalizeOrKeep(const Vector3& v)
{
    // A zero vector comes back unchanged, which avoids a division by zero.
    const float length = Length3(v);
    return length > 0.0f ? v / length : v;
}
} // namespace

// The hit set is borrowed and must outlive the segment. The sign of the step comes from start and
// end alone: from 10 to 4 with a stepDistance of 0.5, or of -0.5, the step is -0.5. The trail
// spacing is held at 0.1 or more, so that the trail loop makes progress.
AreaAttackSweepSegment::AreaAttackSweepSegment(Simulation* simulation, std::set<uint16_t>* hitSet,
                                               const AreaAttackDescription& description,
                                               int32_t side, uint16_t attackerId, uint8_t facing,
                                               int32_t lane, float start, float end, float z,
                                               int32_t historyOffset)
    : m_simulation(simulation), m_hitSet(hitSet), m_side(side), m_attackerId(attackerId),
      m_facing(facing), m_lane(lane), m_previousFront(start), m_front(start),
      m_step(start < end ? std::fabs(description.stepDistance)
                         : -std::fabs(description.stepDistance)),
      m_start(start), m_bottom(z + description.bottom), m_end(end), m_top(z + description.top),
      m_stopAtBlockers(description.stopAtBlockers), m_maxHitsPerLane(description.maxHitsPerLane),
      m_trailEvent(description.trailEvent),
      m_trailSpacing(description.trailSpacing > kMinTrailSpacing ? description.trailSpacing
                                                                 : kMinTrailSpacing),
      m_trailValue(description.trailValue), m_loopEvent(description.loopEvent),
      m_loopValue(description.loopValue), m_trailNext(start), m_historyOffset(historyOffset)
{
    // Ids run from 0 to 65534 and then repeat. They let one event player tell apart segments that
    // play the same event.
    g_segmentCounter = (g_segmentCounter + 1) % 65535;
    m_instanceId = g_segmentCounter;
}

// Returns true while the segment still has a way to go; the sweep removes it on false. On the
// update that ends the run, the hits and the effects are still handled.
bool AreaAttackSweepSegment::Update(AreaAttackObject& attack)
{
    if (m_finished == 0)
    {
        // This is the front from two updates back, so boxes overlap: from 0 with a step of 1 they
        // cover 0 to 1, 0 to 2, then 1 to 3. The hit set keeps the overlap from striking an entity
        // twice.
        const float old = m_previousFront;
        m_previousFront = m_front;
        m_front += m_step;
        // A step of nothing (a run of no length) would never arrive.
        if ((m_step < 0.0f && m_front < m_end) || (m_step > 0.0f && m_front > m_end) ||
            m_step == 0.0f || !std::isfinite(m_front))
        {
            // The last box stops exactly at the end: with end 10 and step 3, the front goes from 9
            // to 10, not 12. A front that lands right on the end is not past it, so the run closes
            // one update later.
            m_front = m_end;
            m_finished = 1;
        }
        // The box spans from the old front to the new one: 4 and 6 give centre 5 and half length
        // 1. The fabs calls keep half sizes positive when the sweep runs left.
        const Vector3 centre((m_front + old) * 0.5f,
                             static_cast<float>(m_lane) * kAreaAttackLaneSpacing,
                             (m_bottom + m_top) * 0.5f);
        const Vector3 half(std::fabs(m_front - old) * 0.5f, 1.0f,
                           std::fabs(m_bottom - m_top) * 0.5f);
        std::vector<CollisionHit>& results = QueryResults();
        // The direction flag asks for hits in the order the front meets them, which decides who is
        // struck when the hit limit cuts the loop short. The offset picks the moment in the
        // history that is searched.
        m_simulation->GetCollisionHistory().QueryBoxSorted(
            centre, half, GetAttackHitMask(m_side), m_front >= old, results, m_historyOffset);
        for (const CollisionHit& hit : results)
        {
            Entity* entity = hit.entity;
            // HitEntity uses the entity without a check, so hits that carry none must end here.
            if (entity == nullptr)
            {
                continue;
            }
            const uint16_t id = entity->GetId();
            // The attacker's own body is where a sweep starts (players share
            // the blocker group): it neither stops the run nor takes the hit.
            if (id == m_attackerId)
            {
                continue;
            }
            if (m_stopAtBlockers)
            {
                // Only read: a body asleep in the sweep's way stays asleep.
                const auto* body =
                    dynamic_cast<PhysicsBodyStep*>(entity->GetExtension(ExtensionType::Physics));
                if (body != nullptr && body->GetStepState().collisionGroup == kBlockerGroup)
                {
                    // Ends the run after this update but does not leave the loop: the blocker
                    // itself and the other hits in this box can still be struck.
                    m_finished = 1;
                }
            }
            // Comes after the blocker test, so a blocker already struck from another lane still
            // stops this one.
            if (m_hitSet->count(id) != 0)
            {
                continue;
            }
            // A refused entity is neither counted nor remembered, so a later box of the same pulse
            // may still strike it, for instance once it has left the ragdoll state.
            if (attack.HitEntity(hit, m_facing))
            {
                ++m_hitCount;
                m_hitSet->insert(id);
                // The count belongs to this segment. An attack that runs both ways has two
                // segments in a lane, each with its own limit.
                if (m_hitCount >= m_maxHitsPerLane)
                {
                    m_finished = 1;
                    break;
                }
            }
        }
        // Reached after the break as well. Clearing keeps entity pointers from lingering in the
        // shared list.
        results.clear();
    }
    // Also runs on the finishing update, so that the trail catches up with the end and the loop
    // event is stopped.
    UpdateEffects(attack);
    return m_finished == 0;
}

void AreaAttackSweepSegment::UpdateEffects(AreaAttackObject& attack)
{
    // There is no player when the owner had no template or its template had no events; the sweep
    // then does its damage without effects.
    EventPlayer* player = attack.GetEventPlayer();
    if (player == nullptr)
    {
        return;
    }
    const Matrix& frame = attack.GetEffectFrame();
    const float laneY = static_cast<float>(m_lane) * kAreaAttackLaneSpacing;
    // The trail needs the attacker to be still in the simulation. The loop event below does not,
    // so it carries on to the end of the run.
    if (m_trailEvent != 0 && m_simulation->GetEntity(attack.GetAttackerId()) != nullptr)
    {
        // True while the front has passed the next trail position, in either direction. From 0
        // towards 10 with spacing 2 and the front at 5, events fire at 0, 2 and 4, and the next
        // waits at 6.
        const auto behind = [this]
        {
            return (m_end < m_start && m_front < m_trailNext) ||
                   (m_end > m_start && m_trailNext < m_front);
        };
        // Bounded by the run's length over the spacing, whatever the data.
        int32_t guard = static_cast<int32_t>(std::fabs(m_end - m_start) / m_trailSpacing) + 2;
        while (behind() && guard-- > 0)
        {
            Matrix source = WithTranslation(frame, Vector3(m_trailNext, laneY, m_bottom));
            // The target lies one full run length ahead of the source, so it passes the sweep's
            // end for all but the first trail event.
            const Matrix target =
                WithTranslation(frame, Vector3(m_trailNext + (m_end - m_start), laneY, m_bottom));
            if (m_facing == 0)
            {
                source = Matrix44Multiply(kMirror, source);
            }
            player->FireEventSourceTarget(m_trailEvent, source, Vector3::Zero, target,
                                          Vector3::Zero, m_trailValue, m_instanceId);
            // Moves by the spacing and not to the front, so the gaps stay even however far the
            // front jumps in an update.
            m_trailNext += m_start > m_end ? -m_trailSpacing : m_trailSpacing;
        }
    }
    if (m_loopEvent != 0)
    {
        if (m_finished == 0)
        {
            const Matrix target = WithTranslation(frame, Vector3(m_front, laneY, m_bottom));
            const Matrix source = m_facing == 0 ? Matrix44Multiply(kMirror, target) : target;
            // Start, update and stop must carry the same event and instance id, or the player
            // could not match them. A segment that finishes on its first update never starts the
            // loop.
            if (m_loopStarted == 0)
            {
                player->StartEventSourceTarget(m_loopEvent, source, Vector3::Zero, target,
                                               Vector3::Zero, m_loopValue, m_instanceId);
                m_loopStarted = 1;
            }
            else
            {
                player->UpdateEventSourceTarget(m_loopEvent, source, Vector3::Zero, target,
                                                Vector3::Zero, m_loopValue, m_instanceId);
            }
        }
        else if (m_loopStarted != 0)
        {
            player->StopEvent(m_loopEvent, m_instanceId);
            m_loopStarted = 0;
        }
    }
}

AreaAttackObject::AreaAttackObject(Simulation* simulation, const AreaAttackDescription& description,
                                   const Vector3& position, bool facingRight, uint16_t attackerId,
                                   int32_t side, const AreaAttackOwner& owner)
    : m_simulation(simulation), m_description(description), m_position(position),
      m_facingRight(facingRight ? 1 : 0), m_attackerId(attackerId), m_side(side)
{
    if (owner.entityTemplate != nullptr && !owner.entityTemplate->GetEvents().GetEvents().empty())
    {
        // The player is given the address of the template's event list, so the template has to
        // outlive this attack.
        m_eventPlayer = std::make_unique<EventPlayer>(&owner.entityTemplate->GetEvents(),
                                                      &simulation->GetRumble());
        m_ownerTransform = MatrixTranslationVector(owner.position);
    }
    const Vector3 up = NormalizeOrKeep(owner.floorNormal);
    // Lays the X axis onto the floor, so that effects follow a slope. With up (0, 0, 1) the result
    // is (1, 0, 0); with up (-0.6, 0, 0.8) it is (0.8, 0, 0.6). The frame's rows are this axis,
    // the floor normal and the cross of the two, then the owner's position.
    const Vector3 along = NormalizeOrKeep(Cross3(up, Cross3(Vector3(1.0f, 0.0f, 0.0f), up)));
    const Vector3 third = NormalizeOrKeep(Cross3(along, up));
    m_effectFrame =
        Matrix(along.x, along.y, along.z, 0.0f, up.x, up.y, up.z, 0.0f, third.x, third.y, third.z,
               0.0f, owner.position.x, owner.position.y, owner.position.z, 1.0f);
}

// Defined here, where EventPlayer is a complete type, because the owning pointer needs that to
// delete it.
AreaAttackObject::~AreaAttackObject() = default;

// Returns whether the blow counts. On false the segment leaves its hit count and the pulse's hit
// set as they were.
bool AreaAttackObject::HitEntity(const CollisionHit& hit, uint8_t facing)
{
    Entity* target = hit.entity;
    if (target->IsInState(EntityStateId::kDeath) ||
        (!m_description.hitsRagdolled && target->IsInState(kRagdollState)))
    {
        return false;
    }
    // A copy, because the scaling depends on the target and must not build up from one victim to
    // the next. If the attacker has gone, the damage goes out unscaled.
    DamageList damage = m_description.damage;
    if (Entity* attacker = m_simulation->GetEntity(m_attackerId))
    {
        damage.ScaleByAttacker(attacker, target);
        const EntityTemplate* targetTemplate = target->GetTemplate();
        // Targets of kind Object earn no combo. The branch below repeats that test, so it is
        // entered just when the attacker belongs to another peer.
        if (attacker->IsLocallyOwned() && targetTemplate != nullptr &&
            targetTemplate->GetKind() != EntityKind::Object)
        {
            if (auto* player =
                    FindHooks<PlayableCharacterHooks>(attacker, ExtensionType::PlayableCharacter))
            {
                player->AddComboHit();
            }
        }
        else if (targetTemplate != nullptr && targetTemplate->GetKind() != EntityKind::Object &&
                 m_simulation->GetListener() != nullptr)
        {
            // Another machine's combo, which it pays out on its own word.
            m_simulation->GetListener()->SeeBlows(m_attackerId, 1);
        }
    }
    // The blow is queued and not carried out here, so the segment can go on walking its hit list.
    target->QueueEvent(
        MakeEntityEvent<EntityEventHit>(m_attackerId, facing, damage, hit.userValue));
    return true;
}

void AreaAttackObject::AdvanceEvents(ObjectId scene, RenderBuffer& buffer)
{
    if (m_eventPlayer)
    {
        m_eventPlayer->Update(m_ownerTransform, Vector3::Zero, scene, buffer, kAreaAttackStep);
    }
}

void AreaAttackObject::Finish(ObjectId scene, RenderBuffer& buffer)
{
    if (m_eventPlayer)
    {
        // Stopping everything also ends the loop events of segments that are cut off in mid-run,
        // as happens in EndAll. The last Update lets the player act on the stops before the attack
        // is destroyed.
        m_eventPlayer->StopEvent(kLifetimeEvent, 0);
        m_eventPlayer->StopAllEvents();
        m_eventPlayer->Update(m_ownerTransform, Vector3::Zero, scene, buffer, kAreaAttackStep);
    }
}

AreaAttackSweep::AreaAttackSweep(Simulation* simulation, const AreaAttackDescription& description,
                                 const Vector3& position, bool facingRight, uint16_t attackerId,
                                 int32_t side, const AreaAttackOwner& owner, int32_t historyOffset)
    : AreaAttackObject(simulation, description, position, facingRight, attackerId, side, owner),
      m_historyOffset(historyOffset)
{
    const int32_t lane = LaneFromY(position.y);
    // Clamped before it is added, so that a huge reach cannot overflow. Lane 3 with reach 1 covers
    // lanes 2 to 4 if the floor has them; lane 0 with reach 1 starts at 0 and covers two lanes. A
    // lane too far off the floor gives a count of 0.
    const int32_t reach = std::clamp(description.laneReach, 0, LaneFloor::kLaneCount);
    m_firstLane = std::max(0, lane - reach);
    m_laneCount = std::max(0, std::min(lane + reach + 1, LaneFloor::kLaneCount) - m_firstLane);
    // Two segments per lane is what one pulse of the both-ways kind adds. This is room set aside,
    // not a limit.
    m_segments.reserve(static_cast<size_t>(m_laneCount) * 2);
    // The hit sets are never resized: segments point into them.
    m_hitSets.resize(static_cast<size_t>(std::max(description.pulseCount, 0)));
}

bool AreaAttackSweep::Update()
{
    m_pulseTimer += kAreaAttackStep;
    const int32_t pulses = static_cast<int32_t>(m_hitSets.size());
    // The first pulse also waits for the interval. The timer restarts from zero and drops the
    // excess: with an interval of 0.04, pulses come on every third update, 0.05 seconds apart. An
    // interval of 0 gives one pulse per update.
    if (m_description.pulseInterval < m_pulseTimer && m_pulsesDone < pulses)
    {
        m_pulseTimer = 0.0f;
        // Spawning comes before the segment loop, so new segments take their first step in this
        // same update.
        SpawnPulse(m_hitSets[static_cast<size_t>(m_pulsesDone)]);
        ++m_pulsesDone;
    }
    size_t i = 0;
    while (i < m_segments.size())
    {
        if (m_segments[i]->Update(*this))
        {
            ++i;
            continue;
        }
        // The last segment fills the gap and i stays put, so the moved one gets its update in this
        // pass. Order among the segments is not kept.
        m_segments[i] = std::move(m_segments.back());
        m_segments.pop_back();
    }
    // Pulses still to come keep the sweep alive while no segment is running, such as before the
    // first pulse.
    return !m_segments.empty() || m_pulsesDone < pulses;
}

void AreaAttackSweep::AddSegment(std::set<uint16_t>& hitSet, int32_t lane, float end,
                                 uint8_t facing)
{
    const float x = m_position.x;
    if (m_description.followFloor)
    {
        LaneFloor& lanes = m_simulation->GetLanes();
        // A lane without floor at the starting point gets no segment in this pulse; the other
        // lanes are not affected.
        if (!lanes.HasWalkableFloorAt(lane, x))
        {
            return;
        }
        // The distance is signed. From 10 towards 4 the request is -6, and an answer of -2.5 puts
        // the end at 7.5. An answer of 0 gives a segment that makes one query and finishes.
        end = x + lanes.WalkableDistance(lane, x, end - x);
    }
    m_segments.push_back(std::make_unique<AreaAttackSweepSegment>(
        m_simulation, &hitSet, m_description, m_side, m_attackerId, facing, lane, x, end,
        m_position.z, m_historyOffset));
}

void AreaAttackSweepLinear::SpawnPulse(std::set<uint16_t>& hitSet)
{
    for (int32_t lane = m_firstLane; lane < m_firstLane + m_laneCount; ++lane)
    {
        // The facing sets both the side the end lies on and the direction passed on with the blow.
        const float end = m_facingRight != 0 ? m_position.x + m_description.length
                                             : m_position.x - m_description.length;
        AddSegment(hitSet, lane, end, m_facingRight);
    }
}

void AreaAttackSweepLineBothways::SpawnPulse(std::set<uint16_t>& hitSet)
{
    for (int32_t lane = m_firstLane; lane < m_firstLane + m_laneCount; ++lane)
    {
        // The length is shared between the two directions: 8 from X 10 reaches 14 and 6. Facing is
        // fixed per half, whatever way the attacker looks. Both halves use the same hit set, so an
        // entity astride the middle is struck once.
        AddSegment(hitSet, lane, m_position.x + m_description.length * 0.5f, 1);
    }
    for (int32_t lane = m_firstLane; lane < m_firstLane + m_laneCount; ++lane)
    {
        AddSegment(hitSet, lane, m_position.x - m_description.length * 0.5f, 0);
    }
}

void AreaAttackStartRecord::Write(BitStreamWriter& writer) const
{
    // Read takes the fields in exactly this order and with the same widths; a change here needs
    // the same change there.
    WriteUInt32(writer, descriptionCrc);
    WriteWorldPosition(writer, position);
    writer.WriteBool(facingRight);
    WriteEntityId(writer, attackerId);
    writer.WriteUInt(static_cast<uint32_t>(side) & 3u, kSideBits);
    // An id of 0 stands for no owner, and the owner's fields are then left out. The reader decides
    // by the same value whether to expect them.
    const uint32_t templateId = ownerTemplate != nullptr ? ownerTemplate->GetFilenameId() : 0;
    WriteUInt32(writer, templateId);
    if (templateId != 0)
    {
        WriteWorldPosition(writer, ownerPosition);
        WriteDirection(writer, ownerFloorNormal);
        writer.WriteBool(ownerFacingRight);
    }
}

// Packs the record once so that repeated sends can copy the bits. Call it after the fields are
// filled in, since later changes to them would not reach the packed copy.
void AreaAttackStartRecord::Encode()
{
    MemoryStream stream = MemoryStream::FixedCapacity(encoded.data(), kEncodedCapacity);
    BitStreamWriter writer(stream);
    Write(writer);
    // Counted before the flush, which pads the last byte: 30 whole bytes and 5 pending bits make
    // 245 bits, not 248.
    const int32_t bits = writer.GetByteCount() * 8 + writer.GetPendingBits();
    writer.Flush();
    // A record too big for the buffer is marked with 0 bits, which makes WriteEncoded write the
    // fields out one by one.
    encodedBits = stream.Overflowed() ? 0 : bits;
}

void AreaAttackStartRecord::WriteEncoded(BitStreamWriter& writer) const
{
    if (encodedBits <= 0)
    {
        Write(writer);
        return;
    }
    // Whole bytes copy straight in; the last few bits sit at the top of
    // their byte.
    const int32_t whole = encodedBits / 8;
    const int32_t rest = encodedBits % 8;
    writer.WriteBytes(encoded.data(), whole);
    if (rest > 0)
    {
        // For 245 bits, 30 bytes are copied and 5 bits remain; shifting byte 30 right by 3 drops
        // the padding and puts those bits at the bottom for WriteBits.
        writer.WriteBits(static_cast<uint32_t>(encoded[static_cast<size_t>(whole)]) >> (8 - rest),
                         rest);
    }
}

void AreaAttackStartRecord::Read(BitStreamReader& reader, Simulation& simulation)
{
    descriptionCrc = ReadUInt32(reader);
    position = ReadWorldPosition(reader);
    facingRight = reader.ReadBool();
    attackerId = ReadEntityId(reader);
    side = static_cast<int32_t>(reader.ReadUInt32(kSideBits));
    // The id is kept beside the pointer so that ApplyBlock can tell a start without an owner from
    // one whose template was not found.
    ownerTemplateId = ReadUInt32(reader);
    ownerTemplate = nullptr;
    if (ownerTemplateId != 0)
    {
        // The writer wrote the owner's fields whenever it named a template:
        // they are read even when this peer does not have it.
        ownerPosition = ReadWorldPosition(reader);
        ownerFloorNormal = ReadDirection(reader);
        ownerFacingRight = reader.ReadBool();
        ownerTemplate = static_cast<const EntityTemplate*>(
            simulation.GetTemplateLoader().FindTemplate(TemplateType::Entity, ownerTemplateId));
    }
}

AreaAttackManager::AreaAttackManager(Simulation* simulation) : m_simulation(simulation) {}

AreaAttackManager::~AreaAttackManager() = default;

void AreaAttackManager::SpawnAreaAttack(const AreaAttackDescription& description,
                                        const Vector3& position, bool facingRight, uint16_t ownerId,
                                        uint16_t attackerId, int32_t side, bool localOnly)
{
    // Refused before it is recorded: the record's two bits would otherwise
    // start, on every peer, an attack of some other side.
    if (side < 0 || side >= kAttackSideCount)
    {
        return;
    }
    AreaAttackOwner owner;
    Entity* ownerEntity = m_simulation->GetEntity(ownerId);
    if (ownerEntity != nullptr)
    {
        owner.entityTemplate = ownerEntity->GetTemplate();
        owner.position = ownerEntity->GetPosition();
        const auto* visuals = FindHooks<VisualsHooks>(ownerEntity, ExtensionType::Visuals);
        // An owner without visuals counts as facing left here.
        owner.facingRight = visuals != nullptr && !visuals->IsFacingLeft();
        if (const auto* body = dynamic_cast<const PhysicsBodyStep*>(
                ownerEntity->GetExtension(ExtensionType::Physics)))
        {
            owner.floorNormal = body->GetBodyFloorNormal();
        }
    }
    // A start by a locally owned owner is played, and recorded unless it is localOnly. For an
    // owner of another peer, or a missing one, just localOnly starts are played: the others arrive
    // from that peer as records, and playing them here too would double them.
    if (ownerEntity != nullptr && ownerEntity->IsLocallyOwned())
    {
        if (!localOnly)
        {
            ++m_startCounter;
            AreaAttackStartRecord record;
            record.descriptionCrc = description.crc;
            record.position = position;
            record.facingRight = facingRight;
            record.attackerId = attackerId;
            record.side = side;
            record.ownerTemplate = owner.entityTemplate;
            record.ownerTemplateId =
                owner.entityTemplate != nullptr ? owner.entityTemplate->GetFilenameId() : 0;
            record.ownerPosition = owner.position;
            record.ownerFloorNormal = owner.floorNormal;
            record.ownerFacingRight = owner.facingRight;
            record.startFrame = m_simulation->GetFrame();
            // Has to follow the last field assignment, as it packs what the record holds now.
            record.Encode();
            // Newest first. Write sends from the front and Update trims from the back, and both
            // depend on this order.
            m_startRecords.insert(m_startRecords.begin(), record);
        }
        CreateAttack(description, position, facingRight, attackerId, side, owner, 0);
    }
    else if (localOnly)
    {
        CreateAttack(description, position, facingRight, attackerId, side, owner, 0);
    }
}

void AreaAttackManager::CreateAttack(const AreaAttackDescription& description,
                                     const Vector3& position, bool facingRight, uint16_t attackerId,
                                     int32_t side, const AreaAttackOwner& owner,
                                     int32_t historyOffset)
{
    // Starts from other peers come here without passing the test in SpawnAreaAttack, and their two
    // bits can hold any value from 0 to 3.
    if (side < 0 || side >= kAttackSideCount)
    {
        return;
    }
    // A kind that matches neither branch creates nothing.
    if (description.kind == AreaAttackDescription::kKindLinear)
    {
        m_live.push_back(std::make_unique<AreaAttackSweepLinear>(m_simulation, description,
                                                                 position, facingRight, attackerId,
                                                                 side, owner, historyOffset));
    }
    else if (description.kind == AreaAttackDescription::kKindBothWays)
    {
        m_live.push_back(std::make_unique<AreaAttackSweepLineBothways>(
            m_simulation, description, position, facingRight, attackerId, side, owner,
            historyOffset));
    }
}

void AreaAttackManager::Update(ObjectId scene, RenderBuffer& buffer)
{
    size_t i = 0;
    while (i < m_live.size())
    {
        const bool alive = m_live[i]->Update();
        // Runs for an attack that has just ended too, so the events of its last step are advanced
        // before Finish stops them.
        m_live[i]->AdvanceEvents(scene, buffer);
        if (alive)
        {
            ++i;
            continue;
        }
        m_live[i]->Finish(scene, buffer);
        // The last attack takes the freed place and is updated in this same pass, since i does not
        // move.
        m_live[i] = std::move(m_live.back());
        m_live.pop_back();
    }
    const uint32_t frame = m_simulation->GetFrame();
    // As the newest record is in front, all those behind the first expired one are at least as
    // old, and the tail can go in one erase.
    const auto expired = std::find_if(m_startRecords.begin(), m_startRecords.end(),
                                      [frame](const AreaAttackStartRecord& r)
                                      { return frame - r.startFrame > kRecordLifetime; });
    m_startRecords.erase(expired, m_startRecords.end());
    m_peakRecords = std::max(m_peakRecords, static_cast<int32_t>(m_startRecords.size()));
}

// The start records are left alone, so starts made shortly before can still be sent.
void AreaAttackManager::EndAll(ObjectId scene, RenderBuffer& buffer)
{
    for (auto& attack : m_live)
    {
        attack->Finish(scene, buffer);
    }
    m_live.clear();
}

void AreaAttackManager::Write(BitStreamWriter& writer) const
{
    // The low 16 bits of the running start count go out with the records, so that ForEachNew on
    // the other side can tell new starts from those it has already handled.
    writer.WriteUInt(m_startCounter & 0xFFFFu, kAreaAttackCounterBits);
    // Records beyond the limit are the oldest ones; they stay in the list but are not part of this
    // message.
    const int32_t count = std::min(static_cast<int32_t>(m_startRecords.size()), kMaxSentRecords);
    writer.WriteUInt(static_cast<uint32_t>(count), kAreaAttackCountBits);
    for (int32_t i = 0; i < count; ++i)
    {
        // ReadBlock aligns at the same place. Each record begins on a byte, which suits the byte
        // copy in WriteEncoded.
        writer.AlignToByte();
        m_startRecords[static_cast<size_t>(i)].WriteEncoded(writer);
    }
}

// Parses without starting anything, so a message that breaks off has no effect on play. After a
// false return the list may end in a half-read record and should not be used.
bool AreaAttackManager::ReadBlock(BitStreamReader& reader, Simulation& simulation,
                                  AreaAttackBlock& out)
{
    out.records.clear();
    out.counter = static_cast<uint16_t>(reader.ReadUInt32(kAreaAttackCounterBits));
    const uint32_t count = reader.ReadUInt32(kAreaAttackCountBits);
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        reader.AlignToByte();
        AreaAttackStartRecord& record = out.records.emplace_back();
        record.Read(reader, simulation);
    }
    return !reader.Failed();
}

void AreaAttackManager::ApplyBlock(const AreaAttackBlock& block, uint8_t peer,
                                   int32_t historyOffset)
{
    // Limits the offset to the past and to the depth allowed: 5 becomes 0, and a value below
    // -kMaxHistoryFrames becomes that bound.
    const int32_t offset = std::clamp(historyOffset, -kMaxHistoryFrames, 0);
    m_peerCounters.ForEachNew(
        peer, block.counter, block.records,
        [&](const AreaAttackStartRecord& record)
        {
            // The attacker must be the sender's, now or when it left a moment
            // ago (its last strike may arrive after it died). An owner
            // template this peer never loaded: the sender's attack cannot be
            // played as it was, so it is not played at all.
            const bool ownerKnown = record.ownerTemplateId == 0 || record.ownerTemplate != nullptr;
            if (!m_simulation->GetEntityManager().IsPeerSource(record.attackerId, peer, nullptr) ||
                !ownerKnown)
            {
                return;
            }
            // A description this peer never loaded: nothing to play. (Looking
            // it up would start a default attack that nobody asked for.)
            if (!IsAreaAttackDescriptionInterned(record.descriptionCrc))
            {
                uint32_t heldBack = 0;
                if (m_unknownLog.Pass(peer, m_simulation->GetFrame(), heldBack))
                {
                    Log(kLogVerbose, kLogGame,
                        "Area attack from client %u names unknown description %08x (%u such "
                        "starts not logged)",
                        static_cast<unsigned>(peer), record.descriptionCrc, heldBack);
                }
                return;
            }
            if (SimulationListener* listener = m_simulation->GetListener())
            {
                // The start itself is reported as one blow; HitEntity reports one more for a
                // landed hit on a target that is not an Object.
                listener->SeeBlows(record.attackerId, 1);
            }
            AreaAttackOwner owner;
            owner.entityTemplate = record.ownerTemplate;
            owner.position = record.ownerPosition;
            owner.floorNormal = record.ownerFloorNormal;
            owner.facingRight = record.ownerFacingRight;
            // The offset stays with the sweep, so each of its queries looks back by the same
            // number of frames.
            CreateAttack(FindAreaAttackDescription(record.descriptionCrc), record.position,
                         record.facingRight, record.attackerId, record.side, owner, offset);
        });
}

void AreaAttackManager::Read(BitStreamReader& reader, uint8_t peer, int32_t historyOffset)
{
    // Static to keep the record storage between messages. ReadBlock empties it first, so nothing
    // carries over from the peer before.
    static AreaAttackBlock block;
    if (ReadBlock(reader, *m_simulation, block))
    {
        ApplyBlock(block, peer, historyOffset);
    }
}

void AreaAttackManager::RemovePeer(uint8_t peer)
{
    // Without this, a later peer given the same number would be measured against the old peer's
    // counter, and its first starts could be taken as already played.
    m_peerCounters.Forget(peer);
}

void AreaAttackManager::GetDebugText(std::string& text) const
{
    char line[64];
    // The first number counts start records, not running attacks, and max is the highest count
    // seen after trimming. A line too long for the buffer would be cut, not overrun.
    std::snprintf(line, sizeof(line), "AreaAttacks:%d (max:%d)\n",
                  static_cast<int>(m_startRecords.size()), m_peakRecords);
    text += line;
}
