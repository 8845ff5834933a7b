#pragma once
// Our stand-in for the sound library the game was written against: banks of
// authored sound events, playing instances of them, mixer buses with fader
// levels and one listener, mixed to stereo and played through SDL audio.
//
// What it does:
// - loads bank files (format in BankReader.h); a missing or damaged file is
//   logged with its path and refused, and the rest of the system carries on;
// - finds an event by its guid (the earliest loaded bank wins when two banks
//   hold the same guid) and answers its path, parameters and one-shot flag;
// - plays instances: a one-shot event ends by itself, any other loops until
//   stopped; stopping either cuts at once or fades out over the event's
//   fade-out time; a released instance is freed by the first Update after
//   it has stopped;
// - scales each instance by the master bus, its own bus, the parameters
//   whose role is volume, and for 3D events by distance from the listener
//   (full volume up to the event's minimum distance, falling linearly to
//   silence at its maximum) and a pan across the listener's left and right;
// - mixes at most the initialised number of voices: when more instances
//   play, the loudest are heard and the rest advance silently.
// What it does not do: Doppler (velocities are kept, unused), snapshots,
// streaming, effects, more than one listener.
//
// Buses: the master bus is "bus:/"; every bus a loaded bank lists exists from
// then on (path lookups ignore letter case) at level 1.
//
// Threads: every call may come from any thread; a mutex guards the state
// against the mixer, which runs on SDL's audio thread with device output.
//
// Handles are only valid with the system that gave them out. Calls with a
// stale handle return kInvalidHandle and do nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Thread.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/BankReader.h"
#include "platform/audio/HandleTable.h"
#include "platform/audio/Mixer.h"

namespace audio
{

class SoundSystem : private MixSource
{
public:
    // The most voices Initialize accepts.
    static constexpr int32_t kMaxVoices = 4096;
    // LoadBank's only flag value: load the whole file now.
    static constexpr uint32_t kLoadWholeBank = 0;

    // Makes a system, not yet initialised. Fails with kVersionMismatch (and
    // a null system) unless `interfaceVersion` is kInterfaceVersion.
    static Result Create(uint32_t interfaceVersion, SoundSystem** out);
    // Stops output, frees every bank, event, instance and bus, and deletes
    // the system. The pointer is invalid afterwards.
    Result Release();

    // The low-level part, for the software format and the output choice
    // before Initialize, and for Render with manual output.
    Result GetMixer(Mixer** out);

    // Starts mixing with at most `maxVoices` heard at once. `flags` must be
    // 0; `mixerFlags` may hold kMixerRightHanded; `extra` must be null.
    Result Initialize(int32_t maxVoices, uint32_t flags, uint32_t mixerFlags, void* extra);
    // Frees released instances that have stopped. Once per frame.
    Result Update();

    // Banks.
    Result LoadBank(const char* path, uint32_t flags, BankHandle* out);
    // The samples are decoded when the bank loads, so this only confirms
    // that they are resident.
    Result LoadBankSamples(BankHandle bank);
    // Frees the bank's events and, at once, every instance of them.
    Result UnloadBank(BankHandle bank);
    Result GetBankEventCount(BankHandle bank, int32_t* count);
    // Copies up to `capacity` event handles in bank order; `count` gets the
    // number copied.
    Result GetBankEvents(BankHandle bank, EventHandle* events, int32_t capacity, int32_t* count);

    // Event descriptions.
    Result FindEvent(const Guid& guid, EventHandle* out);
    Result GetEventGuid(EventHandle event, Guid* out);
    // Copies the path with a terminating zero. When it does not fit, as much
    // as fits is copied and kTruncated returned. `length` (may be null) gets
    // the size the whole path needs, terminator included.
    Result GetEventPath(EventHandle event, char* buffer, int32_t size, int32_t* length);
    Result GetEventParameterCount(EventHandle event, int32_t* count);
    Result GetEventParameter(EventHandle event, int32_t index, ParameterInfo* out);
    Result IsEventOneShot(EventHandle event, bool* oneShot);
    // A new instance, stopped, with every parameter at its default.
    Result CreateInstance(EventHandle event, InstanceHandle* out);

    // Instances.
    Result SetInstanceSpatial(InstanceHandle instance, const SpatialAttributes& attributes);
    // The value is clamped to the parameter's range; NaN is refused.
    Result SetInstanceParameter(InstanceHandle instance, int32_t index, float value);
    Result GetInstanceParameter(InstanceHandle instance, int32_t index, float* value);
    // Plays from the start, also when already playing.
    Result StartInstance(InstanceHandle instance);
    Result StopInstance(InstanceHandle instance, StopMode mode);
    Result ReleaseInstance(InstanceHandle instance);
    Result GetInstanceState(InstanceHandle instance, PlayState* state);
    // Instances that exist (created and not yet freed).
    Result GetInstanceCount(int32_t* count);
    // The bytes of decoded samples every loaded bank holds.
    Result GetSampleBytes(int64_t* bytes);

    // The listener (index 0 only).
    Result SetListener(int32_t index, const SpatialAttributes& attributes);
    Result GetListener(int32_t index, SpatialAttributes* attributes);

    // Buses.
    Result FindBus(const char* path, BusHandle* out);
    // A linear gain, 0 or more.
    Result SetBusLevel(BusHandle bus, float level);
    Result GetBusLevel(BusHandle bus, float* level);

private:
    struct Bus;
    struct Bank;
    struct EventDescription;
    struct Instance;
    struct Candidate;

    SoundSystem();
    ~SoundSystem() override;

    void MixBlock(float* accumulator, int32_t frames) override;

    // Takes the lock, finds the object `handle` names in `table` and returns
    // `use(object)`; kInvalidHandle, without calling `use`, when it names
    // none. Every call on one bank, event, instance or bus goes through here.
    template <typename T, typename Use>
    Result WithLocked(HandleTable<T>& table, uint64_t handle, Use&& use);

    // Callers hold m_mutex.
    Bus* FindOrAddBus(const std::string& path);
    void GainsOf(const Instance& instance, float masterLevel, float& left, float& right) const;
    void FreeInstancesOf(const EventDescription* event);

    Mutex m_mutex;
    Mixer m_mixer;
    bool m_initialized = false;
    int32_t m_maxVoices = 0;
    bool m_rightHanded = false;
    SpatialAttributes m_listener;
    HandleTable<Bank> m_banks;
    HandleTable<EventDescription> m_events;
    HandleTable<Instance> m_instances;
    HandleTable<Bus> m_buses;
    // Lower-cased bus path -> bus.
    std::map<std::string, uint64_t> m_busesByPath;
    // Guid -> events with it, in load order.
    std::multimap<Guid, uint64_t> m_eventsByGuid;
    Bus* m_masterBus = nullptr;
    // Scratch for MixBlock, kept to avoid allocating on the audio thread.
    std::vector<Candidate> m_candidates;
};

} // namespace audio
