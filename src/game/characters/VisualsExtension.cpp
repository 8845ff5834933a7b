/*
 * Shows an entity on the render side as a puppet, a floor shadow and, after death, a ragdoll, by
 * pushing messages into a RenderBuffer. Setters such as PlayAnimation, SetSkin and SetLink only
 * record values and pending flags, and Update turns those into messages once a step. The owner
 * sends its animation, shadow, link and frozen state through WriteNetState; other peers hold it in
 * m_parsed until TakeNetState copies it into the same fields, so Update works alike on both sides.
 * Template data is read once by Load and is only read from afterwards.
 */
#include "game/characters/VisualsExtension.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "core/Rng.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualTransform.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/SimulationContext.h"
#include "game/objects/Stats.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/Camera.h"
#include "render/commands/RenderBuffer.h"

namespace
{

constexpr Vector3 kUp{0.0f, 0.0f, 1.0f};
constexpr Vector3 kVisualsDepthAxis{0.0f, 1.0f, 0.0f};
constexpr Color kVisualsWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kTransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kVisualsStep = 1.0f / 60.0f;
// The pitch the camera is set up with when there are no global settings.
constexpr float kVisualsDefaultViewAngle = 1.0471976f;
// The shadow sits just above the floor so that it does not fight with it.
constexpr float kShadowLift = 0.01f;
// The frozen effects play a little in front of the puppet.
constexpr float kFrozenEventDepth = 0.1f;
// Below this squared speed the body's velocity is taken as no velocity and
// the ragdoll starts with the speed of the last step's motion.
constexpr float kMinRagdollSpeedSquared = 0.01f;
constexpr int32_t kMaxLane = 3;

// WriteNetState and ParseNetState share these ranges, so both ends agree on how a value is packed.
// Changing one changes the network format for every peer.
constexpr NetRange kBlendRange{4, 0.0f, 0.5f};
constexpr NetRange kSpeedRange{16, -5.0f, 5.0f};
constexpr NetRange kTimeRange{16, 0.0f, 20.0f};
constexpr NetRange kLinkOffsetRange{8, -1.0f, 1.0f};

// Alpha is multiplied as well. The random tint is built with an alpha of 1, so the entity's own
// alpha passes through unchanged.
Color Modulate(const Color& a, const Color& b)
{
    return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Counts in the record are checked against the bytes left: every entry
// takes at least its version byte.
bool CountFits(BinaryReader& reader, int32_t count, const char* what)
{
    if (reader.CountFits(count, 1))
    {
        return true;
    }
    Log(kLogAlways, kLogResources, "Visuals template: %d %s with %lld bytes left", count, what,
        static_cast<long long>(reader.BytesLeft()));
    reader.MarkFailed();
    return false;
}

// A scale, its variation or the depth offset that is not a finite number of
// sensible size would put NaN into every transform the puppet is drawn with.
constexpr float kMaxVisualScale = 10000.0f;
constexpr float kMaxDepthOffset = 1000000.0f;

// Only the magnitude is limited, so a negative scale and a scale of 0 both pass.
bool SizesCanBeDrawn(const VisualsExtensionTemplate& visuals)
{
    return std::isfinite(visuals.scale) && std::fabs(visuals.scale) <= kMaxVisualScale &&
           std::isfinite(visuals.scaleVariation) &&
           std::fabs(visuals.scaleVariation) <= kMaxVisualScale &&
           std::isfinite(visuals.depthOffset) && std::fabs(visuals.depthOffset) <= kMaxDepthOffset;
}

} // namespace

// The ragdoll definition is created here because Load reads straight into it.
VisualsExtensionTemplate::VisualsExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::Visuals), physics(CreateRagdollDefinition())
{
}

// Only the puppet is announced for preloading, not the shadow sprite or the splash puppets.
void VisualsExtensionTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                               ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, puppet, PreloadResourceType::Puppet);
}

void VisualsExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<VisualsExtension>(&entity, this));
}

// Fields are read strictly in stored order. Those added in versions 13, 14 and 15 sit at the end
// behind version tests, and a record too old to hold them leaves the members at the values they
// had before. A new field belongs after them with a test of its own, because reading it earlier
// would shift everything behind it.
void VisualsExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    ReadFilenameId(puppet, reader);
    scale = reader.ReadSingle();
    tintA = ReadColor(reader);
    tintB = ReadColor(reader);
    scaleVariation = reader.ReadSingle();
    const int32_t skinCount = reader.ReadInt32();
    if (!CountFits(reader, skinCount, "random skin selections"))
    {
        return;
    }
    randomSkins.assign(static_cast<size_t>(skinCount), RandomSkinSelection());
    for (RandomSkinSelection& selection : randomSkins)
    {
        selection.Read(reader);
        // Leaving at the first failed entry avoids reading the rest of the list from a broken
        // record.
        if (reader.Failed())
        {
            return;
        }
    }
    ReadFilenameId(shadowSprite, reader);
    shadowWidth = reader.ReadSingle();
    shadowAspect = reader.ReadSingle();
    shadowFadeHeight = reader.ReadSingle();
    drawValue = reader.ReadSingle();
    if (version >= 12)
    {
        ragdollMode = reader.ReadByte();
    }
    else
    {
        // Before version 12 this was a yes or no flag, which maps to modes 1 and 0.
        ragdollMode = reader.ReadBoolean() ? 1 : 0;
    }
    physics->Read(reader);
    alignToFloor = reader.ReadBoolean();
    const int32_t healthCount = reader.ReadInt32();
    if (!CountFits(reader, healthCount, "health skins"))
    {
        return;
    }
    healthSkins.assign(static_cast<size_t>(healthCount), HealthSkinThreshold());
    for (HealthSkinThreshold& threshold : healthSkins)
    {
        threshold.Read(reader);
    }
    if (version >= 13)
    {
        ragdollVelocityScaleX = reader.ReadSingle();
        ragdollVelocityScaleZ = reader.ReadSingle();
    }
    if (version >= 14)
    {
        depthOffset = reader.ReadSingle();
    }
    if (version >= 15)
    {
        mirrorWithFacing = reader.ReadBoolean();
    }
    // A reader that has already failed is not reported a second time here, since its sizes mean
    // nothing.
    if (!reader.Failed() && !SizesCanBeDrawn(*this))
    {
        Log(kLogAlways, kLogResources,
            "Visuals template: scale %g, scale variation %g%% or depth offset %g cannot be drawn",
            scale, scaleVariation, depthOffset);
        reader.MarkFailed();
    }
}

