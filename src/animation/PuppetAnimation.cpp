/*
 * Reads keyframe track sets from an animation record and blends their sampled values into node
 * pose states. PuppetAnimation::Read looks up each set's node id in the tree the PuppetData
 * already holds and files the set under the node's address, so the sets are of use only while that
 * tree lives. The length is worked out from the tracks' last keys once reading has succeeded.
 * Apply builds on whatever the state holds, so plays combine in the order they are applied. A
 * failure at any depth is passed up as false.
 */
#include "animation/PuppetAnimation.h"

#include <algorithm>

#include "animation/PuppetData.h"
#include "animation/PuppetNode.h"
#include "animation/PuppetPose.h"
#include "core/BinaryReader.h"
#include "core/Log.h"

namespace
{

// The slot is assigned only after the keys were read, so a failed read leaves an earlier track in
// place.
template <class Track> bool ReadTrack(BinaryReader& reader, std::unique_ptr<Track>& slot)
{
    // A later track of the same type replaces the earlier one.
    auto track = std::make_unique<Track>();
    if (!track->ReadKeys(reader))
    {
        return false;
    }
    slot = std::move(track);
    return true;
}

// Raises `end` and never lowers it; a null or empty track has no last key to ask for and is passed
// over.
template <class Track> void AddEndTime(const std::unique_ptr<Track>& track, float& end)
{
    if (track && !track->IsEmpty())
    {
        end = std::max(end, track->GetLastKeyTime());
    }
}

// Takes x, y, z, w as the factors for r, g, b, a, so the track scales alpha as well.
Color MultiplyColor(const Color& c, const Vector4& v)
{
    return {c.r * v.x, c.g * v.y, c.b * v.z, c.a * v.w};
}

} // namespace

