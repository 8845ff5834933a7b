/*
 * Plays sound events by id and tracks the cues that can still be changed. Construct fills the
 * event table once; after that it is only read. A spawn goes from event id to table entry, from
 * the entry's guid to an event handle, and from that to a started instance. Spawn files the
 * instance in m_playingCues under the caller's handle. Later changes find it there and use the
 * stored event id to get back to the entry's parameter indices. Both tables stay empty while
 * m_system is null, so their lookups stop before the pointer is used.
 */
#include "Packages/FMod/FModSoundManager.h"

#include <cstring>

#include <SDL.h>

#include "core/Census.h"
#include "core/FileSourceRegistry.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundSystem.h"

using audio::Result;

const uint32_t kSoundParamStrength = HashName("strength");

namespace
{

constexpr const char* kFileName = "Packages\\FMod\\FModSoundManager";
constexpr const char* kBankFolder = "fmod/desktop/";
constexpr int32_t kChannels = 32;
constexpr int32_t kPathBufferSize = 1024;

// Logs a failing call with the line it is on as its call-site number.
#define FMOD_CHECK(call) ReportFmodError((call), kFileName, __LINE__)

// SDL returns the path with a trailing separator, so the bank folder can be appended directly. If
// SDL returns null the result is an empty string, and banks are then looked for relative to the
// working directory. The string is copied before SDL's buffer is freed.
std::string ExecutableDirectory()
{
    char* base = SDL_GetBasePath();
    std::string directory = base ? base : "";
    SDL_free(base);
    return directory;
}

} // namespace

// Passing the outcome back as a bool lets a caller log a failure and branch on it in one
// expression, as StartCue does when it creates an instance.
bool ReportFmodError(Result result, const char* fileName, int number)
{
    if (result == Result::kOk)
    {
        return true;
    }
    Log(kLogAlways, kLogAudio, "%s(%d): FMOD error: %s", fileName, number,
        audio::DescribeResult(result));
    return false;
}

std::unique_ptr<SoundManager> CreateSoundManager()
{
    return std::make_unique<FModSoundManager>();
}

FModSoundManager::FModSoundManager()
{
    Construct(ExecutableDirectory(), audio::OutputKind::kDevice);
}

FModSoundManager::FModSoundManager(const std::string& baseDirectory, audio::OutputKind output)
{
    Construct(baseDirectory, output);
}

// Runs in a fixed order: system, banks, event table, buses. The event table is built from m_banks,
// so every bank has to be loaded first. No failure ends the sequence; with no system, LoadBank
// returns at once and the table comes out empty.
void FModSoundManager::Construct(const std::string& baseDirectory, audio::OutputKind output)
{
    FMOD_CHECK(audio::SoundSystem::Create(audio::kInterfaceVersion, &m_system));
    if (m_system)
    {
        audio::Mixer* mixer = nullptr;
        FMOD_CHECK(m_system->GetMixer(&mixer));
        // The mixer is configured before Initialize so that the output kind and speaker layout are
        // already in place when the system starts.
        if (mixer)
        {
            // Device output is left as the system has it; only another kind is set explicitly.
            if (output != audio::OutputKind::kDevice)
            {
                FMOD_CHECK(mixer->SetOutput(output));
            }
            FMOD_CHECK(mixer->SetSoftwareFormat(0, audio::kSpeakerLayoutFivePointOne, 0));
        }
        FMOD_CHECK(m_system->Initialize(kChannels, 0, audio::kMixerRightHanded, nullptr));
    }

    std::string directory = baseDirectory + kBankFolder;
    std::vector<std::string> paths;
    // The listing does not use the mounted sources, so a registry of our own
    // serves when the process-wide one does not exist yet.
    FileSourceRegistry localRegistry;
    FileSourceRegistry* registry = GetFileSourceRegistry();
    (registry ? registry : &localRegistry)->ListFiles(directory, "bank", 0, paths);
    if (paths.empty())
    {
        Log(kLogAlways, kLogAudio, "FMOD: No banks in %s; the game runs without sound",
            directory.c_str());
    }
    for (const std::string& path : paths)
    {
        Log(kLogInfo, kLogAudio, "FMOD: Loading bank %s", path.c_str());
        LoadBank(path);
    }
    BuildEventTable();

    // A bus that the banks do not have stays null, and its volume is ignored.
    if (m_system)
    {
        m_system->FindBus("bus:/MUSIC", &m_musicBus);
        m_system->FindBus("bus:/SFX", &m_soundEffectsBus);
        m_system->FindBus("bus:/UI", &m_uiBus);
    }
}

