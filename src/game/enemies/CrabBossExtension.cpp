/*
 * Loads the crab boss's tuning and runs its fight as timed state machines, one for the body and
 * one in each limb. On the owning peer Update runs Fight first, which moves the body, starts
 * attacks and orders the limbs through EveryLimb, then updates the limbs, so an order takes effect
 * in the same step. HandleEvent applies damage between updates and leaves states and flags for the
 * next one. Other peers run neither machine: ParseNetState fills m_parsed, TakeNetState then
 * copies it over, and Update eases the body towards m_received.
 */
#include "game/enemies/CrabBossExtension.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Color.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace
{
using boss::kStep;

// Hit tags are compared with the body ids. The body has 1 and the limbs get i + 2, so 2 to 5, and
// a tag names one part only.
constexpr int32_t kBodyId = 1;
constexpr int32_t kCrabBossBodyGroup = 21;
constexpr int32_t kLimbGroup = 6;
const Vector3 kCrabBossBodyHalf(1.5f, 4.0f, 2.0f);
const Vector3 kLimbHalf(1.0f, 0.5f, 1.0f);
// The y offsets lie 2 apart, like kCrabBossLaneSpacing. With the entity at y = 3 the limbs rest at
// y = 6, 4, 2 and 0, the same values that lanes 3 to 0 give the blockers.
const Vector3 kLimbOffsets[CrabBossExtension::kLimbCount] = {
    {-4.0f, 3.0f, 0.5f}, {-2.0f, 1.0f, 0.5f}, {-2.0f, -1.0f, 0.5f}, {-4.0f, -3.0f, 0.5f}};
// Wind-up time of the strike and wait before the wave, by phase.
constexpr float kWindUp[4] = {1.5f, 1.0f, 0.75f, 0.75f};
constexpr float kWaveWait[4] = {2.0f, 1.5f, 1.0f, 1.0f};
constexpr float kCrabBossTargetDepth = 4.0f;
constexpr float kCrabBossTargetReach = 15.0f;
constexpr float kStrikeReach = 4.0f;
constexpr float kStrikeTime = 0.2f;
// The body's way back from a strike ends after this, whatever the
// template's return time (which paces only the move).
constexpr float kStrikeReturnEnd = 2.0f;
constexpr float kRaiseTime = 0.75f;
constexpr float kWaveRelease = 0.2f;
constexpr float kBlockerHeight = 10.0f;
constexpr float kAttackAhead = 2.0f;
constexpr float kLimbRiseTime = 2.0f;
constexpr float kLimbStrikeTime = 0.75f;
constexpr float kLimbReturnTime = 1.0f;
constexpr float kCrabBossLaneSpacing = 2.0f;
constexpr int32_t kLimbKindTen = 10;
constexpr int32_t kLimbBlendBits = 3;
// Upper end of the blend range on the wire. The requests made here use 0 or 0.1, the two ends of
// it; a longer blend would fall outside the range.
constexpr float kCrabBossMaxBlend = 0.1f;
constexpr const char* kBlockerPath = "DATA:Entities\\Containers\\BLOCKER_CRAB_BOSS.ENTITY";

bool ReadAttack(BinaryReader& reader, AreaAttackDescription& attack)
{
    if (!attack.Read(reader))
    {
        // The record has no length: what follows cannot be found.
        reader.MarkFailed();
        return false;
    }
    return true;
}

} // namespace

// ---- Template ----

void CrabBossExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    // The extension keeps this template by pointer and its limbs keep it by reference, reading
    // times and attacks from it during the whole fight, so the template must outlive them.
    list.push_back(std::make_unique<CrabBossExtension>(&entity, this));
}

// Reads fields strictly in record order, since nothing in the record marks where one begins. When
// an attack fails to read, the fields before it keep their loaded values and those after it their
// defaults.
void CrabBossExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // Another version only returns and does not mark the reader as failed, unlike an attack that
    // cannot be read.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    bodyPuppet = boss::ReadFileId(reader);
    health = reader.ReadSingle();
    if (!ReadAttack(reader, firstWave))
    {
        return;
    }
    introTime = reader.ReadSingle();
    if (!ReadAttack(reader, meleeAttack))
    {
        return;
    }
    limbPuppet = boss::ReadFileId(reader);
    // The || stops at the first attack that fails, so nothing more is read from a position that no
    // longer means anything.
    if (!ReadAttack(reader, limbAttack) || !ReadAttack(reader, secondWave) ||
        !ReadAttack(reader, thirdWave))
    {
        return;
    }
    meleeReturnTime = reader.ReadSingle();
    meleeCooldown = reader.ReadSingle();
    waveRecoveryTime = reader.ReadSingle();
    deathTime = reader.ReadSingle();
    limbHiddenTime = reader.ReadSingle();
    limbRecoveryTime = reader.ReadSingle();
}

