/*
 * Builds event actions from tagged records and plays them as render messages or mixer entries.
 * Create picks the class by a four-byte tag and lets its Read take the rest of the record, with
 * the container version deciding which later fields are present. After that an action is played
 * either by Fire, which is a one-off, or by Start, whose returned handle must go to Update and
 * Stop. The playing methods are const, so what belongs to one playback travels in the handle and
 * the placement. The placement's strength is the input that drives intensities, curves and
 * animation times.
 */
#include "game/objects/EventAction.h"

#include <cstring>
#include <typeinfo>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MathsIO.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// Container versions from which some kinds carry more fields.
constexpr int32_t kIgnoreRotationVersion = 2;
constexpr int32_t kTimeFromStrengthVersion = 3;
constexpr int32_t kSharedRumbleVersion = 4;
// This version and the next extend puppet records only; a sprite record has the same fields from
// version 3 on.
constexpr int32_t kRenderFlagsVersion = 5;
constexpr int32_t kColorValueVersion = 6;

constexpr uint32_t kFullRenderFlags = 6;
constexpr uint32_t kPlainRenderFlags = 1;
// Puppet play modes.
constexpr uint32_t kPlayLoop = 0;
// Start uses this mode when the strength sets the animation time, which then arrives in separate
// time messages.
constexpr uint32_t kPlayHoldTime = 2;
constexpr uint32_t kPlayOnce = 3;

const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kTransparentBlack(0.0f, 0.0f, 0.0f, 0.0f);

// Gives each action class a creator of one common signature, which lets the table below hold plain
// function pointers.
template <class T> std::unique_ptr<EventAction> Make()
{
    return std::make_unique<T>();
}

struct ActionKind
{
    // Four characters fill the array with no terminating zero, so tags are compared with memcmp
    // over 4 bytes and not as strings.
    char tag[4];
    std::unique_ptr<EventAction> (*create)();
};

// Create searches these rows by tag, so their order does not matter to it. CreateKind takes the
// position as its index, and moving a row changes what an index means there. A kind without a row
// cannot be read.
const ActionKind kKinds[] = {
    {{'V', 'I', 'S', 'F'}, &Make<VisFXEventAction>},
    {{'S', 'O', 'U', 'N'}, &Make<SoundEventAction>},
    {{'C', 'A', 'M', 'S'}, &Make<CameraShakeEventAction>},
    {{'S', 'P', 'R', 'I'}, &Make<SpriteEventAction>},
    {{'C', 'O', 'L', 'O'}, &Make<ColorEventAction>},
    {{'F', 'A', 'D', 'E'}, &Make<FadeToColorEventAction>},
    {{'L', 'I', 'G', 'H'}, &Make<LightEventAction>},
    {{'P', 'U', 'P', 'P'}, &Make<PuppetEventAction>},
    {{'R', 'U', 'M', 'B'}, &Make<RumbleEventAction>},
    {{'C', 'H', 'R', 'O'}, &Make<ChromaticAberrationEventAction>},
};
} // namespace

// Does nothing by default; the effect, sprite and puppet actions override it to announce their
// resource.
void EventAction::CollectPreloads(ObjectId /*batch*/, RenderBuffer& /*buffer*/) const {}

// The base part has a version number of its own inside the record, so the container's version is
// not used here. Overrides call this first, because the base fields precede theirs.
bool EventAction::Read(BinaryReader& reader, const EventContainer& /*container*/,
                       int32_t /*containerVersion*/)
{
    return ReadBase(reader);
}

// Returns null for a short tag, an unknown tag or a record that fails to read. The optional
// unknownTag output is true in the second case only, which lets the caller tell it from damaged
// data.
std::unique_ptr<EventAction> EventAction::Create(BinaryReader& reader,
                                                 const EventContainer& container,
                                                 int32_t containerVersion, bool* unknownTag)
{
    if (unknownTag != nullptr)
    {
        *unknownTag = false;
    }
    uint8_t tag[4] = {};
    // Fewer than four bytes means the data ended inside the tag. The reader is marked as failed,
    // which keeps this case apart from an unknown tag.
    if (reader.ReadBytes(tag, 4) < 4)
    {
        reader.MarkFailed();
        return nullptr;
    }
    for (const ActionKind& kind : kKinds)
    {
        if (std::memcmp(tag, kind.tag, 4) != 0)
        {
            continue;
        }
        std::unique_ptr<EventAction> action = kind.create();
        // The reader is asked as well as the result of Read, so a failure that an override did not
        // report still refuses the action. The half-read object is deleted on return.
        if (!action->Read(reader, container, containerVersion) || reader.Failed())
        {
            return nullptr;
        }
        const EventAction& made = *action;
        // Counted only once the whole record has been read, so refused records do not appear in
        // the census.
        CensusCount(CensusCategory::EventAction, -1, typeid(made).name());
        return action;
    }
    // Only the tag has been consumed at this point, and nothing here knows how long the record is.
    if (unknownTag != nullptr)
    {
        *unknownTag = true;
    }
    return nullptr;
}

