/*
 * Runs a boss as a state machine, and mirrors it on the other peers. Each Update on the owning
 * peer advances the fight by one fixed step, which moves the boss, drives its shield, fires attack
 * patterns and spawns minions. Hit events arrive between steps and can redirect the machine to its
 * shield-broken, phase-change or death states. Other peers run none of that: they take the
 * replicated flags, shield fraction, position and animation, and glide toward the received
 * position. Both kinds of peer then share the same drawing, body-recording and hit-feedback code.
 */
#include "game/enemies/LittleKingBossExtension.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Color.h"
#include "core/ConsoleFileSystem.h"
#include "core/NameHash.h"
#include "game/characters/CharacterState.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace
{
using boss::kStep;

constexpr int32_t kLittleKingBossBodyId = 1;
constexpr int32_t kLittleKingBossBodyGroup = 21;
// Half extents of the collision body; the shadow uses twice x and y, so it measures 1.2 by 0.6.
const Vector3 kBodyHalf(0.6f, 0.3f, 0.8f);
constexpr float kLaneSpacing = 2.0f;
constexpr float kTopLane = 3.0f * kLaneSpacing;
// Used as an absolute height: a king at a flight spot 3 above a floor at 0 that flees 6.5 upward
// ends at the same 9.5 from which the next descent starts.
constexpr float kFlightHeight = 3.0f + 6.5f;
constexpr float kFleeHeight = 6.5f;
constexpr float kHoverHeight = 1.5f;
constexpr float kLittleKingBossTriggerRange = 1.0f;
constexpr float kDescendTime = 2.0f;
constexpr float kFleeTime = 0.8f;
constexpr float kFlightTime = 1.2f;
constexpr float kShieldRaise = 1.05f;
constexpr float kShieldHold = 0.7f;
constexpr float kHoverTime = 1.0f;
constexpr float kMinionDelay = 0.5f;
constexpr float kLittleKingBossDeathFall = 3.0f;
constexpr float kStunnedTime = 3.0f;
constexpr float kShieldPhaseOffset = 1.5f;
// The largest blend passed to Animate here is 0.1, and this bound serves both the writing and the
// reading of the animation, so a longer blend needs a larger bound on all peers.
constexpr float kLittleKingBossMaxBlend = 0.1f;
// Writer and reader must agree on this width, or every field after the shield fraction is read
// from the wrong bits.
constexpr int32_t kShieldFractionBits = 6;

struct Spot
{
    float x;
    float y;
    float z;
};
// Flight spots: x from the boss entity's x, lane depth, height above floor.
constexpr Spot kFlightSpots[8] = {{-6.5f, 3 * kLaneSpacing, 3.0f}, {7.0f, 3 * kLaneSpacing, 3.0f},
                                  {-6.0f, 2 * kLaneSpacing, 3.0f}, {6.5f, 2 * kLaneSpacing, 3.0f},
                                  {-5.5f, 1 * kLaneSpacing, 3.0f}, {6.5f, 1 * kLaneSpacing, 3.0f},
                                  {-5.0f, 0 * kLaneSpacing, 3.0f}, {6.5f, 0 * kLaneSpacing, 3.0f}};
// Minion spots: x from the boss entity's x, absolute depth and height.
constexpr Spot kMinionSpots[4] = {{-10.0f, 2 * kLaneSpacing, 0.0f},
                                  {10.0f, 2 * kLaneSpacing, 0.0f},
                                  {-10.0f, 1 * kLaneSpacing, 0.0f},
                                  {10.0f, 1 * kLaneSpacing, 0.0f}};
constexpr const char* kMinionPaths[2] = {"DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_MEDIUM.ENTITY",
                                         "DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_LOBBER.ENTITY"};

// Hashes each path on first use and keeps the id, with 0 meaning not computed yet. The cache has
// no locking, which holds because this code stays on the main thread.
uint32_t MinionTemplateId(size_t index)
{
    static uint32_t ids[2] = {0, 0};
    if (ids[index] == 0)
    {
        ids[index] = FilenameIdOf(kMinionPaths[index]);
    }
    return ids[index];
}

} // namespace

// ---- Template ----

void LittleKingBossExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<LittleKingBossExtension>(&entity, this));
}