ExtensionTemplateCreator GetCrabBossExtensionTemplateCreator()
{
    return &boss::CreateTemplate<CrabBossExtensionTemplate>;
}

// ---- Limb ----

CrabBossLimb::CrabBossLimb(const CrabBossExtensionTemplate& crabTemplate, Entity& boss,
                           const Vector3& offset, int32_t bodyId)
    : m_template(crabTemplate), m_boss(boss), m_offset(offset), m_bodyId(bodyId)
{
    // The parameter named boss does not hide the namespace: a name in front of :: is looked up
    // only among namespaces and types, so boss::AddBody still resolves.
    m_rest = boss.GetPosition() + offset;
    m_collision = m_rest;
    boss::SetPosition(m_transform, m_rest);
    m_handle = boss::AddBody(boss, m_collision, kLimbHalf, kLimbGroup, bodyId);
}

// Takes the rest point afresh from the entity's present position, as the entity may stand
// elsewhere than when the limb was built. The collision goes to the rest height too; Rising lowers
// it later.
void CrabBossLimb::Place(const Matrix& bodyTransform)
{
    m_transform = bodyTransform;
    m_rest = m_boss.GetPosition() + m_offset;
    boss::SetPosition(m_transform, m_rest);
    m_collision = m_rest;
}

void CrabBossLimb::Request(uint32_t animation, uint8_t mode, float blend)
{
    m_animation.RequestChanged(animation, mode, blend);
}

void CrabBossLimb::Rise()
{
    m_state = Rising;
}

// Only a limb that is up can be knocked down. Hidden, Risen, Retreated, Returning and HitDown
// ignore the hit, so hitting a limb again while it is down does not restart its hidden time.
void CrabBossLimb::Hit()
{
    if (m_state != Watching && m_state != Striking && m_state != Recovering)
    {
        return;
    }
    Request(kAnimOut, 1, 0.1f);
    m_timer = 0.0f;
    m_state = HitDown;
    // Only the collision sinks; m_transform stays and the Out animation shows the drop. With a
    // rest height of 0.5 over the entity, the centre goes to -1.5, and a half height of 1 puts the
    // top at -0.5, below the entity's own level.
    m_collision.z = m_rest.z - kDownDepth;
}

// Takes the limb down for a wave or for death, from whatever state it is in. Retreated has no
// timer, so the limb stays down until the boss calls Return, even if it was in HitDown and about
// to come back by itself.
void CrabBossLimb::Retreat()
{
    // A limb in HitDown has already been asked to play Out, so the request is not made twice.
    if (m_state != HitDown)
    {
        Request(kAnimOut, 1, 0.1f);
    }
    m_state = Retreated;
    m_collision.z = m_rest.z - kDownDepth;
}

// Starts the way back up, called by the boss after a wave and by the limb itself after HitDown.
// The collision stays low until Returning ends, so with the default 4 s hidden time a hit limb is
// out for about 5 s.
void CrabBossLimb::Return()
{
    Request(kAnimIn, 1, 0.1f);
    m_timer = 0.0f;
    m_state = Returning;
}

void CrabBossLimb::EndStep()
{
    m_timer = 0.0f;
    Request(kAnimIdle, 0, 0.1f);
    m_state = Watching;
}