std::unique_ptr<EventAction> EventAction::CreateKind(int32_t index)
{
    // The table has ten rows, so 0 to 9 give a new action with its default values and any other
    // index gives null.
    return index >= 0 && index < static_cast<int32_t>(std::size(kKinds)) ? kKinds[index].create()
                                                                         : nullptr;
}

Matrix EventAction::ComputeWorldTransform(const Matrix& parent) const
{
    // The order of the operands matters, since a matrix product does not commute: swapping them
    // would give a different placement once rotation is involved.
    return Matrix44Multiply(m_localTransform, parent);
}

bool EventAction::ReadBase(BinaryReader& reader)
{
    const int32_t version = reader.ReadInt32();
    if (version > kMaxVersion)
    {
        return !reader.Failed();
    }
    // Version 2 stores the local transform as a matrix. Versions 0 and 1 have two strings in its
    // place; they are read and dropped to reach the play mode, and the transform keeps its initial
    // value.
    if (version == 2)
    {
        m_localTransform = ReadMatrix(reader);
    }
    else if (version == 0 || version == 1)
    {
        reader.ReadString();
        reader.ReadString();
    }
    m_playMode = reader.ReadInt32();
    return !reader.Failed();
}

// Visual effects.

void VisFXEventAction::CollectPreloads(ObjectId batch, RenderBuffer& buffer) const
{
    // An id of 0 counts as no effect, so there is nothing to load in advance.
    if (m_effect != 0)
    {
        buffer.PushPreloadResourceMessage(batch, m_effect, PreloadResourceType::VisualEffect);
    }
}

void VisFXEventAction::Fire(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                            const EventPlacement& p) const
{
    // The local transform is applied to the source and the target alike, while both velocities
    // pass through unchanged.
    buffer.PushSpawnOneOffVisFXMessage(scene, m_effect, ComputeWorldTransform(p.source),
                                       p.sourceVelocity, ComputeWorldTransform(p.target),
                                       p.targetVelocity, p.strength);
}

ObjectId VisFXEventAction::Start(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                                 float /*time*/, const EventPlacement& p) const
{
    // The id of the spawned effect is the handle that Update and Stop need to address it again.
    return buffer.PushSpawnVisFXMessage(scene, m_effect, ComputeWorldTransform(p.source),
                                        p.sourceVelocity, ComputeWorldTransform(p.target),
                                        p.targetVelocity, p.strength);
}

void VisFXEventAction::Update(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                              ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    buffer.PushUpdateVisFXMessage(scene, handle, ComputeWorldTransform(p.source), p.sourceVelocity,
                                  ComputeWorldTransform(p.target), p.targetVelocity, p.strength);
}

void VisFXEventAction::Stop(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                            ObjectId handle, float /*time*/) const
{
    buffer.PushRemoveVisFXMessage(scene, handle);
}

