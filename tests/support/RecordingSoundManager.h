#pragma once
// A sound manager that records the cue calls made of it, one line of text
// per call ("Spawn3DCue 0x40000000 0x1234ABCD (1,2,0) 0.5"), and keeps the
// handles of the cues that would be playing: one-off cues keep none, and a
// remove or update of an unknown handle finds nothing.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Packages/FMod/SoundManager.h"

namespace fjtest
{

class RecordingSoundManager : public SoundManager
{
public:
    void Update(float) override {}
    void StopAll() override;
    void Set3DListener(const Matrix&, const Vector3&) override {}
    void SetMusicVolume(float) override {}
    void SetSoundEffectsVolume(float) override {}
    void SetUIVolume(float) override {}

    void SpawnOneOff3DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                          const Vector3& position, const Vector3& velocity,
                          float strength) override;
    void Spawn3DCue(const uint32_t& cueHandle, const uint32_t& eventId, const Vector3& position,
                    const Vector3& velocity, float strength) override;
    void Update3DCue(const uint32_t& cueHandle, const Vector3& position, const Vector3& velocity,
                     float strength) override;
    void Set3DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash, float value) override;
    void Remove3DCue(const uint32_t& cueHandle) override;
    void SpawnOneOff2DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                          float strength) override;
    void Spawn2DCue(const uint32_t& cueHandle, const uint32_t& eventId, float strength) override;
    void Update2DCue(const uint32_t& cueHandle, float strength) override;
    void Set2DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash, float value) override;
    void Remove2DCue(const uint32_t& cueHandle) override;

    // The calls since the last Take, then forgets them.
    std::vector<std::string> Take();

    std::vector<std::string> calls;
    std::set<uint32_t> playing;
    int unmatchedCalls = 0;
};

} // namespace fjtest