// One step of the limb's rules, run only where the boss is locally owned. Update has already
// advanced m_timer, so a case that zeroes it sees one kStep at the next step. The comparisons are
// strict: a state ends on the first step past its time.
void CrabBossLimb::Step()
{
    switch (m_state)
    {
    case Hidden:
        Request(kAnimInvisible, 1, 0.0f);
        break;
    case Rising:
        Request(kAnimIntro, 1, 0.0f);
        m_timer = 0.0f;
        m_collision.z = m_rest.z - kDownDepth;
        m_state = Risen;
        break;
    case Risen:
        if (m_timer > kLimbRiseTime)
        {
            m_timer = 0.0f;
            Request(kAnimIdle, 0, 0.0f);
            // The collision was held low while the intro animation played; from here the limb can
            // be hit and watches its lane.
            m_collision = m_rest;
            m_state = Watching;
        }
        break;
    case Watching:
    {
        Simulation* simulation = m_boss.GetSimulation();
        bool found = false;
        if (simulation != nullptr)
        {
            for (const uint16_t id : simulation->GetPlayerEntityIds())
            {
                const Entity* player = simulation->GetEntity(id);
                // A living player is in the lane when its y is less than 1 from the limb's. As
                // lanes are 2 apart, nobody is in two lanes at once, and a player exactly halfway
                // is in neither.
                if (player != nullptr && !player->IsDead() &&
                    std::fabs(m_collision.y - player->GetPosition().y) < 1.0f &&
                    std::fabs(m_boss.GetPosition().x - player->GetPosition().x) > 0.0f)
                {
                    found = true;
                }
            }
        }
        if (found)
        {
            m_timer = 0.0f;
            Request(kAnimAttack, 1, 0.0f);
            m_state = Striking;
        }
        break;
    }
    case Striking:
        if (m_timer > kLimbStrikeTime)
        {
            m_timer = 0.0f;
            // The attack starts when the 0.75 s strike ends, not when the player is seen, which
            // leaves time to step out of the lane. It starts at the entity's z, 0.5 below the
            // limb's rest point.
            boss::StartAreaAttack(m_boss, m_template.limbAttack,
                                  Vector3(m_rest.x, m_rest.y, m_boss.GetPosition().z), false,
                                  boss::OwnerKind(m_boss));
            m_state = Recovering;
        }
        break;
    case Recovering:
        if (m_timer > m_template.limbRecoveryTime)
        {
            EndStep();
        }
        break;
    case Retreated:
        break;
    case Returning:
        if (m_timer > kLimbReturnTime)
        {
            m_collision.z = m_rest.z;
            EndStep();
        }
        break;
    case HitDown:
        if (m_timer > m_template.limbHiddenTime)
        {
            Return();
        }
        break;
    default:
        break;
    }
}

// Runs on every peer. The flash and the event of a hit play everywhere, while Hit and Step change
// the limb's state only on the owner; other peers get the collision and animation from the record.
void CrabBossLimb::Update(ObjectId scene, RenderBuffer& buffer)
{
    m_timer += kStep;
    Color tint;
    Color fade;
    boss::EntityColours(m_boss, tint, fade);
    if (!m_puppet.IsValid())
    {
        // The puppet is spawned on the first update that finds none and made invisible at once, so
        // nothing shows before the limb rises. With a puppet id of 0 none is ever spawned, yet the
        // limb still runs its rules and its collision.
        if (m_template.limbPuppet != 0)
        {
            m_puppet = buffer.PushSpawnPuppetMessage(scene, m_template.limbPuppet, m_transform,
                                                     tint, fade, kRenderValue, kRenderGroup);
            buffer.PushSetPuppetAnimationMessage(scene, m_puppet, kAnimInvisible, 1, 0.0f, 0);
        }
    }
    else
    {
        buffer.PushUpdatePuppetMessage(scene, m_puppet, m_transform, tint, fade, kRenderValue);
    }
    if (m_hitFlag)
    {
        m_hitFlag = false;
        if (m_boss.IsLocallyOwned())
        {
            Hit();
        }
        boss::HitFlash(scene, buffer, m_puppet, kAnimHit);
        m_boss.GetEventPlayer().FireEvent(boss::kHitEvent, m_transform, Vector3(), 1.0f, 0);
    }
    if (m_boss.IsLocallyOwned())
    {
        Step();
    }
    m_animation.Send(scene, buffer, m_puppet);
    boss::RecordBody(m_boss, m_handle, m_collision);
}

void CrabBossLimb::RemovePuppet(ObjectId scene, RenderBuffer& buffer)
{
    boss::RemovePuppet(scene, buffer, m_puppet);
}

void CrabBossLimb::RemoveBody()
{
    boss::RemoveBody(m_boss, m_handle);
}