VisualsExtension::VisualsExtension(Entity* entity, const VisualsExtensionTemplate* visualsTemplate)
    : EntityExtension(ExtensionType::Visuals, entity, visualsTemplate), m_template(visualsTemplate),
      m_animation(kAnimIdle)
{
    // Seeded from the entity id and the destination, so that every peer
    // makes the same choices for the same entity.
    const Simulation* simulation = GetSimulation();
    // The unsigned sum wraps on overflow in the same way on every peer. Without a simulation the
    // seed is the entity id alone.
    const uint32_t seed =
        uint32_t{entity->GetId()} + (simulation != nullptr ? simulation->GetDestinationSeed() : 0u);
    Rng rng(seed);
    // The number and order of draws must stay the same on all peers. An empty selection draws
    // nothing, a chance of 1 or more draws only the index, and a smaller chance draws a float
    // first: with 0.25, a draw of 0.4 skips the selection and 0.1 goes on to pick a skin. An added
    // or moved draw would change every later choice, including the tint and scale below.
    for (const RandomSkinSelection& selection : m_template->randomSkins)
    {
        if (selection.skins.empty())
        {
            continue;
        }
        if (selection.chance < 1.0f && rng.NextFloat() > selection.chance)
        {
            continue;
        }
        const size_t index = static_cast<size_t>(rng.Next()) % selection.skins.size();
        SetSkin(selection.selector, selection.skins[index]);
    }
    m_randomTint = Color(LerpVector4(m_template->tintA, m_template->tintB, rng.NextFloat()), 1.0f);
    // The variation is the full width of the spread in percent. With a scale of 2 and a variation
    // of 20, a draw of 0 gives 0.9 * 2 = 1.8, a draw of 0.5 gives 2, and a draw near 1 approaches
    // 2.2.
    m_visualScale =
        ((rng.NextFloat() - 0.5f) * m_template->scaleVariation / 100.0f + 1.0f) * m_template->scale;
    // Uses the same weight as the filter in UpdateTransform. The result need not have unit length,
    // because UpdateTransform normalises it before use.
    m_upFilter = (kUp - m_upFilter) * (2.0f / (kUpFilterCount + 1));
}

VisualsExtension::~VisualsExtension() = default;

// Carries the look over to another visuals extension and ignores an extension of a different type.
// The target's own template decides about skins: one is passed on only if the target lists it
// under the same selector, otherwise the choice made in the target's constructor stays. SetSkin
// queues what is passed on, so it still reaches the render side.
void VisualsExtension::CopyStateTo(EntityExtension& other) const
{
    auto* visuals = dynamic_cast<VisualsExtension*>(&other);
    if (visuals == nullptr)
    {
        return;
    }
    visuals->m_tint = m_tint;
    visuals->m_alpha = m_alpha;
    visuals->m_fadeColour = m_fadeColour;
    visuals->m_randomTint = m_randomTint;
    visuals->m_visualScale = m_visualScale;
    // A replacement keeps the skins it can show.
    for (const RandomSkinSelection& selection : visuals->m_template->randomSkins)
    {
        const auto mine = m_currentSkins.find(selection.selector);
        if (mine != m_currentSkins.end() &&
            std::find(selection.skins.begin(), selection.skins.end(), mine->second) !=
                selection.skins.end())
        {
            visuals->SetSkin(selection.selector, mine->second);
        }
    }
}

void VisualsExtension::OnActivate()
{
    // Null for an entity without physics. Each later use tests for that and falls back, for
    // example to an upright axis and a roll of 0.
    m_physics = dynamic_cast<PhysicsExtension*>(GetEntity()->GetExtension(ExtensionType::Physics));
}

void VisualsExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    // The health skin and the transform come before the spawn message: the skin is queued in time
    // for SendPendingSkins below, and the puppet appears in its right place at once.
    UpdateHealthSkins();
    UpdateTransform(view != nullptr ? &view->GetRecord() : nullptr);
    if (m_template->puppet != 0)
    {
        TakeEventColours();
        m_sentTint = Modulate(m_tint, m_randomTint);
        m_sentFade = m_fadeColour;
        m_placementStale = false;
        m_puppetId =
            buffer.PushSpawnPuppetMessage(scene, m_template->puppet, m_transform, m_sentTint,
                                          m_sentFade, m_template->drawValue, kDrawGroup);
        buffer.PushSetPuppetAnimationMessage(
            scene, m_puppetId, m_animation, static_cast<uint32_t>(m_animationMode), m_blendTime, 0);
        SendPendingSkins(scene, buffer);
    }
    if (m_shadowVisible)
    {
        SpawnShadow(scene, buffer);
    }
    const Vector3& position = GetEntity()->GetPosition();
    // Both samples start at the spawn point, so an entity that dies in its first Update gets no
    // speed from a stale position.
    m_currentX = m_previousX = position.x;
    m_currentZ = m_previousZ = position.z;
}

