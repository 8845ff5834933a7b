/*
 * Runs the player-only rules once per simulation step and shows their results through skins,
 * events, texts and a sprite. The owning machine derives m_carrying and m_superActive from its
 * inventory and pool, and the net state carries both to the other peers, where ParseNetState
 * stores them and TakeNetState makes them live. The display code then reads the same two flags on
 * every machine. The marker and the ready text are spawned when first needed, updated through
 * their kept ids and removed when no longer wanted or on despawn. Update also times how long
 * another peer holds the player and claims it back when that hold is no longer explained.
 */
#include "game/characters/PlayableCharacterExtension.h"

#include <algorithm>
#include <limits>

#include "app/loc/Localization.h"
#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "game/characters/CarryStates.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/ids/NetIds.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// Seconds per Update call. The super time, the combo window and the hold limits all count in these
// steps, so they match real time only at 60 updates a second.
constexpr float kPlayableCharacterStep = 1.0f / 60.0f;
constexpr int32_t kStateReady = 46;
// Keeps the marker slightly above the floor so that the two surfaces do not coincide.
constexpr float kMarkerLift = 0.01f;
constexpr int32_t kReadyFontSlot = 1;
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The one peer besides its maker that may hold a player.
constexpr uint8_t kHostClient = 0;

std::unique_ptr<EntityExtensionTemplate> CreatePlayableTemplate()
{
    return std::make_unique<PlayableCharacterExtensionTemplate>();
}
} // namespace

PlayableCharacterExtensionTemplate::PlayableCharacterExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::PlayableCharacter)
{
}

void PlayableCharacterExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    // The extension keeps a plain pointer to this template, which must therefore outlive it.
    list.push_back(std::make_unique<PlayableCharacterExtension>(&entity, this));
}

void PlayableCharacterExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // On another version only the version byte has been consumed; the fields after it stay unread.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    // The reads follow the record's layout, so their order must not change.
    ReadFilenameId(resource, reader);
    colour.r = reader.ReadSingle();
    colour.g = reader.ReadSingle();
    colour.b = reader.ReadSingle();
    colour.a = reader.ReadSingle();
    ReadFilenameId(markerSprite, reader);
    markerSize = reader.ReadSingle();
    markerAspect = reader.ReadSingle();
}

// The height is twice the size divided by the aspect. With the defaults that is 1.0 * 2 /
// 7.848485, about 0.255, for a marker 1.0 wide; an aspect of 2 gives a square.
float PlayableCharacterExtensionTemplate::MarkerHeight() const
{
    // An aspect of zero or less would divide by zero: the marker is square.
    return markerAspect > 0.0f ? markerSize * 2.0f / markerAspect : markerSize;
}

ExtensionTemplateCreator GetPlayableCharacterExtensionTemplateCreator()
{
    return &CreatePlayableTemplate;
}

PlayableCharacterExtension::PlayableCharacterExtension(
    Entity* entity, const PlayableCharacterExtensionTemplate* pcTemplate)
    : EntityExtension(ExtensionType::PlayableCharacter, entity, pcTemplate), m_template(pcTemplate)
{
    // Added in the constructor so that the pool exists before UpdateSuper first reads it.
    entity->GetPools().AddPool(PoolId::TimedEffect, 0.0f, kSuperTimeMax, 0.0f);
}

void PlayableCharacterExtension::OnActivate()
{
    // With the flag cleared, a super state that is still active starts its effect and head skin
    // again on the next Update.
    m_superEffectRunning = false;
    // The sibling extensions are looked up here because they are created one after another, and
    // some may not exist yet in the constructor. SetSkin and BodyHeight allow for a missing one.
    m_visuals = FindVisuals(GetEntity());
    m_physics = static_cast<PhysicsExtension*>(GetEntity()->GetExtension(ExtensionType::Physics));
    m_inventory = FindInventory(GetEntity());
}

void PlayableCharacterExtension::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                         const GameCamera* /*view*/)
{
    // Sets the skin at once, so the first frame does not have to wait for an Update.
    SetSkin(kSkinSelectorCarry, m_carrying ? kSkinOn : kSkinOff);
}

void PlayableCharacterExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    // Each id is cleared after its removal because a valid id means "already spawned" to the
    // update methods; a stale one would make them update an object that is gone.
    if (m_markerSprite.IsValid())
    {
        buffer.PushRemoveSprite3DMessage(scene, m_markerSprite);
        m_markerSprite = ObjectId();
    }
    if (m_readyText.IsValid())
    {
        buffer.PushRemoveText3DMessage(scene, m_readyText);
        m_readyText = ObjectId();
    }
}

void PlayableCharacterExtension::AddComboHit()
{
    const GlobalSettingsTemplate* settings = GetGlobalSettings();
    ++m_comboCount;
    // Without settings the window is zero, so the next UpdateCombo ends the run.
    m_comboTime = settings != nullptr ? settings->comboHitTime : 0.0f;
}

int32_t PlayableCharacterExtension::GetComboCount() const
{
    const GlobalSettingsTemplate* settings = GetGlobalSettings();
    const int32_t minimum = settings != nullptr ? settings->comboMinimumHits : 0;
    return m_comboCount >= minimum ? m_comboCount : 0;
}

float PlayableCharacterExtension::BodyHeight() const
{
    return m_physics != nullptr ? m_physics->GetPhysicsTemplate().bodyHeight : 0.0f;
}

void PlayableCharacterExtension::SetSkin(uint32_t selector, uint32_t skin)
{
    if (m_visuals != nullptr)
    {
        m_visuals->SetSkin(selector, skin);
    }
}

void PlayableCharacterExtension::Update(ObjectId scene, RenderBuffer& buffer,
                                        const GameCamera* /*view*/)
{
    ++m_updates;
    // Counting comes first because TakeBackOwnPlayer judges the hold by the count, which has to
    // include this step.
    CountHold();
    TakeBackOwnPlayer();
    UpdateCoinText();
    UpdateSuper();
    if (!m_warCryPlayed)
    {
        Simulation* simulation = GetSimulation();
        if (simulation != nullptr && IsStartChunkSettled(*simulation))
        {
            if (m_visuals != nullptr)
            {
                m_visuals->PlayOverlayAnimation(kAnimWarcryBlend);
            }
            // Set even when there are no visuals, so the cry gets one chance only and is not tried
            // again.
            m_warCryPlayed = true;
        }
    }
    if (IsLocallyOwned())
    {
        // A carried enemy does not count for the carry skin. Peers that do not own the player keep
        // the value from TakeNetState.
        m_carrying = ::IsCarrying(m_inventory) && !::IsCarryingEnemy(m_inventory);
        UpdateCombo();
    }
    SetSkin(kSkinSelectorCarry, m_carrying ? kSkinOn : kSkinOff);
    UpdateReadyText(scene, buffer);
    UpdateMarker(scene, buffer);
}

void PlayableCharacterExtension::CountHold()
{
    const Entity& entity = *GetEntity();
    const uint8_t holder = entity.GetOwner();
    // A player held by this machine or by the client its id belongs to is the normal case, so the
    // record is emptied. A state of -1 marks it empty, and m_heldBy can stay as it was.
    if (entity.IsLocallyOwned() || holder == ClientOfEntityId(entity.GetId()))
    {
        m_heldState = -1;
        m_heldSteps = 0;
        return;
    }
    const int32_t state = entity.GetRemoteStateId();
    if (holder == m_heldBy && state == m_heldState)
    {
        // The sum is formed before the clamp, so the count stops one below the maximum to keep the
        // next addition from overflowing.
        m_heldSteps = std::min(m_heldSteps + 1, std::numeric_limits<int32_t>::max() - 1);
        return;
    }
    // A new holder or a new state starts a new count from zero, which gives each state its full
    // limit.
    m_heldBy = holder;
    m_heldState = state;
    m_heldSteps = 0;
}

