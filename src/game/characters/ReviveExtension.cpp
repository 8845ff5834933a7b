/*
 * Runs a downed player's revive as a small state machine and shows it with two puppets, a timer
 * and a button. On the owning peer Update first advances the state, then brings the puppets in
 * line with it, and last works out which players this entity is reviving. Other peers skip the
 * state rules: ParseNetState and TakeNetState supply the state, the window clock and the bar, and
 * the same puppet code draws them. Both puppets are created on demand and removed as soon as the
 * state no longer calls for them.
 */
#include "game/characters/ReviveExtension.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// Each Update counts as this much time whatever really passed, so the durations hold at 60 updates
// a second: kDownedTime of 1.25 is about 75 updates.
constexpr float kReviveStep = 1.0f / 60.0f;
constexpr int32_t kReviveStateIdle = 0;
constexpr int32_t kReviveStateRagdoll = 9;
constexpr int32_t kStateRevivingPlayer = 21;
constexpr float kReviveBlend = 0.05f;
constexpr float kDefaultMaxHealth = 3.0f;
constexpr float kMaxInvulnerability = 5.0f;
constexpr uint32_t kReviveModeOnce = 1;
constexpr uint32_t kReviveModeHold = 2;
// Plays toward the target time.
constexpr uint32_t kModeTarget = 4;
constexpr uint32_t kModeLoop = 0;
// Slots 0 to 2 are the three low bits of the reviving mask. This limit, kMaskAll and the header's
// kMaskBits describe the same range and must change together.
constexpr int32_t kMaxSlot = 2;
constexpr uint32_t kMaskAll = 7;

const char* const kTimerPuppetPath = "DATA:Puppets\\Enemies\\Valkyrie\\RUNDAKREVIVETIMER.PUPPET";
const char* const kButtonPuppetPath = "DATA:Puppets\\UI\\REVIVEBUTTON_PS.PUPPET";
const Color kReviveWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kNoInterpolation(0.0f, 0.0f, 0.0f, 0.0f);

std::unique_ptr<EntityExtensionTemplate> CreateReviveTemplate()
{
    return std::make_unique<ReviveExtensionTemplate>();
}

} // namespace

ReviveExtensionTemplate::ReviveExtensionTemplate() : EntityExtensionTemplate(ExtensionType::Revive)
{
}

void ReviveExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<ReviveExtension>(&entity, this));
}

void ReviveExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // Another version leaves the fields at their defaults with only the version byte consumed. The
    // reads below follow the record's layout, so their order is fixed.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    reviveWindow = reader.ReadSingle();
    reviveHealthLow = std::clamp(reader.ReadSingle(), 0.0f, 1.0f);
    reviveHealthHigh = std::clamp(reader.ReadSingle(), 0.0f, 1.0f);
    markerOffset = reader.ReadSingle();
    reviveInvulnerability = std::clamp(reader.ReadSingle(), 0.0f, kMaxInvulnerability);
}

float ReviveExtensionTemplate::LongestDowned() const
{
    // The window counts twice because its clock runs at half speed during a revive. With the
    // default window of 15 this gives 1.25 + 30 + 2 = 33.25 seconds; a negative window counts as
    // zero.
    return ReviveExtension::kDownedTime + 2.0f * std::max(reviveWindow, 0.0f) +
           ReviveExtension::kWindowOverTime;
}

ExtensionTemplateCreator GetReviveExtensionTemplateCreator()
{
    return &CreateReviveTemplate;
}

ReviveExtension::ReviveExtension(Entity* entity, const ReviveExtensionTemplate* reviveTemplate)
    : EntityExtension(ExtensionType::Revive, entity, reviveTemplate), m_template(reviveTemplate)
{
}

uint32_t ReviveExtension::GetTimerPuppetId()
{
    static const uint32_t id = FilenameIdOf(kTimerPuppetPath);
    return id;
}

uint32_t ReviveExtension::GetButtonPuppetId()
{
    static const uint32_t id = FilenameIdOf(kButtonPuppetPath);
    return id;
}

