/*
 * Loads banks of sound events, hands out handles to them, and plays event instances by adding
 * their voices to the stereo blocks the mixer asks for. Initialize comes first, then LoadBank,
 * CreateInstance and StartInstance; from there MixBlock works out each instance's gains, picks the
 * voices that are heard, and stops those that have ended or faded out. Instances point to events,
 * and events point into the contents of their bank and to a bus, so unloading has to take these
 * apart in that order. Control calls and the rendering thread share the tables under m_mutex,
 * while the disk is read and the device opened and closed outside it. Update later frees instances
 * that are both released and stopped.
 */
#include "platform/audio/SoundSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/FileStream.h"
#include "core/Log.h"
#include "platform/os/Directory.h"

namespace audio
{
namespace
{

// Initialize refuses mixer flag bits outside this mask instead of ignoring them.
constexpr uint32_t kKnownMixerFlags = kMixerRightHanded;
// Lengths at or below this count as zero when panning, so GainsOf does not divide by a vanishing
// distance or axis.
constexpr float kMinDirectionLength = 1e-6f;

// Folds ASCII capitals only and leaves other bytes as they are, so the result does not depend on
// the locale. Bus paths go through here both when stored and when looked up, which makes
// "BUS:/Music" and "bus:/music" the same key.
std::string Lowered(const char* text)
{
    std::string lowered(text);
    for (char& c : lowered)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// A NaN or infinity let in here would pass through the distance and pan arithmetic into the gains,
// and from there into the sum shared by the other sounds.
bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const SpatialAttributes& a)
{
    return IsFinite(a.position) && IsFinite(a.velocity) && IsFinite(a.forward) && IsFinite(a.up);
}

} // namespace

// A named level that scales the events routed to it. The path keeps the spelling of the first
// request, while lookups use the lowered key. The level is a plain factor: 1 changes nothing, 0
// silences, and values above 1 amplify.
struct SoundSystem::Bus
{
    std::string path;
    float level = 1.0f;
};

// Owns the parsed data that its events point into. The contents must not be resized or replaced
// while the bank is loaded, or the data and sound pointers of its events would dangle.
struct SoundSystem::Bank
{
    std::string file;
    BankContents contents;
    // Handles of the events this bank added, in the order of contents.events; UnloadBank walks
    // them to take the events out again.
    std::vector<EventHandle> events;
    bool samplesResident = false;
};

// Joins one event of a bank to its sound and bus. It owns none of them: data and sound live in the
// bank, and the bus in the bus table.
struct SoundSystem::EventDescription
{
    const BankEvent* data = nullptr;
    // Null when the bank gives the event a negative sound index.
    const SoundData* sound = nullptr;
    Bus* bus = nullptr;
    uint64_t bank = 0;
};

// One playable copy of an event with its own parameters, place and read position. It starts out
// stopped and must not outlive its event, which the mix reads through the pointer for every block.
struct SoundSystem::Instance
{
    const EventDescription* event = nullptr;
    // Runs parallel to event->data->parameters: the same index names the same parameter, and the
    // values stay within that parameter's range.
    std::vector<float> parameters;
    SpatialAttributes spatial;
    PlayState state = PlayState::kStopped;
    // Marks the instance for removal but does not silence it; Update waits until it has also
    // stopped.
    bool released = false;
    Voice voice;
    // The full length of the current fade in output frames, kept as the divisor, while fadeLeft
    // counts down to 0. Both have a meaning only in the stopping state.
    int32_t fadeFrames = 0;
    int32_t fadeLeft = 0;
};

// An instance competing for a voice during one MixBlock call. The pointer holds just as long as
// the lock taken by that call, and the list is cleared at the start of the next one.
struct SoundSystem::Candidate
{
    Instance* instance;
    // Position in slot order, which breaks ties between equally loud voices.
    uint32_t order;
    // Target gains before any stop fade, so a fading sound is still ranked by its full loudness.
    float left;
    float right;
    bool audible;
};

// Looks up a handle and runs the callback with the lock still held, so no other thread can remove
// the object between the lookup and its use. A handle that is no longer in the table gives
// kInvalidHandle and the callback does not run. Callers check their output pointers before coming
// here.
template <typename T, typename Use>
Result SoundSystem::WithLocked(HandleTable<T>& table, uint64_t handle, Use&& use)
{
    ScopedLock lock(m_mutex);
    T* found = table.Find(handle);
    if (!found)
    {
        return Result::kInvalidHandle;
    }
    return use(*found);
}

Result SoundSystem::Create(uint32_t interfaceVersion, SoundSystem** out)
{
    if (!out)
    {
        return Result::kInvalidArgument;
    }
    *out = nullptr;
    // The output is already null at this point, so a caller with the wrong version is left without
    // an object.
    if (interfaceVersion != kInterfaceVersion)
    {
        return Result::kVersionMismatch;
    }
    *out = new SoundSystem();
    return Result::kOk;
}

// The constructor and destructor are defined here because the tables own types that are complete
// only in this file, and deleting those objects needs their full definition.
SoundSystem::SoundSystem() = default;

SoundSystem::~SoundSystem() = default;

Result SoundSystem::Release()
{
    // The device is closed first and outside the lock: closing waits for a
    // running mix, which takes the lock.
    m_mixer.Close();
    // Matches the new in Create. Nothing may touch a member after this line, and the caller's
    // pointer is dead once the call returns.
    delete this;
    return Result::kOk;
}

Result SoundSystem::GetMixer(Mixer** out)
{
    if (!out)
    {
        return Result::kInvalidArgument;
    }
    *out = &m_mixer;
    return Result::kOk;
}

// Checks and sets the state under the lock, then opens the mixer. Refused arguments change
// nothing, so the call can be repeated with better ones; after a success further calls get
// kAlreadyInitialized whatever they pass.
Result SoundSystem::Initialize(int32_t maxVoices, uint32_t flags, uint32_t mixerFlags, void* extra)
{
    {
        ScopedLock lock(m_mutex);
        if (m_initialized)
        {
            return Result::kAlreadyInitialized;
        }
        if (maxVoices < 1 || maxVoices > kMaxVoices || flags != 0 ||
            (mixerFlags & ~kKnownMixerFlags) != 0 || extra != nullptr)
        {
            return Result::kInvalidArgument;
        }
        m_maxVoices = maxVoices;
        m_rightHanded = (mixerFlags & kMixerRightHanded) != 0;
        // Room made in advance, so that a block with up to 64 active instances adds its candidates
        // without allocating on the rendering thread.
        m_candidates.reserve(64);
        // Has to exist before a bank is loaded, because events without a bus of their own are
        // routed to it.
        m_masterBus = FindOrAddBus("bus:/");
        m_initialized = true;
    }
    // Outside the lock: with device output the first mix may start at once.
    m_mixer.Open(this);
    return Result::kOk;
}

// Frees instances here and not in MixBlock, which only marks them stopped; that keeps this
// deletion off the audio thread. A released sound plays to its end first, and a released loop
// stays until it is stopped or its bank is unloaded. An instance released without being started
// goes at the next call.
Result SoundSystem::Update()
{
    ScopedLock lock(m_mutex);
    if (!m_initialized)
    {
        return Result::kNotInitialized;
    }
    for (uint64_t handle : m_instances.Handles())
    {
        Instance* instance = m_instances.Find(handle);
        if (instance->released && instance->state == PlayState::kStopped)
        {
            m_instances.Remove(handle);
        }
    }
    return Result::kOk;
}

// Returns the bus with this path, ignoring case, or adds one at level 1. It takes no lock, so the
// caller must hold m_mutex. Two banks that name the same bus share one object and thus one level.
SoundSystem::Bus* SoundSystem::FindOrAddBus(const std::string& path)
{
    std::string key = Lowered(path.c_str());
    auto it = m_busesByPath.find(key);
    if (it != m_busesByPath.end())
    {
        return m_buses.Find(it->second);
    }
    auto bus = std::make_unique<Bus>();
    bus->path = path;
    // Taken before the move, which leaves the unique_ptr empty. The bus itself stays at its
    // address on the heap, so events can keep this pointer.
    Bus* raw = bus.get();
    m_busesByPath[key] = m_buses.Add(std::move(bus));
    return raw;
}

// Works in three steps: a short locked check that the system is initialised, reading and parsing
// without the lock, then adding the finished bank under the lock. The tables are untouched until
// parsing has succeeded, so a refused bank leaves no events or buses behind and the output handle
// stays empty.
Result SoundSystem::LoadBank(const char* path, uint32_t flags, BankHandle* out)
{
    if (!path || !out || flags != kLoadWholeBank)
    {
        return Result::kInvalidArgument;
    }
    *out = BankHandle();
    {
        ScopedLock lock(m_mutex);
        if (!m_initialized)
        {
            return Result::kNotInitialized;
        }
    }

    // The file is read and checked before the lock: the mixer need not wait
    // for the disk.
    if (os::DirectoryExists(path))
    {
        Log(kLogAlways, kLogAudio, "audio: cannot open bank %s", path);
        return Result::kFileNotFound;
    }
    FileStream stream(path, FileStream::kModeRead);
    if (!stream.IsOpen())
    {
        Log(kLogAlways, kLogAudio, "audio: cannot open bank %s", path);
        return Result::kFileNotFound;
    }
    int32_t length = stream.GetLength();
    // A negative length is raised to 0 here, since converting it to size_t would ask for an
    // enormous buffer; the next check then refuses the file. A short read is refused as well.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(length, 0)));
    if (length < 0 || stream.Read(bytes.data(), 0, length) != length)
    {
        Log(kLogAlways, kLogAudio, "audio: bank %s refused: cannot be read", path);
        return Result::kBadBank;
    }
    auto bank = std::make_unique<Bank>();
    std::string reason;
    if (!ReadBank(bytes.data(), bytes.size(), bank->contents, reason))
    {
        Log(kLogAlways, kLogAudio, "audio: bank %s refused: %s", path, reason.c_str());
        return Result::kBadBank;
    }
    bank->file = path;

    // From here to the end the lock stays held, so other threads see the bank with all its events
    // or not at all.
    ScopedLock lock(m_mutex);
    // The bank is allocated on its own, so its contents keep their address when ownership moves
    // into the table, and the pointers set up below stay good.
    Bank* raw = bank.get();
    uint64_t bankHandle = m_banks.Add(std::move(bank));
    // Follows the order of contents.buses, so that an event's bus index can pick its bus directly.
    std::vector<Bus*> buses;
    for (const std::string& busPath : raw->contents.buses)
    {
        buses.push_back(FindOrAddBus(busPath));
    }
    for (const BankEvent& data : raw->contents.events)
    {
        auto event = std::make_unique<EventDescription>();
        event->data = &data;
        event->sound = data.sound >= 0 ? &raw->contents.sounds[data.sound] : nullptr;
        // A negative bus index sends the event straight to the master bus.
        event->bus = data.bus >= 0 ? buses[data.bus] : m_masterBus;
        event->bank = bankHandle;
        EventHandle handle{m_events.Add(std::move(event))};
        raw->events.push_back(handle);
        // Equal keys keep their insertion order, so the earliest bank is
        // found first.
        m_eventsByGuid.emplace(data.guid, handle.value);
    }
    out->value = bankHandle;
    return Result::kOk;
}

Result SoundSystem::LoadBankSamples(BankHandle bank)
{
    return WithLocked(m_banks, bank.value,
                      [](Bank& found)
                      {
                          found.samplesResident = true;
                          return Result::kOk;
                      });
}

// Removes every instance of the event at once, without a fade, even if it is playing. It takes no
// lock itself; UnloadBank calls it with m_mutex held, so no mix can be using the instances.
void SoundSystem::FreeInstancesOf(const EventDescription* event)
{
    for (uint64_t handle : m_instances.Handles())
    {
        if (m_instances.Find(handle)->event == event)
        {
            m_instances.Remove(handle);
        }
    }
}

Result SoundSystem::UnloadBank(BankHandle bank)
{
    return WithLocked(m_banks, bank.value,
                      [&](Bank& found)
                      {
                          for (EventHandle handle : found.events)
                          {
                              // Instances go before their event, because they are found by
                              // comparing its address and would otherwise be left pointing at
                              // freed memory.
                              FreeInstancesOf(m_events.Find(handle.value));
                              m_events.Remove(handle.value);
                          }
                          // Entries are dropped by whether their event still exists, not by GUID.
                          // If two loaded banks hold the same GUID and the first is unloaded, the
                          // second bank's entry remains and FindEvent returns that one from then
                          // on.
                          for (auto it = m_eventsByGuid.begin(); it != m_eventsByGuid.end();)
                          {
                              if (!m_events.Find(it->second))
                              {
                                  it = m_eventsByGuid.erase(it);
                              }
                              else
                              {
                                  ++it;
                              }
                          }
                          // Last: this deletes `found`.
                          m_banks.Remove(bank.value);
                          return Result::kOk;
                      });
}

Result SoundSystem::GetBankEventCount(BankHandle bank, int32_t* count)
{
    if (!count)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_banks, bank.value,
                      [&](Bank& found)
                      {
                          *count = static_cast<int32_t>(found.events.size());
                          return Result::kOk;
                      });
}

