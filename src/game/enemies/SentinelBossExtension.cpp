/*
 * Runs a walking boss made of three parts, a body and two feet, each with its own puppet,
 * collision body and animation. On the owner, Fight advances a state machine each step: the intro,
 * then rounds of steps that each end in a lane attack or, after a phase change, a rage, and
 * finally the death. HandleEvent feeds it from outside by changing health, phase and cannon hits,
 * and can force the cannon break or death states. Other peers receive the state through
 * ParseNetState and TakeNetState and only smooth the parts toward it. Update then draws, records
 * bodies and plays hit effects on every peer.
 */
#include "game/enemies/SentinelBossExtension.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Color.h"
#include "core/ConsoleFileSystem.h"
#include "core/NameHash.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace
{
using boss::kStep;

constexpr int32_t kBodyGroup = 20;
// Indexed by part: the body, then the two feet.
const Vector3 kSentinelBossHalf[3] = {{3.0f, 1.0f, 2.0f}, {3.0f, 0.3f, 1.0f}, {3.0f, 0.3f, 1.0f}};
constexpr float kSentinelBossLaneSpacing = 2.0f;
constexpr float kBodyLift = 2.0f;
constexpr float kFootLift = 1.0f;
constexpr float kTriggerRange = 8.0f;
constexpr float kFollowOffset = 4.0f;
constexpr float kIntroSettle = 6.5f;
constexpr float kSettleTime = 1.5f;
// One step moves a foot by -2 in x while it rises 0.6, then by another -0.5 while it comes down,
// as kPlantStep is subtracted: about -2.5 in all. The point between the feet moves half of that,
// -1.25.
const Vector3 kRaiseStep(-2.0f, 0.0f, 0.6f);
const Vector3 kPlantStep(0.5f, 0.0f, 0.0f);
constexpr float kNearPlayers = 5.0f;
constexpr float kSentinelBossLowerTime = 1.0f;
constexpr float kLaneAttackAt = 3.0f;
constexpr float kLaneAttackEnd = 3.5f;
constexpr float kRiseTime = 0.5f;
constexpr float kRageLift = 1.5f;
constexpr float kRageRaiseTime = 2.0f;
constexpr float kRagePlantTime = 0.1f;
constexpr float kRageEnd = 4.4f;
constexpr float kRecoverTime = 1.0f;
constexpr float kDeathWait = 3.0f;
constexpr float kDeathFall = 0.3f;
constexpr float kCrystalHeight = 6.0f;
constexpr float kSentinelBossMaxBlend = 0.1f;
constexpr float kMinSpeed = 0.8f;
constexpr float kMaxSpeed = 5.0f;
constexpr int32_t kSpeedBits = 8;
// States 0 to 25, and cannon counts up to the last phase's 7 hits for each
// of two players.
constexpr int32_t kStateBits = 5;
constexpr int32_t kCannonBits = 5;
// Five bits reach 31; the highest count needed is 7 hits for each of two players, 14.
constexpr int32_t kMaxCannonCount = (1 << kCannonBits) - 1;
constexpr float kShadowWidth = 6.0f;
constexpr float kShadowHeight = 0.6f;
constexpr const char* kCrystalPath =
    "DATA:ENTITIES\\ITEMS\\PROJECTILES\\CRYSTAL_DROP_PROJECTILE.ENTITY";
constexpr const char* kCannonCue = "event:/enemies/boss_sentinel/en_sentinel_hit_cannon";

struct PhaseParameters
{
    int32_t minSteps;
    int32_t maxSteps;
    float raise;
    float plant;
    bool late;
    int32_t cannonHitsPerPlayer;
};
// One row per phase, the first for full health. Later rows step faster, need more cannon hits, and
// from the third on use the late rage pattern. SetState copies a row into the members.
constexpr PhaseParameters kPhases[4] = {{4, 6, 1.3f, 0.3f, false, 3},
                                        {4, 6, 1.2f, 0.2f, false, 5},
                                        {4, 5, 1.0f, 0.2f, true, 6},
                                        {3, 5, 0.8f, 0.2f, true, 7}};

} // namespace

// ---- Template ----

void SentinelBossExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<SentinelBossExtension>(&entity, this));
}

void SentinelBossExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    // Only versions that are too new are turned away, before anything else is read; older ones
    // simply carry fewer fields.
    if (version > kMaxVersion)
    {
        return;
    }
    bodyPuppet = boss::ReadFileId(reader);
    firstFootPuppet = boss::ReadFileId(reader);
    secondFootPuppet = boss::ReadFileId(reader);
    health = reader.ReadSingle();
    earlyRagePattern = boss::ReadPattern(reader, loader);
    introTime = reader.ReadSingle();
    // A failed attack record leaves the reader at an unknown place, so the whole load is marked
    // failed instead of reading on.
    if (!stompAttack.Read(reader))
    {
        reader.MarkFailed();
        return;
    }
    deathTime = reader.ReadSingle();
    laneAttackPattern = boss::ReadPattern(reader, loader);
    // The later fields sit at the end of the record, so a version 1 record stops after the lane
    // attack pattern and leaves these at their defaults.
    if (version >= 2 && !shockAttack.Read(reader))
    {
        reader.MarkFailed();
        return;
    }
    if (version >= 3)
    {
        lateRagePattern = boss::ReadPattern(reader, loader);
    }
}

ExtensionTemplateCreator GetSentinelBossExtensionTemplateCreator()
{
    return &boss::CreateTemplate<SentinelBossExtensionTemplate>;
}

// ---- Boss ----

SentinelBossExtension::SentinelBossExtension(Entity* entity,
                                             const SentinelBossExtensionTemplate* sentinelTemplate)
    : EntityExtension(kType, entity, sentinelTemplate), m_template(sentinelTemplate),
      m_ragePattern(sentinelTemplate->earlyRagePattern)
{
    boss::DamageFactors factors;
    factors.values[0] = 0.2f;
    factors.values[1] = 0.0f;
    factors.values[2] = 0.2f;
    factors.values[3] = 0.2f;
    factors.values[4] = 1.0f;
    boss::SetUpHealth(*entity, sentinelTemplate->health, factors);
    const Vector3 at = entity->GetPosition();
    for (int32_t part = 0; part < 3; ++part)
    {
        Place(part, at);
        // Gives a peer that is not the owner a place to smooth toward before the first state
        // arrives.
        m_received[part] = at;
        // The tag is the part number plus one, and HandleEvent relies on it: 1 is the body, 2 the
        // first foot, 3 the second foot.
        m_handles[part] = boss::AddBody(*entity, at, kSentinelBossHalf[part], kBodyGroup, part + 1);
    }
    m_moveStart = at;
    m_moveEnd = at;
}

void SentinelBossExtension::OnDeactivate()
{
    // Takes back the three collision bodies the constructor added.
    for (int32_t& handle : m_handles)
    {
        boss::RemoveBody(*GetEntity(), handle);
    }
    // Only the camera that follows this sentinel lets go: one that goes
    // without ever having come into play follows nothing, and a live one
    // may hold its id.
    if (Simulation* simulation = GetSimulation();
        simulation != nullptr && GetEntity()->IsActive() &&
        simulation->GetCameraFollowEntity() == GetEntity()->GetId())
    {
        simulation->ClearCameraFollowEntity();
    }
}

float SentinelBossExtension::FloorAt(const Vector3& at)
{
    return boss::FloorHeight(*GetEntity(), at);
}

Vector3 SentinelBossExtension::Mid() const
{
    return boss::Lerp(GetPosition(FirstFoot), GetPosition(SecondFoot), 0.5f);
}

// Where the body hangs while the boss walks. With the feet at x 1 and -1.5 the middle is -0.25, so
// the body rests at 0.75, 2 above the middle.
Vector3 SentinelBossExtension::BodyRest() const
{
    return Mid() + Vector3(1.0f, 0.0f, kBodyLift);
}

void SentinelBossExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    Entity& entity = *GetEntity();
    const Vector3 at = entity.GetPosition();
    const float floor = FloorAt(at);
    // The feet start at different x and three lane spacings apart, 0 and 6 in y, each 1 above the
    // floor under the entity.
    const Vector3 spots[3] = {
        at, Vector3(at.x + 1.0f, 0.0f, floor + kFootLift),
        Vector3(at.x - 1.5f, 3.0f * kSentinelBossLaneSpacing, floor + kFootLift)};
    const uint32_t puppets[3] = {m_template->bodyPuppet, m_template->firstFootPuppet,
                                 m_template->secondFootPuppet};
    Color tint;
    Color fade;
    boss::EntityColours(entity, tint, fade);
    for (int32_t part = 0; part < 3; ++part)
    {
        m_transforms[part] = boss::VisualTransformAt(entity, view, spots[part]);
        m_received[part] = spots[part];
        // A part without a puppet id is not drawn, but still gets its place and animation state.
        if (puppets[part] != 0)
        {
            m_puppets[part] = buffer.PushSpawnPuppetMessage(
                scene, puppets[part], m_transforms[part], tint, fade, kRenderValue, kRenderGroup);
        }
        if (part == Body)
        {
            m_animations[part].Request(kAnimIntroWait, 2, 0.0f);
        }
        else
        {
            m_animations[part].Request(kAnimIntroWait, 1, 0.1f);
        }
        // The speed goes out only along with a foot's animation; the body's animation keeps its
        // own pace.
        if (m_animations[part].Send(scene, buffer, m_puppets[part]) && part != Body)
        {
            buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, m_puppets[part], m_speed, 0);
        }
    }
}

void SentinelBossExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    for (ObjectId& puppet : m_puppets)
    {
        boss::RemovePuppet(scene, buffer, puppet);
    }
    for (ObjectId& shadow : m_shadows)
    {
        boss::UpdateShadow(*GetEntity(), scene, buffer, shadow, false, Vector3(), 0.0f, 0.0f);
    }
}

// The one way to change state. It restarts the timer, sets the speed back to 1 and loads the
// values of the current phase, so a phase change in the middle of a step takes hold only at the
// next transition. A caller that wants another speed has to set it after this call.
void SentinelBossExtension::SetState(int32_t state)
{
    ++m_transitions;
    const PhaseParameters& p = kPhases[std::clamp(m_phase, 0, 3)];
    m_minSteps = p.minSteps;
    m_maxSteps = p.maxSteps;
    m_raiseTime = p.raise;
    m_plantTime = p.plant;
    m_ragePattern = p.late ? m_template->lateRagePattern : m_template->earlyRagePattern;
    Simulation* simulation = GetSimulation();
    const int32_t players = simulation != nullptr ? simulation->GetActivePlayerCount() : 1;
    // Worked out anew at each transition, so it follows players who join or leave: in the first
    // phase two players need 6 hits, one needs 3.
    m_cannonHitsNeeded = p.cannonHitsPerPlayer * std::clamp(players, 0, 2);
    m_speed = 1.0f;
    m_timer = 0.0f;
    m_state = state;
}

// Starts a new round of steps. The step counter itself runs on, so the limits are set relative to
// it: in the first phase a counter of 10 gives a target of 14 and a limit of 16. Cannon hits not
// enough for a break are dropped too.
void SentinelBossExtension::ResetSteps()
{
    m_stepTarget = m_minSteps + m_stepCounter;
    m_stepLimit = m_maxSteps + m_stepCounter;
    m_cannonHits = 0;
}

void SentinelBossExtension::AnimateAll(uint32_t animation, uint8_t bodyMode, float bodyBlend,
                                       uint8_t footMode, float footBlend)
{
    m_animations[Body].Request(animation, bodyMode, bodyBlend);
    m_animations[FirstFoot].Request(animation, footMode, footBlend);
    m_animations[SecondFoot].Request(animation, footMode, footBlend);
}

// Ends a step: the foot strikes the floor, a crystal may fall, and the fight goes back to Decide.
// It uses m_moveEnd, still the target of the plant, as the point of impact.
void SentinelBossExtension::Land()
{
    Entity& entity = *GetEntity();
    const int32_t foot = SteppingFoot();
    m_animations[foot].Request(kAnimIdle, 0, 0.0f);
    // The plant target lies 1 above the floor; the attacks start on the floor itself.
    m_moveEnd.z = FloorAt(m_moveEnd);
    const int32_t side = boss::OwnerKind(entity);
    boss::StartAreaAttack(entity, m_template->stompAttack, m_moveEnd, false, side);
    // The shock attack starts its own length further along x than the stomp: a stomp at 10 with a
    // length of 3 puts it at 13. Changing m_moveEnd does no harm here, as the next movement sets
    // it afresh.
    m_moveEnd.x += m_template->shockAttack.length;
    boss::StartAreaAttack(entity, m_template->shockAttack, m_moveEnd, false, side);
    Simulation* simulation = GetSimulation();
    ITemplateLoader* loader = GetTemplateLoader();
    // From the second phase on, each landing also drops a crystal.
    if (m_phase >= 1 && simulation != nullptr && loader != nullptr)
    {
        static uint32_t crystalId = 0;
        if (crystalId == 0)
        {
            crystalId = FilenameIdOf(kCrystalPath);
        }
        if (const EntityTemplate* crystal = GetEntityTemplate(*loader, crystalId))
        {
            Vector3 drop;
            // Below any real distance, so the first living player counts even at distance 0. With
            // players 2 and 7 away in x, the crystal falls on the one 7 away, from 6 above.
            float farthest = -1.0f;
            for (const uint16_t id : simulation->GetPlayerEntityIds())
            {
                const Entity* player = simulation->GetEntity(id);
                if (player == nullptr || player->IsDead())
                {
                    continue;
                }
                const float away = std::fabs(player->GetPosition().x - entity.GetPosition().x);
                if (away > farthest)
                {
                    farthest = away;
                    drop = player->GetPosition();
                }
            }
            uint16_t id = 0;
            simulation->SpawnEntity(id, crystal, drop + Vector3(0.0f, 0.0f, kCrystalHeight));
        }
    }
    ++m_stepCounter;
    SetState(Decide);
}