// Reads fields strictly in record order, each group gated by the version that introduced it.
// Fields an older record lacks keep their defaults: a version 1 record, for example, leaves
// shieldPattern null and minionCount at 4.
void LittleKingBossExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version > kMaxVersion)
    {
        return;
    }
    puppet = boss::ReadFileId(reader);
    health = reader.ReadSingle();
    volleyPattern = boss::ReadPattern(reader, loader);
    introTime = reader.ReadSingle();
    if (version < 3)
    {
        // Old records hold this block between the intro time and the death time. It has to be
        // consumed in full even though its content is dropped, otherwise deathTime would be read
        // from the middle of it.
        AreaAttackDescription old;
        if (!old.Read(reader))
        {
            reader.MarkFailed();
            return;
        }
    }
    deathTime = reader.ReadSingle();
    if (version >= 2)
    {
        shieldPattern = boss::ReadPattern(reader, loader);
    }
    if (version >= 3)
    {
        for (int32_t& count : volleyCounts)
        {
            count = reader.ReadInt32();
        }
        for (float& interval : volleyIntervals)
        {
            interval = reader.ReadSingle();
        }
        // The count sizes the minion list.
        minionCount = std::clamp(reader.ReadInt32(), 0, boss::kMaxCount);
    }
    if (version >= 4)
    {
        shieldEffect = boss::ReadFileId(reader);
    }
    if (version >= 5)
    {
        shieldHitSound = ReadNameHashNoCase(reader);
    }
}

ExtensionTemplateCreator GetLittleKingBossExtensionTemplateCreator()
{
    return &boss::CreateTemplate<LittleKingBossExtensionTemplate>;
}

// ---- Boss ----

LittleKingBossExtension::LittleKingBossExtension(
    Entity* entity, const LittleKingBossExtensionTemplate* kingTemplate)
    : EntityExtension(kType, entity, kingTemplate), m_template(kingTemplate)
{
    boss::SetUpHealth(*entity, kingTemplate->health, boss::DamageFactors{});
    m_position = entity->GetPosition();
    // Starting the received position here gives a peer that does not own the king a valid
    // smoothing target before the first net state arrives.
    m_received = m_position;
    boss::SetPosition(m_transform, m_position);
    m_handle = boss::AddBody(*entity, m_position, kBodyHalf, kLittleKingBossBodyGroup,
                             kLittleKingBossBodyId);
    // The first Descend uses this path as it stands, since neither the intro states nor FlyIn set
    // one.
    SetFlightDown();
}

float LittleKingBossExtension::FloorUnder(const Vector3& at)
{
    return boss::FloorHeight(*GetEntity(), at);
}

// Sets both ends of the path: from 9.5 high over the top lane (depth 6) to 1.5 above the floor
// there. The x comes from the entity, which stays put, and not from m_position, so the king comes
// back to the same place wherever it fled from.
void LittleKingBossExtension::SetFlightDown()
{
    const float x = GetEntity()->GetPosition().x;
    m_flightStart = Vector3(x, kTopLane, kFlightHeight);
    m_flightEnd = Vector3(x, kTopLane, 0.0f);
    m_flightEnd.z = FloorUnder(m_flightEnd) + kHoverHeight;
}

void LittleKingBossExtension::OnDeactivate()
{
    boss::RemoveBody(*GetEntity(), m_handle);
    if (Simulation* simulation = GetSimulation())
    {
        // Takes along minions that are still alive when the king goes. Only SpawnMinions fills
        // this list, and only the owner's fight calls it, so on a peer that never ran the fight
        // the list is empty.
        for (const uint16_t id : m_minions)
        {
            simulation->RemoveEntity(id);
        }
    }
    m_minions.clear();
}

void LittleKingBossExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    Entity& entity = *GetEntity();
    m_transform = boss::VisualTransformAt(entity, view, entity.GetPosition());
    m_position = entity.GetPosition();
    m_received = m_position;
    // Without a puppet id m_puppet stays invalid, and Update skips its transform, animation and
    // skin messages.
    if (m_template->puppet != 0)
    {
        Color tint;
        Color fade;
        boss::EntityColours(entity, tint, fade);
        m_puppet = buffer.PushSpawnPuppetMessage(scene, m_template->puppet, m_transform, tint, fade,
                                                 kRenderValue, kRenderGroup);
    }
    Animate(kAnimIntroWait, 2, 0.0f);
    m_animation.Send(scene, buffer, m_puppet);
}

void LittleKingBossExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    boss::RemovePuppet(scene, buffer, m_puppet);
    boss::UpdateShadow(*GetEntity(), scene, buffer, m_shadowDecal, false, Vector3(), 0.0f, 0.0f);
    if (m_shieldEffect.IsValid())
    {
        buffer.PushRemoveVisFXMessage(scene, m_shieldEffect);
        // Clearing the id matters: Update spawns the effect whenever the id is invalid, so a later
        // spawn gets a new effect instead of updating a removed one.
        m_shieldEffect = ObjectId();
    }
}

// Restarts the state timer, so each state measures time from its own entry. The new state's code
// first runs in the next step of Fight. The transition count doubles as the index that picks the
// next flight spot.
void LittleKingBossExtension::GoTo(int32_t state)
{
    ++m_transitions;
    m_timer = 0.0f;
    m_state = state;
}

// Snaps the point to the centre of its lane before looking up the floor, so the height belongs to
// the place where the pattern starts. A player in lane 1 at depth 2.3 gets a volley at depth 2.0.
Vector3 LittleKingBossExtension::VolleyPoint(const Vector3& at)
{
    Vector3 point = at;
    point.y = static_cast<float>(Entity::LaneFromPosition(at)) * kLaneSpacing;
    point.z = FloorUnder(point);
    return point;
}

void LittleKingBossExtension::StartVolley(const Vector3& at)
{
    Entity& entity = *GetEntity();
    boss::StartPattern(entity, m_template->volleyPattern, VolleyPoint(at), false,
                       boss::OwnerKind(entity));
}

void LittleKingBossExtension::SetUpVolleys()
{
    // The clamp keeps the index inside the four intervals whatever the phase holds.
    m_volleyInterval = m_template->volleyIntervals[static_cast<size_t>(std::clamp(m_phase, 0, 3))];
    // Every phase fires the first phase's count; the later counts are kept
    // with the record.
    m_volleyCount = m_template->volleyCounts[0];
    // The timer starts full, so the first volley comes one interval after the setup.
    m_volleyTimer = m_volleyInterval;
    m_volleysLeft = m_volleyCount;
}

// Gives each slot without a living entity a new minion. Slots alternate between the two templates
// and cycle through the four spots: with four slots, 0 and 2 use the first template at x - 10,
// while 1 and 3 use the second at x + 10. From the fifth slot on, spots are shared.
void LittleKingBossExtension::SpawnMinions()
{
    Simulation* simulation = GetSimulation();
    ITemplateLoader* loader = GetTemplateLoader();
    if (simulation == nullptr || loader == nullptr)
    {
        return;
    }
    if (m_minions.empty())
    {
        m_minions.assign(static_cast<size_t>(m_template->minionCount), 0);
    }
    const float x = GetEntity()->GetPosition().x;
    for (size_t i = 0; i < m_minions.size(); ++i)
    {
        // A slot whose minion still exists is left alone, so a repeated call does not double it.
        if (m_minions[i] != 0 && simulation->GetEntity(m_minions[i]) != nullptr)
        {
            continue;
        }
        const EntityTemplate* minion = GetEntityTemplate(*loader, MinionTemplateId(i % 2));
        const Spot& spot = kMinionSpots[i % 4];
        uint16_t id = 0;
        if (minion == nullptr ||
            !simulation->SpawnEntity(id, minion, Vector3(x + spot.x, spot.y, spot.z)))
        {
            id = 0;
        }
        m_minions[i] = id;
    }
}

// Prunes dead minions from the list and tells whether any remain. An empty list counts as gone, so
// with a minion count of 0 the king descends again on the first Bombard step.
bool LittleKingBossExtension::AllMinionsGone()
{
    Simulation* simulation = GetSimulation();
    size_t i = 0;
    while (i < m_minions.size())
    {
        if (simulation == nullptr || simulation->GetEntity(m_minions[i]) == nullptr)
        {
            // Swapping in the last id makes removal cheap but changes the order. The index does
            // not advance here, because the id just moved in still has to be tested.
            m_minions[i] = m_minions.back();
            m_minions.pop_back();
            continue;
        }
        ++i;
    }
    return m_minions.empty();
}