void CrabBossLimb::WriteNetState(BitStreamWriter& writer) const
{
    WriteWorldPosition(writer, m_collision);
    m_animation.Write(writer, kCrabBossMaxBlend, kLimbBlendBits);
}

void CrabBossLimb::AddNetInputs(NetInputs& inputs) const
{
    inputs.Add(m_collision);
    m_animation.AddNetInputs(inputs);
}

// Static because it reads into a fresh state and touches no limb, which lets the boss drop
// everything if the record turns out short. The fields must be read in the order WriteNetState
// writes them.
CrabBossLimb::NetState CrabBossLimb::ReadNetState(BitStreamReader& reader)
{
    NetState state;
    state.collision = ReadWorldPosition(reader);
    bool never = false;
    state.animation.Read(reader, kCrabBossMaxBlend, kLimbBlendBits, never);
    return state;
}

void CrabBossLimb::ApplyNetState(const NetState& state)
{
    m_collision = state.collision;
    // A limb takes any change of request, with the blend it came with.
    const boss::BossAnimationState& received = state.animation;
    // A record that differs only in its blend is no change and makes no new request.
    if (received.hash != m_animation.hash || received.mode != m_animation.mode)
    {
        m_animation.Request(received.hash, received.mode, received.blend);
    }
}

// ---- Boss ----

CrabBossExtension::CrabBossExtension(Entity* entity, const CrabBossExtensionTemplate* crabTemplate)
    : EntityExtension(kType, entity, crabTemplate), m_template(crabTemplate)
{
    boss::SetUpHealth(*entity, crabTemplate->health, boss::DamageFactors{});
    const Vector3 at = entity->GetPosition();
    // The body's path is fixed here from the entity's position at construction. From x - 1 it
    // draws back to x + 1, then strikes to x - 3, so the strike covers 4 units in 0.2 s. Attacks
    // start from the entity's current position instead.
    m_rest = at + Vector3(-1.0f, 0.0f, kBodyRestHeight);
    m_raised = at + Vector3(0.0f, 0.0f, kBodyRaisedHeight);
    m_windUp = at + Vector3(1.0f, 0.0f, kBodyRestHeight);
    m_strike = at + Vector3(-3.0f, 0.0f, kBodyRestHeight);
    m_bodyPosition = m_rest;
    // Starting at the rest point keeps a remote body in place until the first record arrives;
    // otherwise it would be eased towards an unset target.
    m_received = m_rest;
    boss::SetPosition(m_transform, m_bodyPosition);
    for (int32_t i = 0; i < kLimbCount; ++i)
    {
        m_limbs[static_cast<size_t>(i)] =
            std::make_unique<CrabBossLimb>(*crabTemplate, *entity, kLimbOffsets[i], i + 2);
    }
    m_handle =
        boss::AddBody(*entity, m_bodyPosition, kCrabBossBodyHalf, kCrabBossBodyGroup, kBodyId);
    m_animation.Request(kAnimIntro, 2, 0.0f);
}

CrabBossExtension::~CrabBossExtension() = default;

// Removes only the collision bodies; the puppets go in OnDespawn, which has the render buffer that
// this call lacks.
void CrabBossExtension::OnDeactivate()
{
    boss::RemoveBody(*GetEntity(), m_handle);
    for (auto& limb : m_limbs)
    {
        limb->RemoveBody();
    }
}

void CrabBossExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    Entity& entity = *GetEntity();
    m_transform = boss::VisualTransformAt(entity, view, m_rest);
    m_bodyPosition = m_rest;
    m_received = m_rest;
    if (m_template->bodyPuppet != 0)
    {
        Color tint;
        Color fade;
        boss::EntityColours(entity, tint, fade);
        m_puppet = buffer.PushSpawnPuppetMessage(scene, m_template->bodyPuppet, m_transform, tint,
                                                 fade, kRenderValue, kRenderGroup);
    }
    m_animation.Send(scene, buffer, m_puppet);
    // Limbs copy the body's transform, so it must be set first. Their own puppets are not spawned
    // until their first Update.
    for (auto& limb : m_limbs)
    {
        limb->Place(m_transform);
    }
}

void CrabBossExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    boss::RemovePuppet(scene, buffer, m_puppet);
    for (auto& limb : m_limbs)
    {
        limb->RemovePuppet(scene, buffer);
    }
}