// Copies as many handles as fit and reports the number copied, not the total. With 5 events and a
// capacity of 3, count becomes 3. A capacity of 0 is accepted with a null array; GetBankEventCount
// gives the size to allocate.
Result SoundSystem::GetBankEvents(BankHandle bank, EventHandle* events, int32_t capacity,
                                  int32_t* count)
{
    if (!count || capacity < 0 || (capacity > 0 && !events))
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_banks, bank.value,
                      [&](Bank& found)
                      {
                          int32_t copied =
                              std::min(capacity, static_cast<int32_t>(found.events.size()));
                          std::copy_n(found.events.begin(), copied, events);
                          *count = copied;
                          return Result::kOk;
                      });
}

Result SoundSystem::FindEvent(const Guid& guid, EventHandle* out)
{
    if (!out)
    {
        return Result::kInvalidArgument;
    }
    ScopedLock lock(m_mutex);
    auto it = m_eventsByGuid.find(guid);
    if (it == m_eventsByGuid.end())
    {
        *out = EventHandle();
        return Result::kNotFound;
    }
    out->value = it->second;
    return Result::kOk;
}

Result SoundSystem::GetEventGuid(EventHandle event, Guid* out)
{
    if (!out)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_events, event.value,
                      [&](EventDescription& found)
                      {
                          *out = found.data->guid;
                          return Result::kOk;
                      });
}

