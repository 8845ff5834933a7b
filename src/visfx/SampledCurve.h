#pragma once
// A keyframe curve baked into evenly spaced samples between its first and
// last key, for the values effects look up per object or per particle every
// frame: a lookup is a subtraction, a multiplication, a truncation and an
// index, with no search through keys.
//
// Sample(x) takes the sample at trunc((x - start) * n / range), clamped into
// the table, so a time before the first key gives the first sample and one
// at or after the last key gives the last. A curve whose keys all share one
// time (or that has one key) has no range: every sample is its value there,
// and every lookup returns the first sample. A time that is not a number
// also gives the first sample. An empty table gives the zero value.
//
// Plain value type, main thread.
#include <cstdint>
#include <vector>

#include "core/Curve.h"
#include "core/Vector.h"

class BinaryReader;

// A lookup into a baked table, copied out of the curve so that a loop over
// many particles keeps it in registers.
template <class T> struct SampledCurveView
{
    const T* samples = nullptr;
    int32_t lastIndex = -1; // -1: an empty table
    float last = 0.0f;      // lastIndex as a float
    float start = 0.0f;
    float scale = 0.0f;

    T Sample(float x) const
    {
        if (lastIndex < 0)
        {
            return T{};
        }
        return samples[Index(x)];
    }

    // The sample Sample(x) takes, for a table that is not empty. Tables
    // baked over the same keys' times share it, so a loop reading several
    // of them can find it once.
    int32_t Index(float x) const
    {
        // Compared as a float before the conversion, so that huge, negative
        // and not-a-number positions never reach it. (Branches, not min and
        // max: the position is inside the table almost always, and a
        // predicted branch is cheaper than the chain of a clamp.)
        const float f = (x - start) * scale;
        if (!(f > 0.0f))
        {
            return 0;
        }
        if (f >= last)
        {
            return lastIndex;
        }
        return static_cast<int32_t>(f);
    }
    // True when Index gives the same sample for every x as `other` does.
    template <class U> bool SameIndexAs(const SampledCurveView<U>& other) const
    {
        return lastIndex == other.lastIndex && start == other.start && scale == other.scale;
    }
};

template <class T> class SampledCurve
{
public:
    // Replaces the samples with `count` values of `curve` from its first key
    // to its last, the time advancing by a running sum of equal steps.
    void Bake(const Curve<T>& curve, int count);
    // Reads a curve record and bakes it; false (the samples kept) when the
    // record does not fit in what is left of the data.
    bool ReadAndBake(BinaryReader& reader, int count);

    T Sample(float x) const { return View().Sample(x); }
    SampledCurveView<T> View() const
    {
        const auto lastIndex = static_cast<int32_t>(m_samples.size()) - 1;
        return SampledCurveView<T>{m_samples.data(), lastIndex, static_cast<float>(lastIndex),
                                   m_start, m_scale};
    }

    // True when every lookup gives one value: the keys all hold it, or the
    // table has at most one sample.
    bool IsConstant() const { return m_constant; }
    float GetStart() const { return m_start; }
    float GetRange() const { return m_range; }
    const std::vector<T>& GetSamples() const { return m_samples; }

private:
    float m_start = 0.0f;
    float m_range = 0.0f;
    // n / range, or 0 when the curve has no range (every lookup the first
    // sample, which all samples equal then).
    float m_scale = 0.0f;
    bool m_constant = true;
    std::vector<T> m_samples;
};

using SampledFloatCurve = SampledCurve<float>;
using SampledVector3Curve = SampledCurve<Vector3>;

extern template class SampledCurve<float>;
extern template class SampledCurve<Vector3>;

// A curve of the two keys (0, a) and (1, b), the form every default of the
// effect templates takes.
FloatCurve MakeFloatCurve(float a, float b);
Vector3Curve MakeVector3Curve(const Vector3& a, const Vector3& b);