bool VisFXEventAction::Read(BinaryReader& reader, const EventContainer& container,
                            int32_t containerVersion)
{
    if (!EventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    ReadFilenameId(m_effect, reader);
    return !reader.Failed();
}

// Sound cues.

void SoundEventAction::Fire(EventMixers& /*mixers*/, ObjectId /*scene*/, RenderBuffer& buffer,
                            const EventPlacement& p) const
{
    // A cue id of 0 means no sound, and no message is sent.
    if (m_soundEvent == 0)
    {
        return;
    }
    // A 3D cue takes only the position out of the world transform, plus the source velocity. A 2D
    // cue has no place in the world and gets the strength alone.
    if (m_is3D)
    {
        buffer.PushSpawnOneOff3DCueMessage(m_soundEvent,
                                           TranslationOf(ComputeWorldTransform(p.source)),
                                           p.sourceVelocity, p.strength);
    }
    else
    {
        buffer.PushSpawnOneOff2DCueMessage(m_soundEvent, p.strength);
    }
}

ObjectId SoundEventAction::Start(EventMixers& /*mixers*/, ObjectId /*scene*/, RenderBuffer& buffer,
                                 float /*time*/, const EventPlacement& p) const
{
    if (m_soundEvent == 0)
    {
        // Without a cue the caller receives a default-constructed handle.
        return ObjectId();
    }
    if (m_is3D)
    {
        return buffer.PushSpawn3DCueMessage(m_soundEvent,
                                            TranslationOf(ComputeWorldTransform(p.source)),
                                            p.sourceVelocity, p.strength);
    }
    return buffer.PushSpawn2DCueMessage(m_soundEvent, p.strength);
}

void SoundEventAction::Update(EventMixers& /*mixers*/, ObjectId /*scene*/, RenderBuffer& buffer,
                              ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    // The flag does not change between Start, Update and Stop, so a handle goes back to the same
    // family of messages, 2D or 3D, that created it.
    if (m_is3D)
    {
        buffer.PushUpdate3DCueMessage(handle, TranslationOf(ComputeWorldTransform(p.source)),
                                      p.sourceVelocity, p.strength);
    }
    else
    {
        buffer.PushUpdate2DCueMessage(handle, p.strength);
    }
}

void SoundEventAction::Stop(EventMixers& /*mixers*/, ObjectId /*scene*/, RenderBuffer& buffer,
                            ObjectId handle, float /*time*/) const
{
    if (m_is3D)
    {
        buffer.PushRemove3DCueMessage(handle);
    }
    else
    {
        buffer.PushRemove2DCueMessage(handle);
    }
}

bool SoundEventAction::Read(BinaryReader& reader, const EventContainer& container,
                            int32_t containerVersion)
{
    if (!EventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    // Only the hash is kept. The name is hashed in lower case, so its capitals make no difference.
    m_soundEvent = HashLowerCase(reader.ReadString().c_str());
    m_is3D = reader.ReadBoolean();
    return !reader.Failed();
}

// Camera shakes and chromatic aberration.

bool SourceEventAction::Read(BinaryReader& reader, const EventContainer& container,
                             int32_t containerVersion)
{
    if (!EventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    m_strength = reader.ReadSingle();
    m_radius = reader.ReadSingle();
    // The curve comes last in the record. If it refuses its data, the whole action is refused,
    // even though strength and radius were read.
    return m_strengthCurve.Read(reader) && !reader.Failed();
}

// Only the translation is used, so rotation in the source matters just as far as it moves the
// local offset.
Vector3 SourceEventAction::PositionOf(const EventPlacement& p) const
{
    return TranslationOf(ComputeWorldTransform(p.source));
}

float SourceEventAction::ValueOf(const EventPlacement& p) const
{
    // The curve turns the placement's strength into a factor for the configured one: if the curve
    // gives 0.25 and m_strength is 2, the result is 0.5.
    return m_strengthCurve.Evaluate(p.strength) * m_strength;
}

void CameraShakeEventAction::Fire(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                                  const EventPlacement& p) const
{
    // The target side of the placement has no part in a shake; position and value both come from
    // PositionOf and ValueOf, as they do for a looping one.
    buffer.PushSpawnOneOffCameraShakeMessage(scene, PositionOf(p), GetRadius(), ValueOf(p));
}

ObjectId CameraShakeEventAction::Start(EventMixers& /*mixers*/, ObjectId scene,
                                       RenderBuffer& buffer, float /*time*/,
                                       const EventPlacement& p) const
{
    return buffer.PushSpawnCameraShakeMessage(scene, PositionOf(p), GetRadius(), ValueOf(p));
}

void CameraShakeEventAction::Update(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                                    ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    // Position and value are worked out afresh on each update, so a running shake follows a moving
    // source and a changing strength.
    buffer.PushUpdateCameraShakeMessage(scene, handle, PositionOf(p), GetRadius(), ValueOf(p));
}

void CameraShakeEventAction::Stop(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                                  ObjectId handle, float /*time*/) const
{
    buffer.PushRemoveCameraShakeMessage(scene, handle);
}

void ChromaticAberrationEventAction::Fire(EventMixers& /*mixers*/, ObjectId scene,
                                          RenderBuffer& buffer, const EventPlacement& p) const
{
    // Same inputs as a camera shake, sent through a separate set of messages; a handle from one
    // set does not belong in the other.
    buffer.PushSpawnOneOffChromaticAberrationMessage(scene, PositionOf(p), GetRadius(), ValueOf(p));
}

ObjectId ChromaticAberrationEventAction::Start(EventMixers& /*mixers*/, ObjectId scene,
                                               RenderBuffer& buffer, float /*time*/,
                                               const EventPlacement& p) const
{
    return buffer.PushSpawnChromaticAberrationMessage(scene, PositionOf(p), GetRadius(),
                                                      ValueOf(p));
}

void ChromaticAberrationEventAction::Update(EventMixers& /*mixers*/, ObjectId scene,
                                            RenderBuffer& buffer, ObjectId handle, float /*time*/,
                                            const EventPlacement& p) const
{
    buffer.PushUpdateChromaticAberrationMessage(scene, handle, PositionOf(p), GetRadius(),
                                                ValueOf(p));
}

void ChromaticAberrationEventAction::Stop(EventMixers& /*mixers*/, ObjectId scene,
                                          RenderBuffer& buffer, ObjectId handle,
                                          float /*time*/) const
{
    buffer.PushRemoveChromaticAberrationMessage(scene, handle);
}

// Sprites and puppets.

bool AnimatedEventAction::Read(BinaryReader& reader, const EventContainer& container,
                               int32_t containerVersion)
{
    if (!EventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    ReadFilenameId(m_resource, reader);
    m_animation = HashName(reader.ReadString().c_str());
    m_zOffset = reader.ReadSingle();
    // Each flag is read only if the container is new enough to have it. A version 2 container has
    // this one but not the next, and a missing flag leaves its member at the default without
    // moving the reader.
    if (containerVersion >= kIgnoreRotationVersion)
    {
        m_ignoreRotation = reader.ReadBoolean();
    }
    if (containerVersion >= kTimeFromStrengthVersion)
    {
        m_timeFromStrength = reader.ReadBoolean();
    }
    return !reader.Failed();
}

Matrix AnimatedEventAction::PlacementOf(const EventPlacement& p) const
{
    // A local copy, so the changes below touch neither the placement nor the action's own
    // transform.
    Matrix world = ComputeWorldTransform(p.source);
    // Elements 0, 5 and 10 become 1 and the other six of the 3x3 part become 0, which removes
    // scale along with rotation. The translation in elements 12 to 14 is kept, and it still
    // includes a local offset that the source has rotated.
    if (m_ignoreRotation)
    {
        // Only the upper 3x3 part becomes the identity.
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                world.m[row * 4 + column] = row == column ? 1.0f : 0.0f;
            }
        }
    }
    // Added after the multiplication, so the offset runs along the world's z axis whichever way
    // the source is turned.
    world.m[14] += m_zOffset;
    return world;
}

void SpriteEventAction::CollectPreloads(ObjectId batch, RenderBuffer& buffer) const
{
    if (m_resource != 0)
    {
        buffer.PushPreloadResourceMessage(batch, m_resource, PreloadResourceType::Sprite);
    }
}

void SpriteEventAction::Fire(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                             const EventPlacement& p) const
{
    // The spawn must be pushed first, because the animation message addresses the sprite by the id
    // it returns.
    const ObjectId id =
        buffer.PushSpawnOneOffSpriteMessage(scene, m_resource, PlacementOf(p), kWhite);
    // With m_timeFromStrength set, the strength is the time at which the animation starts: a
    // strength of 0.5 starts it at 0.5 rather than at 0.
    buffer.PushSetSpriteAnimationMessage(scene, id, m_animation,
                                         m_timeFromStrength ? p.strength : 0.0f);
}

ObjectId SpriteEventAction::Start(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                                  float /*time*/, const EventPlacement& p) const
{
    const ObjectId id = buffer.PushSpawnSpriteMessage(scene, m_resource, PlacementOf(p), kWhite);
    buffer.PushSetSpriteAnimationMessage(scene, id, m_animation,
                                         m_timeFromStrength ? p.strength : 0.0f);
    return id;
}

void SpriteEventAction::Update(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                               ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    buffer.PushUpdateSpriteMessage(scene, handle, PlacementOf(p), kWhite);
    // Without the flag no time is sent here, and an update changes the placement only.
    if (m_timeFromStrength)
    {
        buffer.PushSetSpriteTimeMessage(scene, handle, p.strength);
    }
}

void SpriteEventAction::Stop(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                             ObjectId handle, float /*time*/) const
{
    buffer.PushRemoveSpriteMessage(scene, handle);
}

void PuppetEventAction::CollectPreloads(ObjectId batch, RenderBuffer& buffer) const
{
    if (m_resource != 0)
    {
        buffer.PushPreloadResourceMessage(batch, m_resource, PreloadResourceType::Puppet);
    }
}

uint32_t PuppetEventAction::GetRenderFlags() const
{
    // The flags go out with the spawn messages only; an update does not send them again.
    return m_fullRenderFlags ? kFullRenderFlags : kPlainRenderFlags;
}

void PuppetEventAction::Fire(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                             const EventPlacement& p) const
{
    const ObjectId id =
        buffer.PushSpawnOneOffPuppetMessage(scene, m_resource, PlacementOf(p), kWhite,
                                            kTransparentBlack, m_colorValue, GetRenderFlags());
    // A one-off puppet plays in the once mode and does not consult m_timeFromStrength, unlike a
    // one-off sprite.
    buffer.PushSetPuppetAnimationMessage(scene, id, m_animation, kPlayOnce, 0.0f, 0);
}

ObjectId PuppetEventAction::Start(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                                  float /*time*/, const EventPlacement& p) const
{
    const ObjectId id =
        buffer.PushSpawnPuppetMessage(scene, m_resource, PlacementOf(p), kWhite, kTransparentBlack,
                                      m_colorValue, GetRenderFlags());
    // When the strength drives the time, the animation is set in the hold mode and the time
    // message below positions it. Otherwise it loops on its own.
    buffer.PushSetPuppetAnimationMessage(scene, id, m_animation,
                                         m_timeFromStrength ? kPlayHoldTime : kPlayLoop, 0.0f, 0);
    if (m_timeFromStrength)
    {
        buffer.PushSetPuppetTimeMessage(scene, id, p.strength, 0);
    }
    return id;
}

void PuppetEventAction::Update(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                               ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    // The colours and the colour value are repeated with each new placement, although they do not
    // change during playback.
    buffer.PushUpdatePuppetMessage(scene, handle, PlacementOf(p), kWhite, kTransparentBlack,
                                   m_colorValue);
    if (m_timeFromStrength)
    {
        buffer.PushSetPuppetTimeMessage(scene, handle, p.strength, 0);
    }
}

void PuppetEventAction::Stop(EventMixers& /*mixers*/, ObjectId scene, RenderBuffer& buffer,
                             ObjectId handle, float /*time*/) const
{
    buffer.PushRemovePuppetMessage(scene, handle);
}

bool PuppetEventAction::Read(BinaryReader& reader, const EventContainer& container,
                             int32_t containerVersion)
{
    if (!AnimatedEventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    // These fields follow the ones shared with sprites. A version 5 container has the flag but no
    // colour value, so m_colorValue then keeps its default.
    if (containerVersion >= kRenderFlagsVersion)
    {
        m_fullRenderFlags = reader.ReadBoolean();
    }
    if (containerVersion >= kColorValueVersion)
    {
        m_colorValue = reader.ReadSingle();
    }
    return !reader.Failed();
}

// Colour and fade.

ColorMixer& ColorEventAction::MixerOf(EventMixers& mixers) const
{
    // The methods below reach their mixer through this one call, so a handle from Start goes back
    // to the mixer that issued it.
    return mixers.GetColorFade().GetColorMixer();
}

// Differs from the colour action in the mixer it picks; both belong to the same colour fade
// object.
ColorMixer& FadeToColorEventAction::MixerOf(EventMixers& mixers) const
{
    return mixers.GetColorFade().GetFadeMixer();
}

void ColorEventAction::Fire(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                            const EventPlacement& p) const
{
    // The intensity curve is evaluated once, at the moment of firing, and later changes of
    // strength do not reach a one-off entry.
    MixerOf(mixers).Add(&m_settings, m_settings.intensity.Evaluate(p.strength));
}

ObjectId ColorEventAction::Start(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                 float /*time*/, const EventPlacement& p) const
{
    return MixerOf(mixers).AddLooping(&m_settings, m_settings.intensity.Evaluate(p.strength));
}

void ColorEventAction::Update(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                              ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    // Only the intensity is renewed; the duration and colour settings stay those passed at Start.
    MixerOf(mixers).SetIntensity(handle, m_settings.intensity.Evaluate(p.strength));
}

void ColorEventAction::Stop(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                            ObjectId handle, float /*time*/) const
{
    MixerOf(mixers).Remove(handle);
}

bool ColorEventAction::Read(BinaryReader& reader, const EventContainer& container,
                            int32_t containerVersion)
{
    if (!EventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    m_settings.duration = reader.ReadSingle();
    // The operands follow the order of the record, intensity before colour, and the first failure
    // stops the rest from being read.
    return m_settings.intensity.Read(reader) && m_settings.color.Read(reader) && !reader.Failed();
}

// Lights.

void LightEventAction::Fire(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                            const EventPlacement& p) const
{
    // The light sits at the source itself: the action's local transform is not applied here, nor
    // in Start and Update.
    mixers.GetLight().Add(&m_settings, TranslationOf(p.source),
                          m_settings.strength.Evaluate(p.strength));
}

ObjectId LightEventAction::Start(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                 float /*time*/, const EventPlacement& p) const
{
    return mixers.GetLight().AddLooping(&m_settings, TranslationOf(p.source),
                                        m_settings.strength.Evaluate(p.strength));
}

void LightEventAction::Update(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                              ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    mixers.GetLight().SetLight(handle, TranslationOf(p.source),
                               m_settings.strength.Evaluate(p.strength));
}

void LightEventAction::Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
                            ObjectId handle, float /*time*/) const
{
    // Unlike the colour and rumble mixers, this one needs the scene and the render buffer to
    // remove an entry.
    mixers.GetLight().Remove(scene, buffer, handle);
}

bool LightEventAction::Read(BinaryReader& reader, const EventContainer& container,
                            int32_t containerVersion)
{
    if (!EventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    m_settings.duration = reader.ReadSingle();
    // Radius, falloff, colour and strength are read in exactly this order. Swapping two operands
    // would read one field's data as another's.
    return m_settings.radius.Read(reader) && m_settings.falloff.Read(reader) &&
           m_settings.color.Read(reader) && m_settings.strength.Read(reader) && !reader.Failed();
}

// Rumble.

void RumbleEventAction::Fire(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                             const EventPlacement& p) const
{
    // The flag chooses between two mixers. Start, Update and Stop make the same choice, which they
    // must, because a handle means something only to the mixer that returned it.
    mixers.SelectRumble(m_settings.useSharedMixer)
        .Add(&m_settings, m_settings.intensity.Evaluate(p.strength));
}

ObjectId RumbleEventAction::Start(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                  float /*time*/, const EventPlacement& p) const
{
    return mixers.SelectRumble(m_settings.useSharedMixer)
        .AddLooping(&m_settings, m_settings.intensity.Evaluate(p.strength));
}

void RumbleEventAction::Update(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                               ObjectId handle, float /*time*/, const EventPlacement& p) const
{
    // The strength is evaluated again on each update, and the new intensity replaces the one the
    // looping entry had.
    mixers.SelectRumble(m_settings.useSharedMixer)
        .SetIntensity(handle, m_settings.intensity.Evaluate(p.strength));
}

void RumbleEventAction::Stop(EventMixers& mixers, ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                             ObjectId handle, float /*time*/) const
{
    mixers.SelectRumble(m_settings.useSharedMixer).Remove(handle);
}

bool RumbleEventAction::Read(BinaryReader& reader, const EventContainer& container,
                             int32_t containerVersion)
{
    if (!EventAction::Read(reader, container, containerVersion))
    {
        return false;
    }
    m_settings.duration = reader.ReadSingle();
    // The intensity and the two motor fields are needed in full; if one is refused, the flag after
    // them is not attempted.
    if (!m_settings.intensity.Read(reader) || !m_settings.motorA.Read(reader) ||
        !m_settings.motorB.Read(reader))
    {
        return false;
    }
    // Containers before version 4 end the record here, and the mixer choice stays at its default.
    if (containerVersion >= kSharedRumbleVersion)
    {
        m_settings.useSharedMixer = reader.ReadBoolean();
    }
    return !reader.Failed();
}