// Advances the owner's fight by one step and handles exactly one state. Many states last a single
// step: they fix the path or the animation and hand over to a timed state, such as Flight to
// Flying or RaiseShield to Shielding. The timer is raised before the switch, so a timed state
// already sees one step of time on its first run.
void LittleKingBossExtension::Fight()
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    m_timer += kStep;
    m_healthFraction = boss::HealthFraction(entity);
    switch (m_state)
    {
    case IntroWait:
        Animate(kAnimIntroWait, 0, 0.0f);
        GoTo(IntroSearch);
        break;
    case IntroSearch:
        switch (boss::FindIntroTrigger(entity, kLittleKingBossTriggerRange, true))
        {
        case boss::IntroTrigger::Start:
            Animate(kAnimIntro, 1, 0.1f);
            GoTo(Intro);
            break;
        // Skipping the intro joins the normal route at FlyIn, which turns on the shadow and the
        // descent.
        case boss::IntroTrigger::Skip:
            GoTo(FlyIn);
            break;
        default:
            break;
        }
        break;
    case Intro:
        if (m_timer > m_template->introTime)
        {
            GoTo(FlyIn);
        }
        break;
    case FlyIn:
        m_shadow = true;
        Animate(kAnimFly, 0, 0.1f);
        GoTo(Descend);
        break;
    case Descend:
        m_position = boss::Lerp(m_flightStart, m_flightEnd, m_timer / kDescendTime);
        if (m_timer >= kDescendTime)
        {
            // From here on the health is reported and HandleEvent accepts hits. The shield is
            // still down, so until Shielding has run its 1.05 seconds hits reach the health
            // itself.
            m_report = true;
            m_active = true;
            Animate(kAnimIdle, 0, 0.1f);
            GoTo(RaiseShield);
        }
        break;
    case PhaseChange:
        // Hits are ignored from here until the next descent has ended, which covers the flight up,
        // the minions and the bombardment.
        m_active = false;
        m_shieldUp = false;
        m_flightStart = m_position;
        m_flightEnd = m_position + Vector3(0.0f, 0.0f, kFleeHeight);
        Animate(kAnimFlee, 0, 0.0f);
        GoTo(Flee);
        break;
    case Flee:
        m_position = boss::Lerp(m_flightStart, m_flightEnd, m_timer / kFleeTime);
        if (m_timer >= kFleeTime)
        {
            m_report = false;
            m_shadow = false;
            GoTo(CallMinions);
        }
        break;
    case Flight:
    {
        m_flightStart = m_position;
        // The count also grows with every volley fired, so the spot depends on how the fight went.
        // With 10 transitions, 10 % 8 = 2 picks x - 6, depth 4, 3 above the floor. Even entries
        // lie to the left of the entity and odd ones to the right.
        const Spot& spot = kFlightSpots[m_transitions % 8];
        m_flightEnd = Vector3(entity.GetPosition().x + spot.x, spot.y, 0.0f);
        // The floor is looked up under the target, not under the king, so the spot keeps its
        // height where the ground differs.
        m_flightEnd.z = FloorUnder(m_flightEnd) + spot.z;
        Animate(m_flightStart.x > m_flightEnd.x ? kAnimFlyLeft : kAnimFlyRight, 0, 0.1f);
        GoTo(Flying);
        break;
    }
    case Flying:
        m_position = boss::Lerp(m_flightStart, m_flightEnd, m_timer / kFlightTime);
        if (m_timer >= kFlightTime)
        {
            // The shield on arrival is the mark against which Hover later tells whether the king
            // was hit.
            m_shieldAtLastFlight = m_shield;
            Animate(kAnimIdle, 0, 0.1f);
            GoTo(Hover);
        }
        break;
    case RaiseShield:
        Animate(kAnimAttackShield, 1, 0.1f);
        GoTo(Shielding);
        break;
    case Shielding:
        if (m_timer >= kShieldRaise)
        {
            m_shieldUp = true;
            const int32_t players = simulation != nullptr ? simulation->GetActivePlayerCount() : 0;
            // Two players in phase 1 give 2 * (1 + 1.5) = 5 points. One player in phase 0 gives
            // 1.5, which two quick hits break: 1.5, 0.5, then below 0.
            m_shieldMaximum =
                static_cast<float>(players) * (static_cast<float>(m_phase) + kShieldPhaseOffset);
            m_shield = m_shieldMaximum;
            boss::StartPattern(entity, m_template->shieldPattern, m_position, false,
                               boss::OwnerKind(entity));
            GoTo(Shielded);
        }
        break;
    case Shielded:
        if (m_timer >= kShieldHold)
        {
            GoTo(Flight);
        }
        break;
    // Every time the interval runs out, each standing player gets a pattern at their own lane
    // position; players who are knocked down or dead are passed over.
    case Volleys:
        m_volleyTimer -= kStep;
        if (m_volleyTimer <= 0.0f)
        {
            if (simulation != nullptr)
            {
                for (const uint16_t id : simulation->GetPlayerEntityIds())
                {
                    const Entity* player = simulation->GetEntity(id);
                    if (player == nullptr || player->IsInState(CharacterStateId::KnockDown) ||
                        player->IsInState(CharacterStateId::Death))
                    {
                        continue;
                    }
                    StartVolley(player->GetPosition());
                    // Counted per player, not per firing: with a count of 3 and two standing
                    // players, the first firing leaves 1 and the second leaves -1, so four
                    // patterns fall. The end test is therefore <= 0. While no player stands, the
                    // count does not drop and the king stays in this state.
                    --m_volleysLeft;
                }
            }
            m_volleyTimer = m_volleyInterval;
            ++m_transitions;
        }
        if (m_volleysLeft <= 0)
        {
            Animate(kAnimIdle, 0, 0.1f);
            GoTo(Hover);
        }
        break;
    case VolleySetup:
        SetUpVolleys();
        Animate(kAnimAttack, 1, 0.1f);
        GoTo(Volleys);
        break;
    case Hover:
        if (m_timer >= kHoverTime)
        {
            // A shield lower than on arrival means it was hit, so the king moves to another spot.
            // Otherwise it fires volleys and hovers again. Regrowth only raises the shield, so
            // without a hit the comparison stays false.
            GoTo(m_shieldAtLastFlight > m_shield ? Flight : VolleySetup);
        }
        break;
    case CallMinions:
        if (m_timer >= kMinionDelay)
        {
            SpawnMinions();
            GoTo(Bombard);
        }
        break;
    case Bombard:
        // Timer and interval carry over from the last volley setup, so the bombardment keeps the
        // rhythm of the phase before the change, or 0.6 seconds if no volleys have run yet.
        m_volleyTimer -= kStep;
        if (AllMinionsGone())
        {
            m_shadow = true;
            SetFlightDown();
            Animate(kAnimFly, 0, 0.1f);
            GoTo(Descend);
        }
        else if (m_volleyTimer <= 0.0f)
        {
            SimulationContext* context = GetContext();
            if (context != nullptr)
            {
                StartVolley(RandomPointNearEntity(*context));
            }
            m_volleyTimer = m_volleyInterval;
        }
        break;
    case Death:
        m_report = false;
        m_shield = 0.0f;
        m_flightStart = m_position;
        SetFlightDown();
        // SetFlightDown has just replaced both ends, so the start must be put back afterwards;
        // without this the dying king would jump to the top of the descent path.
        m_flightStart = m_position;
        Animate(kAnimDeath, 1, 0.1f);
        GoTo(Dying);
        break;
    case Dying:
        m_position = boss::Lerp(m_flightStart, m_flightEnd, m_timer / kLittleKingBossDeathFall);
        // Removal depends on the record's death time, not on the 3-second fall; with the default
        // of 6 the king stays for 3 more seconds after the fall's duration.
        if (m_timer >= m_template->deathTime && simulation != nullptr)
        {
            simulation->RemoveEntity(entity.GetId());
        }
        break;
    case ShieldBroken:
        Animate(ConstHashName("Stunned"), 0, 0.1f);
        m_flightStart = m_position;
        m_flightEnd = m_position;
        // Straight down from where the shield broke, unlike the descent, which goes to the top
        // lane.
        m_flightEnd.z = FloorUnder(m_position) + kHoverHeight;
        GoTo(Stunned);
        break;
    case Stunned:
        m_shieldUp = false;
        // Doubling the timer brings the king down in half a second, leaving 2.5 of the 3 seconds
        // at the bottom. It remains active with its shield fraction at 0, so hits cost health in
        // this time.
        m_position = boss::Lerp(m_flightStart, m_flightEnd, m_timer * 2.0f);
        if (m_timer >= kStunnedTime)
        {
            m_report = true;
            m_active = true;
            Animate(kAnimIdle, 0, 0.1f);
            GoTo(RaiseShield);
        }
        break;
    default:
        break;
    }
    if (m_shieldUp)
    {
        // Regrows by 1/600 of a point per step, so one lost hit takes 600 steps to recover, and
        // stops at the maximum. This goes on in every state while the shield is up, flights and
        // volleys included.
        m_shield = std::min(m_shieldMaximum, m_shield + kShieldRegeneration);
    }
    // No players, no shield: its fraction is 0, not 0 / 0.
    m_shieldFraction = m_shieldMaximum > 0.0f ? m_shield / m_shieldMaximum : 0.0f;
}