FModSoundManager::~FModSoundManager()
{
    if (!m_system)
    {
        return;
    }
    // Unloading goes through m_system, so the banks have to be given back before the system is
    // released.
    for (audio::BankHandle bank : m_banks)
    {
        FMOD_CHECK(m_system->UnloadBank(bank));
    }
    // Instances still playing go with the system.
    FMOD_CHECK(m_system->Release());
    m_system = nullptr;
}

void FModSoundManager::LoadBank(const std::string& path)
{
    if (!m_system)
    {
        return;
    }
    audio::BankHandle bank;
    FMOD_CHECK(m_system->LoadBank(path.c_str(), audio::SoundSystem::kLoadWholeBank, &bank));
    // The handle decides here, not the result code: without one there is nothing to unload later,
    // so m_banks holds only non-null handles.
    if (!bank)
    {
        return;
    }
    // A bank whose samples failed to load is kept: its events still exist.
    FMOD_CHECK(m_system->LoadBankSamples(bank));
    m_banks.push_back(bank);
}

// Works in two steps per bank: ask for the number of events, then fetch that many handles. Banks
// are visited in m_banks order, which is the load order and so settles which bank wins a duplicate
// event.
void FModSoundManager::BuildEventTable()
{
    for (audio::BankHandle bank : m_banks)
    {
        int32_t count = 0;
        FMOD_CHECK(m_system->GetBankEventCount(bank, &count));
        // Also catches a negative count, which would turn into a huge size in the cast below.
        if (count <= 0)
        {
            continue;
        }
        std::vector<audio::EventHandle> events(static_cast<size_t>(count));
        int32_t returned = 0;
        FMOD_CHECK(m_system->GetBankEvents(bank, events.data(), count, &returned));
        // Both limits matter: with count 5 and returned 3, the last two handles were never filled
        // in, while a returned value above count would run past the vector.
        for (int32_t i = 0; i < returned && i < count; ++i)
        {
            AddEvent(events[i]);
        }
    }
}

// Turns one bank event into a table entry keyed by the hash of its path. Events that have no
// readable path, or whose path does not start with "event:", get no entry and so cannot be
// spawned.
void FModSoundManager::AddEvent(audio::EventHandle event)
{
    audio::Guid guid;
    FMOD_CHECK(m_system->GetEventGuid(event, &guid));
    char path[kPathBufferSize];
    // Snapshots and other kinds share the banks; only events are played.
    if (m_system->GetEventPath(event, path, kPathBufferSize, nullptr) != Result::kOk ||
        std::strncmp(path, "event:", 6) != 0)
    {
        return;
    }
    // The lower-case hash makes paths that differ only in case count as the same event, so the
    // second of them is treated as a duplicate.
    uint32_t eventId = HashLowerCase(path);
    if (m_eventTable.count(eventId) != 0)
    {
        // The first bank in load order keeps the event.
        Log(kLogAlways, kLogAudio, "FMOD Event found in multiple banks! %s", path);
        return;
    }
    FmodEventEntry entry;
    entry.guid = guid;
    int32_t parameterCount = 0;
    ReportFmodError(m_system->GetEventParameterCount(event, &parameterCount), kFileName, __LINE__);
    for (int32_t index = 0; index < parameterCount; ++index)
    {
        audio::ParameterInfo info;
        // A parameter whose description cannot be read has no name to key.
        if (FMOD_CHECK(m_system->GetEventParameter(event, index, &info)) && info.name)
        {
            // The index is what SetInstanceParameter takes, so storing it by name hash spares a
            // text search during play. If two names share a hash, the later index replaces the
            // earlier one.
            entry.parameters[HashName(info.name)] = index;
        }
    }
    m_eventTable.emplace(eventId, std::move(entry));
    CensusRegister(CensusCategory::SoundEvent, eventId, path);
}

// The returned pointer stays valid as long as the manager, because std::map does not move its
// nodes and nothing erases from the table. A found entry also proves that m_system is set, since
// entries come only from loaded banks.
const FmodEventEntry* FModSoundManager::LookUpEvent(uint32_t eventId, audio::EventHandle& event)
{
    auto it = m_eventTable.find(eventId);
    if (it == m_eventTable.end())
    {
        Log(kLogVerbose, kLogAudio, "FMOD Event 0x%X not found!", eventId);
        return nullptr;
    }
    if (m_system->FindEvent(it->second.guid, &event) != Result::kOk)
    {
        return nullptr;
    }
    return &it->second;
}

// An event without a strength parameter is left alone, so the strength passed by the caller has no
// effect on it.
void FModSoundManager::SetStrength(audio::InstanceHandle instance, const FmodEventEntry& entry,
                                   float strength)
{
    auto it = entry.parameters.find(kSoundParamStrength);
    if (it != entry.parameters.end())
    {
        FMOD_CHECK(m_system->SetInstanceParameter(instance, it->second, strength));
    }
}

