#pragma once
// The kinds of a puppet physics definition that tie puppets and bones to the
// simulated parts: a separate puppet shown with the physics puppet (type
// 250), a link that drives one of its nodes (251), a bone marker (300) and a
// bone tied to two particles (301).
//
// Puppet element (version 0..4): puppet path (string, kept as its filename
// id); from 2 float depth offset; from 3 int32 mapping count K and K
// {physics animation name, puppet animation name, from 4 int32 play mode}.
// Node link (version 0..3): int32 puppet element, node name (hash), int32
// source, rotation mode (versions 0-1 a bool; 2 a bool then the int32 that
// counts; 3 an int32), int32 look-at target, int32 scale mode, and when the
// scale mode is not 0 the scale factor, minimum and maximum.
// Bone (version 0..3): int32 link target, bool flag, from 2 bool root, from
// 3 bool animated. Bone to two particles (version 0..1): int32 bone, int32
// particle A, int32 particle B.
#include <cstdint>
#include <map>
#include <utility>

#include "animation/PuppetInstance.h"
#include "animation/physics/TwoDElement.h"
#include "core/Vector.h"

class PuppetElement : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 4;
    static constexpr int32_t kDepthVersion = 2;
    static constexpr int32_t kMappingVersion = 3;
    static constexpr int32_t kPlayModeVersion = 4;

    struct Mapping
    {
        uint32_t puppetAnimation = 0;
        PuppetPlayMode playMode = kPuppetPlayLoop;
    };

    TwoDElementType GetType() const override { return TwoDElementType::PuppetElement; }
    // A preload of the puppet, when the element names one.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) const override;
    bool Read(BinaryReader& reader) override;

    // The puppet animation and play mode mapped to a physics animation, or
    // ("Idle", loop) for one that is not mapped.
    void LookupPhysicsAnimation(uint32_t physicsAnimation, uint32_t& puppetAnimation,
                                PuppetPlayMode& playMode) const;

    // 0 shows nothing.
    uint32_t GetPuppetFileId() const { return m_puppetFileId; }
    float GetDepthOffset() const { return m_depthOffset; }
    const std::map<uint32_t, Mapping>& GetMappings() const { return m_mappings; }

private:
    uint32_t m_puppetFileId = 0;
    float m_depthOffset = 0.0f;
    std::map<uint32_t, Mapping> m_mappings;
};

// How a node link turns its node (the updating bodies read it); any value
// other than these follows the source.
enum class PuppetLinkRotationMode : int32_t
{
    Fixed = 0,
    FollowSource = 1,
    DirectionOfTravel = 2,
};

// How a look-at link stretches its node towards the target; other values
// stretch nothing.
enum class PuppetLinkScaleMode : int32_t
{
    None = 0,
    Uniform = 1,
    StretchX = 2,
    StretchY = 3,
};

class PuppetNodeLink : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 3;
    static constexpr int32_t kRotationIntVersion = 2;
    static constexpr int32_t kRotationIntOnlyVersion = 3;

    TwoDElementType GetType() const override { return TwoDElementType::PuppetNodeLink; }
    bool Read(BinaryReader& reader) override;

    int32_t GetPuppetElement() const { return m_puppetElement; }
    uint32_t GetNodeHash() const { return m_nodeHash; }
    int32_t GetSource() const { return m_source; }
    PuppetLinkRotationMode GetRotationMode() const { return m_rotationMode; }
    int32_t GetLookAtTarget() const { return m_lookAtTarget; }
    PuppetLinkScaleMode GetScaleMode() const { return m_scaleMode; }
    float GetScaleFactor() const { return m_scaleFactor; }
    float GetScaleMin() const { return m_scaleMin; }
    float GetScaleMax() const { return m_scaleMax; }

private:
    int32_t m_puppetElement = -1;
    uint32_t m_nodeHash = 0;
    int32_t m_source = -1;
    PuppetLinkRotationMode m_rotationMode = PuppetLinkRotationMode::FollowSource;
    int32_t m_lookAtTarget = -1;
    PuppetLinkScaleMode m_scaleMode = PuppetLinkScaleMode::None;
    float m_scaleFactor = 1.0f;
    float m_scaleMin = 0.5f;
    float m_scaleMax = 2.0f;
};

// A node placed at `offset` in `anchorFrame` and turned to face `target`:
// its position, its angle (the look angle plus `angleOffset`) and its
// stretch, the distance over `restLength` clamped to the link's minimum and
// maximum and times its factor, applied as the link's scale mode says.
void ComputeLookAtTransform(const Pose2D& anchorFrame, const Pose2D& offset, const Vector2& target,
                            float angleOffset, float restLength, const PuppetNodeLink& link,
                            Vector2& position, float& angle, Vector2& scale);

class BoneElement : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 3;
    static constexpr int32_t kRootVersion = 2;
    static constexpr int32_t kAnimatedVersion = 3;

    TwoDElementType GetType() const override { return TwoDElementType::Bone; }
    bool IsAnimated() const override { return m_animated; }
    bool Read(BinaryReader& reader) override;

    int32_t GetLinkTarget() const { return m_linkTarget; }
    bool GetFlag() const { return m_flag; }
    bool IsRoot() const { return m_root; }

private:
    int32_t m_linkTarget = -1;
    bool m_flag = false;
    bool m_root = false;
    bool m_animated = false;
};

class BoneTwoVerletLinkElement : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::BoneTwoVerletLink; }
    bool Read(BinaryReader& reader) override;

    int32_t GetBone() const { return m_bone; }
    int32_t GetParticleA() const { return m_particleA; }
    int32_t GetParticleB() const { return m_particleB; }

private:
    int32_t m_bone = -1;
    int32_t m_particleA = -1;
    int32_t m_particleB = -1;
};