// Copies as much of the path as fits and ends it with a zero byte even when cut short. The
// optional length is the size needed with that zero: a 10-character path in a buffer of 8 reports
// 11, stores 7 characters and returns kTruncated.
Result SoundSystem::GetEventPath(EventHandle event, char* buffer, int32_t size, int32_t* length)
{
    if (!buffer || size < 1)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_events, event.value,
                      [&](EventDescription& found)
                      {
                          const std::string& path = found.data->path;
                          int32_t needed = static_cast<int32_t>(path.size()) + 1;
                          if (length)
                          {
                              *length = needed;
                          }
                          int32_t copied = std::min(needed - 1, size - 1);
                          std::memcpy(buffer, path.data(), static_cast<size_t>(copied));
                          buffer[copied] = '\0';
                          return needed > size ? Result::kTruncated : Result::kOk;
                      });
}

Result SoundSystem::GetEventParameterCount(EventHandle event, int32_t* count)
{
    if (!count)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_events, event.value,
                      [&](EventDescription& found)
                      {
                          *count = static_cast<int32_t>(found.data->parameters.size());
                          return Result::kOk;
                      });
}

Result SoundSystem::GetEventParameter(EventHandle event, int32_t index, ParameterInfo* out)
{
    if (!out)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_events, event.value,
                      [&](EventDescription& found)
                      {
                          const auto& parameters = found.data->parameters;
                          if (index < 0 || index >= static_cast<int32_t>(parameters.size()))
                          {
                              return Result::kInvalidArgument;
                          }
                          const BankParameter& parameter = parameters[index];
                          out->name = parameter.name.c_str();
                          out->minimum = parameter.minimum;
                          out->maximum = parameter.maximum;
                          out->defaultValue = parameter.defaultValue;
                          return Result::kOk;
                      });
}

