#pragma once
// The scene's records for effects that depend on where the camera is:
//  - camera-shake and chromatic-aberration sources, each strongest at its
//    position and fading linearly to nothing at its radius;
//  - the vignette and colour-grading overrides that the post-effect chain
//    blends in by weight.
#include <cstdint>

#include "core/Vector.h"

// A strength that falls off with distance from a point.
class EffectStrengthSource
{
public:
    EffectStrengthSource() = default;
    EffectStrengthSource(const Vector3& position, float radius, float strength)
        : position(position), radius(radius), strength(strength)
    {
    }

    // max(radius - distance, 0) x strength / radius; 0 when radius is not
    // above 0.
    float GetStrengthAt(const Vector3& point) const;

    Vector3 position;
    float radius = 0.0f;
    float strength = 0.0f;
};

class CameraShakeSource : public EffectStrengthSource
{
public:
    using EffectStrengthSource::EffectStrengthSource;
};

class ChromaticAberrationSource : public EffectStrengthSource
{
public:
    using EffectStrengthSource::EffectStrengthSource;
};

struct VignetteOverride
{
    VignetteOverride() = default;
    VignetteOverride(float radius, float softness, float opacity, float weight)
        : radius(radius), softness(softness), opacity(opacity), weight(weight)
    {
    }

    float radius = 0.7f;
    float softness = 0.4f;
    float opacity = 0.4f;
    float weight = 0.0f;
};

struct ColorGradingOverride
{
    ColorGradingOverride() = default;
    ColorGradingOverride(uint32_t lutId, float weight) : lutId(lutId), weight(weight) {}

    uint32_t lutId = 0; // filename id of the colour-grading table
    float weight = 0.0f;
};
