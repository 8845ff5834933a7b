#pragma once
// Keyframe tracks: a list of keys that gives a value of one type at any time,
// for the level timelines (float, three-float, four-float and bool tracks)
// and the puppet animations (those and the integer and two-float tracks).
//
// Each key carries the interpolation of the segment that starts at it (step,
// linear or smooth) and that segment's two tangent scales; evaluation is
// EvaluateKeys of KeyInterpolation.h, so every track follows one rule:
// nothing before the first key, the last value from the last key on, and the
// earlier key's mode in between. Keys are kept in file order and are neither
// sorted nor checked; a track is meaningful only when its times do not
// decrease.
//
// Key list record (in the reader's byte order):
//   uint8 list version (ignored), int32 key count (<= 0: none), then per key
//   uint8 key version, uint8 (ignored), float time, the value, and from key
//   version 2 on int32 interpolation, float start and end tangent scales.
//   Older keys are linear with both scales 0.
// Values: float; two floats; three floats; int32; one bool byte; and for the
// four-float track one packed ARGB word (each channel / 255), not four floats.
//
// A track is a plain value member of its owner, used on one thread.
#include <cstdint>
#include <vector>

#include "core/KeyInterpolation.h"

class BinaryReader;

// How each track type reads its key value, and the bytes that takes (what a
// key count is checked against before room for the keys is taken).
template <class T> struct TrackValueReader;

template <> struct TrackValueReader<float>
{
    static constexpr int32_t kValueBytes = 4;
    static float Read(BinaryReader& reader);
};
template <> struct TrackValueReader<Vector2>
{
    static constexpr int32_t kValueBytes = 8;
    static Vector2 Read(BinaryReader& reader);
};
template <> struct TrackValueReader<Vector3>
{
    static constexpr int32_t kValueBytes = 12;
    static Vector3 Read(BinaryReader& reader);
};
// A packed ARGB word.
template <> struct TrackValueReader<Vector4>
{
    static constexpr int32_t kValueBytes = 4;
    static Vector4 Read(BinaryReader& reader);
};
template <> struct TrackValueReader<int32_t>
{
    static constexpr int32_t kValueBytes = 4;
    static int32_t Read(BinaryReader& reader);
};
template <> struct TrackValueReader<bool>
{
    static constexpr int32_t kValueBytes = 1;
    static bool Read(BinaryReader& reader);
};

template <class T> class KeyframeTrack
{
public:
    using Key = TrackKey<T>;

    // Key versions from which a key carries its interpolation and scales.
    static constexpr int32_t kInterpolationKeyVersion = 2;
    // The smallest key record: two version bytes, the time and the value.
    static constexpr int64_t kMinKeyBytes = 2 + 4 + TrackValueReader<T>::kValueBytes;

    // Appends the keys of one key list record. A count that the bytes left
    // cannot hold, or a record cut short, is refused before anything is
    // kept: logged, the reader marked failed, the track unchanged, false.
    bool ReadKeys(BinaryReader& reader);

    // The value at `time`; false, with `out` untouched, when the track has
    // none there (no keys, before the first key, or only segments of unknown
    // interpolation left).
    bool Evaluate(float time, T& out) const { return EvaluateKeys(m_keys, time, out); }

    bool IsEmpty() const { return m_keys.empty(); }
    // The time of the last key; 0 for an empty track.
    float GetLastKeyTime() const { return m_keys.empty() ? 0.0f : m_keys.back().time; }
    const std::vector<Key>& GetKeys() const { return m_keys; }
    // For tools and tests that build tracks in memory.
    void AddKey(const Key& key) { m_keys.push_back(key); }

private:
    std::vector<Key> m_keys;
};

using FloatTrack = KeyframeTrack<float>;
using Vector2Track = KeyframeTrack<Vector2>;
using Vector3Track = KeyframeTrack<Vector3>;
using Vector4Track = KeyframeTrack<Vector4>;
using IntTrack = KeyframeTrack<int32_t>;
using BoolTrack = KeyframeTrack<bool>;

// The readers are compiled once, in KeyframeTrack.cpp; evaluation stays
// inline for the per-frame callers.
extern template bool KeyframeTrack<float>::ReadKeys(BinaryReader&);
extern template bool KeyframeTrack<Vector2>::ReadKeys(BinaryReader&);
extern template bool KeyframeTrack<Vector3>::ReadKeys(BinaryReader&);
extern template bool KeyframeTrack<Vector4>::ReadKeys(BinaryReader&);
extern template bool KeyframeTrack<int32_t>::ReadKeys(BinaryReader&);
extern template bool KeyframeTrack<bool>::ReadKeys(BinaryReader&);