void CrabBossExtension::EveryLimb(void (CrabBossLimb::*rule)())
{
    for (auto& limb : m_limbs)
    {
        (limb.get()->*rule)();
    }
}

// One step of the body's rules, on the owner only. Each state moves the body between two fixed
// points by m_timer over the state's time, and zeroes m_timer before a state that counts from
// nothing.
void CrabBossExtension::Fight()
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    m_healthFraction = boss::HealthFraction(entity);
    // The phase indexes the tables of four below, so it is held to 0 to 3.
    const int32_t phase = std::clamp(m_phase, 0, 3);
    const Vector3& at = entity.GetPosition();
    switch (m_state)
    {
    case Intro:
        Animate(kAnimIntro, 1, 0.0f);
        m_timer = 0.0f;
        m_state = IntroWait;
        break;
    case IntroWait:
        m_timer += kStep;
        if (m_timer >= m_template->introTime)
        {
            Animate(kAnimIdle, 0, 0.1f);
            m_state = RaiseLimbs;
        }
        break;
    case RaiseLimbs:
        EveryLimb(&CrabBossLimb::Rise);
        m_report = true;
        m_state = Waiting;
        break;
    case Waiting:
    {
        const Vector3 target = boss::PlayerTarget(entity, at, kCrabBossTargetDepth,
                                                  kCrabBossTargetReach, kCrabBossLaneSpacing);
        if (m_timer > m_template->meleeCooldown)
        {
            m_timer = 0.0f;
            Animate(kAnimMeleePrep, 1, 0.1f);
            m_state = WindUp;
        }
        else if (std::fabs(target.x - at.x) < kStrikeReach)
        {
            m_timer += kStep;
        }
        break;
    }
    case WindUp:
        m_timer += kStep;
        m_bodyPosition = boss::Lerp(m_rest, m_windUp, m_timer / kWindUp[phase]);
        if (m_timer > kWindUp[phase])
        {
            m_timer = 0.0f;
            Animate(kAnimAttackMelee, 1, 0.1f);
            m_state = Strike;
        }
        break;
    case Strike:
        m_timer += kStep;
        m_bodyPosition = boss::Lerp(m_windUp, m_strike, m_timer / kStrikeTime);
        if (m_timer > kStrikeTime)
        {
            boss::StartAreaAttack(entity, m_template->meleeAttack,
                                  Vector3(at.x + kAttackAhead, at.y, at.z), false,
                                  boss::OwnerKind(entity));
            m_timer = 0.0f;
            m_state = StrikeReturn;
        }
        break;
    case StrikeReturn:
        m_timer += kStep;
        m_bodyPosition = boss::Lerp(m_strike, m_rest, m_timer / m_template->meleeReturnTime);
        if (m_timer > kStrikeReturnEnd)
        {
            m_timer = 0.0f;
            Animate(kAnimIdle, 0, 0.1f);
            m_state = Waiting;
        }
        break;
    // HandleEvent can set this state in the middle of any other. What was under way is dropped,
    // such as a strike whose attack has not started, and the body begins its raise from the rest
    // point. Zeroing m_timer discards the time of the broken state.
    case PhaseChange:
        EveryLimb(&CrabBossLimb::Retreat);
        Animate(ConstHashName("WavePrep"), 1, 0.1f);
        m_timer = 0.0f;
        m_state = Raise;
        break;
    case Raise:
        m_timer += kStep;
        m_bodyPosition = boss::Lerp(m_rest, m_raised, m_timer / kRaiseTime);
        if (m_timer > kRaiseTime)
        {
            m_timer = 0.0f;
            // Worked out on first use and shared by all crabs. If the loader, the template or the
            // simulation is missing, no blockers fall but the wave still follows.
            static uint32_t blockerId = 0;
            if (blockerId == 0)
            {
                blockerId = FilenameIdOf(kBlockerPath);
            }
            ITemplateLoader* loader = GetTemplateLoader();
            const EntityTemplate* blocker =
                loader != nullptr ? GetEntityTemplate(*loader, blockerId) : nullptr;
            SimulationContext* context = GetContext();
            if (blocker != nullptr && simulation != nullptr && context != nullptr)
            {
                for (const int32_t i : {0, 2})
                {
                    // One blocker falls in lane 0 or 1 and the other in lane 2 or 3, so they never
                    // share a lane. Lane 3 gives y = 6, and a random float of 0.5 puts x at 7
                    // below the entity's.
                    const int32_t lane = i + context->rng.Next() % 2;
                    const float x = at.x - (5.0f + 4.0f * context->rng.NextFloat());
                    uint16_t id = 0;
                    if (simulation->SpawnEntity(
                            id, blocker,
                            Vector3(x, static_cast<float>(lane) * kCrabBossLaneSpacing,
                                    kBlockerHeight)))
                    {
                        // Ids add up if a new phase breaks off a wave before its recovery ends;
                        // the next recovery that completes removes them all together.
                        m_blockers.push_back(id);
                    }
                }
            }
            m_state = WaveWait;
        }
        break;
    case WaveWait:
        m_timer += kStep;
        if (m_timer > kWaveWait[phase])
        {
            m_timer = 0.0f;
            Animate(kAnimAttackWave, 1, 0.1f);
            m_state = Wave;
        }
        break;
    case Wave:
        m_timer += kStep;
        m_bodyPosition = boss::Lerp(m_raised, m_rest, m_timer / kWaveRelease);
        if (m_timer > kWaveRelease)
        {
            m_timer = 0.0f;
            m_state = WaveRecovery;
            // Phase 0 has no wave. Phases 1, 2 and 3 take the first, second and third wave attack.
            const AreaAttackDescription* waves[4] = {
                nullptr, &m_template->firstWave, &m_template->secondWave, &m_template->thirdWave};
            if (waves[phase] != nullptr)
            {
                boss::StartAreaAttack(entity, *waves[phase],
                                      Vector3(at.x + kAttackAhead, at.y, at.z), false,
                                      boss::OwnerKind(entity));
            }
        }
        break;
    case WaveRecovery:
        m_timer += kStep;
        if (m_timer > m_template->waveRecoveryTime)
        {
            EveryLimb(&CrabBossLimb::Return);
            for (const uint16_t id : m_blockers)
            {
                if (id != 0 && simulation != nullptr)
                {
                    simulation->RemoveEntity(id);
                }
            }
            m_blockers.clear();
            Animate(kAnimIdle, 0, 0.1f);
            m_timer = 0.0f;
            m_state = Waiting;
        }
        break;
    // Set by HandleEvent on the killing hit. Turning m_report off ends the health report, and the
    // record carries that to the other peers. Dying then leaves time for the animation before the
    // entity is removed.
    case Death:
        Animate(kAnimDeath, 1, 0.1f);
        m_bodyPosition = m_rest;
        m_report = false;
        m_timer = 0.0f;
        EveryLimb(&CrabBossLimb::Retreat);
        m_state = Dying;
        break;
    case Dying:
        m_timer += kStep;
        if (m_timer > m_template->deathTime && simulation != nullptr)
        {
            simulation->RemoveEntity(entity.GetId());
        }
        break;
    default:
        break;
    }
    // HandleEvent ignores hits while this is false, so the boss takes no damage during its intro.
    // It turns true in the step that ends IntroWait.
    m_active = m_state != Intro && m_state != IntroWait;
}

void CrabBossExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (entity.IsLocallyOwned())
    {
        Fight();
    }
    else
    {
        m_bodyPosition = SmoothTowardPosition(m_received, m_bodyPosition, Entity::kRemoteSmoothing);
    }
    boss::SetPosition(m_transform, m_bodyPosition);
    // Limbs must come after Fight. If the killing hit also flagged a limb, Fight has by now set
    // that limb to Retreated, and its Hit does nothing, so no timer can bring it back up during
    // the death.
    for (auto& limb : m_limbs)
    {
        limb->Update(scene, buffer);
    }
    boss::RecordBody(entity, m_handle, m_bodyPosition);
    m_animation.Send(scene, buffer, m_puppet);
    if (m_bodyHit)
    {
        m_bodyHit = false;
        entity.GetEventPlayer().FireEvent(boss::kHitEvent, m_transform, Vector3(), 0.0f, 0);
        boss::HitFlash(scene, buffer, m_puppet, kAnimHit);
    }
    if (m_puppet.IsValid())
    {
        Color tint;
        Color fade;
        boss::EntityColours(entity, tint, fade);
        buffer.PushUpdatePuppetMessage(scene, m_puppet, m_transform, tint, fade, kRenderValue);
        buffer.PushSetPuppetSkinMessage(scene, m_puppet, kSkinSelectorHeadDamage,
                                        entity.IsDead() ? kSkinDeath : boss::PhaseSkin(m_phase));
    }
    if (m_report)
    {
        boss::ReportHealth(entity, m_healthFraction);
    }
}