// The unlink message names this puppet, so it goes out before the puppet is removed. Each id is
// reset after its message, which makes a second call push nothing.
void VisualsExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    if (m_linkedPuppetId.IsValid())
    {
        buffer.PushUnlinkPuppetsMessage(scene, m_linkedPuppetId, m_puppetId);
        m_linkedPuppetId = ObjectId();
    }
    if (m_puppetId.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_puppetId);
        m_puppetId = ObjectId();
    }
    if (m_shadowId.IsValid())
    {
        buffer.PushRemoveSprite3DMessage(scene, m_shadowId);
        m_shadowId = ObjectId();
    }
    if (m_ragdoll)
    {
        m_ragdoll->RemoveFromScene(scene, buffer);
        m_ragdoll.reset();
    }
}

// The order of the steps matters. Health skins are chosen before the pending skins are sent, so a
// change shows in the same step, and event colours are taken before the tint is compared with the
// one last sent. The ragdoll is started late, after the puppet and shadow have had their messages
// for this step.
void VisualsExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    const Camera* camera = view != nullptr ? &view->GetRecord() : nullptr;
    Entity* entity = GetEntity();
    UpdateHealthSkins();
    UpdateFrozenEffects();
    if (!m_pendingSkins.empty())
    {
        SendPendingSkins(scene, buffer);
    }
    UpdateLink(scene, buffer);
    TakeEventColours();
    const bool moved = UpdateTransform(camera);
    if (m_puppetId.IsValid())
    {
        const Color tint = Modulate(m_tint, m_randomTint);
        // An unchanged puppet costs no message. m_sentTint and m_sentFade hold what the render
        // side was last told, a linked puppet is sent every step, and m_placementStale forces one
        // message after a link was made or dropped.
        if (moved || m_placementStale || m_linkedPuppetId.IsValid() || !(tint == m_sentTint) ||
            !(m_fadeColour == m_sentFade))
        {
            buffer.PushUpdatePuppetMessage(scene, m_puppetId, m_transform, tint, m_fadeColour,
                                           m_template->drawValue);
            m_sentTint = tint;
            m_sentFade = m_fadeColour;
            m_placementStale = false;
        }
        // The animation goes out before its time, target time and speed, since those apply to the
        // animation that was just set.
        if (m_animationPending)
        {
            buffer.PushSetPuppetAnimationMessage(scene, m_puppetId, m_animation,
                                                 static_cast<uint32_t>(m_animationMode),
                                                 m_blendTime, 0);
        }
        if (m_timePending)
        {
            // Stopped first, so the time set holds until the speed below.
            buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, m_puppetId, 0.0f, 0);
            buffer.PushSetPuppetTimeMessage(scene, m_puppetId, m_time, 0);
        }
        if (m_targetTimePending)
        {
            buffer.PushSetPuppetTargetTimeMessage(scene, m_puppetId, m_targetTime, 0);
        }
        if (m_speedPending)
        {
            buffer.PushSetPuppetAnimationSpeedMultiplierMessage(scene, m_puppetId, m_speed, 0);
        }
        if (m_overlayAnimation != 0)
        {
            buffer.PushSetPuppetAnimationMessage(scene, m_puppetId, m_overlayAnimation,
                                                 kOverlayPlayMode, 0.0f, 1);
            m_overlayAnimation = 0;
        }
        UpdateSplash(scene, buffer);
    }
    // These are cleared even when there is no puppet, so a time set meanwhile is not replayed
    // later. The animation itself remains in m_animation, from where OnSpawn sends it.
    m_animationPending = false;
    m_timePending = false;
    m_targetTimePending = false;
    // The speed goes out every step, so a lost or late command heals.
    m_speedPending = true;
    UpdateShadow(scene, buffer);
    if (entity->IsDead() && m_template->ragdollMode != VisualsExtensionTemplate::kNoRagdoll &&
        !m_ragdoll && !m_ragdollTried)
    {
        StartRagdoll(scene, buffer, camera);
    }
    // This shift has to follow StartRagdoll, which needs the two positions sampled in the previous
    // two updates to work out the last step's motion.
    m_previousX = m_currentX;
    m_previousZ = m_currentZ;
    m_currentX = entity->GetPosition().x;
    m_currentZ = entity->GetPosition().z;
    if (m_ragdoll)
    {
        m_ragdoll->SetColor0(m_tint);
        m_ragdoll->SetColor1(m_fadeColour);
        m_ragdoll->Update(scene, buffer);
    }
}