// One step of the fight, run on the owner only. Each state either acts once and moves on, or waits
// and moves a part until its time has passed. Moving states go from m_moveStart to m_moveEnd,
// which the state before them has to set.
void SentinelBossExtension::Fight()
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    m_timer += kStep;
    m_healthFraction = boss::HealthFraction(entity);
    switch (m_state)
    {
    case IntroWait:
    {
        AnimateAll(kAnimIntroWait, 0, 0.0f, 0, 0.1f);
        Vector3 body = Mid();
        body.z = FloorAt(entity.GetPosition()) + kBodyLift;
        Place(Body, body);
        SetState(IntroSearch);
        break;
    }
    case IntroSearch:
        // The fight waits here until a trigger is found. Until then m_active is false and
        // HandleEvent ignores hits.
        if (boss::FindIntroTrigger(entity, kTriggerRange, false) == boss::IntroTrigger::Start)
        {
            m_active = true;
            if (simulation != nullptr)
            {
                simulation->SetCameraFollowEntity(entity.GetId(), kFollowOffset);
            }
            AnimateAll(kAnimIntro, 1, 0.1f, 1, 0.1f);
            SetState(Intro);
        }
        break;
    case Intro:
        if (m_timer > kIntroSettle)
        {
            // From here on Update reports the boss's health.
            m_report = true;
            m_moveStart = GetPosition(Body);
            m_moveEnd = BodyRest();
            SetState(Settle);
        }
        break;
    case Settle:
        Place(Body, boss::Lerp(m_moveStart, m_moveEnd, m_timer / kSettleTime));
        if (m_timer > kSettleTime)
        {
            SetState(IntroEnd);
        }
        break;
    case IntroEnd:
        // The timer started again on entry, so introTime comes on top of the earlier waits: with a
        // value of 2 the boss is ready about 6.5 + 1.5 + 2 = 10 s after the trigger.
        if (m_timer > m_template->introTime)
        {
            SetState(Ready);
        }
        break;
    case Ready:
        m_shadow = true;
        AnimateAll(kAnimIdle, 0, 0.1f, 0, 0.1f);
        // Has to come before Decide, which compares the counter with the limits set here.
        ResetSteps();
        SetState(Decide);
        break;
    case StepRaise:
    {
        const int32_t foot = SteppingFoot();
        m_animations[foot].Request(ConstHashName("StepRaise"), 1, 0.0f);
        m_moveStart = GetPosition(foot);
        m_moveEnd = m_moveStart + kRaiseStep;
        // A negative floor height at the target keeps the foot at its x, so it lifts and lands on
        // the spot instead of stepping forward.
        if (FloorAt(m_moveEnd) < 0.0f)
        {
            m_moveEnd.x = m_moveStart.x;
        }
        SetState(StepLift);
        // Fits a one-second animation to the lift: a raise time of 0.8 s gives a speed of 1.25.
        // Set after SetState, which puts it back to 1 and loads m_raiseTime.
        m_speed = 1.0f / m_raiseTime;
        break;
    }
    case StepLift:
    {
        const int32_t foot = SteppingFoot();
        Place(foot, boss::Lerp(m_moveStart, m_moveEnd, m_timer / m_raiseTime));
        if (m_timer > m_raiseTime)
        {
            // The foot comes down from where it really is, and the floor is measured under that
            // point before the small forward move is checked.
            m_moveStart = GetPosition(foot);
            m_moveEnd = m_moveStart - kPlantStep;
            m_moveEnd.z = FloorAt(m_moveStart) + kFootLift;
            if (FloorAt(m_moveEnd) < 0.0f)
            {
                m_moveEnd.x = m_moveStart.x;
            }
            m_animations[foot].Request(ConstHashName("StepPlant"), 1, 0.0f);
            SetState(StepPlant);
            m_speed = 1.0f / m_plantTime;
        }
        break;
    }
    case StepPlant:
    {
        const int32_t foot = SteppingFoot();
        Place(foot, boss::Lerp(m_moveStart, m_moveEnd, m_timer / m_plantTime));
        if (m_timer > m_plantTime)
        {
            Land();
        }
        break;
    }
    case Decide:
    {
        // Stays true when there is no player at all; a single player more than 5 away in x makes
        // it false.
        bool allNear = true;
        if (simulation != nullptr)
        {
            for (const uint16_t id : simulation->GetPlayerEntityIds())
            {
                const Entity* player = simulation->GetEntity(id);
                if (player != nullptr &&
                    std::fabs(player->GetPosition().x - entity.GetPosition().x) > kNearPlayers)
                {
                    allNear = false;
                }
            }
        }
        // The boss takes its minimum steps in any case and goes on up to the maximum while all
        // players stay near. In the first phase that is 4 steps, and up to 6 when nobody keeps
        // away. Then a pending phase change brings the rage, otherwise the lane attack.
        if (m_stepCounter < m_stepTarget || (allNear && m_stepCounter < m_stepLimit))
        {
            SetState(StepRaise);
        }
        else if (m_phaseChanged)
        {
            SetState(Rage);
        }
        else
        {
            SetState(LaneAttack);
        }
        break;
    }
    case LaneAttack:
        m_animations[Body].Request(kAnimLaneAttack, 1, 0.1f);
        m_moveStart = GetPosition(Body);
        m_moveEnd = m_moveStart;
        // A negative floor height counts as 0, so the body does not sink with it.
        m_moveEnd.z = std::max(FloorAt(m_moveEnd), 0.0f) + kBodyLift;
        // Done before the body is lowered, so each lane attack starts with no cannon hits and a
        // fresh round of steps follows it.
        ResetSteps();
        SetState(Lower);
        break;
    case Lower:
        // The timer serves as the fraction directly, since lowering takes one second.
        Place(Body, boss::Lerp(m_moveStart, m_moveEnd, m_timer));
        if (m_timer > kSentinelBossLowerTime)
        {
            SetState(Lowered);
        }
        break;
    case Lowered:
        // These 3 seconds are the only time in which the body can be hurt. A cannon break
        // meanwhile leaves the state, so the lane attack is not fired.
        if (m_timer > kLaneAttackAt)
        {
            boss::StartPattern(entity, m_template->laneAttackPattern, entity.GetPosition(), false,
                               boss::OwnerKind(entity));
            SetState(LaneAttackEnd);
        }
        break;
    case LaneAttackEnd:
        if (m_timer > kLaneAttackEnd)
        {
            m_animations[Body].Request(kAnimIdle, 0, 0.1f);
            m_moveStart = GetPosition(Body);
            m_moveEnd = BodyRest();
            SetState(Rise);
        }
        break;
    case Rise:
        // Doubled because the rise takes half a second.
        Place(Body, boss::Lerp(m_moveStart, m_moveEnd, m_timer * 2.0f));
        if (m_timer > kRiseTime)
        {
            SetState(Decide);
        }
        break;
    case Rage:
        // Cleared at the start, so a phase change during the rage leads to another one after the
        // next round of steps.
        m_phaseChanged = false;
        m_moveStart = GetPosition(FirstFoot);
        m_moveEnd = m_moveStart + Vector3(0.0f, 0.0f, kRageLift);
        m_animations[FirstFoot].Request(ConstHashName("RageRaise"), 1, 0.0f);
        m_animations[Body].Request(kAnimRageAttack, 1, 0.1f);
        SetState(RageLift);
        // Half speed matches the 2 s lift, as the speed of 10 below matches the 0.1 s plant.
        m_speed = 0.5f;
        break;
    case RageLift:
        Place(FirstFoot, boss::Lerp(m_moveStart, m_moveEnd, m_timer * 0.5f));
        if (m_timer > kRageRaiseTime)
        {
            m_moveStart = GetPosition(FirstFoot);
            m_moveEnd = m_moveStart;
            m_moveEnd.z = FloorAt(m_moveEnd) + kFootLift;
            m_animations[FirstFoot].Request(ConstHashName("RagePlant"), 1, 0.0f);
            SetState(RagePlant);
            m_speed = 10.0f;
        }
        break;
    case RagePlant:
        Place(FirstFoot, boss::Lerp(m_moveStart, m_moveEnd, m_timer / kRagePlantTime));
        if (m_timer > kRagePlantTime)
        {
            // The rage pattern starts as the foot lands; SetState chose it for the phase when the
            // plant began.
            boss::StartPattern(entity, m_ragePattern, entity.GetPosition(), false,
                               boss::OwnerKind(entity));
            m_animations[FirstFoot].Request(kAnimIdle, 0, 0.1f);
            SetState(RageEnd);
        }
        break;
    case RageEnd:
        if (m_timer > kRageEnd)
        {
            // A new round of steps comes before the next attack.
            ResetSteps();
            m_animations[Body].Request(kAnimIdle, 0, 0.1f);
            SetState(Decide);
        }
        break;
    case CannonBroken:
        m_animations[Body].Request(kAnimHitPhase, 1, 0.1f);
        m_moveStart = GetPosition(Body);
        m_moveEnd = Mid() + Vector3(0.0f, 0.0f, kBodyLift);
        SetState(CannonRecover);
        break;
    case CannonRecover:
        Place(Body, boss::Lerp(m_moveStart, m_moveEnd, m_timer));
        if (m_timer > kRecoverTime)
        {
            SetState(Decide);
        }
        break;
    case Death:
        AnimateAll(kAnimDeath, 1, 0.1f, 1, 0.1f);
        // Hits are ignored from now on.
        m_active = false;
        SetState(DeathWait);
        break;
    case DeathWait:
        if (m_timer > kDeathWait)
        {
            m_moveStart = GetPosition(Body);
            m_moveEnd = m_moveStart;
            m_moveEnd.z = std::max(FloorAt(m_moveEnd), 0.0f) + kBodyLift;
            SetState(DeathFall);
        }
        break;
    case DeathFall:
        Place(Body, boss::Lerp(m_moveStart, m_moveEnd, m_timer / kDeathFall));
        if (m_timer > kDeathFall)
        {
            SetState(Dying);
        }
        break;
    case Dying:
        // Removal comes about 3 + 0.3 s plus deathTime after the fatal blow.
        if (m_timer >= m_template->deathTime && simulation != nullptr)
        {
            simulation->RemoveEntity(entity.GetId());
        }
        break;
    default:
        break;
    }
    // The states in which the body has a motion or place of its own. In the others it hangs above
    // the feet. Tested after the switch, so the step that enters Lower already leaves the body
    // alone.
    const bool bodyMoves = m_state <= IntroEnd || (m_state >= Lower && m_state <= Rise) ||
                           m_state == DeathFall || m_state == Dying;
    if (!bodyMoves)
    {
        // Set after the feet have moved in this step, so the body follows them without lag.
        Place(Body, BodyRest());
        // The entity walks with its feet.
        entity.SetPosition(Mid());
    }
}