// Puts the state machine back to its start, the one way out of DeadForGood on the owning peer. The
// visuals are looked up once here and may be null, which MarkerPosition allows for.
void ReviveExtension::OnActivate()
{
    m_reviveState = ReviveState::Alive;
    m_stateTime = 0.0f;
    m_elapsed = 0.0f;
    m_progress = 0.0f;
    m_displayedProgress = 0.0f;
    m_receivedProgress = 0.0f;
    m_timerAnimation = 0;
    m_visuals = FindVisuals(GetEntity());
}

void ReviveExtension::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                              const GameCamera* /*view*/)
{
    m_buttonAnimation = 0;
}

void ReviveExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    RemoveTimerPuppet(scene, buffer);
    RemoveButtonPuppet(scene, buffer);
}

float ReviveExtension::GetDeathClock() const
{
    // With a window of 15 and 4 seconds elapsed this is 11. It follows m_elapsed, so it falls at
    // half speed while someone revives.
    return m_reviveState == ReviveState::Window ? m_template->reviveWindow - m_elapsed : -1.0f;
}

bool ReviveExtension::IsRevivingSlot(uint16_t entityId) const
{
    const Simulation* simulation = GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    if (listener == nullptr)
    {
        return false;
    }
    const int32_t slot = listener->GetPlayerSlotOfEntity(entityId);
    // The range test comes before the shift, which would be undefined for a negative slot. A mask
    // of 5 (binary 101) gives true for slots 0 and 2 and false for slot 1.
    return slot >= 0 && slot <= kMaxSlot && (m_revivingMask & (1u << slot)) != 0;
}

// Clears both clocks so that every state counts from zero. The progress values are left alone; the
// step into Window resets them itself.
void ReviveExtension::SetReviveState(int32_t state)
{
    m_reviveState = state;
    m_stateTime = 0.0f;
    m_elapsed = 0.0f;
}

Vector3 ReviveExtension::MarkerPosition() const
{
    Vector3 at = GetEntity()->GetPosition();
    // The offset is mirrored with the facing, so the marker stays on the same side of the body.
    // Without visuals the entity counts as facing right.
    at.x += (m_visuals != nullptr && m_visuals->IsFacingLeft()) ? -m_template->markerOffset
                                                                : m_template->markerOffset;
    return at;
}

void ReviveExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    Entity& entity = *GetEntity();
    bool showButton = false;
    if (IsLocallyOwned())
    {
        // Runs before the puppet updates so that they show the state reached in this same update.
        UpdateOwned(scene, buffer, view, showButton);
    }
    else if (m_reviveState == ReviveState::Window)
    {
        // Filled by the call but not needed here: a peer that does not own the entity takes the
        // bar from the net state.
        bool buttonHeld = false;
        showButton = IsBeingRevived(entity, buttonHeld) || IsLivingPlayerNear(entity);
    }
    UpdateTimerPuppet(scene, buffer, view);
    UpdateButtonPuppet(scene, buffer, showButton);
    if (IsLocallyOwned())
    {
        // Concerns this entity as the reviver, not as the one lying down. The mask drops to 0 as
        // soon as the entity leaves the reviving state; on other peers it comes from TakeNetState.
        m_revivingMask = entity.IsInState(kStateRevivingPlayer)
                             ? static_cast<uint8_t>(FindPlayersInLane(entity) & kMaskAll)
                             : 0;
    }
}