// ParseNetState must read the same fields in the same order. Three parts are optional: a time is
// written only in the two time modes, the link fields only after a set linked bit, and the escape
// count only after a set frozen bit. A field added here also needs its place in ParseNetState,
// TakeNetState and AddNetInputs.
void VisualsExtension::WriteNetState(BitStreamWriter& writer)
{
    WriteUInt3(writer, static_cast<uint32_t>(m_animationMode));
    writer.WriteBool(m_facingLeft);
    writer.WriteUInt(static_cast<uint32_t>(m_animationCount) & 3u, 2);
    WriteAnimationHash(writer, m_animation);
    WriteQuantized(writer, m_blendTime, kBlendRange);
    WriteQuantized(writer, m_speed, kSpeedRange);
    writer.WriteBool(m_shadowVisible);
    if (m_animationMode == kHoldTimeMode)
    {
        WriteQuantized(writer, m_time, kTimeRange);
    }
    else if (m_animationMode == kTargetTimeMode)
    {
        WriteQuantized(writer, m_targetTime, kTimeRange);
    }
    const bool linked = m_linkTarget != 0;
    writer.WriteBool(linked);
    if (linked)
    {
        WriteEntityId(writer, m_linkTarget);
        WriteAttachBoneHash(writer, m_linkBone);
        WriteQuantized(writer, m_linkOffset, kLinkOffsetRange);
    }
    writer.WriteBool(m_frozen);
    if (m_frozen)
    {
        writer.WriteUInt(m_frozenEscapeCount & 0xFu, 4);
    }
    // Writing means that this peer owns the entity, so the next state it takes from another owner
    // counts as a first read again.
    m_firstNetRead = true;
}

// Adds what WriteNetState would send, under the same conditions. A time that the current mode does
// not send, or the bone of a link that is not set, is therefore left out.
void VisualsExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_animationMode);
    inputs.Add(m_facingLeft);
    inputs.Add(m_animationCount);
    inputs.Add(m_animation);
    inputs.Add(m_blendTime);
    inputs.Add(m_speed);
    inputs.Add(m_shadowVisible);
    if (m_animationMode == kHoldTimeMode)
    {
        inputs.Add(m_time);
    }
    else if (m_animationMode == kTargetTimeMode)
    {
        inputs.Add(m_targetTime);
    }
    inputs.Add(m_linkTarget);
    if (m_linkTarget != 0)
    {
        inputs.Add(m_linkBone);
        inputs.Add(m_linkOffset);
    }
    inputs.Add(m_frozen);
    if (m_frozen)
    {
        inputs.Add(m_frozenEscapeCount);
    }
}

// Fills m_parsed and touches no live field. The link fields and the escape count keep their old
// contents when their bit is clear, which is why TakeNetState reads them only behind the same
// bits.
void VisualsExtension::ParseNetState(BitStreamReader& reader)
{
    ParsedNet& parsed = m_parsed;
    parsed.mode = ReadUInt3(reader);
    parsed.facingLeft = reader.ReadBool();
    parsed.count = static_cast<int32_t>(reader.ReadUInt32(2));
    parsed.animation = ReadAnimationHash(reader);
    parsed.blend = ReadQuantized(reader, kBlendRange);
    parsed.speed = ReadQuantized(reader, kSpeedRange);
    parsed.shadowVisible = reader.ReadBool();
    parsed.time = 0.0f;
    if (parsed.mode == kHoldTimeMode || parsed.mode == kTargetTimeMode)
    {
        parsed.time = ReadQuantized(reader, kTimeRange);
    }
    parsed.linked = reader.ReadBool();
    if (parsed.linked)
    {
        parsed.linkTarget = ReadEntityId(reader);
        parsed.linkBone = ReadAttachBoneHash(reader);
        parsed.linkOffset = ReadQuantized(reader, kLinkOffsetRange);
    }
    parsed.frozen = reader.ReadBool();
    if (parsed.frozen)
    {
        parsed.frozenEscapeCount = static_cast<uint8_t>(reader.ReadUInt32(4));
    }
}

void VisualsExtension::TakeNetState()
{
    const ParsedNet& parsed = m_parsed;
    m_facingLeft = parsed.facingLeft;
    // The count reveals a repeat of the same animation in the same mode: if the owner plays it
    // again, the count goes from 1 to 2, or from 3 to 0, and the animation restarts here as well.
    if (parsed.animation != m_animation || parsed.mode != m_animationMode ||
        parsed.count != (m_animationCount & 3))
    {
        // The first animation after a spawn (or after this peer owned the
        // entity) shows at once instead of blending from Idle.
        RestartAnimation(parsed.animation, parsed.mode, m_firstNetRead ? 0.0f : parsed.blend);
        m_animationCount = parsed.count;
        m_firstNetRead = false;
    }
    // Speed and times are taken after RestartAnimation, because it resets the speed to 1 and drops
    // pending times. The other way round, a restart would wipe out the values just received.
    m_speed = parsed.speed;
    m_speedPending = true;
    m_shadowVisible = parsed.shadowVisible;
    if (parsed.mode == kHoldTimeMode)
    {
        m_time = parsed.time;
        m_timePending = true;
    }
    else if (parsed.mode == kTargetTimeMode)
    {
        m_targetTime = parsed.time;
        m_targetTimePending = true;
    }
    if (parsed.linked)
    {
        m_linkTarget = parsed.linkTarget;
        m_linkBone = parsed.linkBone;
        m_linkOffset = parsed.linkOffset;
    }
    else
    {
        m_linkTarget = 0;
    }
    m_frozen = parsed.frozen;
    if (parsed.frozen)
    {
        m_frozenEscapeCount = parsed.frozenEscapeCount;
    }
}

// Starting an animation discards the speed and times meant for the previous one. Callers must
// therefore use SetAnimationSpeed, SetAnimationTime and SetAnimationTargetTime after
// PlayAnimation, not before it.
void VisualsExtension::RestartAnimation(uint32_t animation, int32_t mode, float blendTime)
{
    m_animation = animation;
    m_animationMode = mode;
    m_blendTime = blendTime;
    m_animationPending = true;
    m_timePending = false;
    m_targetTimePending = false;
    m_speed = 1.0f;
    m_speedPending = false;
}