// The owner computes the part positions and other peers smooth toward the received ones;
// everything after that is the same for both. Positions come first because puppets, collision
// bodies and shadows are all taken from them.
void SentinelBossExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (entity.IsLocallyOwned())
    {
        Fight();
    }
    else
    {
        for (int32_t part = 0; part < 3; ++part)
        {
            Place(part, SmoothTowardPosition(m_received[part], GetPosition(part),
                                             Entity::kRemoteSmoothing));
        }
    }
    Color tint;
    Color fade;
    boss::EntityColours(entity, tint, fade);
    for (int32_t part = 0; part < 3; ++part)
    {
        if (!m_puppets[part].IsValid())
        {
            continue;
        }
        buffer.PushUpdatePuppetMessage(scene, m_puppets[part], m_transforms[part], tint, fade,
                                       kRenderValue);
        if (m_animations[part].Send(scene, buffer, m_puppets[part]) && part != Body)
        {
            buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, m_puppets[part], m_speed, 0);
        }
    }
    // Collision bodies are recorded for each part, drawn or not.
    for (int32_t part = 0; part < 3; ++part)
    {
        boss::RecordBody(entity, m_handles[part], GetPosition(part));
    }
    boss::UpdateShadow(entity, scene, buffer, m_shadows[0], m_shadow, GetPosition(FirstFoot),
                       kShadowWidth, kShadowHeight);
    boss::UpdateShadow(entity, scene, buffer, m_shadows[1], m_shadow, GetPosition(SecondFoot),
                       kShadowWidth, kShadowHeight);
    if (m_puppets[Body].IsValid())
    {
        buffer.PushSetPuppetSkinMessage(scene, m_puppets[Body], kSkinSelectorDamageStates,
                                        boss::PhaseSkin(m_phase));
    }
    // HandleEvent only sets these flags, as it has no render buffer. Each is cleared as it is
    // used, so several hits on a part between two updates give one flash.
    if (m_bodyHit)
    {
        m_bodyHit = false;
        boss::HitFlash(scene, buffer, m_puppets[Body], kAnimHit);
    }
    if (m_secondFootHit)
    {
        m_secondFootHit = false;
        boss::HitFlash(scene, buffer, m_puppets[SecondFoot], kAnimHit);
    }
    if (m_firstFootHit)
    {
        m_firstFootHit = false;
        boss::HitFlash(scene, buffer, m_puppets[FirstFoot], kAnimHit);
    }
    if (m_cannonHit)
    {
        m_cannonHit = false;
        boss::HitFlash(scene, buffer, m_puppets[Body], kAnimHitCannon);
        static const uint32_t cue = HashNameNoCase(kCannonCue);
        // How near the cannon is to breaking, 0 to 1: a peer's record may
        // name more hits than its cannon needs.
        buffer.PushSpawn2DCueMessage(
            cue, m_cannonHitsNeeded > 0 ? std::clamp(static_cast<float>(m_cannonHits) /
                                                         static_cast<float>(m_cannonHitsNeeded),
                                                     0.0f, 1.0f)
                                        : 0.0f);
    }
    if (m_report)
    {
        boss::ReportHealth(entity, m_healthFraction);
    }
}

