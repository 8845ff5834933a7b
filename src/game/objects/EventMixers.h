#pragma once
// Mixers that combine the timed entries of the rumble, colour, fade and light
// event actions into a few outputs: two motor strengths, a tint colour, a
// fade colour, and one omni light per light entry.
//
// An entry points at its action's settings (duration and curves), which the
// template owns for the whole run. Each mixer hands out entry ids from its own
// counter, starting at 100 and never reused; the colour and fade lists share
// one counter. Looping adds return their id as the action's handle. A
// one-shot entry is removed after the update in which its time passes the
// duration; a looping one wraps its time. Main thread only.
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/Curve.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class RenderBuffer;

// What a rumble entry reads of its action.
struct RumbleSettings
{
    float duration = 1.0f;
    // Maps the event strength to the entry's intensity.
    FloatCurve intensity{1.0f, 1.0f};
    // Over the entry's normalised time.
    FloatCurve motorA{0.0f, 0.0f};
    FloatCurve motorB{0.0f, 0.0f};
    // Rumble the simulation's shared mixer rather than the owner's own.
    bool useSharedMixer = false;
};

// What a colour or fade entry reads of its action.
struct ColorSettings
{
    float duration = 1.0f;
    FloatCurve intensity{1.0f, 1.0f};
    ColorCurve color{Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f)};
};

// What a light entry reads of its action.
struct LightSettings
{
    float duration = 1.0f;
    FloatCurve radius{1.0f, 1.0f};
    FloatCurve falloff{0.5f, 0.5f};
    ColorCurve color{Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f)};
    // Maps the event strength to the entry's intensity.
    FloatCurve strength{1.0f, 1.0f};
};

// The first entry id of every mixer.
constexpr int32_t kFirstMixerEntryId = 100;

// time / duration clamped to [0, 1]; a quotient that is not above 0 (not a
// number included) gives 0, a zero duration 1.
float MixerEntryProgress(float time, float duration);

class RumbleMixer
{
public:
    void Add(const RumbleSettings* action, float intensity);
    ObjectId AddLooping(const RumbleSettings* action, float intensity);
    void SetIntensity(ObjectId id, float intensity);
    // Ordered erase of the first entry with the id; nothing when none has it.
    void Remove(ObjectId id);
    // Advances every entry and recomputes the outputs: each motor is the
    // strongest of the entries' motor curve at their normalised time times
    // their intensity, never below 0. Consumers add the outputs of their
    // mixers and clamp the sums to [0, 1].
    void Update(float dt);

    float GetMotorA() const { return m_motorA; }
    float GetMotorB() const { return m_motorB; }
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }

private:
    struct Entry
    {
        const RumbleSettings* action;
        float intensity;
        bool oneShot;
        float time;
        int32_t id;
    };

    std::vector<Entry> m_entries;
    float m_motorA = 0.0f;
    float m_motorB = 0.0f;
    int32_t m_nextId = kFirstMixerEntryId;
};

// One list of colour entries blended over a base colour: the colour mixer
// over opaque white, the fade mixer over transparent black.
class ColorMixer
{
public:
    explicit ColorMixer(int32_t* nextId) : m_nextId(nextId) {}

    void Add(const ColorSettings* action, float intensity);
    ObjectId AddLooping(const ColorSettings* action, float intensity);
    void SetIntensity(ObjectId id, float intensity);
    void Remove(ObjectId id);
    // Each entry in list order blends its colour curve (at its normalised
    // time) over the running output by its intensity clamped to [0, 1].
    Color Update(float dt, const Color& base);
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }

private:
    struct Entry
    {
        const ColorSettings* action;
        float intensity;
        bool oneShot;
        float time;
        int32_t id;
    };

    std::vector<Entry> m_entries;
    int32_t* m_nextId;
};
using FadeMixer = ColorMixer;

class ColorFadeMixer
{
public:
    ColorFadeMixer() : m_color(&m_nextId), m_fade(&m_nextId) {}
    ColorFadeMixer(const ColorFadeMixer&) = delete;
    ColorFadeMixer& operator=(const ColorFadeMixer&) = delete;

    ColorMixer& GetColorMixer() { return m_color; }
    FadeMixer& GetFadeMixer() { return m_fade; }
    void Update(float dt);
    // Opaque white and transparent black when nothing is mixed.
    const Color& GetColor() const { return m_colorOutput; }
    const Color& GetFade() const { return m_fadeOutput; }

private:
    int32_t m_nextId = kFirstMixerEntryId;
    ColorMixer m_color;
    FadeMixer m_fade;
    Color m_colorOutput{1.0f, 1.0f, 1.0f, 1.0f};
    Color m_fadeOutput;
    // The outputs are the bases, computed from no entries.
    bool m_atBase = true;
};

class LightMixer
{
public:
    // An entry gets its omni light at its first update.
    void Add(const LightSettings* action, const Vector3& position, float intensity);
    ObjectId AddLooping(const LightSettings* action, const Vector3& position, float intensity);
    void SetLight(ObjectId id, const Vector3& position, float intensity);
    // Removes the entry's light, if it has one, then erases the entry.
    void Remove(ObjectId scene, RenderBuffer& buffer, ObjectId id);
    // Removes every light and every entry.
    void Clear(ObjectId scene, RenderBuffer& buffer);
    // Spawns or moves each entry's light to its curves at the normalised time;
    // a finished one-shot entry removes its light and goes.
    void Update(ObjectId scene, RenderBuffer& buffer, float dt);
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }

private:
    struct Entry
    {
        const LightSettings* action;
        ObjectId light;
        Vector3 position;
        float intensity;
        bool oneShot;
        float time;
        int32_t id;
    };

    std::vector<Entry> m_entries;
    int32_t m_nextId = kFirstMixerEntryId;
};

// The mixers of one event player.
class EventMixers
{
public:
    explicit EventMixers(RumbleMixer* sharedRumble) : m_sharedRumble(sharedRumble) {}
    EventMixers(const EventMixers&) = delete;
    EventMixers& operator=(const EventMixers&) = delete;

    // The shared mixer when asked for and there is one, else the own one.
    RumbleMixer& SelectRumble(bool shared);
    RumbleMixer& GetOwnRumble() { return m_ownRumble; }
    const RumbleMixer& GetOwnRumble() const { return m_ownRumble; }
    RumbleMixer* GetSharedRumble() const { return m_sharedRumble; }
    ColorFadeMixer& GetColorFade() { return m_colorFade; }
    const ColorFadeMixer& GetColorFade() const { return m_colorFade; }
    LightMixer& GetLight() { return m_light; }

    // Own rumble, then colour and fade, then light.
    void Update(ObjectId scene, RenderBuffer& buffer, float dt);

private:
    RumbleMixer* m_sharedRumble;
    RumbleMixer m_ownRumble;
    ColorFadeMixer m_colorFade;
    LightMixer m_light;
};
