/*
 * Reads property bags and keyframe tracks from a binary stream and applies the tracks to a bag at
 * a given time. A timeline reads a track set per entry, each set reads its key lists, and the
 * latest key time becomes the duration. A reader that refuses returns false and its caller passes
 * that straight up, so the shared status keeps the innermost reason. An entry has to be read in
 * full even when its value is dropped, since the next one starts right after it.
 */
#include "game/levels/AttackPatternTimeline.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "game/levels/AttackPatternTemplate.h"

namespace
{
constexpr int32_t kBagVersion = 2;
constexpr int32_t kMaxTrackSetVersion = 1;
constexpr int32_t kTimelineVersion = 3;
// The two high bits of the tag byte are ignored: 0x43 & 0x3f is 3, a colour.
constexpr uint32_t kTypeTagMask = 0x3f;
// The smallest entry: id, ignored byte, type tag and a bool byte.
constexpr int64_t kMinBagEntryBytes = 4 + 1 + 1 + 1;
// The smallest track: id, then a key list of no keys (version and count).
constexpr int64_t kMinTrackBytes = 4 + 1 + 4;
// The smallest timeline entry: node id, then an empty track set.
constexpr int64_t kMinTimelineEntryBytes = 4 + 4 + 4;

enum TypeTag : uint32_t
{
    kTagBool = 0,
    kTagFloat = 1,
    kTagVector = 2,
    kTagColor = 3,
};

Vector4 ReadPackedColor(BinaryReader& reader)
{
    return TrackValueReader<Vector4>::Read(reader);
}

// Folds one map into a running maximum, so the result for one track type can be the start for the
// next; an empty map gives `end` back unchanged.
template <class Track> float LastKeyTime(const std::map<int32_t, Track>& tracks, float end)
{
    for (const auto& [id, track] : tracks)
    {
        end = std::max(end, track.GetLastKeyTime());
    }
    return end;
}

// Reads one key list into a fresh track that replaces any earlier track of
// the id.
template <class Track>
bool ReadTrack(BinaryReader& reader, std::map<int32_t, Track>& tracks, int32_t id,
               AttackPatternReadStatus& status)
{
    Track track;
    if (!track.ReadKeys(reader))
    {
        return status.Refuse("a key list ends early or holds more keys than bytes", id);
    }
    tracks[id] = std::move(track);
    return true;
}
} // namespace

bool AttackPatternReadStatus::Refuse(const char* what, int64_t refusedValue)
{
    // Later refusals change nothing. Only the pointer is stored, so `what` has to outlive the
    // status, as the string literals passed here do.
    if (refusal == nullptr)
    {
        refusal = what;
        value = refusedValue;
    }
    return false;
}

// ---- Property bag ----

namespace
{
// An id is its own mask bit, with no shift: id 4096 is bit 12. This needs each inheritable id to
// be a power of two.
uint32_t BitOf(int32_t id)
{
    return static_cast<uint32_t>(id);
}
} // namespace

void AttackPatternNodeProperties::SetBool(int32_t id, bool value, bool inherit)
{
    bools.Set(id, value);
    // Passing false leaves the mask alone; it does not clear a bit set by an earlier call.
    inheritMask |= inherit ? BitOf(id) : 0u;
}

void AttackPatternNodeProperties::SetFloat(int32_t id, float value, bool inherit)
{
    floats.Set(id, value);
    inheritMask |= inherit ? BitOf(id) : 0u;
}

void AttackPatternNodeProperties::SetVector3(int32_t id, const Vector3& value, bool inherit)
{
    vectors.Set(id, value);
    inheritMask |= inherit ? BitOf(id) : 0u;
}

void AttackPatternNodeProperties::SetVector4(int32_t id, const Vector4& value, bool inherit)
{
    colors.Set(id, value);
    inheritMask |= inherit ? BitOf(id) : 0u;
}

bool AttackPatternNodeProperties::GetBool(int32_t id) const
{
    const bool* found = bools.Find(id);
    return found != nullptr && *found;
}

float AttackPatternNodeProperties::GetFloat(int32_t id) const
{
    // Each value type has its own list, so an id declared only as a bool is not found here and
    // gives 0.
    const float* found = floats.Find(id);
    return found != nullptr ? *found : 0.0f;
}