Result SoundSystem::IsEventOneShot(EventHandle event, bool* oneShot)
{
    if (!oneShot)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_events, event.value,
                      [&](EventDescription& found)
                      {
                          *oneShot = found.data->oneShot;
                          return Result::kOk;
                      });
}

// Makes a stopped instance with every parameter at its default. The event lookup and the insertion
// share one lock, so the event cannot be unloaded in between.
Result SoundSystem::CreateInstance(EventHandle event, InstanceHandle* out)
{
    if (!out)
    {
        return Result::kInvalidArgument;
    }
    *out = InstanceHandle();
    return WithLocked(m_events, event.value,
                      [&](EventDescription& found)
                      {
                          auto instance = std::make_unique<Instance>();
                          instance->event = &found;
                          for (const BankParameter& parameter : found.data->parameters)
                          {
                              instance->parameters.push_back(parameter.defaultValue);
                          }
                          out->value = m_instances.Add(std::move(instance));
                          return Result::kOk;
                      });
}

Result SoundSystem::SetInstanceSpatial(InstanceHandle instance, const SpatialAttributes& attributes)
{
    return WithLocked(m_instances, instance.value,
                      [&](Instance& found)
                      {
                          // Checked after the handle is found, so a stale handle gives
                          // kInvalidHandle whatever the attributes hold.
                          if (!IsFinite(attributes))
                          {
                              return Result::kInvalidArgument;
                          }
                          found.spatial = attributes;
                          return Result::kOk;
                      });
}