// Takes the health down to the next lower quarter of the maximum and never raises it. With a
// maximum of 1000, 620 is 2.48 quarters and becomes 500, while 500 stays 500. Anything clearly
// inside the last quarter becomes 0, so a break there kills.
float SentinelBossExtension::HealthAfterCannonBreak(float health, float maximum)
{
    // Written as negated comparisons so that a NaN also returns here, before the division.
    if (!(maximum > 0.0f) || !(health > 0.0f))
    {
        return health;
    }
    // A remainder taken with fmod alone turns a health a rounding step below
    // a boundary (a break before left it there, computed from a maximum that
    // scaled with the crew) into almost a whole quarter: counted in quarters
    // with a little slack, that health is on the boundary and keeps it.
    constexpr float kSlack = 1e-4f;
    const float quarter = maximum * 0.25f;
    const float boundary = std::floor(health / quarter + kSlack) * quarter;
    return std::min(health, boundary);
}

// Runs on each peer that sees the hit. The owner applies damage, counts cannon hits and changes
// phase or state; other peers only predict the number and set the flash.
void SentinelBossExtension::HandleEvent(const EntityEvent& event)
{
    Entity& entity = *GetEntity();
    // A dead boss takes no more events, so the blow that kills it is the only one to start the
    // death.
    if (event.GetKind() != EntityEventKind::Hit || !m_active || entity.IsDead())
    {
        return;
    }
    const auto& hit = static_cast<const EntityEventHit&>(event);
    const bool owner = entity.IsLocallyOwned();
    const bool body = hit.hitTag == 1;
    // Kept from before the blow: a cannon break below changes m_state, yet this hit still has to
    // flash as a cannon hit.
    const bool lowered = m_state == Lowered;
    const float before = entity.GetPools().Get(boss::kHealthPool, 0.0f);
    float after = before;
    if (!owner && (!body || lowered))
    {
        // The owner hurts the body only while it is lowered; a peer that
        // predicted damage for any other blow on it would show a number for
        // a hit that does nothing.
        after = entity.ComputeDamage(boss::kHealthPool, hit.damage);
    }
    else if (!body || lowered)
    {
        entity.ApplyDamageList(hit.damage);
        after = entity.GetPools().Get(boss::kHealthPool, 0.0f);
    }
    if (owner && body && lowered)
    {
        ++m_cannonHits;
        // Counts hits, not damage: in the last phase two players need 14 between them.
        if (m_cannonHits >= m_cannonHitsNeeded)
        {
            const float maximum = entity.GetStats().Get(boss::kMaxHealthStat, m_template->health);
            const float health = entity.GetPools().Get(boss::kHealthPool, 0.0f);
            entity.GetPools().Set(boss::kHealthPool, HealthAfterCannonBreak(health, maximum));
            m_cannonHits = 0;
            SetState(CannonBroken);
        }
    }
    if (before > after)
    {
        // Shown at ten times the health lost: going from 50 to 46.8 shows about 32. A blow that
        // takes nothing shows no number.
        SpawnFloatingNumber(entity, static_cast<int32_t>((before - after) * 10.0f), 0.0f,
                            m_transforms[Body], hit.damage.critical);
    }
    if (body)
    {
        (lowered ? m_cannonHit : m_bodyHit) = true;
    }
    else if (hit.hitTag == 2)
    {
        m_firstFootHit = true;
    }
    else if (hit.hitTag == 3)
    {
        m_secondFootHit = true;
    }
    if (owner)
    {
        const bool changed =
            boss::UpdatePhase(m_phase, boss::PhaseByQuarters(boss::HealthFraction(entity, 10.0f)));
        // Checked after the cannon break, so a break that takes the last health ends in Death and
        // not in CannonBroken.
        if (entity.IsDead())
        {
            SetState(Death);
        }
        else if (changed)
        {
            // Only noted here; Decide turns it into a rage once the current round of steps is
            // done.
            m_phaseChanged = true;
        }
    }
}