void ReviveExtension::UpdateOwned(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                                  bool& showButton)
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    switch (m_reviveState)
    {
    case ReviveState::Alive:
        if (entity.IsDead())
        {
            // The choice is made once, at the moment of death. The consumable is spent on going
            // down, so it is gone even if nobody completes the revive, and without a simulation, a
            // listener or another living player the death is final.
            const uint32_t consumable = GetReviveConsumable();
            if (simulation != nullptr && simulation->IsAnyPlayerAlive() && listener != nullptr &&
                listener->GetConsumableCount(entity.GetId(), consumable) > 0)
            {
                listener->UseConsumable(entity.GetId(), consumable, 1);
                SetReviveState(ReviveState::Downed);
            }
            else
            {
                SetReviveState(ReviveState::DeadForGood);
            }
        }
        break;
    case ReviveState::Downed:
        m_stateTime += kReviveStep;
        if (m_stateTime >= kDownedTime)
        {
            // The timer appears standing at the window's start; the timer
            // update then runs it toward the share of the window used.
            SpawnTimerPuppet(scene, buffer,
                             EntityVisualTransform(entity, m_visuals, view, MarkerPosition()));
            buffer.PushSetPuppetAnimationMessage(scene, m_timerPuppet, kAnimIdle, kReviveModeHold,
                                                 0.0f, 0);
            m_progress = 0.0f;
            m_displayedProgress = 0.0f;
            SetReviveState(ReviveState::Window);
        }
        break;
    case ReviveState::Window:
    {
        bool buttonHeld = false;
        const bool beingRevived = IsBeingRevived(entity, buttonHeld);
        showButton = beingRevived || IsLivingPlayerNear(entity);
        m_stateTime += kReviveStep;
        if (beingRevived)
        {
            // One step is added per update, so the bar fills after about one second of unbroken
            // reviving.
            m_progress = std::clamp(m_progress + kReviveStep, 0.0f, 1.0f);
            if (buttonHeld)
            {
                // Moves only while the button is held. For roughly the first three updates the
                // real progress is below 0.05 and the minimum is shown instead, so the bar reacts
                // at once.
                m_displayedProgress = std::max(m_progress, kMinShownProgress);
            }
            // The window runs at half speed while someone revives.
            m_elapsed += 0.5f * kReviveStep;
        }
        else
        {
            // A break in the revive loses the whole bar; nothing is kept for the next attempt.
            m_progress = 0.0f;
            m_displayedProgress = 0.0f;
            m_elapsed += kReviveStep;
        }
        // Tested before the window's end, so a revive that completes on the very update the window
        // runs out still counts.
        if (m_progress >= 1.0f)
        {
            const float maximum = entity.GetStats().Get(StatId::MaxHealth, kDefaultMaxHealth);
            // The progress places the health between the low and high fractions. With the defaults
            // a full bar gives 0.25 + 1.0 * 0.75 = 1.0, so a maximum of 3 is restored as 3.
            const float fraction = std::clamp(
                m_template->reviveHealthLow +
                    m_progress * (m_template->reviveHealthHigh - m_template->reviveHealthLow),
                0.0f, 1.0f);
            entity.GetPools().Set(PoolId::Health, maximum * fraction);
            if (auto* health =
                    static_cast<HealthExtension*>(entity.GetExtension(ExtensionType::Health)))
            {
                health->SetInvulnerable(m_template->reviveInvulnerability, true);
            }
            // Only an entity still in the death or ragdoll state is sent back to idle; one that is
            // already in another state keeps it.
            if (entity.IsInState(Death::kId) || entity.IsInState(kReviveStateRagdoll))
            {
                entity.RequestState(kReviveStateIdle, kReviveBlend);
            }
            SetReviveState(ReviveState::Revived);
        }
        else if (m_elapsed >= m_template->reviveWindow)
        {
            // Pins the clock so that the timer stays at its end while a reviver finishes. If the
            // reviver stops, the next update finds the clock at the limit again and closes the
            // window.
            m_elapsed = m_template->reviveWindow;
            // A revive in progress holds the window open.
            if (!beingRevived)
            {
                SetReviveState(ReviveState::WindowOver);
            }
        }
        break;
    }
    case ReviveState::Revived:
        m_stateTime += kReviveStep;
        if (m_stateTime >= kRevivedTime)
        {
            // Back in Alive the next death is judged afresh and needs another consumable. Until
            // then a new death is not looked at, and the timer puppet stays up with its success
            // animation.
            SetReviveState(ReviveState::Alive);
        }
        break;
    case ReviveState::WindowOver:
        m_stateTime += kReviveStep;
        if (m_stateTime >= kWindowOverTime)
        {
            // The delay leaves the timer puppet up with its fail animation; entering DeadForGood
            // then makes UpdateTimerPuppet remove it.
            SetReviveState(ReviveState::DeadForGood);
        }
        break;
    default:
        break;
    }
}

