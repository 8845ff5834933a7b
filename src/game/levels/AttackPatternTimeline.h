#pragma once
// What drives the nodes of an attack pattern over time: the property bag of
// a node (typed values under small integer ids), the track set that animates
// one node's bag (one keyframe track per property id), and the named
// timeline that holds a track set per node.
//
// A node declares its properties once, in its kind's constructor; file
// records and tracks change declared values but never add ids. A running
// pattern resets each bag from its node's defaults every step and then
// applies the tracks with weight 1: a bool or float track replaces the
// value, a vector or colour track adds to it (a position track is an offset
// from the node's default position).
//
// Records (little-endian):
//   bag:       uint8 version (2), int32 entry count, entries {int32 id, uint8
//              ignored, uint8 type tag (low 6 bits: 0 bool byte, 1 float, 2
//              three floats, 3 packed ARGB colour), value}, uint32 inherit mask
//   track set: int32 version (at most 1), int32 track count, tracks {int32
//              id, key list}; the id alone gives the track type
//   timeline:  int32 version (3), int32 entry count, entries {int32 node id,
//              track set}, float loop start
// Records carry no length, so a refused record (a version, a type tag or a
// track id outside these tables) or a count the bytes left cannot hold ends
// the read of the whole file: the reader reports the refusal and reads no
// further; what was read before stays. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/KeyframeTrack.h"
#include "core/Vector.h"

class AttackPatternNode;
class AttackPatternTemplate;
class BinaryReader;

// The property ids; each is a single bit of the inherit mask.
struct AttackPatternProperty
{
    enum : int32_t
    {
        Enabled = 1,
        Position = 2,
        Weight = 16,
        PuppetValue = 4096,
        PuppetColor = 8192,
        PuppetTint = 16384,
        PuppetMirror = 65536,
    };
};

// Why the read of an attack-pattern file stopped, kept by the first reader
// that refuses; the template logs it once.
struct AttackPatternReadStatus
{
    // Node trees nest at most this deep.
    static constexpr int32_t kMaxDepth = 32;

    // Records the refusal (the first one only) and returns false.
    bool Refuse(const char* what, int64_t value);
    bool IsRefused() const { return refusal != nullptr; }

    const char* refusal = nullptr;
    int64_t value = 0;
};

// A few values under integer ids, kept in a small vector so that copying a
// bag into an existing one reuses its storage.
template <class T> class AttackPatternValues
{
public:
    T* Find(int32_t id)
    {
        for (auto& entry : m_entries)
        {
            if (entry.first == id)
            {
                return &entry.second;
            }
        }
        return nullptr;
    }
    const T* Find(int32_t id) const { return const_cast<AttackPatternValues*>(this)->Find(id); }
    void Set(int32_t id, const T& value)
    {
        if (T* found = Find(id))
        {
            *found = value;
        }
        else
        {
            m_entries.emplace_back(id, value);
        }
    }
    const std::vector<std::pair<int32_t, T>>& Entries() const { return m_entries; }
    std::vector<std::pair<int32_t, T>>& Entries() { return m_entries; }

private:
    std::vector<std::pair<int32_t, T>> m_entries;
};

class AttackPatternNodeProperties
{
public:
    // Declare the id (or overwrite its value); `inherit` also sets its bit
    // in the inherit mask.
    void SetBool(int32_t id, bool value, bool inherit);
    void SetFloat(int32_t id, float value, bool inherit);
    void SetVector3(int32_t id, const Vector3& value, bool inherit);
    void SetVector4(int32_t id, const Vector4& value, bool inherit);
    // The value, or false, 0, zero vectors when the id is not declared.
    bool GetBool(int32_t id) const;
    float GetFloat(int32_t id) const;
    Vector3 GetVector3(int32_t id) const;
    Vector4 GetVector4(int32_t id) const;
    bool HasBool(int32_t id) const { return bools.Find(id) != nullptr; }
    // Overwrites a declared bool; nothing otherwise.
    void SetBoolIfPresent(int32_t id, bool value);
    bool HasInherit(int32_t id) const;
    // Reads a bag record: entries change declared ids only (others are read
    // and dropped), then the mask replaces the kind's. False, with the
    // refusal in `status`, when the record is refused or cut short.
    bool Read(BinaryReader& reader, AttackPatternReadStatus& status);

    AttackPatternValues<bool> bools;
    AttackPatternValues<float> floats;
    AttackPatternValues<Vector3> vectors;
    AttackPatternValues<Vector4> colors;
    uint32_t inheritMask = 0;
};

class AttackPatternTrackSet
{
public:
    // Reads a track set record; a later track of the same id replaces the
    // earlier one. False, with the refusal in `status`, when refused.
    bool Read(BinaryReader& reader, AttackPatternReadStatus& status);
    // Drives the declared properties of `properties` at time `time` with
    // weight `weight`; tracks that find no value leave theirs alone.
    void Apply(AttackPatternNodeProperties& properties, float time, float weight) const;
    // The largest last-key time of its tracks (0 for none).
    float GetEndTime() const;

    std::map<int32_t, BoolTrack> boolTracks;
    std::map<int32_t, FloatTrack> floatTracks;
    std::map<int32_t, Vector3Track> vectorTracks;
    std::map<int32_t, Vector4Track> colorTracks;
};

class AttackPatternTimeline
{
public:
    // Reads a timeline record, storing each track set under the template's
    // node of its id (sets for ids the template lacks are read and
    // dropped), then computes the duration. False, with the refusal in
    // `status`, when refused.
    bool Read(BinaryReader& reader, const AttackPatternTemplate& owner,
              AttackPatternReadStatus& status);

    float GetDuration() const { return m_duration; }
    float GetLoopStart() const { return m_loopStart; }
    const std::map<const AttackPatternNode*, std::unique_ptr<AttackPatternTrackSet>>&
    GetTrackSets() const
    {
        return m_trackSets;
    }
    // For tools and tests that build timelines in memory.
    void SetTrackSet(const AttackPatternNode* node, std::unique_ptr<AttackPatternTrackSet> set);
    void ComputeDuration();

private:
    float m_duration = 0.0f;
    float m_loopStart = 0.0f;
    std::map<const AttackPatternNode*, std::unique_ptr<AttackPatternTrackSet>> m_trackSets;
};