// Values outside the range are clamped and still return kOk: with a range of 0 to 1, 1.7 is stored
// as 1, and infinity also ends up at the maximum. NaN is refused because clamp would let it
// through.
Result SoundSystem::SetInstanceParameter(InstanceHandle instance, int32_t index, float value)
{
    return WithLocked(m_instances, instance.value,
                      [&](Instance& found)
                      {
                          if (index < 0 || index >= static_cast<int32_t>(found.parameters.size()) ||
                              std::isnan(value))
                          {
                              return Result::kInvalidArgument;
                          }
                          const BankParameter& parameter = found.event->data->parameters[index];
                          found.parameters[index] =
                              std::clamp(value, parameter.minimum, parameter.maximum);
                          return Result::kOk;
                      });
}

Result SoundSystem::GetInstanceParameter(InstanceHandle instance, int32_t index, float* value)
{
    if (!value)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_instances, instance.value,
                      [&](Instance& found)
                      {
                          if (index < 0 || index >= static_cast<int32_t>(found.parameters.size()))
                          {
                              return Result::kInvalidArgument;
                          }
                          *value = found.parameters[index];
                          return Result::kOk;
                      });
}

// Also restarts: calling it on a playing or fading instance goes back to the start of the sound
// and cancels the fade. Events that are not one-shot loop until stopped.
Result SoundSystem::StartInstance(InstanceHandle instance)
{
    return WithLocked(m_instances, instance.value,
                      [&](Instance& found)
                      {
                          m_mixer.StartVoice(found.voice, found.event->sound,
                                             !found.event->data->oneShot);
                          found.state = PlayState::kPlaying;
                          found.fadeFrames = 0;
                          found.fadeLeft = 0;
                          return Result::kOk;
                      });
}

