#pragma once
// Keyframe curves: a value of type T as a function of time (or of any other
// input the owner feeds in), for sprite nodes, visual-effect templates, the
// puppet physics record, event actions and UI animations.
//
// A curve holds keys {time, value, weight} in ascending time and a mode:
// linear, or a cubic Hermite spline whose tangents come from the neighbouring
// keys scaled by the segment's later key's weight. Outside its keys a curve
// holds the first or the last value. int and bool curves step (see
// CurveTraits.h). Evaluation searches the keys linearly from the first and
// allocates nothing; curves hold a handful of keys.
//
// Nothing sorts the keys: Read keeps them in file order and AddKey inserts in
// order. Out-of-order keys are not detected; evaluation then gives whatever
// the first matching segment gives.
//
// A curve is a plain value member of its owner, used on one thread.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/CurveTraits.h"

class BinaryReader;

// The interpolation between keys. A file may carry any 32-bit number here;
// modes other than these two give the first key's value inside the keys.
enum class CurveMode : int32_t
{
    Linear = 0,
    Spline = 1,
};

template <class T> class Curve
{
public:
    using Key = CurveKey<T>;
    using Traits = CurveTraits<T>;

    // The record's header: key count in bits 0-23, version in bits 24-31.
    static constexpr uint32_t kKeyCountMask = 0x00FFFFFFu;
    static constexpr int kVersionShift = 24;
    // Weights are stored from this version on, the mode from version 1 on.
    static constexpr uint32_t kWeightVersion = 2;
    static constexpr uint32_t kModeVersion = 1;

    // No keys, linear.
    Curve() = default;
    // The two keys (0, a) and (1, b) with weight 1, linear.
    Curve(const T& a, const T& b) : m_keys{{0.0f, a, 1.0f}, {1.0f, b, 1.0f}} {}

    // Replaces the keys, and from version 1 on the mode, with the record at
    // the reader's position, in the reader's byte order. A record of no keys
    // reads as one key {0, zero, 1}, so a read curve is never empty; versions
    // above 2 read as version 2.
    //
    // A record that runs past the end of the data is refused before anything
    // is allocated: it is logged, the reader is marked failed and the curve
    // keeps what it held. Returns false then.
    bool Read(BinaryReader& reader);

    // The value at `time`. An empty curve gives T's zero.
    T Evaluate(float time) const;

    // Sets the value of the key at exactly `time` (its weight stays), or
    // inserts {time, value, 1} before the first later key, or appends it.
    void AddKey(float time, const T& value);
    // The same rule under the name the effect templates and UI animations use.
    void SetKey(float time, const T& value) { AddKey(time, value); }

    // The area under the curve over [from, to], treated as straight lines
    // between keys whatever the mode (see CurveTraits<float>::Integrate).
    // Only float curves integrate; the others give their zero.
    T Integrate(float from, float to) const
    {
        return Traits::Integrate(m_keys.data(), static_cast<int>(m_keys.size()), from, to);
    }

    // True when the curve changes over time at all: more than one key.
    bool HasMoreThanOneKey() const { return m_keys.size() > 1; }

    const std::vector<Key>& GetKeys() const { return m_keys; }
    int GetKeyCount() const { return static_cast<int>(m_keys.size()); }
    void ClearKeys() { m_keys.clear(); }

    CurveMode GetMode() const { return m_mode; }
    void SetMode(CurveMode mode) { m_mode = mode; }

private:
    // The weighted slope between keys a and b; flat where the two keys share
    // a time rather than a division by zero.
    static T SafeTangent(float weight, const Key& a, const Key& b)
    {
        if (b.time - a.time == 0.0f)
        {
            return T{};
        }
        return Traits::Tangent(weight, a.value, b.value, a.time, b.time);
    }

    std::vector<Key> m_keys;
    CurveMode m_mode = CurveMode::Linear;
};

// Inline so that the per-frame callers can inline it despite the explicit
// instantiations below.
template <class T> inline T Curve<T>::Evaluate(float time) const
{
    const size_t n = m_keys.size();
    if (n == 0)
    {
        return T{};
    }
    const Key* k = m_keys.data();
    if (time < k[0].time)
    {
        return k[0].value;
    }
    if (time > k[n - 1].time)
    {
        return k[n - 1].value;
    }
    if (m_mode != CurveMode::Linear && m_mode != CurveMode::Spline)
    {
        return k[0].value;
    }

    for (size_t j = 1; j < n; ++j)
    {
        if (!(k[j].time >= time))
        {
            continue;
        }
        // Two keys at one time make a segment of no length: it starts and
        // ends at the earlier key instead of dividing by zero.
        const float span = k[j].time - k[j - 1].time;
        const float u = span == 0.0f ? 0.0f : (time - k[j - 1].time) / span;
        if (m_mode == CurveMode::Linear)
        {
            return Traits::Lerp(k[j - 1].value, k[j].value, u);
        }
        // Both tangents take the later key's weight; the first spans j-2 to
        // j+1 and the second j-1 to j+1, clamped into the keys.
        const size_t a = j >= 2 ? j - 2 : 0;
        const size_t b = std::min(j + 1, n - 1);
        const float w = k[j].weight;
        const T m0 = SafeTangent(w, k[a], k[b]);
        const T m1 = SafeTangent(w, k[j - 1], k[b]);
        return Traits::Hermite(k[j - 1].value, k[j].value, m0, m1, u);
    }
    // One key, or a time no segment matched (not-a-number).
    return k[0].value;
}

template <class T> void Curve<T>::AddKey(float time, const T& value)
{
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it)
    {
        if (it->time == time)
        {
            it->value = value;
            return;
        }
        if (it->time > time)
        {
            m_keys.insert(it, Key{time, value, 1.0f});
            return;
        }
    }
    m_keys.push_back(Key{time, value, 1.0f});
}

// The instances the program uses; their readers are compiled once, in
// Curve.cpp.
using FloatCurve = Curve<float>;
using Vector2Curve = Curve<Vector2>;
using Vector3Curve = Curve<Vector3>;
using ColorCurve = Curve<Color>;
using IntCurve = Curve<int>;
using BoolCurve = Curve<bool>;

extern template class Curve<float>;
extern template class Curve<Vector2>;
extern template class Curve<Vector3>;
extern template class Curve<Color>;
extern template class Curve<int>;
extern template class Curve<bool>;
