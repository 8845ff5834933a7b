#pragma once
// Builds event containers and their action records in memory, field by
// field, little-endian, apart from the engine's readers.
//
// A container: int32 version, int32 event count, then per event its int32
// id, int32 action count and the action records. An action: its 4-byte tag,
// the base record (int32 version; the 16-float local transform for version 2
// or two strings for versions 0 and 1; int32 play mode), then the kind's own
// fields, some only from a container version on.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/ByteBuilder.h"

namespace formats
{

using Bytes = std::vector<uint8_t>;
using Transform = std::array<float, 16>;

constexpr Transform kIdentityTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A curve record of the two keys (0, v) and (1, v), weighted, linear.
Bytes ConstantFloatCurve(float value);
// The same for a colour curve (four floats a key).
Bytes ConstantColorCurve(float r, float g, float b, float a);
// A linear float curve through the given (time, value) keys.
Bytes LinearFloatCurve(const std::vector<std::pair<float, float>>& keys);

class EventActionWriter
{
public:
    explicit EventActionWriter(const std::string& tag) { m_bytes.Text(tag); }

    // Version 2 with a local transform.
    EventActionWriter& Base(int32_t playMode, const Transform& local = kIdentityTransform);
    // Versions 0 and 1 carry two strings instead of the transform; versions
    // above 2 end after the version (pass no play mode then).
    EventActionWriter& OldBase(int32_t version, const std::string& a, const std::string& b,
                               int32_t playMode);
    EventActionWriter& Version(int32_t version)
    {
        m_bytes.I32(version);
        return *this;
    }
    EventActionWriter& I32(int32_t value)
    {
        m_bytes.I32(value);
        return *this;
    }
    EventActionWriter& F32(float value)
    {
        m_bytes.F32(value);
        return *this;
    }
    EventActionWriter& Bool(bool value)
    {
        m_bytes.U8(value ? 1 : 0);
        return *this;
    }
    EventActionWriter& String(const std::string& text)
    {
        m_bytes.String(text);
        return *this;
    }
    EventActionWriter& Raw(const Bytes& bytes)
    {
        m_bytes.Bytes(bytes);
        return *this;
    }

    const Bytes& Get() const { return m_bytes.Get(); }

private:
    ByteBuilder m_bytes;
};

// Whole action records of each kind, with version-2 bases. Fields that only
// some container versions carry are written when `containerVersion` has them.
Bytes VisFXAction(int32_t playMode, const std::string& effectPath,
                  const Transform& local = kIdentityTransform);
Bytes SoundAction(int32_t playMode, const std::string& eventPath, bool is3D);
// tag "CAMS" or "CHRO".
Bytes SourceAction(const std::string& tag, int32_t playMode, float strength, float radius,
                   const Bytes& strengthCurve);
struct AnimatedActionFields
{
    std::string resourcePath;
    std::string animation;
    float zOffset = 0.01f;
    bool ignoreRotation = false;
    bool timeFromStrength = false;
    bool fullRenderFlags = true;
    float colorValue = 1.0f;
};
// tag "SPRI" or "PUPP".
Bytes AnimatedAction(const std::string& tag, int32_t playMode, const AnimatedActionFields& fields,
                     int32_t containerVersion, const Transform& local = kIdentityTransform);
// tag "COLO" or "FADE".
Bytes ColorAction(const std::string& tag, int32_t playMode, float duration,
                  const Bytes& intensityCurve, const Bytes& colorCurve);
Bytes LightAction(int32_t playMode, float duration, const Bytes& radiusCurve,
                  const Bytes& falloffCurve, const Bytes& colorCurve, const Bytes& strengthCurve);
Bytes RumbleAction(int32_t playMode, float duration, const Bytes& intensityCurve,
                   const Bytes& motorA, const Bytes& motorB, bool useShared,
                   int32_t containerVersion);

class EventContainerWriter
{
public:
    explicit EventContainerWriter(int32_t version = 6) : m_version(version) {}

    // An event with its action records (the count is theirs).
    EventContainerWriter& Event(int32_t id, const std::vector<Bytes>& actions);
    // An event whose declared action count is given as is, followed by these
    // bytes.
    EventContainerWriter& RawEvent(int32_t id, int32_t actionCount, const Bytes& bytes);
    // The event count written instead of the number of events.
    EventContainerWriter& EventCount(int32_t count)
    {
        m_count = count;
        return *this;
    }

    Bytes Build() const;

private:
    int32_t m_version;
    std::optional<int32_t> m_count;
    int32_t m_events = 0;
    ByteBuilder m_body;
};

// An empty container of the version (what a template without events holds).
Bytes EmptyEventContainer(int32_t version = 6);

} // namespace formats