Result SoundSystem::StopInstance(InstanceHandle instance, StopMode mode)
{
    return WithLocked(m_instances, instance.value,
                      [&](Instance& found)
                      {
                          if (mode != StopMode::kFadeOut && mode != StopMode::kImmediate)
                          {
                              return Result::kInvalidArgument;
                          }
                          if (found.state == PlayState::kStopped)
                          {
                              return Result::kOk;
                          }
                          // Milliseconds to output frames, multiplied in 64 bits because at 48000
                          // Hz the product passes the 32-bit range after about 44.7 seconds. A 500
                          // ms fade becomes 24000 frames. Fades too short for a single frame come
                          // out as 0 and stop at once.
                          int64_t fadeFrames = static_cast<int64_t>(found.event->data->fadeOutMs) *
                                               m_mixer.GetSampleRate() / 1000;
                          // An immediate stop also cuts short a fade that is already running. The
                          // voice is skipped from the next block on, without a ramp.
                          if (mode == StopMode::kImmediate || fadeFrames == 0)
                          {
                              found.state = PlayState::kStopped;
                              return Result::kOk;
                          }
                          // A second fading stop lets the first fade run on.
                          if (found.state == PlayState::kPlaying)
                          {
                              found.state = PlayState::kStopping;
                              found.fadeFrames = static_cast<int32_t>(fadeFrames);
                              found.fadeLeft = found.fadeFrames;
                          }
                          return Result::kOk;
                      });
}

// The handle stays usable until Update removes the instance, so a caller may release right after
// starting and let the sound play out.
Result SoundSystem::ReleaseInstance(InstanceHandle instance)
{
    return WithLocked(m_instances, instance.value,
                      [](Instance& found)
                      {
                          found.released = true;
                          return Result::kOk;
                      });
}

Result SoundSystem::GetInstanceState(InstanceHandle instance, PlayState* state)
{
    if (!state)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_instances, instance.value,
                      [&](Instance& found)
                      {
                          *state = found.state;
                          return Result::kOk;
                      });
}

// Includes stopped instances, and released ones that Update has not yet removed.
Result SoundSystem::GetInstanceCount(int32_t* count)
{
    if (!count)
    {
        return Result::kInvalidArgument;
    }
    ScopedLock lock(m_mutex);
    *count = m_instances.Count();
    return Result::kOk;
}

Result SoundSystem::GetSampleBytes(int64_t* bytes)
{
    if (!bytes)
    {
        return Result::kInvalidArgument;
    }
    ScopedLock lock(m_mutex);
    int64_t total = 0;
    m_banks.ForEach(
        [&](uint64_t, const Bank& bank)
        {
            for (const SoundData& sound : bank.contents.sounds)
            {
                total += static_cast<int64_t>(sound.samples.size() * sizeof(int16_t));
            }
        });
    *bytes = total;
    return Result::kOk;
}

// There is a single listener, so index 0 is the one accepted. The new position reaches playing 3D
// sounds with the next block, as gains are worked out afresh each time.
Result SoundSystem::SetListener(int32_t index, const SpatialAttributes& attributes)
{
    if (index != 0 || !IsFinite(attributes))
    {
        return Result::kInvalidArgument;
    }
    ScopedLock lock(m_mutex);
    m_listener = attributes;
    return Result::kOk;
}

Result SoundSystem::GetListener(int32_t index, SpatialAttributes* attributes)
{
    if (index != 0 || !attributes)
    {
        return Result::kInvalidArgument;
    }
    ScopedLock lock(m_mutex);
    *attributes = m_listener;
    return Result::kOk;
}