float PlayableCharacterExtension::HoldLimit(int32_t state) const
{
    const EntityTemplate* entityTemplate = GetEntity()->GetTemplate();
    const auto* health = entityTemplate != nullptr
                             ? dynamic_cast<const HealthExtensionTemplate*>(
                                   entityTemplate->GetExtensionTemplate(ExtensionType::Health))
                             : nullptr;
    // Without a health template nothing lays it down or makes it flinch.
    const float layTime = health != nullptr ? std::max(health->knockDownLayTime, 0.0f) : 0.0f;
    // The clamp matters most here: a negative time returned for Hit would read as a state that no
    // blow explains, while zero still leaves the lag allowance.
    const float hitTime = health != nullptr ? std::max(health->hitReactionTime, 0.0f) : 0.0f;
    switch (state)
    {
    // With a lay time of 1.5 this gives 4.0 + 1.5 = 5.5 seconds, and IsHoldExplained accepts 7.5
    // with the lag added, about 450 steps.
    case CharacterStateId::KnockDown:
        return kHoldFlightTime + layTime;
    case CharacterStateId::KnockDownGetUp:
        // Its clock runs in the air as well; it ends once it is down.
        return kHoldFlightTime + KnockDownGetUp::kDuration;
    case CharacterStateId::Hit:
        return hitTime;
    case CharacterStateId::Held:
        return Held::kReleaseTime;
    case CharacterStateId::Ragdoll:
        return kHoldFlightTime + RagdollState::kLyingTime;
    case CharacterStateId::Death:
    {
        // TimesOf fills both values, but only the duration enters the limit.
        float duration = 0.0f;
        float fadeTime = 0.0f;
        Death::TimesOf(*GetEntity(), duration, fadeTime);
        // A downed player waits in Death for as long as it can be revived.
        const auto* revive = entityTemplate != nullptr
                                 ? dynamic_cast<const ReviveExtensionTemplate*>(
                                       entityTemplate->GetExtensionTemplate(ExtensionType::Revive))
                                 : nullptr;
        return duration + (revive != nullptr ? revive->LongestDowned() : 0.0f);
    }
    default:
        return -1.0f;
    }
}

bool PlayableCharacterExtension::IsHoldExplained(uint8_t holder, int32_t state) const
{
    const float limit = HoldLimit(state);
    // The sign is tested before the lag is added; otherwise -1 + 2 would excuse an unexplained
    // state for a second.
    if (holder != kHostClient || limit < 0.0f)
    {
        return false;
    }
    // A holder or state other than the counted one has zero steps, so a hold that CountHold has
    // not seen yet is judged as just begun.
    const int32_t steps = holder == m_heldBy && state == m_heldState ? m_heldSteps : 0;
    return static_cast<float>(steps) * kPlayableCharacterStep <= limit + kHoldLag;
}

void PlayableCharacterExtension::TakeBackOwnPlayer()
{
    Entity& entity = *GetEntity();
    // Only the machine that made the player plays it; every other peer lets
    // it be. A player planted under this machine's ids by another is not its
    // own to take.
    if (entity.IsLocallyOwned() || !entity.IsMadeHere() || entity.GetTemplate() == nullptr ||
        entity.GetTemplate()->GetReplicationMode() != ReplicationMode::Shared ||
        IsHoldExplained(entity.GetOwner(), entity.GetRemoteStateId()))
    {
        return;
    }
    // The host takes a player over to knock it down and never hands it back:
    // the record it sends names itself as the owner. Without this claim the
    // player's input would drive a ghost for the rest of the level.
    uint32_t heldBack = 0;
    // The update count serves as the throttle's clock, and heldBack receives the number of lines
    // suppressed.
    if (m_takeBackLog.Pass(0, m_updates, heldBack))
    {
        // Logged before the claim, while the entity still names the holder and its state.
        Log(kLogInfo, kLogGame,
            "Player %u taken back from client %u, which held it in state %d (%u such lines not "
            "logged)",
            static_cast<unsigned>(entity.GetId()), static_cast<unsigned>(entity.GetOwner()),
            static_cast<int>(entity.GetRemoteStateId()), heldBack);
    }
    entity.ClaimOwnership();
}

