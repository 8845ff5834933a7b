#pragma once
// A named puppet animation: for each node it moves, up to eleven keyframe
// tracks over the node's visibility, position, rotation, scale, colour, add
// colour, value, flags, light parameters and skew.
//
// Applying an animation at a time with a weight changes a node state that has
// just been reset from its node: position, rotation and skew tracks hold
// offsets from the rest values, scale and colour tracks hold factors, add
// colour tracks hold increments. Visibility and flags are not weighted.
// Several plays applied one after another therefore add their offsets,
// multiply their factors and let the later play win for visibility and
// flags.
//
// Animation record (little-endian), animation version a:
//   int32 a, [a <= 2] int32 (ignored), [a >= 2] int32 m and m x {int32 node
//   id, track set}, [a >= 3] float loop start.
// Track set: int32 (ignored), int32 t, t x {int32 track type 0-10, key list
//   record (KeyframeTrack.h)}.
// The file is outside input: a track type outside 0-10 (whose record gives no
// length to skip), a count the bytes left cannot hold, or a record cut short
// refuses the animation, and with it the file.
//
// Owned by its puppet's PuppetData; read-only after reading. Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "core/KeyframeTrack.h"

class BinaryReader;
class PuppetNode;
class PuppetData;
struct NodePoseInfo;

// Track types of the file, which are also the slots' file keys.
enum PuppetTrackType : int32_t
{
    kPuppetTrackVisible = 0,
    kPuppetTrackPosition = 1,
    kPuppetTrackRotation = 2,
    kPuppetTrackScale = 3,
    kPuppetTrackColor = 4,
    kPuppetTrackValue = 5,
    kPuppetTrackFlags = 6,
    kPuppetTrackLightParameter1 = 7,
    kPuppetTrackLightParameter2 = 8,
    kPuppetTrackAddColor = 9,
    kPuppetTrackSkew = 10,
};
constexpr int32_t kPuppetTrackTypeCount = 11;

// Bits of a flags track's value.
constexpr int32_t kPuppetTrackFlagDynamic = 1;
constexpr int32_t kPuppetTrackFlagFreeHead = 2;

// The tracks of one node; absent tracks are null.
class PuppetNodeTracks
{
public:
    // The smallest track set: ignored int32 and the track count.
    static constexpr int64_t kMinRecordBytes = 8;
    // The smallest track: its type, the list version byte and key count.
    static constexpr int64_t kMinTrackBytes = 4 + 1 + 4;

    // False when the set cannot be read in step (logged, reader failed).
    bool Read(BinaryReader& reader);
    // The largest last-key time over the present, non-empty tracks; 0 when
    // none (or all are negative).
    float GetEndTime() const;
    void Apply(NodePoseInfo& state, float time, float weight) const;

    std::unique_ptr<BoolTrack> visible;
    std::unique_ptr<Vector2Track> position;
    std::unique_ptr<FloatTrack> rotation;
    std::unique_ptr<Vector2Track> scale;
    std::unique_ptr<Vector4Track> color;
    std::unique_ptr<Vector4Track> addColor;
    std::unique_ptr<FloatTrack> value;
    std::unique_ptr<IntTrack> flags;
    std::unique_ptr<FloatTrack> lightParameter1;
    std::unique_ptr<FloatTrack> lightParameter2;
    std::unique_ptr<Vector2Track> skew;
};

class PuppetAnimation
{
public:
    static constexpr int32_t kTrackSetVersion = 2;
    static constexpr int32_t kLoopStartVersion = 3;
    // The smallest animation record, name included: a one-byte name, the
    // version and the ignored field of version 1.
    static constexpr int64_t kMinRecordBytes = 1 + 4 + 4;
    // The smallest track set entry: node id and an empty set.
    static constexpr int64_t kMinTrackSetBytes = 4 + PuppetNodeTracks::kMinRecordBytes;

    // Reads one animation record; the puppet's node tree must be read
    // already. Sets whose node id matches no node are read and dropped; a
    // later set for the same node replaces the earlier one. False when the
    // record cannot be read in step.
    bool Read(BinaryReader& reader, PuppetData& puppet);

    float GetLength() const { return m_length; }
    float GetLoopStart() const { return m_loopStart; }
    const std::map<const PuppetNode*, std::unique_ptr<PuppetNodeTracks>>& GetNodeTracks() const
    {
        return m_nodeTracks;
    }

    // For building animations in memory (tests and tools); the length
    // follows the sets.
    PuppetNodeTracks& AddNodeTracks(const PuppetNode* node);
    void SetLoopStart(float loopStart) { m_loopStart = loopStart; }
    void ComputeLength();

private:
    float m_length = 0.0f;
    float m_loopStart = 0.0f;
    std::map<const PuppetNode*, std::unique_ptr<PuppetNodeTracks>> m_nodeTracks;
};