Result SoundSystem::FindBus(const char* path, BusHandle* out)
{
    if (!path || !out)
    {
        return Result::kInvalidArgument;
    }
    *out = BusHandle();
    ScopedLock lock(m_mutex);
    if (!m_initialized)
    {
        return Result::kNotInitialized;
    }
    // Looks up without adding: a misspelt path gives kNotFound, whereas FindOrAddBus would create
    // a bus.
    auto it = m_busesByPath.find(Lowered(path));
    if (it == m_busesByPath.end())
    {
        return Result::kNotFound;
    }
    out->value = it->second;
    return Result::kOk;
}

Result SoundSystem::SetBusLevel(BusHandle bus, float level)
{
    return WithLocked(m_buses, bus.value,
                      [&](Bus& found)
                      {
                          // There is no upper limit here; the mixer clamps the final sum instead.
                          if (!std::isfinite(level) || level < 0.0f)
                          {
                              return Result::kInvalidArgument;
                          }
                          found.level = level;
                          return Result::kOk;
                      });
}

Result SoundSystem::GetBusLevel(BusHandle bus, float* level)
{
    if (!level)
    {
        return Result::kInvalidArgument;
    }
    return WithLocked(m_buses, bus.value,
                      [&](Bus& found)
                      {
                          *level = found.level;
                          return Result::kOk;
                      });
}

// Works out an instance's target gains from the master level, its bus, its volume parameters and,
// for 3D events, distance and direction. The stop fade is left to MixBlock. It reads the listener
// and the bus levels without locking, so m_mutex must be held.
void SoundSystem::GainsOf(const Instance& instance, float masterLevel, float& left,
                          float& right) const
{
    const EventDescription& event = *instance.event;
    float gain = masterLevel;
    // An event on the master bus already has that level in masterLevel; multiplying again would
    // square it, turning 0.5 into 0.25.
    if (event.bus != m_masterBus)
    {
        gain *= event.bus->level;
    }
    const auto& parameters = event.data->parameters;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const BankParameter& parameter = parameters[i];
        // Each volume parameter scales the gain by its place in its range, so 5 in a range of 0 to
        // 10 halves it. A range of zero width is skipped, as it would divide by zero.
        if (parameter.role == ParameterRole::kVolume && parameter.maximum > parameter.minimum)
        {
            gain *= (instance.parameters[i] - parameter.minimum) /
                    (parameter.maximum - parameter.minimum);
        }
    }
    left = gain;
    right = gain;
    if (!event.data->is3D || gain == 0.0f)
    {
        return;
    }

    Vector3 offset = instance.spatial.position - m_listener.position;
    float distance = Length3(offset);
    float minDistance = event.data->minDistance;
    float maxDistance = event.data->maxDistance;
    float attenuation = 1.0f;
    // Full volume up to minDistance, then a straight line down to silence at maxDistance: with 1
    // and 11, a distance of 6 gives 0.5. Testing the maximum first means equal distances make a
    // hard edge and do not reach the division.
    if (distance >= maxDistance)
    {
        attenuation = 0.0f;
    }
    else if (distance > minDistance)
    {
        attenuation = (maxDistance - distance) / (maxDistance - minDistance);
    }

    // The listener's right: forward x up in a right-handed frame, up x
    // forward in a left-handed one. A sound on the listener, or a listener
    // without a usable frame, is centred.
    Vector3 rightAxis = m_rightHanded ? Cross3(m_listener.forward, m_listener.up)
                                      : Cross3(m_listener.up, m_listener.forward);
    float axisLength = Length3(rightAxis);
    float pan = 0.0f;
    if (distance > kMinDirectionLength && axisLength > kMinDirectionLength)
    {
        // The cosine of the angle between the sound and the listener's right: 1 is fully right, -1
        // fully left, 0 ahead, behind, above or below. The clamp takes off rounding that strays
        // past the ends.
        pan = std::clamp(Dot3(offset, rightAxis) / (distance * axisLength), -1.0f, 1.0f);
    }
    // Panning lowers the far side and leaves the near side at full gain, so a centred sound is not
    // weakened. A pan of 0.5 gives left 0.5 and right 1; a pan of 1 silences the left.
    left = gain * attenuation * std::min(1.0f, 1.0f - pan);
    right = gain * attenuation * std::min(1.0f, 1.0f + pan);
}

