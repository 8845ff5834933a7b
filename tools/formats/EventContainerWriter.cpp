/*
 * Assembles event containers from the inside out: curves become bytes, the action functions place
 * them behind a tag and base record, and EventContainerWriter gathers finished actions under their
 * events. Each layer treats the bytes it receives as opaque and adds no length to them. Some
 * action fields depend on the container version, and nothing links the two, so callers must give
 * the action functions the same version as the container.
 */
#include "formats/EventContainerWriter.h"

#include "formats/CurveWriter.h"

namespace formats
{

Bytes ConstantFloatCurve(float value)
{
    return LinearFloatCurve({{0.0f, value}, {1.0f, value}});
}

Bytes LinearFloatCurve(const std::vector<std::pair<float, float>>& keys)
{
    CurveWriter writer;
    // Header version 2 requires a weight for each key and a closing mode, hence the 1.0f and the
    // Mode call. Two keys take 4 + 2 * 12 + 4 = 32 bytes. Keys are written in the order given,
    // without sorting.
    writer.Header(static_cast<uint32_t>(keys.size()), 2);
    for (const auto& [time, value] : keys)
    {
        writer.Float(time).Float(value).Float(1.0f);
    }
    writer.Mode(0);
    return writer.Bytes();
}

Bytes ConstantColorCurve(float r, float g, float b, float a)
{
    CurveWriter writer;
    writer.Header(2, 2);
    for (float time : {0.0f, 1.0f})
    {
        // Time, four channels and weight make 24 bytes a key, so the record takes 56.
        writer.Float(time).Float(r).Float(g).Float(b).Float(a).Float(1.0f);
    }
    writer.Mode(0);
    return writer.Bytes();
}

EventActionWriter& EventActionWriter::Base(int32_t playMode, const Transform& local)
{
    // This is the base record's own version, separate from the container's.
    m_bytes.I32(2);
    for (float value : local)
    {
        m_bytes.F32(value);
    }
    m_bytes.I32(playMode);
    return *this;
}

EventActionWriter& EventActionWriter::OldBase(int32_t version, const std::string& a,
                                              const std::string& b, int32_t playMode)
{
    // The version does not select a layout here: both strings and the play mode follow whatever
    // its value.
    m_bytes.I32(version).String(a).String(b).I32(playMode);
    return *this;
}

Bytes VisFXAction(int32_t playMode, const std::string& effectPath, const Transform& local)
{
    // Get returns a reference into the temporary writer. Returning by value copies the bytes
    // before that writer is destroyed, so the return type must not become a reference.
    return EventActionWriter("VISF").Base(playMode, local).String(effectPath).Get();
}

Bytes SoundAction(int32_t playMode, const std::string& eventPath, bool is3D)
{
    return EventActionWriter("SOUN").Base(playMode).String(eventPath).Bool(is3D).Get();
}

Bytes SourceAction(const std::string& tag, int32_t playMode, float strength, float radius,
                   const Bytes& strengthCurve)
{
    return EventActionWriter(tag).Base(playMode).F32(strength).F32(radius).Raw(strengthCurve).Get();
}

Bytes AnimatedAction(const std::string& tag, int32_t playMode, const AnimatedActionFields& fields,
                     int32_t containerVersion, const Transform& local)
{
    EventActionWriter writer(tag);
    writer.Base(playMode, local)
        .String(fields.resourcePath)
        .String(fields.animation)
        .F32(fields.zOffset);
    if (containerVersion >= 2)
    {
        writer.Bool(fields.ignoreRotation);
    }
    if (containerVersion >= 3)
    {
        writer.Bool(fields.timeFromStrength);
    }
    // At container version 6 a "PUPP" action gains five bytes here, a flag and a float, while
    // other tags end after the two flags above.
    if (tag == "PUPP")
    {
        if (containerVersion >= 5)
        {
            writer.Bool(fields.fullRenderFlags);
        }
        if (containerVersion >= 6)
        {
            writer.F32(fields.colorValue);
        }
    }
    return writer.Get();
}

Bytes ColorAction(const std::string& tag, int32_t playMode, float duration,
                  const Bytes& intensityCurve, const Bytes& colorCurve)
{
    return EventActionWriter(tag)
        .Base(playMode)
        .F32(duration)
        .Raw(intensityCurve)
        .Raw(colorCurve)
        .Get();
}

Bytes LightAction(int32_t playMode, float duration, const Bytes& radiusCurve,
                  const Bytes& falloffCurve, const Bytes& colorCurve, const Bytes& strengthCurve)
{
    // The curves carry no labels, so their order alone tells them apart.
    return EventActionWriter("LIGH")
        .Base(playMode)
        .F32(duration)
        .Raw(radiusCurve)
        .Raw(falloffCurve)
        .Raw(colorCurve)
        .Raw(strengthCurve)
        .Get();
}

Bytes RumbleAction(int32_t playMode, float duration, const Bytes& intensityCurve,
                   const Bytes& motorA, const Bytes& motorB, bool useShared,
                   int32_t containerVersion)
{
    EventActionWriter writer("RUMB");
    writer.Base(playMode).F32(duration).Raw(intensityCurve).Raw(motorA).Raw(motorB);
    // Below version 4 the useShared argument is ignored and the record ends with the second motor
    // curve.
    if (containerVersion >= 4)
    {
        writer.Bool(useShared);
    }
    return writer.Get();
}

EventContainerWriter& EventContainerWriter::Event(int32_t id, const std::vector<Bytes>& actions)
{
    m_body.I32(id).I32(static_cast<int32_t>(actions.size()));
    for (const Bytes& action : actions)
    {
        m_body.Bytes(action);
    }
    ++m_events;
    return *this;
}

EventContainerWriter& EventContainerWriter::RawEvent(int32_t id, int32_t actionCount,
                                                     const Bytes& bytes)
{
    // The action count is not checked against the bytes, and the call adds one event to the total
    // whatever they hold.
    m_body.I32(id).I32(actionCount).Bytes(bytes);
    ++m_events;
    return *this;
}

Bytes EventContainerWriter::Build() const
{
    ByteBuilder out;
    // The header is written last because the event total is known only now. The body is left
    // untouched, so more events can be added and Build called again.
    out.I32(m_version).I32(m_count.value_or(m_events)).Bytes(m_body.Get());
    return out.Get();
}

Bytes EmptyEventContainer(int32_t version)
{
    // With no events the result is eight bytes: the version and a zero count.
    return EventContainerWriter(version).Build();
}

} // namespace formats