void PlayableCharacterExtension::UpdateCoinText()
{
    Simulation* simulation = GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    // -1 stands for an unknown balance, used when there is no listener.
    const int32_t coins = listener != nullptr ? listener->GetCoins(GetEntity()->GetId()) : -1;
    // Text appears only between two known balances. Going from -1 to 120 is silent, 120 to 135
    // shows 15, and a loss shows a negative number. A balance other than -1 also implies a
    // listener, so simulation is not null inside.
    if (coins != m_shownCoins && coins != -1 && m_shownCoins != -1)
    {
        const Vector3& at = GetEntity()->GetPosition();
        const Matrix transform = VisualsTransformAt(
            *GetEntity(), m_visuals, Vector3(at.x, at.y, at.z + 0.75f * BodyHeight()));
        simulation->GetFloatingTexts().AddDrift(LocalizedInt(kStringCoins, coins - m_shownCoins),
                                                transform, kCoinTextScale, kWhite);
    }
    m_shownCoins = coins;
}

void PlayableCharacterExtension::UpdateSuper()
{
    Entity& entity = *GetEntity();
    // Only the owner runs the pool down. Elsewhere m_superActive comes from the net state, and the
    // effect code below runs on both.
    if (IsLocallyOwned())
    {
        const float time = entity.GetPools().Get(PoolId::TimedEffect, 0.0f);
        // The flag is taken before the step is subtracted. With 0.01 left the state is still
        // active and the pool drops to 0; the next step finds 0 and stops the effect.
        m_superActive = time > 0.0f;
        if (m_superActive)
        {
            entity.GetPools().Set(PoolId::TimedEffect,
                                  std::max(0.0f, time - kPlayableCharacterStep));
        }
    }
    EventPlayer& events = entity.GetEventPlayer();
    const Matrix at = MatrixTranslationVector(entity.GetPosition());
    // m_superEffectRunning remembers what was last shown, so the event starts and stops once per
    // change and in between only follows the entity's position.
    if (m_superActive)
    {
        if (!m_superEffectRunning)
        {
            m_superEffectRunning = true;
            events.StartEvent(kEventSuper, at, Vector3(), 1.0f, 0);
            SetSkin(kSkinSelectorHead, kSkinBerserk);
        }
        else
        {
            events.UpdateEvent(kEventSuper, at, Vector3(), 1.0f, 0);
        }
    }
    else if (m_superEffectRunning)
    {
        m_superEffectRunning = false;
        events.StopEvent(kEventSuper, 0);
        SetSkin(kSkinSelectorHead, kSkinNormal);
    }
}

void PlayableCharacterExtension::UpdateCombo()
{
    if (m_comboCount <= 0)
    {
        return;
    }
    m_comboTime -= kPlayableCharacterStep;
    if (m_comboTime > 0.0f)
    {
        return;
    }
    const GlobalSettingsTemplate* settings = GetGlobalSettings();
    Simulation* simulation = GetSimulation();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    // A run that is too short, or one without settings or a listener, pays nothing but is still
    // cleared below.
    if (settings != nullptr && listener != nullptr && m_comboCount >= settings->comboMinimumHits)
    {
        // A reward step of zero or less pays nothing rather than dividing
        // by zero.
        const int32_t step = settings->comboRewardStep;
        // Integer division pays for full steps only: 13 hits with a step of 5 and a reward of 10
        // give 2 * 10 = 20 coins.
        const int32_t coins = step > 0 ? (m_comboCount / step) * settings->comboReward : 0;
        listener->AddCoins(GetEntity()->GetId(), coins);
    }
    m_comboCount = 0;
}

void PlayableCharacterExtension::UpdateReadyText(ObjectId scene, RenderBuffer& buffer)
{
    // The text exists only while the entity is in this state; leaving the state removes it on the
    // next Update.
    if (!GetEntity()->IsInState(kStateReady))
    {
        if (m_readyText.IsValid())
        {
            buffer.PushRemoveText3DMessage(scene, m_readyText);
            m_readyText = ObjectId();
        }
        return;
    }
    const Vector3& at = GetEntity()->GetPosition();
    // Shifting x by half the box width, 0.6, centres the box over the player. The height is
    // measured from the top of the body.
    const Matrix transform = VisualsTransformAt(
        *GetEntity(), m_visuals,
        Vector3(at.x - 0.5f * kReadyBoxWidth, at.y - 0.05f, at.z + BodyHeight() + 0.78f));
    if (!m_readyText.IsValid())
    {
        m_readyText = buffer.PushSpawnText3DMessage(
            scene, LocalizedFont(kReadyFontSlot), LocalizedString(kStringReady), transform,
            kReadyTextSize, kReadyBoxWidth, kReadyBoxHeight, 1, 1, 0, kWhite, 1.0f);
    }
    else
    {
        buffer.PushUpdateText3DPositionMessage(scene, m_readyText, transform, kReadyBoxWidth,
                                               kReadyBoxHeight, kWhite, 1.0f);
    }
}