// ParseNetState has to read the same fields in the same order and with the same bit counts and
// ranges; a change to one needs the same change in the other.
void SentinelBossExtension::WriteNetState(BitStreamWriter& writer)
{
    boss::WriteHealthState(writer, m_phase, m_report, m_healthFraction);
    writer.WriteBool(m_active);
    for (int32_t part = 0; part < 3; ++part)
    {
        WriteWorldPosition(writer, GetPosition(part));
    }
    for (const boss::BossAnimationState& animation : m_animations)
    {
        animation.Write(writer, kSentinelBossMaxBlend);
    }
    // An infinite or NaN speed is sent as 1.
    writer.WriteQuantizedFloat(std::isfinite(m_speed) ? m_speed : 1.0f, kSpeedBits, kMinSpeed,
                               kMaxSpeed);
    // Where the fight stands, so that every peer knows when the body can be
    // hurt (and flashes its cannon, or predicts no damage) and sees the
    // feet's shadows and the break the owner sees.
    writer.WriteUInt(static_cast<uint32_t>(std::clamp(m_state, 0, static_cast<int32_t>(Dying))),
                     kStateBits);
    writer.WriteBool(m_shadow);
    writer.WriteUInt(static_cast<uint32_t>(std::clamp(m_cannonHits, 0, kMaxCannonCount)),
                     kCannonBits);
    writer.WriteUInt(static_cast<uint32_t>(std::clamp(m_cannonHitsNeeded, 0, kMaxCannonCount)),
                     kCannonBits);
}

