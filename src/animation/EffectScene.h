#pragma once
// What the spawned-effect registry needs of the scene a puppet or sprite lives
// in: camera-shake and chromatic-aberration sources, omni lights, and
// vignette and colour-grading overrides, each stored under a handle the
// registry chooses. The render scene implements it; a puppet or sprite shown
// in the UI has no scene.
//
// Rules the registry relies on: a one-off spawn is not kept under any handle;
// removing or updating a handle the scene does not hold does nothing.
//
// Main thread only, inside the render step.
#include <cstdint>

#include "core/Color.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class EffectScene
{
public:
    virtual ~EffectScene() = default;

    virtual void SpawnCameraShake(ObjectId handle, const Vector3& position, float radius,
                                  float strength) = 0;
    virtual void UpdateCameraShake(ObjectId handle, const Vector3& position, float radius,
                                   float strength) = 0;
    virtual void RemoveCameraShake(ObjectId handle) = 0;
    virtual void SpawnOneOffCameraShake(const Vector3& position, float radius, float strength) = 0;

    virtual void SpawnChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                          float strength) = 0;
    virtual void UpdateChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                           float strength) = 0;
    virtual void RemoveChromaticAberration(ObjectId handle) = 0;
    virtual void SpawnOneOffChromaticAberration(const Vector3& position, float radius,
                                                float strength) = 0;

    // The three values: the light's value and its two parameters.
    virtual void SpawnOmniLight(ObjectId handle, const Vector3& position, const Color& color,
                                float value, float parameter1, float parameter2) = 0;
    virtual void UpdateOmniLight(ObjectId handle, const Vector3& position, const Color& color,
                                 float value, float parameter1, float parameter2) = 0;
    virtual void RemoveOmniLight(ObjectId handle) = 0;

    virtual void SpawnVignetteOverride(ObjectId handle, float radius, float softness, float opacity,
                                       float weight) = 0;
    virtual void UpdateVignetteOverride(ObjectId handle, float weight) = 0;
    virtual void RemoveVignetteOverride(ObjectId handle) = 0;

    // `tableId`: the filename id of the colour-grading table.
    virtual void SpawnColorGradingOverride(ObjectId handle, uint32_t tableId, float weight) = 0;
    virtual void UpdateColorGradingOverride(ObjectId handle, float weight) = 0;
    virtual void RemoveColorGradingOverride(ObjectId handle) = 0;
};