void FModSoundManager::Set3DAttributes(audio::InstanceHandle instance, const Vector3& position,
                                       const Vector3& velocity)
{
    // The game's space has +Y forward and +Z up.
    audio::SpatialAttributes attributes;
    attributes.position = position;
    attributes.velocity = velocity;
    attributes.forward = Vector3(0.0f, 1.0f, 0.0f);
    attributes.up = Vector3(0.0f, 0.0f, 1.0f);
    FMOD_CHECK(m_system->SetInstanceSpatial(instance, attributes));
}

// Placement and strength are set before the start, so the sound does not begin with default
// values. A failed start is only logged and the instance is still returned, which leaves the
// caller to release it.
audio::InstanceHandle FModSoundManager::StartCue(const FmodEventEntry& entry,
                                                 audio::EventHandle event, const Vector3* position,
                                                 const Vector3* velocity, float strength)
{
    audio::InstanceHandle instance;
    // Without an instance every further call would only fail again.
    if (!FMOD_CHECK(m_system->CreateInstance(event, &instance)))
    {
        return audio::InstanceHandle();
    }
    if (position && velocity)
    {
        Set3DAttributes(instance, *position, *velocity);
    }
    SetStrength(instance, entry, strength);
    FMOD_CHECK(m_system->StartInstance(instance));
    return instance;
}

void FModSoundManager::SpawnOneOff(const uint32_t& eventId, const Vector3* position,
                                   const Vector3* velocity, float strength)
{
    // Counted before the lookup, so requests for unknown events are included; CensusRun below is
    // reached only once an instance exists.
    CensusCount(CensusCategory::SoundEvent, eventId);
    audio::EventHandle event;
    const FmodEventEntry* entry = LookUpEvent(eventId, event);
    if (!entry)
    {
        return;
    }
    // Starts as false so that a query that fails without writing a value refuses the event instead
    // of risking an endless loop.
    bool oneShot = false;
    FMOD_CHECK(m_system->IsEventOneShot(event, &oneShot));
    if (!oneShot)
    {
        // A looping one-off could never be stopped. The 3D form refuses it
        // silently.
        if (!position)
        {
            Log(kLogAlways, kLogAudio, "FMOD: Can't spawn looping sound %d as a one off!",
                static_cast<int32_t>(eventId));
        }
        return;
    }
    audio::InstanceHandle instance = StartCue(*entry, event, position, velocity, strength);
    // Released at once: the sound system frees it when it has played.
    if (instance)
    {
        CensusRun(CensusCategory::SoundEvent, eventId);
        FMOD_CHECK(m_system->ReleaseInstance(instance));
    }
}

// The new instance is created before the old one under the same handle is touched. If handle 7 is
// playing and a second spawn on 7 fails, the first sound carries on and stays reachable.
void FModSoundManager::Spawn(const uint32_t& cueHandle, const uint32_t& eventId,
                             const Vector3* position, const Vector3* velocity, float strength)
{
    CensusCount(CensusCategory::SoundEvent, eventId);
    audio::EventHandle event;
    const FmodEventEntry* entry = LookUpEvent(eventId, event);
    if (!entry)
    {
        return;
    }
    audio::InstanceHandle instance = StartCue(*entry, event, position, velocity, strength);
    if (!instance)
    {
        return;
    }
    CensusRun(CensusCategory::SoundEvent, eventId);
    auto it = m_playingCues.find(cueHandle);
    if (it != m_playingCues.end())
    {
        // A handle spawned twice without a remove: the older sound would
        // otherwise be out of reach and, if it loops, play forever.
        FMOD_CHECK(m_system->StopInstance(it->second.instance, audio::StopMode::kFadeOut));
        FMOD_CHECK(m_system->ReleaseInstance(it->second.instance));
    }
    // The event id is stored beside the instance because parameter indices belong to the event,
    // and later changes need them.
    m_playingCues[cueHandle] = PlayingCue{instance, eventId};
}

// Resolves three steps in turn: cue handle to event id, event id to table entry, parameter hash to
// index. A miss at any step ends the call without a log line, so a late change to a removed cue
// does nothing.
void FModSoundManager::SetCueParameter(const uint32_t& cueHandle, uint32_t parameterHash,
                                       float value)
{
    auto cue = m_playingCues.find(cueHandle);
    if (cue == m_playingCues.end())
    {
        return;
    }
    auto entry = m_eventTable.find(cue->second.eventId);
    if (entry == m_eventTable.end())
    {
        return;
    }
    auto parameter = entry->second.parameters.find(parameterHash);
    if (parameter == entry->second.parameters.end())
    {
        return;
    }
    FMOD_CHECK(m_system->SetInstanceParameter(cue->second.instance, parameter->second, value));
}