void CrabBossExtension::HandleEvent(const EntityEvent& event)
{
    Entity& entity = *GetEntity();
    if (event.GetKind() != EntityEventKind::Hit || entity.IsDead() || !m_active)
    {
        return;
    }
    const auto& hit = static_cast<const EntityEventHit&>(event);
    // Damage goes in before the phase and death are judged, so both are decided on the health left
    // after this hit. A hit on a limb hurts the same entity as a hit on the body.
    boss::TakeHit(entity, hit, m_transform);
    if (entity.IsLocallyOwned())
    {
        const bool changed =
            boss::UpdatePhase(m_phase, boss::PhaseByQuarters(boss::HealthFraction(entity, 10.0f)));
        // Death comes before a phase change: a hit that does both starts no further wave.
        if (entity.IsDead())
        {
            m_state = Death;
        }
        else if (changed)
        {
            m_state = PhaseChange;
        }
    }
    bool kindTen = false;
    for (const DamageEntry& entry : hit.damage.entries)
    {
        kindTen = kindTen || entry.type == kLimbKindTen;
    }
    // Only damage of kind 10 on a limb's own body flags that limb. Any other hit on a limb flashes
    // the body instead.
    if (hit.hitTag != kBodyId && kindTen)
    {
        for (auto& limb : m_limbs)
        {
            if (limb->GetBodyId() == hit.hitTag)
            {
                limb->SetHitFlag();
            }
        }
    }
    else
    {
        m_bodyHit = true;
    }
}

void CrabBossExtension::WriteNetState(BitStreamWriter& writer)
{
    boss::WriteHealthState(writer, m_phase, m_report, m_healthFraction);
    writer.WriteBool(m_active);
    WriteWorldPosition(writer, m_bodyPosition);
    m_animation.Write(writer, kCrabBossMaxBlend);
    for (const auto& limb : m_limbs)
    {
        limb->WriteNetState(writer);
    }
}

// Must name the same values as WriteNetState; a field added to one belongs in the other too.
void CrabBossExtension::AddNetInputs(NetInputs& inputs)
{
    boss::AddHealthInputs(inputs, m_phase, m_report, m_healthFraction);
    inputs.Add(m_active);
    inputs.Add(m_bodyPosition);
    m_animation.AddNetInputs(inputs);
    for (const auto& limb : m_limbs)
    {
        limb->AddNetInputs(inputs);
    }
}

void CrabBossExtension::ParseNetState(BitStreamReader& reader)
{
    // Into copies of the crab's own values, taken on only once the whole
    // state has read.
    ParsedNet& parsed = m_parsed;
    parsed.health = boss::HealthStateReader(reader, m_phase, m_report, m_healthFraction);
    parsed.active = reader.ReadBool();
    parsed.received = ReadWorldPosition(reader);
    // Starting from the current animation and first-read flag, the read works on copies, and
    // whatever it does to them reaches the crab only through TakeNetState.
    parsed.animation = m_animation;
    parsed.firstRead = m_firstRead;
    // The 4 blend bits must match what the body's Write uses by default; limbs use kLimbBlendBits
    // instead. A mismatch would shift every limb read after it.
    parsed.animation.Read(reader, kCrabBossMaxBlend, 4, parsed.firstRead);
    for (CrabBossLimb::NetState& limb : parsed.limbs)
    {
        limb = CrabBossLimb::ReadNetState(reader);
    }
}

void CrabBossExtension::TakeNetState()
{
    const ParsedNet& parsed = m_parsed;
    parsed.health.Apply(m_phase, m_report, m_healthFraction);
    m_active = parsed.active;
    // The body's position becomes a target that Update eases towards, while each limb takes its
    // collision position at once.
    m_received = parsed.received;
    m_animation = parsed.animation;
    m_firstRead = parsed.firstRead;
    for (size_t i = 0; i < parsed.limbs.size(); ++i)
    {
        m_limbs[i]->ApplyNetState(parsed.limbs[i]);
    }
}
