/*
 * Loads puppet and bone elements from a binary stream, then serves lookups on them: the puppet
 * animation for a physics animation, and the placement of a node that faces a target. Each Read
 * first takes the version through ReadKindVersion and gives up on a negative result. It then
 * consumes fields strictly in stored order, so a field skipped or read out of turn would shift
 * those after it. Fields that an older version lacks keep their member defaults. A false return
 * can leave an element partly filled.
 */
#include "animation/physics/PuppetLinkElements.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "render/commands/RenderBuffer.h"

namespace
{

// A mapping is at least two name length bytes.
constexpr int64_t kMinMappingBytes = 2;

// The name is hashed on the first call only; later calls reuse the stored value.
uint32_t IdleHash()
{
    static const uint32_t hash = HashName("Idle");
    return hash;
}

} // namespace

void PuppetElement::CollectPreloads(ObjectId batch, RenderBuffer& buffer) const
{
    if (m_puppetFileId != 0)
    {
        buffer.PushPreloadResourceMessage(batch, m_puppetFileId, PreloadResourceType::Puppet);
    }
}

bool PuppetElement::Read(BinaryReader& reader)
{
    const int32_t version = ReadKindVersion(reader, kMaxVersion);
    if (version < 0)
    {
        return false;
    }
    ReadFilenameId(m_puppetFileId, reader);
    if (version >= kDepthVersion)
    {
        m_depthOffset = reader.ReadSingle();
    }
    if (version >= kMappingVersion)
    {
        int32_t count = 0;
        if (!ReadPhysicsRecordCount(reader, kMinMappingBytes, "puppet animation mapping", count))
        {
            return false;
        }
        // Testing Failed() on each pass ends the loop at the first bad read instead of running
        // through the whole count.
        for (int32_t i = 0; i < count && !reader.Failed(); ++i)
        {
            // The key is read in its own statement because the physics name comes before the
            // puppet name in the stream.
            const uint32_t physicsAnimation = HashName(reader.ReadString().c_str());
            Mapping mapping;
            mapping.puppetAnimation = HashName(reader.ReadString().c_str());
            if (version >= kPlayModeVersion)
            {
                mapping.playMode = static_cast<PuppetPlayMode>(reader.ReadInt32());
            }
            // Assignment through operator[] lets a later record replace an earlier one with the
            // same physics animation.
            m_mappings[physicsAnimation] = mapping;
        }
    }
    return !reader.Failed();
}

void PuppetElement::LookupPhysicsAnimation(uint32_t physicsAnimation, uint32_t& puppetAnimation,
                                           PuppetPlayMode& playMode) const
{
    const auto it = m_mappings.find(physicsAnimation);
    if (it == m_mappings.end())
    {
        puppetAnimation = IdleHash();
        playMode = kPuppetPlayLoop;
        return;
    }
    puppetAnimation = it->second.puppetAnimation;
    playMode = it->second.playMode;
}

bool PuppetNodeLink::Read(BinaryReader& reader)
{
    const int32_t version = ReadKindVersion(reader, kMaxVersion);
    if (version < 0)
    {
        return false;
    }
    m_puppetElement = reader.ReadInt32();
    m_nodeHash = HashName(reader.ReadString().c_str());
    m_source = reader.ReadInt32();
    // Version 2 passes both this test and the next one: the bool must still be consumed, and the
    // int32 then overwrites the mode it set.
    if (version < kRotationIntOnlyVersion)
    {
        const bool follows = reader.ReadBoolean();
        m_rotationMode =
            follows ? PuppetLinkRotationMode::FollowSource : PuppetLinkRotationMode::Fixed;
    }
    if (version >= kRotationIntVersion)
    {
        m_rotationMode = static_cast<PuppetLinkRotationMode>(reader.ReadInt32());
    }
    m_lookAtTarget = reader.ReadInt32();
    m_scaleMode = static_cast<PuppetLinkScaleMode>(reader.ReadInt32());
    // Any nonzero mode, even one outside the enum, is followed by three floats.
    if (m_scaleMode != PuppetLinkScaleMode::None)
    {
        m_scaleFactor = reader.ReadSingle();
        m_scaleMin = reader.ReadSingle();
        m_scaleMax = reader.ReadSingle();
    }
    return !reader.Failed();
}

void ComputeLookAtTransform(const Pose2D& anchorFrame, const Pose2D& offset, const Vector2& target,
                            float angleOffset, float restLength, const PuppetNodeLink& link,
                            Vector2& position, float& angle, Vector2& scale)
{
    const Vector2 p = anchorFrame.LocalToWorld({offset.x, offset.y});
    const Vector2 d{target.x - p.x, target.y - p.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    position = p;
    angle = std::atan2(d.y, d.x) + angleOffset;
    scale = {1.0f, 1.0f};
    float ratio = length / restLength;
    // Written as a negation so that a NaN ratio, as from 0 / 0, becomes the minimum.
    if (!(ratio > link.GetScaleMin()))
    {
        ratio = link.GetScaleMin();
    }
    // Runs second, so the maximum wins if the two limits cross.
    if (!(link.GetScaleMax() > ratio))
    {
        ratio = link.GetScaleMax();
    }
    // The factor is applied after the clamp and can exceed the limits: length 30 over rest length
    // 10 gives 3, clamped to 2, and a factor of 1.5 makes it 3 again.
    const float s = link.GetScaleFactor() * ratio;
    switch (link.GetScaleMode())
    {
    case PuppetLinkScaleMode::Uniform:
        scale = {s, s};
        break;
    case PuppetLinkScaleMode::StretchX:
        scale.x = s;
        break;
    case PuppetLinkScaleMode::StretchY:
        scale.y = s;
        break;
    default:
        break;
    }
}

bool BoneElement::Read(BinaryReader& reader)
{
    const int32_t version = ReadKindVersion(reader, kMaxVersion);
    if (version < 0)
    {
        return false;
    }
    m_linkTarget = reader.ReadInt32();
    m_flag = reader.ReadBoolean();
    if (version >= kRootVersion)
    {
        m_root = reader.ReadBoolean();
    }
    if (version >= kAnimatedVersion)
    {
        m_animated = reader.ReadBoolean();
    }
    return !reader.Failed();
}

bool BoneTwoVerletLinkElement::Read(BinaryReader& reader)
{
    // The version is only checked for acceptance, since the layout is the same for each.
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_bone = reader.ReadInt32();
    m_particleA = reader.ReadInt32();
    m_particleB = reader.ReadInt32();
    return !reader.Failed();
}