void FModSoundManager::RemoveCue(const uint32_t& cueHandle)
{
    auto cue = m_playingCues.find(cueHandle);
    if (cue == m_playingCues.end())
    {
        return;
    }
    FMOD_CHECK(m_system->StopInstance(cue->second.instance, audio::StopMode::kFadeOut));
    // Releasing after the fading stop gives up the manager's hold on the instance; erasing the
    // entry then makes the handle free for a new spawn.
    FMOD_CHECK(m_system->ReleaseInstance(cue->second.instance));
    m_playingCues.erase(cue);
}

// A bus handle can be set only when the system exists, so this one test covers a missing bus and a
// missing system alike.
void FModSoundManager::SetBusLevel(audio::BusHandle bus, float level)
{
    if (bus)
    {
        FMOD_CHECK(m_system->SetBusLevel(bus, level));
    }
}

void FModSoundManager::Update(float /*unused*/)
{
    if (m_system)
    {
        FMOD_CHECK(m_system->Update());
    }
}

void FModSoundManager::StopAll()
{
    // Only cues in the table are reached; one-offs were never entered there and are not stopped by
    // this call.
    for (const auto& [handle, cue] : m_playingCues)
    {
        FMOD_CHECK(m_system->StopInstance(cue.instance, audio::StopMode::kImmediate));
        FMOD_CHECK(m_system->ReleaseInstance(cue.instance));
    }
    m_playingCues.clear();
}

void FModSoundManager::Set3DListener(const Matrix& listener, const Vector3& velocity)
{
    if (!m_system)
    {
        return;
    }
    // The matrix is read as rows of four floats, so indices 12 to 14 are the fourth row. An
    // identity matrix gives position (0, 0, 0), forward (0, 1, 0) and up (0, 0, 1), the same axes
    // Set3DAttributes gives to every sound.
    const float* m = listener.m;
    audio::SpatialAttributes attributes;
    attributes.position = Vector3(m[12], m[13], m[14]);
    attributes.velocity = velocity;
    attributes.forward = Vector3(m[4], m[5], m[6]);
    attributes.up = Vector3(m[8], m[9], m[10]);
    FMOD_CHECK(m_system->SetListener(0, attributes));
}

void FModSoundManager::SetMusicVolume(float level)
{
    SetBusLevel(m_musicBus, level);
}

void FModSoundManager::SetSoundEffectsVolume(float level)
{
    SetBusLevel(m_soundEffectsBus, level);
}

void FModSoundManager::SetUIVolume(float level)
{
    SetBusLevel(m_uiBus, level);
}

void FModSoundManager::SpawnOneOff3DCue(const uint32_t& /*cueHandle*/, const uint32_t& eventId,
                                        const Vector3& position, const Vector3& velocity,
                                        float strength)
{
    SpawnOneOff(eventId, &position, &velocity, strength);
}

void FModSoundManager::Spawn3DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                  const Vector3& position, const Vector3& velocity, float strength)
{
    Spawn(cueHandle, eventId, &position, &velocity, strength);
}

// Strength needs the event's entry for its parameter index, but placement needs only the instance,
// so the placement is applied whether or not the entry is found.
void FModSoundManager::Update3DCue(const uint32_t& cueHandle, const Vector3& position,
                                   const Vector3& velocity, float strength)
{
    auto cue = m_playingCues.find(cueHandle);
    if (cue == m_playingCues.end())
    {
        return;
    }
    auto entry = m_eventTable.find(cue->second.eventId);
    if (entry != m_eventTable.end())
    {
        SetStrength(cue->second.instance, entry->second, strength);
    }
    Set3DAttributes(cue->second.instance, position, velocity);
}

void FModSoundManager::Set3DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash,
                                         float value)
{
    SetCueParameter(cueHandle, parameterHash, value);
}

void FModSoundManager::Remove3DCue(const uint32_t& cueHandle)
{
    RemoveCue(cueHandle);
}

void FModSoundManager::SpawnOneOff2DCue(const uint32_t& /*cueHandle*/, const uint32_t& eventId,
                                        float strength)
{
    SpawnOneOff(eventId, nullptr, nullptr, strength);
}

void FModSoundManager::Spawn2DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                  float strength)
{
    Spawn(cueHandle, eventId, nullptr, nullptr, strength);
}

void FModSoundManager::Update2DCue(const uint32_t& /*cueHandle*/, float /*strength*/)
{
    // A 2D cue has nothing to move, and its strength is set once at spawn.
}

void FModSoundManager::Set2DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash,
                                         float value)
{
    SetCueParameter(cueHandle, parameterHash, value);
}

void FModSoundManager::Remove2DCue(const uint32_t& cueHandle)
{
    RemoveCue(cueHandle);
}
