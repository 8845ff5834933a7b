#pragma once
// The base of every element of a puppet physics definition: a pose in the
// puppet's own frame (file units; scale and mirroring come when a puppet is
// built), a group bit, a name hash and the element's animation tracks, then
// the kind's own record (the kinds are in the *Elements.h files).
//
// Elements refer to one another by their index in the definition's element
// vector. Nothing here checks those indices: whoever builds from them does.
//
// The common record, read by Load: uint8 version (0..2), name (string, kept
// as its hash), from version 2 int32 group (clamped to 0..31), the pose record
// (Pose2D::Read), int32 track count T and T tracks {animation name (hash),
// Vector2Curve position, FloatCurve angle}, then the kind's record.
//
// Elements are owned by their definition and live as long as it; main thread
// only (GetAnimatedPose keeps a cache in the element).
#include <cstdint>
#include <vector>

#include "core/Curve.h"
#include "core/Pose2D.h"
#include "render/ObjectId.h"

class BinaryReader;
class RenderBuffer;

// The type ids the definition record carries for each kind.
enum class TwoDElementType : int32_t
{
    RigidBody = 0,
    DistanceJoint = 1,
    FrictionJoint = 2,
    PrismaticJoint = 3,
    RevoluteJoint = 4,
    WeldJoint = 5,
    PulleyJoint = 6,
    GearJoint = 7,
    Push = 8,
    VerletParticle = 100,
    VerletStick = 101,
    VerletSpring = 102,
    VerletForce = 103,
    VerletPositionConstraint = 104,
    VerletBodyConstraint = 105,
    PuppetElement = 250,
    PuppetNodeLink = 251,
    Bone = 300,
    BoneTwoVerletLink = 301,
};

// The pose of one element over one physics animation, relative to a frame the
// caller supplies.
struct ElementAnimationTrack
{
    uint32_t animationHash = 0;
    Vector2Curve position;
    FloatCurve angle;
};

class TwoDElement
{
public:
    static constexpr uint8_t kMaxVersion = 2;
    static constexpr uint8_t kGroupVersion = 2;
    static constexpr int32_t kMaxGroup = 31;

    TwoDElement() = default;
    virtual ~TwoDElement() = default;
    TwoDElement(const TwoDElement&) = delete;
    TwoDElement& operator=(const TwoDElement&) = delete;

    virtual TwoDElementType GetType() const = 0;
    // Adds preloads of the resources the element shows; most kinds show none.
    virtual void CollectPreloads(ObjectId /*batch*/, RenderBuffer& /*buffer*/) const {}
    // True for the kinds that follow the physics animation (the builder makes
    // updating bodies for them).
    virtual bool IsAnimated() const { return false; }
    // The kind's own record, after the common part. False on a version above
    // the kind's maximum or a record the kind cannot take; the rest of the
    // record is then left unread.
    virtual bool Read(BinaryReader& reader) = 0;

    // The common part, then Read. False when either fails, or when a count in
    // the record is larger than the bytes left (the reader is then failed).
    bool Load(BinaryReader& reader);

    // The pose of the element's first track for the animation, carried into
    // `frame`; (0, 0, 0) when no track is for that animation (not the
    // element's own pose). The track is looked up again only when the hash
    // differs from the previous call's.
    Pose2D GetAnimatedPose(const Pose2D& frame, uint32_t animationHash, float time);

    // The pose scaled by `scale` and, when mirrored, with x and the angle
    // negated: where the element sits in a built puppet's own frame.
    Pose2D GetLocalPose(float scale, bool mirror) const;

    const Pose2D& GetPose() const { return m_pose; }
    int32_t GetGroup() const { return m_group; }
    // True when bit `group` of the mask is set: the element is built.
    bool IsInGroupMask(uint32_t groupMask) const { return ((groupMask >> m_group) & 1u) != 0; }
    uint32_t GetNameHash() const { return m_nameHash; }
    const std::vector<ElementAnimationTrack>& GetTracks() const { return m_tracks; }
    // How many times GetAnimatedPose searched the tracks: what its cache
    // saves is visible to tests.
    int32_t GetTrackSearchCount() const { return m_trackSearches; }

private:
    Pose2D m_pose;
    int32_t m_group = 0;
    uint32_t m_nameHash = 0;
    std::vector<ElementAnimationTrack> m_tracks;
    int32_t m_cachedTrack = -1;
    uint32_t m_cachedAnimation = 0xFFFFFFFFu;
    int32_t m_trackSearches = 0;
};

// Reads an int32 count of records at least `minBytesEach` long. A negative
// count, or one that the bytes left cannot hold, is logged with `what`, fails
// the reader and returns false; nothing should then be allocated for it.
bool ReadPhysicsRecordCount(BinaryReader& reader, int64_t minBytesEach, const char* what,
                            int32_t& count);

// A pose in a built puppet's own frame: x and y times `scale`, and when
// mirrored left to right, x and the angle negated.
Pose2D ScaleAndMirror(const Pose2D& pose, float scale, bool mirror);

// Reads a kind's version byte: the version, or -1 when it is above
// `maxVersion` or past the end of the record.
int32_t ReadKindVersion(BinaryReader& reader, int32_t maxVersion);
