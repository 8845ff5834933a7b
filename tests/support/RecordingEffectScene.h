#pragma once
// A scene that records every spawn, update and remove the spawned-effect
// registry asks of it, one line of text per call ("SpawnCameraShake
// 0x40000000 (1,2,0) 15 0.5"), and keeps what is alive under each handle as
// a real scene would: one-off spawns keep nothing, a remove of an unknown
// handle finds nothing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animation/EffectScene.h"

namespace fjtest
{

class RecordingEffectScene : public EffectScene
{
public:
    void SpawnCameraShake(ObjectId handle, const Vector3& position, float radius,
                          float strength) override;
    void UpdateCameraShake(ObjectId handle, const Vector3& position, float radius,
                           float strength) override;
    void RemoveCameraShake(ObjectId handle) override;
    void SpawnOneOffCameraShake(const Vector3& position, float radius, float strength) override;

    void SpawnChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                  float strength) override;
    void UpdateChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                   float strength) override;
    void RemoveChromaticAberration(ObjectId handle) override;
    void SpawnOneOffChromaticAberration(const Vector3& position, float radius,
                                        float strength) override;

    void SpawnOmniLight(ObjectId handle, const Vector3& position, const Color& color, float value,
                        float parameter1, float parameter2) override;
    void UpdateOmniLight(ObjectId handle, const Vector3& position, const Color& color, float value,
                         float parameter1, float parameter2) override;
    void RemoveOmniLight(ObjectId handle) override;

    void SpawnVignetteOverride(ObjectId handle, float radius, float softness, float opacity,
                               float weight) override;
    void UpdateVignetteOverride(ObjectId handle, float weight) override;
    void RemoveVignetteOverride(ObjectId handle) override;

    void SpawnColorGradingOverride(ObjectId handle, uint32_t tableId, float weight) override;
    void UpdateColorGradingOverride(ObjectId handle, float weight) override;
    void RemoveColorGradingOverride(ObjectId handle) override;

    // The calls since the last Take, then forgets them.
    std::vector<std::string> Take();

    std::vector<std::string> calls;
    // What lives under each handle: the kind's name ("CameraShake", ...).
    std::map<uint32_t, std::string> alive;
    // Removes whose handle held nothing of that kind.
    int unmatchedRemoves = 0;

private:
    void Record(const std::string& call);
    void Keep(ObjectId handle, const char* kind);
    void Drop(ObjectId handle, const char* kind);
};

// "0x40000000".
std::string HandleText(uint32_t handle);
// "(1,2,0)", numbers as %g.
std::string VectorText(const Vector3& v);

} // namespace fjtest