Vector3 AttackPatternNodeProperties::GetVector3(int32_t id) const
{
    const Vector3* found = vectors.Find(id);
    return found != nullptr ? *found : Vector3();
}

Vector4 AttackPatternNodeProperties::GetVector4(int32_t id) const
{
    const Vector4* found = colors.Find(id);
    return found != nullptr ? *found : Vector4();
}

void AttackPatternNodeProperties::SetBoolIfPresent(int32_t id, bool value)
{
    if (bool* found = bools.Find(id))
    {
        *found = value;
    }
}

bool AttackPatternNodeProperties::HasInherit(int32_t id) const
{
    return (inheritMask & BitOf(id)) != 0;
}

bool AttackPatternNodeProperties::Read(BinaryReader& reader, AttackPatternReadStatus& status)
{
    const int32_t version = reader.ReadByte();
    if (version != kBagVersion)
    {
        return status.Refuse("a property bag of another version", version);
    }
    const int32_t count = reader.ReadInt32();
    // Checked first so that a damaged count cannot drive the loop: 100 entries need at least 700
    // bytes. With a count of 0 or less the mask follows directly.
    if (count > 0 && !reader.CountFits(count, kMinBagEntryBytes))
    {
        return status.Refuse("more property entries than bytes", count);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = reader.ReadInt32();
        reader.ReadByte();
        const uint32_t tag = static_cast<uint32_t>(reader.ReadByte()) & kTypeTagMask;
        switch (tag)
        {
        case kTagBool:
        {
            // The value leaves the stream before the lookup, so an entry for an id not declared as
            // a bool is skipped without shifting the entries after it. The other types do the
            // same.
            const bool value = reader.ReadBoolean();
            if (bool* found = bools.Find(id))
            {
                *found = value;
            }
            break;
        }
        case kTagFloat:
        {
            const float value = reader.ReadSingle();
            if (float* found = floats.Find(id))
            {
                *found = value;
            }
            break;
        }
        case kTagVector:
        {
            Vector3 value;
            value.x = reader.ReadSingle();
            value.y = reader.ReadSingle();
            value.z = reader.ReadSingle();
            if (Vector3* found = vectors.Find(id))
            {
                *found = value;
            }
            break;
        }
        case kTagColor:
        {
            const Vector4 value = ReadPackedColor(reader);
            if (Vector4* found = colors.Find(id))
            {
                *found = value;
            }
            break;
        }
        default:
            // The tag gives the value's size, so after an unknown one there is no way to find the
            // next entry.
            return status.Refuse("a property of an unknown type", tag);
        }
        if (reader.Failed())
        {
            return status.Refuse("a property bag ends early", i);
        }
    }
    // An assignment, not an OR: bits set by the Set methods are lost unless the record has them
    // too.
    inheritMask = reader.ReadUInt32();
    return reader.Failed() ? status.Refuse("a property bag ends early", count) : true;
}

// ---- Track set ----

bool AttackPatternTrackSet::Read(BinaryReader& reader, AttackPatternReadStatus& status)
{
    const int32_t version = reader.ReadInt32();
    if (version > kMaxTrackSetVersion)
    {
        return status.Refuse("a track set of a later version", version);
    }
    const int32_t count = reader.ReadInt32();
    if (count > 0 && !reader.CountFits(count, kMinTrackBytes))
    {
        return status.Refuse("more tracks than bytes", count);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = reader.ReadInt32();
        bool read = false;
        // The id picks the map and with it the value type of the key list. For an id outside the
        // cases the key size is unknown, so the list cannot be stepped over.
        switch (id)
        {
        case AttackPatternProperty::Enabled:
        case AttackPatternProperty::PuppetMirror:
            read = ReadTrack(reader, boolTracks, id, status);
            break;
        case AttackPatternProperty::Position:
            read = ReadTrack(reader, vectorTracks, id, status);
            break;
        case AttackPatternProperty::Weight:
        case AttackPatternProperty::PuppetValue:
            read = ReadTrack(reader, floatTracks, id, status);
            break;
        case AttackPatternProperty::PuppetColor:
        case AttackPatternProperty::PuppetTint:
            read = ReadTrack(reader, colorTracks, id, status);
            break;
        default:
            return status.Refuse("a track of an unknown property", id);
        }
        if (!read)
        {
            return false;
        }
    }
    return reader.Failed() ? status.Refuse("a track set ends early", count) : true;
}