// Runs on the rendering thread and holds the lock for the whole block, so control calls take
// effect between blocks. It first gathers the active instances with their gains, then chooses the
// audible ones, and last mixes or advances each.
void SoundSystem::MixBlock(float* accumulator, int32_t frames)
{
    ScopedLock lock(m_mutex);
    float masterLevel = m_masterBus ? m_masterBus->level : 1.0f;
    m_candidates.clear();
    m_instances.ForEach(
        [&](uint64_t, Instance& instance)
        {
            if (instance.state == PlayState::kStopped)
            {
                return;
            }
            // The list size before the push is this candidate's index, which gives the slot order
            // used to break ties.
            Candidate candidate{&instance, static_cast<uint32_t>(m_candidates.size()), 0.0f, 0.0f,
                                true};
            GainsOf(instance, masterLevel, candidate.left, candidate.right);
            m_candidates.push_back(candidate);
        });
    if (static_cast<int32_t>(m_candidates.size()) > m_maxVoices)
    {
        // The loudest are heard; ties go to the earlier slot, so the choice
        // is the same on every run. (std::sort, unlike a stable sort, does
        // not allocate on the audio thread.)
        std::sort(m_candidates.begin(), m_candidates.end(),
                  [](const Candidate& a, const Candidate& b)
                  {
                      float loudA = std::max(a.left, a.right);
                      float loudB = std::max(b.left, b.right);
                      return loudA != loudB ? loudA > loudB : a.order < b.order;
                  });
        for (size_t i = static_cast<size_t>(m_maxVoices); i < m_candidates.size(); ++i)
        {
            m_candidates[i].audible = false;
        }
    }
    for (Candidate& candidate : m_candidates)
    {
        Instance& instance = *candidate.instance;
        int32_t count = frames;
        float fade = 1.0f;
        if (instance.state == PlayState::kStopping)
        {
            // A fade that ends inside this block mixes just its remaining frames, and the voice
            // adds nothing to the rest.
            count = std::min(frames, instance.fadeLeft);
            // The fade level to reach by the last of these frames; MixVoice ramps towards it. A
            // 24000-frame fade in blocks of 512 aims first for 23488/24000, about 0.98, and its
            // last block of 448 frames aims for 0.
            fade = static_cast<float>(instance.fadeLeft - count) /
                   static_cast<float>(instance.fadeFrames);
        }
        float left = candidate.left * fade;
        float right = candidate.right * fade;
        Voice& voice = instance.voice;
        // A voice counts as silent only if its previous gains were zero too. One whose target has
        // just dropped to zero is mixed for one more block, so that it ramps down instead of
        // clicking.
        bool silent = left == 0.0f && right == 0.0f && voice.primed && voice.gainLeft == 0.0f &&
                      voice.gainRight == 0.0f;
        if (!candidate.audible || silent)
        {
            // Unheard voices still move forward, so a sound that becomes audible again is where it
            // would have been, and a one-shot ends on time even when nobody hears it.
            Mixer::AdvanceVoice(voice, count);
        }
        else
        {
            Mixer::MixVoice(voice, left, right, accumulator, count);
        }
        if (instance.state == PlayState::kStopping)
        {
            instance.fadeLeft -= count;
            if (instance.fadeLeft <= 0)
            {
                instance.state = PlayState::kStopped;
            }
        }
        // A one-shot can run out while playing or in the middle of a fade; either way it is
        // stopped here, which lets Update free it once it is released.
        if (voice.finished)
        {
            instance.state = PlayState::kStopped;
        }
    }
}

} // namespace audio
