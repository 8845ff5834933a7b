#pragma once
// The sound manager on the sound system stand-in (platform/audio).
//
// At construction it starts the sound system, loads every "*.bank" file of
// "fmod/desktop/" beside the executable (file-name order), builds the table
// from event ids to event guids with each event's parameter indices, and
// finds the buses "bus:/MUSIC", "bus:/SFX" and "bus:/UI". Nothing is looked up
// by text while playing.
//
// Failures never stop the game: each failing sound-system call is logged at
// level 0 in the Audio category as "<file>(<call site>): FMOD error: <text>"
// and the manager goes on with the next step. Without banks it runs silent,
// and every spawn logs that its event was not found (level 2).
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Packages/FMod/SoundManager.h"
#include "platform/audio/AudioTypes.h"

namespace audio
{
class SoundSystem;
}

// An event the game can play: its guid and its parameters, by the name hash
// of each parameter's name, with the parameter's index in the event.
struct FmodEventEntry
{
    audio::Guid guid;
    std::map<uint32_t, int32_t> parameters;
};

// The name hash of "strength", which every cue sets when its event has it.
extern const uint32_t kSoundParamStrength;

// Logs "<fileName>(<number>): FMOD error: <text of result>" at level 0 in
// the Audio category when `result` is not kOk. Returns true when it was kOk.
bool ReportFmodError(audio::Result result, const char* fileName, int number);

class FModSoundManager : public SoundManager
{
public:
    // A cue kept for later changes: the playing instance and its event id.
    struct PlayingCue
    {
        audio::InstanceHandle instance;
        uint32_t eventId = 0;
    };

    // Banks from "fmod/desktop/" in the executable's directory, played
    // through the default audio device.
    FModSoundManager();
    // Banks from `baseDirectory` + "fmod/desktop/" (`baseDirectory` is empty
    // or ends with a separator). Manual output opens no device: the owner
    // pulls frames from the sound system's mixer (tests, offline rendering).
    FModSoundManager(const std::string& baseDirectory, audio::OutputKind output);
    ~FModSoundManager() override;
    FModSoundManager(const FModSoundManager&) = delete;
    FModSoundManager& operator=(const FModSoundManager&) = delete;

    void Update(float unused) override;
    void StopAll() override;
    void Set3DListener(const Matrix& listener, const Vector3& velocity) override;
    void SetMusicVolume(float level) override;
    void SetSoundEffectsVolume(float level) override;
    void SetUIVolume(float level) override;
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

    // For tests and tools: the sound system (null when it could not be
    // created) and the manager's tables.
    audio::SoundSystem* GetSoundSystem() const { return m_system; }
    const std::map<uint32_t, FmodEventEntry>& GetEventTable() const { return m_eventTable; }
    const std::map<uint32_t, PlayingCue>& GetPlayingCues() const { return m_playingCues; }

private:
    void Construct(const std::string& baseDirectory, audio::OutputKind output);
    void LoadBank(const std::string& path);
    void BuildEventTable();
    void AddEvent(audio::EventHandle event);

    // The entry and a description for the id, or null after logging that the
    // event is not known (or silently when the sound system cannot find it).
    const FmodEventEntry* LookUpEvent(uint32_t eventId, audio::EventHandle& event);
    // A started instance with placement (3D only) and strength set, or a
    // null handle.
    audio::InstanceHandle StartCue(const FmodEventEntry& entry, audio::EventHandle event,
                                   const Vector3* position, const Vector3* velocity,
                                   float strength);
    void SetStrength(audio::InstanceHandle instance, const FmodEventEntry& entry, float strength);
    void Set3DAttributes(audio::InstanceHandle instance, const Vector3& position,
                         const Vector3& velocity);
    void SpawnOneOff(const uint32_t& eventId, const Vector3* position, const Vector3* velocity,
                     float strength);
    void Spawn(const uint32_t& cueHandle, const uint32_t& eventId, const Vector3* position,
               const Vector3* velocity, float strength);
    void SetCueParameter(const uint32_t& cueHandle, uint32_t parameterHash, float value);
    void RemoveCue(const uint32_t& cueHandle);
    void SetBusLevel(audio::BusHandle bus, float level);

    audio::SoundSystem* m_system = nullptr;
    std::vector<audio::BankHandle> m_banks;
    audio::BusHandle m_musicBus;
    audio::BusHandle m_soundEffectsBus;
    audio::BusHandle m_uiBus;
    std::map<uint32_t, PlayingCue> m_playingCues;
    std::map<uint32_t, FmodEventEntry> m_eventTable;
};
