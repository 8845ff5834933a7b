/*
 * Blends neighbouring keys into a value, with a few templates doing the work behind one plain
 * function per value type. Values that can be scaled and added share a linear and a cubic blend;
 * integers and bools take the earlier key instead. EvaluateKeys finds the segment and its mode,
 * then passes either the two keys and a weight or the whole list and the index of the segment's
 * end. No state is kept between calls.
 */
#include "core/KeyInterpolation.h"

#include <algorithm>

namespace
{

template <LinearValue V>
V LerpValues(const TrackKey<V>& earlier, const TrackKey<V>& later, float weight)
{
    return earlier.value * weight + later.value * (1.0f - weight);
}

template <class T> T NearestValue(const std::vector<TrackKey<T>>& keys, int a)
{
    // Must come before the clamp, whose upper bound would be -1 for an empty list.
    if (keys.empty())
    {
        return T{};
    }
    return keys[static_cast<size_t>(std::clamp(a, 0, static_cast<int>(keys.size()) - 1))].value;
}

template <LinearValue V> V HermiteValues(float c, const std::vector<TrackKey<V>>& keys, int a)
{
    const int n = static_cast<int>(keys.size());
    if (a < 1 || a > n - 1)
    {
        return NearestValue(keys, a);
    }
    const TrackKey<V>& k0 = keys[static_cast<size_t>(a - 1)];
    const TrackKey<V>& k1 = keys[static_cast<size_t>(a)];
    // At either end of the track the missing neighbour is replaced by the segment's own key. For
    // times 0, 1, 3 and values 0, 2, 6 with a = 1, `before` is k0, so m0 is 2 / 1 and m1 is 6 / 3,
    // each times its scale.
    const TrackKey<V>& before = keys[static_cast<size_t>(std::max(a - 2, 0))];
    const TrackKey<V>& after = keys[static_cast<size_t>(std::min(a + 1, n - 1))];
    // Both divisors cover at least the segment itself, so with keys in time order they are
    // positive whenever its duration is, which EvaluateKeys checks first.
    const V m0 = (k1.value - before.value) * k0.startTangentScale / (k1.time - before.time);
    const V m1 = (after.value - k0.value) * k0.endTangentScale / (after.time - k0.time);
    return HermiteBasis::At(c).Apply(k0.value, k1.value, m0, m1);
}

// Follows the same index rule as HermiteValues, so an index of 0 gives the first key and one past
// the end gives the last.
template <class T> T EarlierValue(const std::vector<TrackKey<T>>& keys, int a)
{
    const int n = static_cast<int>(keys.size());
    if (a < 1 || a > n - 1)
    {
        return NearestValue(keys, a);
    }
    return keys[static_cast<size_t>(a - 1)].value;
}

} // namespace

int32_t LerpIntKeys(const IntKey& earlier, const IntKey& /*later*/, float /*weight*/)
{
    return earlier.value;
}

float LerpFloatKeys(const FloatKey& earlier, const FloatKey& later, float weight)
{
    return LerpValues(earlier, later, weight);
}

Vector2 LerpVector2Keys(const Vector2Key& earlier, const Vector2Key& later, float weight)
{
    return LerpValues(earlier, later, weight);
}

Vector3 LerpVector3Keys(const Vector3Key& earlier, const Vector3Key& later, float weight)
{
    return LerpValues(earlier, later, weight);
}

Vector4 LerpVector4Keys(const Vector4Key& earlier, const Vector4Key& later, float weight)
{
    return LerpValues(earlier, later, weight);
}

bool LerpBoolKeys(const BoolKey& earlier, const BoolKey& /*later*/, float /*weight*/)
{
    return earlier.value;
}

int32_t HermiteIntKeys(float /*c*/, const std::vector<IntKey>& keys, int a)
{
    return EarlierValue(keys, a);
}

float HermiteFloatKeys(float c, const std::vector<FloatKey>& keys, int a)
{
    return HermiteValues(c, keys, a);
}

Vector2 HermiteVector2Keys(float c, const std::vector<Vector2Key>& keys, int a)
{
    return HermiteValues(c, keys, a);
}

Vector3 HermiteVector3Keys(float c, const std::vector<Vector3Key>& keys, int a)
{
    return HermiteValues(c, keys, a);
}

Vector4 HermiteVector4Keys(float c, const std::vector<Vector4Key>& keys, int a)
{
    return HermiteValues(c, keys, a);
}

bool HermiteBoolKeys(float /*c*/, const std::vector<BoolKey>& keys, int a)
{
    return EarlierValue(keys, a);
}