// Depends on the state and m_elapsed alone, so the owner and the other peers share it. A peer that
// does not own the entity gets its timer puppet here, since UpdateOwned never runs for it.
void ReviveExtension::UpdateTimerPuppet(ObjectId scene, RenderBuffer& buffer,
                                        const GameCamera* view)
{
    uint32_t animation = 0;
    uint32_t mode = kReviveModeOnce;
    switch (m_reviveState)
    {
    case ReviveState::Window:
        animation = kAnimIdle;
        mode = kModeTarget;
        break;
    case ReviveState::Revived:
        animation = kAnimSuccess;
        break;
    case ReviveState::WindowOver:
        animation = kAnimFail;
        break;
    default:
        RemoveTimerPuppet(scene, buffer);
        return;
    }
    const Matrix transform = EntityVisualTransform(*GetEntity(), m_visuals, view, MarkerPosition());
    if (!m_timerPuppet.IsValid())
    {
        SpawnTimerPuppet(scene, buffer, transform);
    }
    else
    {
        buffer.PushUpdatePuppetMessage(scene, m_timerPuppet, transform, kReviveWhite,
                                       kNoInterpolation, 1.0f);
    }
    // Sent only on a change, so a running animation is not set again on every update.
    if (animation != m_timerAnimation)
    {
        buffer.PushSetPuppetAnimationMessage(scene, m_timerPuppet, animation, mode, 0.0f, 0);
        m_timerAnimation = animation;
    }
    if (m_reviveState == ReviveState::Window)
    {
        const float window = m_template->reviveWindow;
        // The share of the window used: 3 of 15 seconds gives 0.2. A window of zero or less counts
        // as fully used, which also avoids dividing by zero.
        const float time = window > 0.0f ? std::clamp(m_elapsed / window, 0.0f, 1.0f) : 1.0f;
        buffer.PushSetPuppetTargetTimeMessage(scene, m_timerPuppet, time, 0);
    }
}

void ReviveExtension::SpawnTimerPuppet(ObjectId scene, RenderBuffer& buffer,
                                       const Matrix& transform)
{
    if (!m_timerPuppet.IsValid())
    {
        m_timerPuppet = buffer.PushSpawnPuppetMessage(scene, GetTimerPuppetId(), transform,
                                                      kReviveWhite, kNoInterpolation, 0.0f, 0);
        // Forgets the last animation so that UpdateTimerPuppet sends one to the new puppet. At the
        // window's start this is what switches it from the held pose to playing toward the target
        // time.
        m_timerAnimation = 0;
    }
}

void ReviveExtension::UpdateButtonPuppet(ObjectId scene, RenderBuffer& buffer, bool showButton)
{
    m_showButton = showButton;
    if (!showButton)
    {
        RemoveButtonPuppet(scene, buffer);
        return;
    }
    // Shares the timer's marker point, then shifts it by -0.25 in y and 1 in z so the two puppets
    // do not sit on the same spot.
    const Vector3 at = MarkerPosition();
    const Matrix transform =
        VisualsTransformAt(*GetEntity(), m_visuals, Vector3(at.x, at.y - 0.25f, at.z + 1.0f));
    if (!m_buttonPuppet.IsValid())
    {
        m_buttonPuppet = buffer.PushSpawnPuppetMessage(scene, GetButtonPuppetId(), transform,
                                                       kReviveWhite, kNoInterpolation, 0.0f, 0);
        buffer.PushSetPuppetAnimationMessage(scene, m_buttonPuppet, kAnimAttract, kReviveModeHold,
                                             0.0f, 0);
        m_buttonAnimation = kAnimAttract;
    }
    else
    {
        buffer.PushUpdatePuppetMessage(scene, m_buttonPuppet, transform, kReviveWhite,
                                       kNoInterpolation, 1.0f);
    }
    if (!IsLocallyOwned())
    {
        // The received bar moves in jumps as net states arrive, so the shown value is eased toward
        // it. The owner skips this because UpdateOwned has already set the exact value.
        m_displayedProgress =
            SmoothTowardValue(m_receivedProgress, m_displayedProgress, kProgressSmoothing);
    }
    // Any visible progress switches from the attract animation to the one that follows the bar,
    // and a bar back at zero switches it to looping attract.
    const bool filling = m_displayedProgress > 0.0f;
    const uint32_t animation = filling ? kAnimIdle : kAnimAttract;
    if (animation != m_buttonAnimation)
    {
        buffer.PushSetPuppetAnimationMessage(scene, m_buttonPuppet, animation,
                                             filling ? kModeTarget : kModeLoop, 0.0f, 0);
        m_buttonAnimation = animation;
    }
    if (filling)
    {
        buffer.PushSetPuppetTargetTimeMessage(scene, m_buttonPuppet, m_displayedProgress, 0);
    }
}