// Builds a frame that lies flat on the floor, tilted with its slope. On level ground up is (0, 0,
// 1), which gives forward (0, 1, 0) and right (1, 0, 0). The normal must not be parallel to the x
// axis, where the cross product vanishes.
Matrix PlayableCharacterExtension::MarkerTransform() const
{
    const Entity& entity = *GetEntity();
    Vector3 at = entity.GetPosition();
    // The player's own height and a vertical normal are the starting values, and they stand when
    // there is no simulation.
    float floor = at.z;
    Vector3 up(0.0f, 0.0f, 1.0f);
    if (Simulation* simulation = GetSimulation())
    {
        simulation->GetLanes().FloorHeightAndNormal(entity.GetLane(), at.x, floor, up);
    }
    // Using the floor's height instead of the player's keeps the marker on the ground while the
    // player is in the air.
    at.z = floor + kMarkerLift;
    // Rows: right, forward, up (the floor normal), position.
    Vector3 forward = NormalizeVector3(Cross3(up, Vector3(1.0f, 0.0f, 0.0f)));
    const Vector3 right = NormalizeVector3(Cross3(forward, up));
    return Matrix(right.x, right.y, right.z, 0.0f, forward.x, forward.y, forward.z, 0.0f, up.x,
                  up.y, up.z, 0.0f, at.x, at.y, at.z, 1.0f);
}

void PlayableCharacterExtension::UpdateMarker(ObjectId scene, RenderBuffer& buffer)
{
    const Simulation* simulation = GetSimulation();
    const bool show = simulation != nullptr && simulation->GetShowPlayerMarkers();
    if (!show)
    {
        // Switching the markers off removes the sprite and clears its id, so switching them on
        // again spawns a new one.
        if (m_markerSprite.IsValid())
        {
            buffer.PushRemoveSprite3DMessage(scene, m_markerSprite);
            m_markerSprite = ObjectId();
        }
        return;
    }
    // A sprite id of zero means the template has no marker, so none is spawned.
    if (m_template->markerSprite == 0)
    {
        return;
    }
    const float width = m_template->markerSize;
    const float height = m_template->MarkerHeight();
    if (!m_markerSprite.IsValid())
    {
        m_markerSprite = buffer.PushSpawnSprite3DMessage(scene, m_template->markerSprite,
                                                         MarkerTransform(), width, height, kWhite);
        // The spawn message already carries this step's transform and size, so no update has to
        // follow it.
        return;
    }
    buffer.PushUpdateSprite3DMessage(scene, m_markerSprite, MarkerTransform(), width, height,
                                     kWhite);
}

void PlayableCharacterExtension::WriteNetState(BitStreamWriter& writer)
{
    // The two bits carry no tags, so ParseNetState must read them in this same order.
    writer.WriteBool(m_carrying);
    writer.WriteBool(m_superActive);
}

void PlayableCharacterExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_carrying);
    inputs.Add(m_superActive);
}

void PlayableCharacterExtension::ParseNetState(BitStreamReader& reader)
{
    // Parsed values wait in their own fields, so reading a state leaves the live flags unchanged
    // until TakeNetState.
    m_parsedCarrying = reader.ReadBool();
    m_parsedSuperActive = reader.ReadBool();
}

void PlayableCharacterExtension::TakeNetState()
{
    // The next Update turns these flags into skins and effects. On the owning machine that Update
    // overwrites both from the inventory and the pool.
    m_carrying = m_parsedCarrying;
    m_superActive = m_parsedSuperActive;
}
