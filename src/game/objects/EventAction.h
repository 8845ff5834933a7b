#pragma once
// One step of an event: show a visual effect, play a sound, shake the camera,
// show a sprite or a puppet, tint or fade the owner, light an omni light,
// rumble the controllers or add chromatic aberration.
//
// Actions are read from event containers, each kind created from the
// four-character tag before its record, and are never changed afterwards:
// everything that belongs to one run of an event (handles, mixer entries)
// lives in the event player and its mixers, so one action runs in many
// players at once. The visual and audible kinds send render commands; the
// colour, fade, light and rumble kinds add entries to the player's mixers.
//
// Play modes: 0 fires when the event starts; 1 starts with it (keeping a
// handle), updates with it and stops with it; 2 fires when the event is
// stopped by a stop request or its lifetime, not by a stop of everything.
// Every mode fires for a fire-once request. Main thread only.
#include <cstdint>
#include <memory>

#include "core/Curve.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/objects/EventMixers.h"
#include "render/ObjectId.h"

class BinaryReader;
class EventContainer;
class RenderBuffer;

struct EventPlayMode
{
    enum : int32_t
    {
        FireAtStart = 0,
        Running = 1,
        FireAtStop = 2,
    };
};

// The placement that every call of an action receives.
struct EventPlacement
{
    Matrix source;
    Vector3 sourceVelocity;
    Matrix target;
    Vector3 targetVelocity;
    float strength = 1.0f;
};

class EventAction
{
public:
    static constexpr int32_t kMaxVersion = 2;

    virtual ~EventAction() = default;

    // Appends a preload command for each resource the action needs.
    virtual void CollectPreloads(ObjectId batch, RenderBuffer& buffer) const;
    virtual void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
                      const EventPlacement& placement) const = 0;
    // Returns the handle that Update and Stop get back.
    virtual ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                           const EventPlacement& placement) const = 0;
    virtual void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                        float time, const EventPlacement& placement) const = 0;
    virtual void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                      float time) const = 0;
    // Reads the base record, then the kind's own fields. The container
    // version adds fields to some kinds. False when the data ran out or a
    // nested record was refused; the action is then incomplete.
    virtual bool Read(BinaryReader& reader, const EventContainer& container,
                      int32_t containerVersion);

    // Reads a 4-byte tag and the action it names. Null when fewer than 4
    // bytes remain, the tag is not one of the ten, or the record could not be
    // read whole; `unknownTag` is then set for an unrecognised tag, so that
    // the caller can tell a data error from a short stream.
    static std::unique_ptr<EventAction> Create(BinaryReader& reader,
                                               const EventContainer& container,
                                               int32_t containerVersion,
                                               bool* unknownTag = nullptr);
    // The kind at `index` of the ten, with its defaults; null for an index
    // outside 0-9. For tools that list the kinds.
    static std::unique_ptr<EventAction> CreateKind(int32_t index);

    // The local transform applied before the parent (row vectors).
    Matrix ComputeWorldTransform(const Matrix& parent) const;
    const Matrix& GetLocalTransform() const { return m_localTransform; }
    int32_t GetPlayMode() const { return m_playMode; }

protected:
    // Version (at most 2), then the local transform (version 2 only) or two
    // discarded strings (versions 0 and 1), then the play mode. A later
    // version stops after the version field, keeping identity and mode 0.
    bool ReadBase(BinaryReader& reader);

private:
    Matrix m_localTransform;
    int32_t m_playMode = EventPlayMode::FireAtStart;
};

// "VISF": a visual effect placed by the source and target transforms.
class VisFXEventAction : public EventAction
{
public:
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) const override;
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    uint32_t GetEffect() const { return m_effect; }

private:
    uint32_t m_effect = 0;
};

// "SOUN": a 2D or 3D sound cue; the strength drives the event's "strength"
// parameter.
class SoundEventAction : public EventAction
{
public:
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    uint32_t GetSoundEvent() const { return m_soundEvent; }
    bool Is3D() const { return m_is3D; }

private:
    // The case-insensitive name hash of the event path.
    uint32_t m_soundEvent = 0;
    bool m_is3D = true;
};

// "CAMS" and "CHRO": a camera-shake or chromatic-aberration source at the
// owner, of value strength curve(event strength) times the record's strength.
class SourceEventAction : public EventAction
{
public:
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    float GetStrength() const { return m_strength; }
    float GetRadius() const { return m_radius; }

protected:
    Vector3 PositionOf(const EventPlacement& placement) const;
    float ValueOf(const EventPlacement& placement) const;

private:
    float m_strength = 0.0f;
    float m_radius = 1.0f;
    FloatCurve m_strengthCurve{1.0f, 1.0f};
};

class CameraShakeEventAction : public SourceEventAction
{
public:
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
};

class ChromaticAberrationEventAction : public SourceEventAction
{
public:
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
};

// The fields that sprites and puppets share: the resource, its animation and
// how the owner's transform places it.
class AnimatedEventAction : public EventAction
{
public:
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    uint32_t GetResource() const { return m_resource; }
    uint32_t GetAnimation() const { return m_animation; }
    bool IgnoresRotation() const { return m_ignoreRotation; }
    bool TimeFromStrength() const { return m_timeFromStrength; }

protected:
    // The world transform, without its rotation when asked, raised by the z
    // offset.
    Matrix PlacementOf(const EventPlacement& placement) const;

    uint32_t m_resource = 0;
    uint32_t m_animation = 0;
    float m_zOffset = 0.01f;
    bool m_ignoreRotation = false;
    bool m_timeFromStrength = false;
};

// "SPRI".
class SpriteEventAction : public AnimatedEventAction
{
public:
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) const override;
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
};

// "PUPP".
class PuppetEventAction : public AnimatedEventAction
{
public:
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) const override;
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    bool HasFullRenderFlags() const { return m_fullRenderFlags; }
    float GetColorValue() const { return m_colorValue; }
    // 6 with full render flags, else 1.
    uint32_t GetRenderFlags() const;

private:
    bool m_fullRenderFlags = true;
    float m_colorValue = 1.0f;
};

// "COLO" and "FADE": an entry in the colour or the fade mixer.
class ColorEventAction : public EventAction
{
public:
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    const ColorSettings& GetSettings() const { return m_settings; }

protected:
    // The colour mixer; the fade action picks the fade mixer.
    virtual ColorMixer& MixerOf(EventMixers& mixers) const;

private:
    ColorSettings m_settings;
};

class FadeToColorEventAction : public ColorEventAction
{
protected:
    ColorMixer& MixerOf(EventMixers& mixers) const override;
};

// "LIGH": an omni light at the translation of the source transform itself
// (the local transform is not applied).
class LightEventAction : public EventAction
{
public:
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    const LightSettings& GetSettings() const { return m_settings; }

private:
    LightSettings m_settings;
};

// "RUMB": an entry in the owner's rumble mixer or the simulation's shared one.
class RumbleEventAction : public EventAction
{
public:
    void Fire(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer,
              const EventPlacement& placement) const override;
    ObjectId Start(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, float time,
                   const EventPlacement& placement) const override;
    void Update(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
                float time, const EventPlacement& placement) const override;
    void Stop(EventMixers& mixers, ObjectId scene, RenderBuffer& buffer, ObjectId handle,
              float time) const override;
    bool Read(BinaryReader& reader, const EventContainer& container,
              int32_t containerVersion) override;

    const RumbleSettings& GetSettings() const { return m_settings; }

private:
    RumbleSettings m_settings;
};
