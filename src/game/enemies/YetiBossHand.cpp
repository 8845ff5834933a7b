/*
 * Moves one hand through its attacks as a state machine and shows it with a puppet, a shadow and a
 * collision body. On the owning peer Update runs Step, which moves the hand between two stored
 * points against one shared timer; elsewhere the position is smoothed toward the last received
 * one. Body, render messages and shadow follow from the result in both cases. StartAttack and
 * Break enter the machine from outside, and Hidden, Ready and Gone hold until something outside
 * changes the state.
 */
#include "game/enemies/YetiBossHand.h"

#include <vector>

#include "core/BitStream.h"
#include "core/Color.h"
#include "game/characters/GameplayHelpers.h"
#include "game/enemies/BossCommon.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace
{
using boss::kStep;

// Half extents of the collision body; Update doubles x and y for the shadow, giving 2 by 1.
const Vector3 kHalf(1.0f, 0.5f, 1.0f);
constexpr float kGripLift = 1.0f;
constexpr float kFloorLift = 1.0f;
constexpr float kAttackDepth = 1.0f;
constexpr float kSweepLead = 0.1f;
constexpr float kBreakTime = 1.0f;
// Hand attacks strike from the side of the hands' owner kind.
constexpr int32_t kHandSide = 1;
constexpr int32_t kYetiBossHandModeBits = 3;

} // namespace

// The start position also seeds the received and rest points, so a remote hand has no jump to
// smooth before its first net state, and Break has a place to return to.
YetiBossHand::YetiBossHand(YetiBossExtension& yeti, const YetiBossExtensionTemplate& yetiTemplate,
                           Entity& boss, bool side, const Vector3& position, int32_t bodyId)
    : m_yeti(yeti), m_template(yetiTemplate), m_boss(boss), m_side(side), m_bodyId(bodyId),
      m_position(position), m_received(position), m_moveStart(position), m_rest(position),
      m_skin(kSkinPhase1)
{
    boss::SetPosition(m_transform, position);
    m_handle = boss::AddBody(boss, position, kHalf, kGroup, bodyId);
    m_attack.gripAnimation = kAnimGrip;
    m_attack.downAnimation = kAnimDown;
    m_attack.impactAnimation = kAnimImpact;
}

void YetiBossHand::Place(const Vector3& position)
{
    m_position = position;
    boss::SetPosition(m_transform, position);
}

// The matrix is copied first because Place then writes the position into it; in the other order
// the copy would overwrite that position.
void YetiBossHand::SetTransform(const Matrix& transform, const Vector3& position)
{
    m_transform = transform;
    Place(position);
}

// Asking again for the current animation and mode changes nothing, even with another blend or
// speed. This lets Step repeat a request every tick, as Hidden does, without sending it to the
// renderer again.
void YetiBossHand::Request(uint32_t animation, uint8_t mode, float blend, float speed)
{
    if (animation == m_animation && mode == m_mode)
    {
        return;
    }
    m_animation = animation;
    m_mode = mode;
    m_blend = blend;
    m_speed = speed;
    m_dirty = true;
}

// Replaces the whole attack and starts from wherever the hand is now. The raised height is
// absolute, not measured from the floor under the target: a lift of 3 gives z = 4. The timer is
// cleared later, by the Start step.
void YetiBossHand::StartAttack(const Attack& attack)
{
    m_attack = attack;
    m_moveStart = m_position;
    m_moveEnd = Vector3(attack.target.x, attack.target.y, kFloorLift + attack.lift);
    m_state = Start;
}

// Borrows the attack's raise time as the length of the move back to rest; the next StartAttack
// overwrites it.
void YetiBossHand::Break()
{
    m_moveStart = m_position;
    m_moveEnd = m_rest;
    m_attack.raiseTime = kBreakTime;
    m_hurtPending = true;
    m_timer = 0.0f;
    m_state = Broken;
}

void YetiBossHand::GoIdle()
{
    if (m_puppet.IsValid())
    {
        Request(kAnimIdle, 0, 0.1f, 1.0f);
    }
}