void VisualsExtension::PlayAnimation(uint32_t animation, int32_t mode, float blendTime)
{
    RestartAnimation(animation, mode, blendTime);
    // Other peers leave the count alone, since theirs mirrors the owner's. Raising it there would
    // look like a new animation to the next TakeNetState and restart it.
    if (IsLocallyOwned())
    {
        // Only the count's low two bits travel.
        m_animationCount = (m_animationCount + 1) & 3;
    }
}

// Holds a single request, so a second call before the next Update replaces the first. Update
// resets it to 0 once sent, which makes the overlay go out once; 0 stands for no request.
void VisualsExtension::PlayOverlayAnimation(uint32_t animation)
{
    m_overlayAnimation = animation;
}

void VisualsExtension::SetAnimationSpeed(float multiplier)
{
    m_speed = multiplier;
    m_speedPending = true;
}

void VisualsExtension::SetAnimationTime(float seconds)
{
    m_time = seconds;
    m_timePending = true;
}

void VisualsExtension::SetAnimationTargetTime(float seconds)
{
    m_targetTime = seconds;
    m_targetTimePending = true;
}

// Two maps are kept. m_currentSkins is the full record that CopyStateTo and StartRagdoll need,
// while m_pendingSkins holds only what has not been sent yet. Setting the same skin again queues
// nothing, and several changes to one selector before the next send leave just the last.
void VisualsExtension::SetSkin(uint32_t selector, uint32_t skin)
{
    const auto it = m_currentSkins.find(selector);
    if (it != m_currentSkins.end() && it->second == skin)
    {
        return;
    }
    m_currentSkins[selector] = skin;
    m_pendingSkins[selector] = skin;
}

// Only records the wish; UpdateLink carries it out in the next Update, and a target of 0 lets go.
// The offset is clamped to the limits of kLinkOffsetRange, so the owner does not use a value
// outside what it can send.
void VisualsExtension::SetLink(uint16_t target, uint32_t bone, float offset)
{
    m_linkTarget = target;
    m_linkBone = bone;
    m_linkOffset = std::clamp(offset, -1.0f, 1.0f);
}

// Leaves m_shadowVisible as it is, so while that is true UpdateShadow spawns the shadow again in
// the next step.
void VisualsExtension::RemoveShadow(ObjectId scene, RenderBuffer& buffer)
{
    if (m_shadowId.IsValid())
    {
        buffer.PushRemoveSprite3DMessage(scene, m_shadowId);
        m_shadowId = ObjectId();
    }
}

// Shrinks and fades the shadow with the height above the floor. With a fade height of 4, an entity
// 1 unit up has k = 0.75: the width is 75% and the alpha min(1.125, 1) = 1. At 3 units k is 0.25,
// the width 25% and the alpha 0.375. Below the floor counts as on it. Without a simulation the
// floor is taken as level at height 0.
VisualsExtension::ShadowPlacement VisualsExtension::ComputeShadowPlacement() const
{
    const Entity* entity = GetEntity();
    const Vector3& position = entity->GetPosition();
    float height = 0.0f;
    Vector3 normal = kUp;
    if (Simulation* simulation = GetSimulation())
    {
        simulation->GetLanes().FloorHeightAndNormal(entity->GetLane(), position.x, height, normal);
    }
    // A fade height of 0 or less shows the shadow only on the floor.
    const float fadeHeight = m_template->shadowFadeHeight;
    const float t = fadeHeight > 0.0f ? std::clamp((position.z - height) / fadeHeight, 0.0f, 1.0f)
                                      : (position.z > height ? 1.0f : 0.0f);
    const float k = 1.0f - t;
    ShadowPlacement placement;
    placement.colour = Color(kVisualsWhite, std::min(1.5f * k, 1.0f));
    placement.transform = MatrixTranslation(position.x, position.y, height + kShadowLift);
    // These rows lay the sprite in the floor plane: its side follows the slope, its second axis
    // runs into the depth, and the floor normal is its third.
    SetMatrixRow(placement.transform, 0, VisualSideAxis(normal));
    SetMatrixRow(placement.transform, 1, kVisualsDepthAxis);
    SetMatrixRow(placement.transform, 2, normal);
    placement.width = m_template->shadowWidth * k;
    // An aspect of 2 makes the depth equal to the width, and 4 makes it half. An aspect of 0 gives
    // a depth of 0 instead of a division by zero.
    placement.depth =
        m_template->shadowAspect != 0.0f ? placement.width * 2.0f / m_template->shadowAspect : 0.0f;
    return placement;
}

// Returns 0 where no splash belongs. For kind 1 the limits are exclusive: a size of 1.0 still gets
// the medium splash and 0.3 the small one. Kind 2 ignores the size. The ids are worked out once,
// on the first call.
uint32_t VisualsExtension::GetSplashPuppet(int32_t floorPlaneKind, float size)
{
    struct SplashIds
    {
        uint32_t large = FilenameIdOf("DATA:Puppets/Players/WaterSplashLarge.puppet");
        uint32_t medium = FilenameIdOf("DATA:Puppets/Players/WaterSplashMedium.puppet");
        uint32_t small = FilenameIdOf("DATA:Puppets/Players/WaterSplashSmall.puppet");
        uint32_t lava = FilenameIdOf("DATA:Puppets\\Players\\SLIMESPLASH.PUPPET");
    };
    static const SplashIds ids;
    switch (floorPlaneKind)
    {
    case 1:
        return size > 1.0f ? ids.large : (size > 0.3f ? ids.medium : ids.small);
    case 2:
        return ids.lava;
    default:
        return 0;
    }
}