// Settles m_position first, by fight or by smoothing, because the transform, the recorded body and
// the shadow are all derived from it afterwards.
void LittleKingBossExtension::Update(ObjectId scene, RenderBuffer& buffer,
                                     const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (entity.IsLocallyOwned())
    {
        Fight();
    }
    else
    {
        m_position = SmoothTowardPosition(m_received, m_position, Entity::kRemoteSmoothing);
    }
    boss::SetPosition(m_transform, m_position);
    if (m_puppet.IsValid())
    {
        Color tint;
        Color fade;
        boss::EntityColours(entity, tint, fade);
        buffer.PushUpdatePuppetMessage(scene, m_puppet, m_transform, tint, fade, kRenderValue);
        m_animation.Send(scene, buffer, m_puppet);
    }
    boss::RecordBody(entity, m_handle, m_position);
    if (m_template->shieldEffect != 0)
    {
        // The effect is spawned once and stays while the shield is down; the fraction passed
        // along, 0 for no shield, is what changes.
        if (!m_shieldEffect.IsValid())
        {
            m_shieldEffect =
                buffer.PushSpawnVisFXMessage(scene, m_template->shieldEffect, m_transform,
                                             Vector3(), Matrix(), Vector3(), m_shieldFraction);
        }
        else
        {
            buffer.PushUpdateVisFXMessage(scene, m_shieldEffect, m_transform, Vector3(), Matrix(),
                                          Vector3(), m_shieldFraction);
        }
    }
    boss::UpdateShadow(entity, scene, buffer, m_shadowDecal, m_shadow, m_position,
                       2.0f * kBodyHalf.x, 2.0f * kBodyHalf.y);
    if (m_puppet.IsValid())
    {
        buffer.PushSetPuppetSkinMessage(scene, m_puppet, kSkinSelectorDamageStates,
                                        boss::PhaseSkin(m_phase));
    }
    if (m_hitFlag)
    {
        // The flag bridges the event and the drawing: several hits between two updates give one
        // flash. The shield test uses the current state, so a hit that broke the shield shows the
        // plain hit flash.
        m_hitFlag = false;
        if (m_shieldUp)
        {
            boss::HitFlash(scene, buffer, m_puppet, kAnimHitShield);
            if (m_template->shieldHitSound != 0)
            {
                buffer.PushSpawn2DCueMessage(m_template->shieldHitSound, m_shieldFraction);
            }
        }
        else
        {
            boss::HitFlash(scene, buffer, m_puppet, kAnimHit);
        }
    }
    if (m_report)
    {
        boss::ReportHealth(entity, m_healthFraction);
    }
}