// Advances the hand by one tick. Each timed state adds the step before it tests the time, so it
// lasts at least one tick even with a time of zero, and time left over is dropped at the change.
void YetiBossHand::Step()
{
    m_shadow = true;
    switch (m_state)
    {
    case Hidden:
        Request(kAnimInvisible, 2, 0.0f, 1.0f);
        m_shadow = false;
        break;
    case Start:
        Request(kAnimIdle, 1, 0.1f, 1.0f);
        m_timer = 0.0f;
        m_state = Raise;
        break;
    case Raise:
        m_timer += kStep;
        Place(boss::Lerp(m_moveStart, m_moveEnd, boss::Ease(m_timer / m_attack.raiseTime)));
        if (m_timer >= m_attack.raiseTime)
        {
            m_moveStart = m_position;
            // The speed is the inverse of the grip time, so a grip of 0.5 seconds plays at speed
            // 2; a zero time falls back to 1 instead of dividing by zero.
            Request(m_attack.gripAnimation, 1, 0.15f,
                    m_attack.gripTime > 0.0f ? 1.0f / m_attack.gripTime : 1.0f);
            m_moveEnd = m_position + Vector3(0.0f, 0.0f, kGripLift);
            m_timer = 0.0f;
            m_state = Grip;
        }
        break;
    case Grip:
        m_timer += kStep;
        Place(boss::Lerp(m_moveStart, m_moveEnd, boss::Ease(m_timer / m_attack.gripTime)));
        if (m_timer >= m_attack.gripTime)
        {
            Request(m_attack.downAnimation, 1, 0.0f, 1.0f);
            m_moveStart = m_position;
            // Only the height changes, so the hand drops straight down, here to the real floor
            // below it.
            m_moveEnd.z = boss::FloorHeight(m_boss, m_position) + kFloorLift;
            m_timer = 0.0f;
            m_state = Down;
        }
        break;
    case Down:
        m_timer += kStep;
        Place(boss::Lerp(m_moveStart, m_moveEnd, m_timer / m_attack.downTime));
        if (m_timer >= m_attack.downTime)
        {
            CollisionHistoryWorld* history = boss::HistoryOf(m_boss);
            // Landing on a body fills up the yeti's repeat counter, so a repeated slam stops at
            // this hit.
            if (history != nullptr && m_handle != 0 && history->BodyOverlapsAny(m_handle, 0))
            {
                m_yeti.EndRepeats();
            }
            Request(m_attack.impactAnimation, 1, 0.0f, 1.0f);
            // The hand rests one unit above the floor, so subtracting the attack depth puts the
            // pattern at floor level.
            boss::StartPattern(m_boss,
                               m_attack.sweepDistance != 0.0f ? m_template.sweepPattern
                                                              : m_template.slamPattern,
                               m_position - Vector3(0.0f, 0.0f, kAttackDepth), m_side, kHandSide);
            m_moveStart = m_position;
            // A sweep first creeps a tenth of its distance during the impact. With a distance of
            // 10 the hand moves 1 here, then Sweep adds the full 10, ending 11 from the landing
            // point. A plain slam has distance 0 and stays put.
            m_moveEnd = m_position + Vector3(m_attack.sweepDistance * kSweepLead, 0.0f, 0.0f);
            m_timer = 0.0f;
            m_state = Impact;
        }
        break;
    case Impact:
        m_timer += kStep;
        if (m_attack.sweepDistance != 0.0f)
        {
            Place(boss::Lerp(m_moveStart, m_moveEnd, m_timer / m_attack.recoveryTime));
        }
        if (m_timer >= m_attack.recoveryTime)
        {
            m_timer = 0.0f;
            if (m_attack.sweepDistance != 0.0f)
            {
                m_moveStart = m_position;
                m_moveEnd.x += m_attack.sweepDistance;
                m_state = Sweep;
            }
            else
            {
                m_state = Ready;
            }
        }
        break;
    case Sweep:
    {
        m_timer += kStep;
        Place(boss::Lerp(m_moveStart, m_moveEnd, m_timer / m_attack.sweepTime));
        CollisionHistoryWorld* history = boss::HistoryOf(m_boss);
        if (history != nullptr && m_handle != 0)
        {
            // Static to reuse its storage between ticks; all hands share it, which relies on the
            // main thread being the only caller.
            static std::vector<CollisionHit> touched;
            history->QueryBody(m_handle, touched, 0);
            for (const CollisionHit& hit : touched)
            {
                // An entity stays in contact for many ticks, so its id is remembered and it starts
                // the area attack only once per sweep.
                if (hit.entity == nullptr || !m_struck.insert(hit.entity->GetId()).second)
                {
                    continue;
                }
                boss::StartAreaAttack(m_boss, m_template.handAttack,
                                      m_position - Vector3(0.0f, 0.0f, kAttackDepth), m_side,
                                      kHandSide);
            }
        }
        if (m_timer >= m_attack.sweepTime)
        {
            m_struck.clear();
            m_timer = 0.0f;
            m_state = Recover;
        }
        break;
    }
    // A sweep waits the recovery time a second time here, after already spending it in Impact.
    case Recover:
        m_timer += kStep;
        if (m_timer >= m_attack.recoveryTime)
        {
            m_timer = 0.0f;
            m_state = Ready;
        }
        break;
    case Ready:
        break;
    case Broken:
        m_shadow = false;
        m_timer += kStep;
        Place(boss::Lerp(m_moveStart, m_moveEnd, m_timer / m_attack.raiseTime));
        // The hurt animation is requested once, on the first tick after Break.
        if (m_hurtPending)
        {
            m_hurtPending = false;
            Request(kAnimHurt, 1, 0.0f, 1.0f);
        }
        if (m_timer >= m_attack.raiseTime)
        {
            m_timer = 0.0f;
            m_state = Gone;
        }
        break;
    case Gone:
        m_shadow = false;
        break;
    default:
        break;
    }
    // Taken after the transitions above, so it describes the new state. Ready still counts as
    // busy.
    m_busy = m_state != Hidden && m_state != Broken && m_state != Gone;
}