// Returns whether m_transform was computed anew, which Update uses to decide on a message. The
// inputs are compared with those of the last computation, so anything new that affects the matrix
// must also become a field of TransformInputs, or its changes would go unnoticed.
bool VisualsExtension::UpdateTransform(const Camera* camera)
{
    const Vector3 sample =
        m_template->alignToFloor && m_physics != nullptr && m_physics->IsOnGround()
            ? m_physics->GetFloorNormal()
            : kUp;
    // An exponential average that turns the puppet gradually when the floor normal jumps. Each
    // step covers 2 / (count + 1) of the remaining difference; a count of 9, for instance, would
    // give a fifth.
    m_upFilter = m_upFilter + (sample - m_upFilter) * (2.0f / (kUpFilterCount + 1));
    TransformInputs inputs;
    inputs.upFilter = m_upFilter;
    inputs.position = GetEntity()->GetPosition();
    inputs.position.y += m_template->depthOffset;
    inputs.scale = m_visualScale;
    inputs.viewAngle = ViewAngle();
    inputs.roll = m_physics != nullptr ? m_physics->GetAngle() : 0.0f;
    inputs.pivot = m_physics != nullptr ? m_physics->GetPhysicsTemplate().rollRadius : 0.0f;
    inputs.mirrored = m_template->mirrorWithFacing && m_facingLeft;
    const bool fromAbove = SeesVisualsFromAbove(camera);
    if (m_transformKept && !fromAbove && inputs == m_transformInputs)
    {
        return false;
    }
    const float upLength = Length3(m_upFilter);
    // Opposing samples can cancel out in the average, and a vector of nearly no length has no
    // direction to normalise.
    const Vector3 up = upLength > 1e-6f ? m_upFilter / upLength : kUp;
    ComputeVisualTransform(m_transform, camera, inputs.position, up, inputs.scale, inputs.mirrored,
                           inputs.viewAngle, inputs.roll, inputs.pivot);
    m_transformInputs = inputs;
    // A matrix made from above depends on the camera, which is not among the inputs. It is not
    // kept, so the first step after the camera leaves that view computes a new one too.
    m_transformKept = !fromAbove;
    return true;
}

