/*
 * Computes linear falloff; radius 10 and strength 2 give 1 at distance 5. NaN radii yield 0.
 */
#include "render/SceneEffectSources.h"

#include <algorithm>

float EffectStrengthSource::GetStrengthAt(const Vector3& point) const
{
    if (!(radius > 0.0f))
    {
        return 0.0f;
    }
    const float distance = Length3(point - position);
    return std::max(radius - distance, 0.0f) * strength / radius;
}