// Lists the values WriteNetState sends, in the same order; a field added there belongs here too.
void SentinelBossExtension::AddNetInputs(NetInputs& inputs)
{
    boss::AddHealthInputs(inputs, m_phase, m_report, m_healthFraction);
    inputs.Add(m_active);
    for (int32_t part = 0; part < 3; ++part)
    {
        inputs.Add(GetPosition(part));
    }
    for (const boss::BossAnimationState& animation : m_animations)
    {
        animation.AddNetInputs(inputs);
    }
    inputs.Add(m_speed);
    inputs.Add(m_state);
    inputs.Add(m_shadow);
    inputs.Add(m_cannonHits);
    inputs.Add(m_cannonHitsNeeded);
}

void SentinelBossExtension::ParseNetState(BitStreamReader& reader)
{
    // Into copies of the sentinel's own values, taken on only once the
    // whole state has read.
    ParsedNet& parsed = m_parsed;
    parsed.health = boss::HealthStateReader(reader, m_phase, m_report, m_healthFraction);
    parsed.active = reader.ReadBool();
    for (Vector3& received : parsed.positions)
    {
        received = ReadWorldPosition(reader);
    }
    // The read starts from the current animations, so the copy and not the live state is changed.
    parsed.animations = m_animations;
    for (boss::BossAnimationState& animation : parsed.animations)
    {
        // A fresh copy for each part, so all three see the same flag; only TakeNetState clears the
        // real one.
        bool first = m_firstRead;
        animation.Read(reader, kSentinelBossMaxBlend, 4, first);
    }
    parsed.speed = reader.ReadQuantizedFloat(kSpeedBits, kMinSpeed, kMaxSpeed);
    parsed.state = static_cast<int32_t>(reader.ReadUInt32(kStateBits));
    parsed.shadow = reader.ReadBool();
    parsed.cannonHits = static_cast<int32_t>(reader.ReadUInt32(kCannonBits));
    parsed.cannonHitsNeeded = static_cast<int32_t>(reader.ReadUInt32(kCannonBits));
}

// Takes the parsed values over as a whole or not at all. The positions go into m_received, not
// onto the parts, and Update moves the parts there smoothly.
void SentinelBossExtension::TakeNetState()
{
    const ParsedNet& parsed = m_parsed;
    // A state the fight has no step for is a damaged record, not a fight.
    if (parsed.state > Dying)
    {
        return;
    }
    parsed.health.Apply(m_phase, m_report, m_healthFraction);
    m_active = parsed.active;
    m_received = parsed.positions;
    m_animations = parsed.animations;
    m_firstRead = false;
    m_speed = parsed.speed;
    m_state = parsed.state;
    m_shadow = parsed.shadow;
    m_cannonHits = parsed.cannonHits;
    m_cannonHitsNeeded = parsed.cannonHitsNeeded;
}