// Routes a hit to the shield or to the health, then lets the owner choose the next state.
// Rejecting events once the entity is dead keeps further hits from restarting the death sequence.
void LittleKingBossExtension::HandleEvent(const EntityEvent& event)
{
    Entity& entity = *GetEntity();
    if (event.GetKind() != EntityEventKind::Hit || entity.IsDead() || !m_active)
    {
        return;
    }
    const auto& hit = static_cast<const EntityEventHit&>(event);
    // Tests the fraction and not m_shield, because only the fraction is replicated; the points and
    // their maximum exist on the owner alone.
    if (m_shieldFraction <= 0.0f)
    {
        boss::TakeHit(entity, hit, m_transform);
    }
    else if (entity.IsLocallyOwned() && m_shieldUp)
    {
        // One hit takes one point of shield, whatever its damage.
        m_shield -= 1.0f;
        if (m_shield <= 0.0f && m_state != Stunned)
        {
            // Broken: it stays down. Were it to grow back by a sliver before
            // the stunned state takes it down, the fraction would stay above
            // 0 and the stunned king would take no damage at all.
            m_shield = 0.0f;
            m_shieldUp = false;
            GoTo(ShieldBroken);
        }
        // Refreshed at once, without waiting for Fight, so a second hit before the next step
        // already sees a broken shield and goes to the health.
        m_shieldFraction = m_shieldMaximum > 0.0f ? m_shield / m_shieldMaximum : 0.0f;
    }
    if (entity.IsLocallyOwned())
    {
        const bool changed =
            boss::UpdatePhase(m_phase, boss::PhaseByQuarters(boss::HealthFraction(entity, 10.0f)));
        // Death is checked before the phase change, since the last hit can cause both and the king
        // must not flee and call minions once dead.
        if (entity.IsDead())
        {
            GoTo(Death);
        }
        else if (changed)
        {
            GoTo(PhaseChange);
        }
    }
    m_hitFlag = true;
}

