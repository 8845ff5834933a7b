#pragma once
// What the render step needs of sound: the sound cue commands call these
// when they execute, and the render step calls Update once per frame.
//
// Sound events are named by their event id, the case-insensitive name hash
// (HashLowerCase) of the event's full path ("event:/ui/ui_main_select").
// Parameters are named by the name hash (HashName) of the parameter's name.
// A cue that is changed or stopped later is named by a cue handle that the
// game side chooses (a render object id); 2D and 3D cues share one table,
// so the commands of either family find any cue. One-off cues play to their
// end and cannot be reached afterwards.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "core/Matrix.h"
#include "core/Vector.h"

class SoundManager
{
public:
    virtual ~SoundManager() = default;

    // Once per frame, after the frame's commands have run. The argument is
    // not used.
    virtual void Update(float unused) = 0;
    // Stops every cue in the table at once, releases it and empties the table.
    virtual void StopAll() = 0;
    // Position from the matrix's translation row, forward from its second
    // row, up from its third.
    virtual void Set3DListener(const Matrix& listener, const Vector3& velocity) = 0;
    // Linear fader levels of the music, sound-effects and UI buses.
    virtual void SetMusicVolume(float level) = 0;
    virtual void SetSoundEffectsVolume(float level) = 0;
    virtual void SetUIVolume(float level) = 0;

    // One-off cues: the handle is not kept. Only one-shot events play.
    virtual void SpawnOneOff3DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                  const Vector3& position, const Vector3& velocity,
                                  float strength) = 0;
    virtual void Spawn3DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                            const Vector3& position, const Vector3& velocity, float strength) = 0;
    virtual void Update3DCue(const uint32_t& cueHandle, const Vector3& position,
                             const Vector3& velocity, float strength) = 0;
    virtual void Set3DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash,
                                   float value) = 0;
    // Stops the cue letting it fade out, releases it and forgets the handle.
    virtual void Remove3DCue(const uint32_t& cueHandle) = 0;
    virtual void SpawnOneOff2DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                  float strength) = 0;
    virtual void Spawn2DCue(const uint32_t& cueHandle, const uint32_t& eventId, float strength) = 0;
    virtual void Update2DCue(const uint32_t& cueHandle, float strength) = 0;
    virtual void Set2DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash,
                                   float value) = 0;
    virtual void Remove2DCue(const uint32_t& cueHandle) = 0;
};

// The game's sound manager, on the sound system stand-in, looking for banks
// beside the executable. The engine modules own it.
std::unique_ptr<SoundManager> CreateSoundManager();
