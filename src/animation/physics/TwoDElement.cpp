/*
 * Reads the part of an element record that all kinds share and derives poses from it. Load takes
 * the version, name, group, pose and tracks in file order, then hands over to the kind's own Read,
 * which therefore starts exactly at its own bytes. At run time GetAnimatedPose finds the track of
 * an animation through a cache of one entry, which Load resets.
 */
#include "animation/physics/TwoDElement.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/Log.h"

namespace
{

// A track is at least a name length byte and two curve headers.
constexpr int64_t kMinTrackBytes = 1 + 4 + 4;

} // namespace

bool ReadPhysicsRecordCount(BinaryReader& reader, int64_t minBytesEach, const char* what,
                            int32_t& count)
{
    count = reader.ReadInt32();
    if (reader.Failed())
    {
        count = 0;
        return false;
    }
    // The product is taken in 64 bits: a count of 2,000,000,000 at 9 bytes each is 18,000,000,000,
    // which would overflow an int32 and could slip past the test.
    if (count < 0 || int64_t{count} * minBytesEach > reader.BytesLeft())
    {
        Log(kLogAlways, kLogResources,
            "Puppet physics: %s count %d does not fit the %lld bytes left; record refused", what,
            count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        count = 0;
        return false;
    }
    return true;
}

bool TwoDElement::Load(BinaryReader& reader)
{
    const int32_t version = ReadKindVersion(reader, kMaxVersion);
    if (version < 0)
    {
        return false;
    }
    m_nameHash = HashName(reader.ReadString().c_str());
    // Older records have no group field and stay in group 0. The clamp keeps the shift in
    // IsInGroupMask below 32, past which it would be undefined.
    if (version >= kGroupVersion)
    {
        m_group = std::clamp(reader.ReadInt32(), 0, kMaxGroup);
    }
    m_pose.Read(reader);
    int32_t trackCount = 0;
    if (!ReadPhysicsRecordCount(reader, kMinTrackBytes, "element track", trackCount))
    {
        return false;
    }
    m_tracks.reserve(m_tracks.size() + static_cast<size_t>(trackCount));
    for (int32_t i = 0; i < trackCount && !reader.Failed(); ++i)
    {
        ElementAnimationTrack& track = m_tracks.emplace_back();
        track.animationHash = HashName(reader.ReadString().c_str());
        track.position.Read(reader);
        track.angle.Read(reader);
    }
    // The tracks have changed, so a remembered index or a remembered miss no longer holds.
    m_cachedTrack = -1;
    m_cachedAnimation = 0xFFFFFFFFu;
    if (reader.Failed())
    {
        return false;
    }
    return Read(reader);
}

Pose2D TwoDElement::GetAnimatedPose(const Pose2D& frame, uint32_t animationHash, float time)
{
    if (animationHash != m_cachedAnimation)
    {
        ++m_trackSearches;
        m_cachedTrack = -1;
        for (size_t i = 0; i < m_tracks.size(); ++i)
        {
            if (m_tracks[i].animationHash == animationHash)
            {
                m_cachedTrack = static_cast<int32_t>(i);
                break;
            }
        }
        // A miss is remembered too: the track stays at -1 under this hash, so an element without a
        // track for the running animation is not searched again every update.
        m_cachedAnimation = animationHash;
    }
    if (m_cachedTrack < 0)
    {
        return {};
    }
    const ElementAnimationTrack& track = m_tracks[static_cast<size_t>(m_cachedTrack)];
    const Vector2 local = track.position.Evaluate(time);
    const float angle = track.angle.Evaluate(time);
    const Vector2 world = frame.LocalToWorld(local);
    return {world.x, world.y, angle + frame.angle};
}

Pose2D TwoDElement::GetLocalPose(float scale, bool mirror) const
{
    return ScaleAndMirror(m_pose, scale, mirror);
}

Pose2D ScaleAndMirror(const Pose2D& pose, float scale, bool mirror)
{
    // Pose (2, 3, 0.5) at scale 2 gives (4, 6, 0.5), and mirrored (-4, 6, -0.5). The angle is not
    // scaled.
    Pose2D local(pose.x * scale, pose.y * scale, pose.angle);
    if (mirror)
    {
        local.x = -local.x;
        local.angle = -local.angle;
    }
    return local;
}

int32_t ReadKindVersion(BinaryReader& reader, int32_t maxVersion)
{
    const int32_t version = reader.ReadByte();
    return version >= 0 && version <= maxVersion ? version : -1;
}