bool PuppetNodeTracks::Read(BinaryReader& reader)
{
    reader.ReadInt32(); // unused
    const int32_t count = reader.ReadInt32();
    // The count is checked before any track is allocated. A negative count passes and gives an
    // empty set, since the loop below then does not run.
    if (reader.Failed() || (count > 0 && !reader.CountFits(count, kMinTrackBytes)))
    {
        Log(kLogAlways, kLogResources, "Puppet track set refused: %d tracks in %lld bytes", count,
            static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t type = reader.ReadInt32();
        bool ok;
        switch (type)
        {
        case kPuppetTrackVisible:
            ok = ReadTrack(reader, visible);
            break;
        case kPuppetTrackPosition:
            ok = ReadTrack(reader, position);
            break;
        case kPuppetTrackRotation:
            ok = ReadTrack(reader, rotation);
            break;
        case kPuppetTrackScale:
            ok = ReadTrack(reader, scale);
            break;
        case kPuppetTrackColor:
            ok = ReadTrack(reader, color);
            break;
        case kPuppetTrackValue:
            ok = ReadTrack(reader, value);
            break;
        case kPuppetTrackFlags:
            ok = ReadTrack(reader, flags);
            break;
        case kPuppetTrackLightParameter1:
            ok = ReadTrack(reader, lightParameter1);
            break;
        case kPuppetTrackLightParameter2:
            ok = ReadTrack(reader, lightParameter2);
            break;
        case kPuppetTrackAddColor:
            ok = ReadTrack(reader, addColor);
            break;
        case kPuppetTrackSkew:
            ok = ReadTrack(reader, skew);
            break;
        default:
            // The record gives no length to skip, so nothing after it can be
            // read in step.
            Log(kLogAlways, kLogResources, "Puppet track set refused: unknown track type %d", type);
            reader.MarkFailed();
            return false;
        }
        if (!ok)
        {
            return false;
        }
    }
    return !reader.Failed();
}

float PuppetNodeTracks::GetEndTime() const
{
    float end = 0.0f;
    AddEndTime(visible, end);
    AddEndTime(position, end);
    AddEndTime(rotation, end);
    AddEndTime(scale, end);
    AddEndTime(color, end);
    AddEndTime(addColor, end);
    AddEndTime(value, end);
    AddEndTime(flags, end);
    AddEndTime(lightParameter1, end);
    AddEndTime(lightParameter2, end);
    AddEndTime(skew, end);
    return end;
}

// A missing track, or one whose Evaluate returns false, leaves its part of the state alone. The
// weight is not clamped here. At weight 0 the weighted parts keep their values, but visibility and
// flags are still overwritten.
void PuppetNodeTracks::Apply(NodePoseInfo& state, float time, float weight) const
{
    const float w = weight;
    bool b;
    float f;
    int32_t i;
    Vector2 v2;
    Vector4 v4;
    if (visible && visible->Evaluate(time, b))
    {
        state.visible = b;
    }
    if (position && position->Evaluate(time, v2))
    {
        state.transform.x += v2.x * w;
        state.transform.y += v2.y * w;
    }
    if (rotation && rotation->Evaluate(time, f))
    {
        state.transform.angle += f * w;
    }
    if (scale && scale->Evaluate(time, v2))
    {
        const Vector2 rest{state.transform.sx, state.transform.sy};
        // The target is the current scale times the sample, and the weight moves towards it: scale
        // 2, sample 1.5 and weight 0.5 give a target of 3 and a result of 2.5.
        const Vector2 scaled = LerpVector2(rest, {rest.x * v2.x, rest.y * v2.y}, w);
        state.transform.sx = scaled.x;
        state.transform.sy = scaled.y;
    }
    if (color && color->Evaluate(time, v4))
    {
        state.color = LerpVector4(state.color, MultiplyColor(state.color, v4), w);
    }
    if (addColor && addColor->Evaluate(time, v4))
    {
        state.addColor = LerpVector4(state.addColor, state.addColor + Color(v4), w);
    }
    if (value && value->Evaluate(time, f))
    {
        // Unlike position or scale, the sample is an absolute value that displaces the current
        // one: 10 with a sample of 20 at weight 0.25 becomes 12.5, and at weight 1 nothing of
        // earlier plays is left. The light parameters blend the same way.
        state.value = (1.0f - w) * state.value + w * f;
    }
    if (flags && flags->Evaluate(time, i))
    {
        // Both flags are written from the same sample, so a clear bit switches its flag off: a
        // sample of 2 gives dynamic false and freeHead true.
        state.dynamic = (i & kPuppetTrackFlagDynamic) != 0;
        state.freeHead = (i & kPuppetTrackFlagFreeHead) != 0;
    }
    if (lightParameter1 && lightParameter1->Evaluate(time, f))
    {
        state.lightParameter1 = (1.0f - w) * state.lightParameter1 + w * f;
    }
    if (lightParameter2 && lightParameter2->Evaluate(time, f))
    {
        state.lightParameter2 = (1.0f - w) * state.lightParameter2 + w * f;
    }
    if (skew && skew->Evaluate(time, v2))
    {
        state.skew.x += v2.x * w;
        state.skew.y += v2.y * w;
    }
}

bool PuppetAnimation::Read(BinaryReader& reader, PuppetData& puppet)
{
    const int32_t version = reader.ReadInt32();
    if (version < kLoopStartVersion)
    {
        reader.ReadInt32(); // unused
    }
    if (version >= kTrackSetVersion)
    {
        const int32_t count = reader.ReadInt32();
        // An entry takes at least 12 bytes, so 120 bytes left admit 10 sets at most. The product
        // is formed in 64 bits because a large count times 12 would overflow an int32.
        if (reader.Failed() ||
            (count > 0 && int64_t{count} * kMinTrackSetBytes > reader.BytesLeft()))
        {
            Log(kLogAlways, kLogResources, "Puppet animation refused: %d track sets in %lld bytes",
                count, static_cast<long long>(reader.BytesLeft()));
            reader.MarkFailed();
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t nodeId = reader.ReadInt32();
            auto tracks = std::make_unique<PuppetNodeTracks>();
            if (!tracks->Read(reader))
            {
                return false;
            }
            // The lookup follows the read because a set carries no length: even one for an unknown
            // node must be consumed to reach the next entry.
            if (const PuppetNode* node = puppet.FindNodeById(nodeId))
            {
                m_nodeTracks[node] = std::move(tracks);
            }
        }
    }
    // Older records leave the loop start at its initial 0, so their loops wrap to the beginning.
    if (version >= kLoopStartVersion)
    {
        m_loopStart = reader.ReadSingle();
    }
    if (reader.Failed())
    {
        Log(kLogAlways, kLogResources, "Puppet animation refused: the data ended inside it");
        return false;
    }
    ComputeLength();
    return true;
}

// Returns the node's existing set if it has one. The length is not updated here; call
// ComputeLength after filling in the keys.
PuppetNodeTracks& PuppetAnimation::AddNodeTracks(const PuppetNode* node)
{
    std::unique_ptr<PuppetNodeTracks>& slot = m_nodeTracks[node];
    if (!slot)
    {
        slot = std::make_unique<PuppetNodeTracks>();
    }
    return *slot;
}

void PuppetAnimation::ComputeLength()
{
    m_length = 0.0f;
    for (const auto& [node, tracks] : m_nodeTracks)
    {
        m_length = std::max(m_length, tracks->GetEndTime());
    }
}