void YetiBossHand::Update(ObjectId scene, RenderBuffer& buffer)
{
    if (!m_puppet.IsValid())
    {
        const uint32_t puppet = m_side ? m_template.firstHandPuppet : m_template.secondHandPuppet;
        if (puppet != 0)
        {
            m_puppet = buffer.PushSpawnPuppetMessage(scene, puppet, m_transform,
                                                     Color(1.0f, 1.0f, 1.0f, 1.0f), Color(),
                                                     kRenderValue, kRenderGroup);
            Request(kAnimIdle, 0, 0.0f, 1.0f);
        }
    }
    if (m_boss.IsLocallyOwned())
    {
        Step();
    }
    else
    {
        Place(SmoothTowardPosition(m_received, m_position, Entity::kRemoteSmoothing));
    }
    // Place changes only the hand's own position and matrix, so the body has to be recorded after
    // the move.
    boss::RecordBody(m_boss, m_handle, m_position);
    if (m_puppet.IsValid())
    {
        Color tint;
        Color fade;
        boss::EntityColours(m_boss, tint, fade);
        buffer.PushUpdatePuppetMessage(scene, m_puppet, m_transform, tint, fade, kRenderValue);
        buffer.PushSetPuppetSkinMessage(scene, m_puppet, kSkinSelectorDamage, m_skin);
        // Sent after Step, so when several animations are requested in one tick only the last
        // reaches the renderer.
        if (m_dirty)
        {
            buffer.PushSetPuppetAnimationMessage(scene, m_puppet, m_animation, m_mode, m_blend, 0);
            buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, m_puppet, m_speed, 0);
            m_dirty = false;
        }
    }
    if (m_flashPending)
    {
        m_flashPending = false;
        // The counter's parity alternates the two hit animations, so successive hits look
        // different.
        boss::HitFlash(scene, buffer, m_puppet, m_hitCounter % 2 == 0 ? kAnimHit01 : kAnimHit02);
        ++m_hitCounter;
    }
    boss::UpdateShadow(m_boss, scene, buffer, m_shadowDecal, m_shadow, m_position, 2.0f * kHalf.x,
                       2.0f * kHalf.y);
}

void YetiBossHand::RemoveBody()
{
    boss::RemoveBody(m_boss, m_handle);
}

void YetiBossHand::RemoveRenderObjects(ObjectId scene, RenderBuffer& buffer)
{
    boss::RemovePuppet(scene, buffer, m_puppet);
    boss::UpdateShadow(m_boss, scene, buffer, m_shadowDecal, false, Vector3(), 0.0f, 0.0f);
}

// The field order must match ReadNetState. The speed is not sent.
void YetiBossHand::WriteNetState(BitStreamWriter& writer) const
{
    WriteWorldPosition(writer, m_position);
    writer.WriteBool(m_busy);
    writer.WriteBool(m_shadow);
    writer.WriteUInt(m_mode, kYetiBossHandModeBits);
    WriteAnimationHash(writer, m_animation);
    // The self-comparison is false only for NaN, which is written as 0 because it cannot be
    // quantized.
    writer.WriteQuantizedFloat(m_blend == m_blend ? m_blend : 0.0f, 4, 0.0f, kMaxBlend);
}

// Covers the same six values that WriteNetState sends; keep the two in step.
void YetiBossHand::AddNetInputs(NetInputs& inputs) const
{
    inputs.Add(m_position);
    inputs.Add(m_busy);
    inputs.Add(m_shadow);
    inputs.Add(m_mode);
    inputs.Add(m_animation);
    inputs.Add(m_blend);
}

// Fills a separate value and leaves the hand alone, so a record that ends early can be dropped
// before ApplyNetState.
YetiBossHand::NetState YetiBossHand::ReadNetState(BitStreamReader& reader)
{
    NetState state;
    state.received = ReadWorldPosition(reader);
    state.busy = reader.ReadBool();
    state.shadow = reader.ReadBool();
    state.mode = static_cast<uint8_t>(reader.ReadUInt32(kYetiBossHandModeBits));
    state.animation = ReadAnimationHash(reader);
    state.blend = reader.ReadQuantizedFloat(4, 0.0f, kMaxBlend);
    return state;
}

// The position becomes a target that Update smooths toward. Animations play at speed 1 here, even
// a grip that the owner speeds up.
void YetiBossHand::ApplyNetState(const NetState& state)
{
    m_received = state.received;
    m_busy = state.busy;
    m_shadow = state.shadow;
    Request(state.animation, state.mode, state.blend, 1.0f);
}