void VisualsExtension::UpdateHealthSkins()
{
    const std::vector<HealthSkinThreshold>& skins = m_template->healthSkins;
    if (skins.empty())
    {
        return;
    }
    const Entity* entity = GetEntity();
    const float fraction = entity->GetPools().Get(PoolId::Health, 3.0f) /
                           entity->GetStats().Get(StatId::MaxHealth, 3.0f);
    int32_t index = -1;
    // The first threshold at or above the health fraction wins, so the list has to be in ascending
    // order for the closest one to be found. With 0.25 and 0.5, a fraction of 0.4 picks the second
    // and 0.2 the first. At 0.8 none matches, the index becomes -1 and the skin shown last stays.
    for (size_t i = 0; i < skins.size(); ++i)
    {
        if (skins[i].healthFraction >= fraction)
        {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    if (index == m_healthSkinIndex)
    {
        return;
    }
    m_healthSkinIndex = index;
    if (index >= 0)
    {
        SetSkin(skins[static_cast<size_t>(index)].selector, skins[static_cast<size_t>(index)].skin);
    }
}

void VisualsExtension::UpdateFrozenEffects()
{
    Entity* entity = GetEntity();
    EventPlayer& events = entity->GetEventPlayer();
    // Neither frozen (by the state the owner is in or the one a peer sent)
    // nor thawing: nothing to show, and nothing the owner would change (the
    // escape count is read only while frozen).
    // The entity's own fields first; a player with nothing running holds no
    // frozen loop either.
    if (!m_frozen && m_shownEscapeCount == 0 &&
        !entity->GetStateMachine().IsInState(kFrozenStateId) &&
        (events.GetRunningCount() == 0 || !events.IsEventRunning(kFrozenEvent, 0)))
    {
        return;
    }
    // The owner derives the frozen state from its state machine, while other peers keep what
    // TakeNetState stored. Everything below then works from the same two fields on both sides.
    if (IsLocallyOwned())
    {
        m_frozen = entity->GetStateMachine().IsInState(kFrozenStateId);
        // Only a frozen entity shows or sends its escape count.
        m_frozenEscapeCount = 0;
        if (m_frozen)
        {
            const EntityState* state = entity->FindState(kFrozenStateId);
            // The cast is repeated only when the state object differs from the one last seen,
            // which saves a dynamic_cast in every frozen step.
            if (state != m_frozenStateSeen)
            {
                m_frozenStateSeen = state;
                m_frozenHooks = dynamic_cast<const FrozenStateHooks*>(state);
            }
            if (m_frozenHooks != nullptr)
            {
                m_frozenEscapeCount = static_cast<uint8_t>(m_frozenHooks->GetEscapeCount() & 0xF);
            }
        }
    }
    // Update calls this before UpdateTransform, so the effects use the transform of the previous
    // computation. Element 13 is the y part of the translation row, and y is the depth axis.
    Matrix at = m_transform;
    at.m[13] -= kFrozenEventDepth;
    if (m_frozen)
    {
        if (events.IsEventRunning(kFrozenEvent, 0))
        {
            events.UpdateEvent(kFrozenEvent, at, Vector3(), 1.0f, 0);
        }
        else
        {
            events.StartEvent(kFrozenEvent, at, Vector3(), 1.0f, 0);
        }
        // Any change of the count fires one struggle effect, also the wrap from 15 to 0. The first
        // step of a freeze with a count of 0 fires none.
        if (m_frozenEscapeCount != m_shownEscapeCount)
        {
            m_shownEscapeCount = m_frozenEscapeCount;
            events.FireEvent(kFrozenStruggleEvent, at, Vector3(), 1.0f, 0);
        }
    }
    else
    {
        // The break effect depends on the loop still running, so it fires once per thaw. Resetting
        // the shown count afterwards lets the early return above take over again.
        if (events.IsEventRunning(kFrozenEvent, 0))
        {
            events.StopEvent(kFrozenEvent, 0);
            events.FireEvent(kFrozenBreakEvent, at, Vector3(), 1.0f, 0);
        }
        m_shownEscapeCount = 0;
    }
}

void VisualsExtension::SendPendingSkins(ObjectId scene, RenderBuffer& buffer)
{
    for (const auto& [selector, skin] : m_pendingSkins)
    {
        buffer.PushSetPuppetSkinMessage(scene, m_puppetId, selector, skin);
    }
    m_pendingSkins.clear();
}

void VisualsExtension::SpawnShadow(ObjectId scene, RenderBuffer& buffer)
{
    // Removing first means a repeated spawn cannot leave an earlier sprite behind without an id to
    // reach it by.
    RemoveShadow(scene, buffer);
    if (m_template->shadowSprite == 0)
    {
        return;
    }
    const ShadowPlacement placement = ComputeShadowPlacement();
    m_shadowId =
        buffer.PushSpawnSprite3DMessage(scene, m_template->shadowSprite, placement.transform,
                                        placement.width, placement.depth, placement.colour);
}

// Brings the sprite in line with m_shadowVisible. Other code, including TakeNetState and
// StartRagdoll, only changes the flag, and the sprite is spawned or removed here in the next pass.
// A fresh sprite needs no update in the same step, as it was spawned with its current placement.
void VisualsExtension::UpdateShadow(ObjectId scene, RenderBuffer& buffer)
{
    if (m_shadowVisible && !m_shadowId.IsValid())
    {
        SpawnShadow(scene, buffer);
        return;
    }
    if (!m_shadowVisible && m_shadowId.IsValid())
    {
        RemoveShadow(scene, buffer);
        return;
    }
    if (!m_shadowId.IsValid())
    {
        return;
    }
    const ShadowPlacement placement = ComputeShadowPlacement();
    buffer.PushUpdateSprite3DMessage(scene, m_shadowId, placement.transform, placement.width,
                                     placement.depth, placement.colour);
    // A dead enemy's shadow goes; a dead player's stays for the revive.
    const Entity* entity = GetEntity();
    if (entity->IsDead() &&
        entity->GetTemplate()->GetExtensionTemplate(ExtensionType::CharacterController) == nullptr)
    {
        // The flag has to go along with the sprite, or the first branch would spawn the shadow
        // again in the next step.
        m_shadowVisible = false;
        RemoveShadow(scene, buffer);
    }
}

// Acts only when the target id changes; a new bone or offset for the same target sends nothing.
// The old link is dropped before a new one is made. m_linkedEntity is stored before the target is
// looked up, so a target without visuals is not tried again until the id changes.
void VisualsExtension::UpdateLink(ObjectId scene, RenderBuffer& buffer)
{
    if (m_linkedEntity == m_linkTarget)
    {
        return;
    }
    if (m_linkedPuppetId.IsValid())
    {
        buffer.PushUnlinkPuppetsMessage(scene, m_linkedPuppetId, m_puppetId);
        m_linkedPuppetId = ObjectId();
    }
    m_linkedEntity = m_linkTarget;
    // Linked or let go, the render side moved the puppet: it is placed anew.
    m_placementStale = true;
    // A puppet never hangs on itself, whatever a peer sent.
    if (m_linkTarget == 0 || m_linkTarget == GetEntity()->GetId())
    {
        return;
    }
    Simulation* simulation = GetSimulation();
    const Entity* target = simulation != nullptr ? simulation->GetEntity(m_linkTarget) : nullptr;
    const auto* holder =
        target != nullptr
            ? dynamic_cast<const VisualsExtension*>(target->GetExtension(ExtensionType::Visuals))
            : nullptr;
    if (holder == nullptr)
    {
        return;
    }
    m_linkedPuppetId = holder->GetPuppetId();
    buffer.PushLinkPuppetsMessage(scene, m_linkedPuppetId, m_puppetId, m_linkBone, m_linkOffset,
                                  kLinkMode);
}

// Separate enter and leave heights keep an entity that hovers around the surface from splashing
// again and again. m_inLiquid is set even if the floor kind has no splash, so the lookup is made
// once per entry.
void VisualsExtension::UpdateSplash(ObjectId scene, RenderBuffer& buffer)
{
    const float z = GetEntity()->GetPosition().z;
    if (!m_inLiquid && z < kLiquidEnterZ)
    {
        m_inLiquid = true;
        Simulation* simulation = GetSimulation();
        const int32_t kind =
            simulation != nullptr ? simulation->GetDestination().GetFloorPlaneKind() : 0;
        const float size = m_physics != nullptr ? m_physics->GetPhysicsTemplate().halfWidth : 0.0f;
        if (const uint32_t splash = GetSplashPuppet(kind, size))
        {
            buffer.PushSpawnOneOffPuppetMessage(scene, splash, m_transform, kVisualsWhite,
                                                kTransparentBlack, 1.0f, kSplashDrawGroup);
        }
    }
    else if (m_inLiquid && z > kLiquidLeaveZ)
    {
        // Still in the air above the surface counts as in the liquid, so a
        // bounce out of it makes no second splash.
        if (m_physics == nullptr || m_physics->IsOnGround())
        {
            m_inLiquid = false;
        }
    }
}

void VisualsExtension::StartRagdoll(ObjectId scene, RenderBuffer& buffer, const Camera* camera)
{
    // One attempt only: a definition that makes no ragdoll keeps the puppet.
    m_ragdollTried = true;
    const Entity* entity = GetEntity();
    float vx = 0.0f;
    float vz = 0.0f;
    if (m_physics != nullptr)
    {
        vx = m_physics->GetVelocity().x;
        vz = m_physics->GetVelocity().z;
    }
    // The limit is a speed of 0.1. Below it the motion between the last two samples is used: going
    // from x = 2.0 to 2.1 in one step gives 0.1 * 60 = 6 units per second.
    if (vx * vx + vz * vz < kMinRagdollSpeedSquared)
    {
        vx = (m_currentX - m_previousX) * 60.0f;
        vz = (m_currentZ - m_previousZ) * 60.0f;
    }
    const float speed = std::sqrt(vx * vx + vz * vz);
    // Both parts shrink by the same factor, which keeps the direction. If the limit were 10, a
    // velocity of (30, 40) with speed 50 would become (6, 8).
    if (speed > kMaxRagdollSpeed)
    {
        vx *= kMaxRagdollSpeed / speed;
        vz *= kMaxRagdollSpeed / speed;
    }
    RagdollStart start;
    start.context = GetSimulationContext();
    // The ragdoll is simulated in two dimensions, so the world's x and z become its x and y here,
    // for the start point and the velocity alike.
    start.startPoint = Vector3(entity->GetPosition().x, entity->GetPosition().z, 0.0f);
    start.startVelocity = Vector3(m_template->ragdollVelocityScaleX * vx,
                                  m_template->ragdollVelocityScaleZ * vz, 0.0f);
    start.scale = m_visualScale;
    start.mirrored = m_template->mirrorWithFacing && m_facingLeft;
    start.step = kVisualsStep;
    start.groupMask = -1;
    m_ragdoll = m_template->physics ? m_template->physics->CreatePhysicsPuppet(start) : nullptr;
    if (!m_ragdoll)
    {
        return;
    }
    // In the other ragdoll modes the puppet stays. Once the id is reset, Update skips its whole
    // puppet block, splashes included.
    if (m_template->ragdollMode == VisualsExtensionTemplate::kRagdollReplacesPuppet &&
        m_puppetId.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_puppetId);
        m_puppetId = ObjectId();
    }
    // The ragdoll moves in the x-z plane; this only places it at the
    // entity's depth.
    Matrix placement;
    // Scale and mirroring were already handed over in the start data, so the placement uses 1 and
    // false and does not apply them twice.
    ComputeVisualTransform(placement, camera, Vector3(0.0f, entity->GetPosition().y, 0.0f), kUp,
                           1.0f, false, ViewAngle(), 0.0f, 0.0f);
    m_ragdoll->SetTransform(placement);
    m_ragdoll->SetOwner(this);
    m_ragdoll->PlayAnimation(kAnimIdle);
    m_ragdoll->SetDrawValue(m_template->drawValue);
    m_ragdoll->UpdateBodies(scene, buffer);
    // The ragdoll has been given no skins so far, so it gets the full record and not just the
    // pending ones.
    for (const auto& [selector, skin] : m_currentSkins)
    {
        m_ragdoll->CollectRenderNodes(scene, buffer, selector, skin);
    }
    // UpdateShadow has already run in this step, so the sprite itself goes in the next one.
    m_shadowVisible = false;
    const int32_t lane = std::clamp(entity->GetLane(), 0, kMaxLane);
    // Each lane has its own bit, from bit 8 for lane 0 to bit 11 for lane 3. Lane 2 gives category
    // 0x400 and mask 0x401, that is its own lane plus bit 0. The clamp keeps an unexpected lane
    // number within these four bits.
    const auto category = static_cast<uint16_t>(1u << (8 + lane));
    m_ragdoll->SetCollisionFilter(category, static_cast<uint16_t>(category | 1u));
    if (m_physics != nullptr)
    {
        // Reached only when a ragdoll exists; a failed attempt has returned earlier and leaves the
        // entity its body.
        m_physics->RemoveCollisionBody();
    }
}

// The mixer supplies the colours and m_alpha the opacity. Both members are overwritten on each
// call, so a tint or fade written elsewhere, as in CopyStateTo, lasts only until the next one.
void VisualsExtension::TakeEventColours()
{
    const ColorFadeMixer& mixer = GetEntity()->GetEventPlayer().GetMixers().GetColorFade();
    m_tint = Color(mixer.GetColor(), m_alpha);
    m_fadeColour = mixer.GetFade();
}

// The angle is in radians and sets the upright stretch of 1 / sin(angle). The default of about 60
// degrees gives roughly 1.155.
float VisualsExtension::ViewAngle() const
{
    const GlobalSettingsTemplate* settings = GetGlobalSettings();
    return settings != nullptr ? settings->cameraPitch : kVisualsDefaultViewAngle;
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateVisualsTemplate()
{
    return std::make_unique<VisualsExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetVisualsExtensionTemplateCreator()
{
    return &CreateVisualsTemplate;
}
