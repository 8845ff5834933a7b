#include "visfx/SampledCurve.h"

#include <algorithm>
#include <cmath>

template <class T> void SampledCurve<T>::Bake(const Curve<T>& curve, int count)
{
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    m_samples.resize(n);
    const auto& keys = curve.GetKeys();
    m_start = keys.empty() ? 0.0f : keys.front().time;
    const float last = keys.empty() ? 0.0f : keys.back().time;
    m_range = last - m_start;
    // A range of zero (or one that is not a finite positive number) would
    // make the index a division by zero; such a curve has one value anyway.
    const bool hasRange = m_range > 0.0f && std::isfinite(m_range);
    m_scale = hasRange ? static_cast<float>(n) / m_range : 0.0f;
    // Most curves are constants: every sample is the one value.
    bool constant = true;
    for (const auto& key : keys)
    {
        constant = constant && key.value == keys.front().value;
    }
    m_constant = constant || n <= 1;
    if (constant)
    {
        std::fill(m_samples.begin(), m_samples.end(), keys.empty() ? T{} : keys.front().value);
        return;
    }
    // One sample needs no step: it is the value at the first key.
    const float step = hasRange && n > 1 ? m_range / static_cast<float>(n - 1) : 0.0f;
    float time = m_start;
    for (size_t i = 0; i < n; ++i)
    {
        m_samples[i] = curve.Evaluate(time);
        time += step;
    }
}

template <class T> bool SampledCurve<T>::ReadAndBake(BinaryReader& reader, int count)
{
    Curve<T> curve;
    if (!curve.Read(reader))
    {
        return false;
    }
    Bake(curve, count);
    return true;
}

template class SampledCurve<float>;
template class SampledCurve<Vector3>;

FloatCurve MakeFloatCurve(float a, float b)
{
    FloatCurve curve;
    curve.AddKey(0.0f, a);
    curve.AddKey(1.0f, b);
    return curve;
}

Vector3Curve MakeVector3Curve(const Vector3& a, const Vector3& b)
{
    Vector3Curve curve;
    curve.SetKey(0.0f, a);
    curve.SetKey(1.0f, b);
    return curve;
}