void ReviveExtension::RemoveTimerPuppet(ObjectId scene, RenderBuffer& buffer)
{
    if (m_timerPuppet.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_timerPuppet);
        // An empty handle marks the puppet as gone. That makes repeated calls harmless, which
        // matters because Update calls this again and again in states without a timer, and lets a
        // later spawn create a new one.
        m_timerPuppet = ObjectId();
        m_timerAnimation = 0;
    }
}

void ReviveExtension::RemoveButtonPuppet(ObjectId scene, RenderBuffer& buffer)
{
    if (m_buttonPuppet.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_buttonPuppet);
        m_buttonPuppet = ObjectId();
        m_buttonAnimation = 0;
    }
}

void ReviveExtension::WriteNetState(BitStreamWriter& writer)
{
    // Order, widths and the Window condition must match ParseNetState bit for bit. The state is 3
    // bits and the mask 3, so 6 in all, or 26 in the window with 12 for the clock and 8 for the
    // bar.
    writer.WriteUInt(static_cast<uint32_t>(m_reviveState), kStateBits);
    if (m_reviveState == ReviveState::Window)
    {
        // Clamped to the range the quantiser covers. Spread over 12 bits, a range of 10 seconds
        // gives steps of about 0.0024.
        writer.WriteQuantizedFloat(std::clamp(m_elapsed, 0.0f, kMaxSentElapsed), kElapsedBits, 0.0f,
                                   kMaxSentElapsed);
        writer.WriteQuantizedFloat(std::clamp(m_displayedProgress, 0.0f, 1.0f), kProgressBits, 0.0f,
                                   1.0f);
    }
    writer.WriteUInt(m_revivingMask, kMaskBits);
}

// Lists the values WriteNetState writes, under the same condition. A field added to one belongs in
// the other.
void ReviveExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_reviveState);
    if (m_reviveState == ReviveState::Window)
    {
        inputs.Add(m_elapsed);
        inputs.Add(m_displayedProgress);
    }
    inputs.Add(m_revivingMask);
}

void ReviveExtension::ParseNetState(BitStreamReader& reader)
{
    // Everything goes into m_parsed and the live state stays as it was until TakeNetState. Outside
    // the window the elapsed time and progress keep older values, so they may be used only after
    // testing the state.
    m_parsed.state = static_cast<int32_t>(reader.ReadBits(kStateBits));
    if (m_parsed.state == ReviveState::Window)
    {
        m_parsed.elapsed = reader.ReadQuantizedFloat(kElapsedBits, 0.0f, kMaxSentElapsed);
        m_parsed.progress = reader.ReadQuantizedFloat(kProgressBits, 0.0f, 1.0f);
    }
    m_parsed.revivingMask = static_cast<uint8_t>(reader.ReadBits(kMaskBits));
}

void ReviveExtension::TakeNetState()
{
    if (m_parsed.state == ReviveState::Window)
    {
        m_elapsed = m_parsed.elapsed;
        m_receivedProgress = m_parsed.progress;
    }
    else
    {
        // Empties the bar outside the window, so the next window does not start by easing down
        // from an old value.
        m_receivedProgress = 0.0f;
        m_displayedProgress = 0.0f;
    }
    // The field has room for 6 and 7, which no peer sends: such a value
    // keeps the state shown.
    if (m_parsed.state <= ReviveState::DeadForGood)
    {
        // Assigned directly, because SetReviveState would clear the m_elapsed just taken from the
        // peer.
        m_reviveState = m_parsed.state;
    }
    m_revivingMask = m_parsed.revivingMask;
}