// Sends only what other peers need to show the king and judge hits; the state, the timers and the
// shield points stay with the owner. ParseNetState must read in this same order with the same
// widths.
void LittleKingBossExtension::WriteNetState(BitStreamWriter& writer)
{
    boss::WriteHealthState(writer, m_phase, m_report, m_healthFraction);
    writer.WriteBool(m_active);
    writer.WriteBool(m_shadow);
    writer.WriteBool(m_shieldUp);
    boss::WriteFraction(writer, m_shieldFraction, kShieldFractionBits);
    WriteWorldPosition(writer, m_position);
    m_animation.Write(writer, kLittleKingBossMaxBlend);
}

// Lists the same values that WriteNetState sends, so a field added to one belongs in the other as
// well.
void LittleKingBossExtension::AddNetInputs(NetInputs& inputs)
{
    boss::AddHealthInputs(inputs, m_phase, m_report, m_healthFraction);
    inputs.Add(m_active);
    inputs.Add(m_shadow);
    inputs.Add(m_shieldUp);
    inputs.Add(m_shieldFraction);
    inputs.Add(m_position);
    m_animation.AddNetInputs(inputs);
}

void LittleKingBossExtension::ParseNetState(BitStreamReader& reader)
{
    // Into copies of the king's own values, taken on only once the whole
    // state has read.
    ParsedNet& parsed = m_parsed;
    // Starts from the current health values, because the fraction is in the stream only when the
    // report flag is set.
    parsed.health = boss::HealthStateReader(reader, m_phase, m_report, m_healthFraction);
    parsed.active = reader.ReadBool();
    parsed.shadow = reader.ReadBool();
    parsed.shieldUp = reader.ReadBool();
    parsed.shieldFraction = boss::ReadFraction(reader, kShieldFractionBits);
    parsed.received = ReadWorldPosition(reader);
    parsed.animation = m_animation;
    parsed.firstRead = m_firstRead;
    parsed.animation.Read(reader, kLittleKingBossMaxBlend, 4, parsed.firstRead);
}

void LittleKingBossExtension::TakeNetState()
{
    const ParsedNet& parsed = m_parsed;
    parsed.health.Apply(m_phase, m_report, m_healthFraction);
    m_active = parsed.active;
    m_shadow = parsed.shadow;
    m_shieldUp = parsed.shieldUp;
    m_shieldFraction = parsed.shieldFraction;
    // Goes to the smoothing target and not to m_position, so the king glides to the new place in
    // Update instead of jumping.
    m_received = parsed.received;
    m_animation = parsed.animation;
    m_firstRead = parsed.firstRead;
}