void AttackPatternTrackSet::Apply(AttackPatternNodeProperties& properties, float time,
                                  float weight) const
{
    for (const auto& [id, track] : boolTracks)
    {
        if (bool* value = properties.bools.Find(id))
        {
            // Evaluate is handed the bag's own value to write to; the weight plays no part for
            // bools.
            track.Evaluate(time, *value);
        }
    }
    for (const auto& [id, track] : floatTracks)
    {
        float* value = properties.floats.Find(id);
        float found = 0.0f;
        // Blends towards the track's value: from 2 towards 6 at weight 0.25 gives 0.75 * 2 + 0.25
        // * 6 = 3, and weight 1 gives 6.
        if (value != nullptr && track.Evaluate(time, found))
        {
            *value = (1.0f - weight) * *value + weight * found;
        }
    }
    for (const auto& [id, track] : vectorTracks)
    {
        Vector3* value = properties.vectors.Find(id);
        Vector3 found;
        // Adds a weighted offset to what the bag holds: an x of 1 plus 4 at weight 0.5 gives 3. A
        // second call on the same bag adds it again, so the bag has to be reset in between.
        if (value != nullptr && track.Evaluate(time, found))
        {
            *value = *value + found * weight;
        }
    }
    for (const auto& [id, track] : colorTracks)
    {
        Vector4* value = properties.colors.Find(id);
        Vector4 found;
        // Colours add up the same way and are not clamped here: 0.8 plus 0.5 at weight 1 gives
        // 1.3.
        if (value != nullptr && track.Evaluate(time, found))
        {
            *value = *value + found * weight;
        }
    }
}

float AttackPatternTrackSet::GetEndTime() const
{
    // Starting at 0 keeps the result from being negative; ends of 1.5, 4 and 2 give 4.
    float end = 0.0f;
    end = LastKeyTime(boolTracks, end);
    end = LastKeyTime(floatTracks, end);
    end = LastKeyTime(vectorTracks, end);
    end = LastKeyTime(colorTracks, end);
    return end;
}

// ---- Timeline ----

bool AttackPatternTimeline::Read(BinaryReader& reader, const AttackPatternTemplate& owner,
                                 AttackPatternReadStatus& status)
{
    const int32_t version = reader.ReadInt32();
    if (version != kTimelineVersion)
    {
        return status.Refuse("a timeline of another version", version);
    }
    const int32_t count = reader.ReadInt32();
    if (count > 0 && !reader.CountFits(count, kMinTimelineEntryBytes))
    {
        return status.Refuse("more timeline entries than bytes", count);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t nodeId = reader.ReadInt32();
        auto set = std::make_unique<AttackPatternTrackSet>();
        if (!set->Read(reader, status))
        {
            return false;
        }
        // The template must already hold its nodes by now, since a set whose id is not found is
        // dropped for good.
        if (const AttackPatternNode* node = owner.FindNode(nodeId))
        {
            // A second entry for the same node replaces the earlier set as a whole; their tracks
            // are not merged.
            m_trackSets[node] = std::move(set);
        }
    }
    m_loopStart = reader.ReadSingle();
    if (reader.Failed())
    {
        return status.Refuse("a timeline ends early", count);
    }
    ComputeDuration();
    return true;
}

void AttackPatternTimeline::SetTrackSet(const AttackPatternNode* node,
                                        std::unique_ptr<AttackPatternTrackSet> set)
{
    // The map owns the set but not the node, which is only a key. The duration stays as it was
    // until ComputeDuration is called.
    m_trackSets[node] = std::move(set);
}

void AttackPatternTimeline::ComputeDuration()
{
    m_duration = 0.0f;
    for (const auto& [node, set] : m_trackSets)
    {
        m_duration = std::max(m_duration, set->GetEndTime());
    }
}
