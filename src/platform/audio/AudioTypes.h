#pragma once
// Values shared by the sound system stand-in and its callers: result codes,
// handles, event ids, placement in space and the few numeric settings the
// game passes through.
//
// Every call of the stand-in returns a Result; kOk is the only success.
// DescribeResult gives the one-line text that the game writes to its log.
#include <cstdint>
#include <cstring>

#include "core/Vector.h"

namespace audio
{

enum class Result : int32_t
{
    kOk = 0,
    kInvalidHandle = 1,      // a null or stale handle
    kInvalidArgument = 2,    // a bad value (index out of range, NaN, null pointer)
    kNotInitialized = 3,     // the call needs Initialize first
    kAlreadyInitialized = 4, // the call is only allowed before Initialize
    kVersionMismatch = 5,    // the caller was built against another interface version
    kFileNotFound = 6,       // the bank file does not exist or cannot be opened
    kBadBank = 7,            // the bank file is damaged or not a bank
    kNotFound = 8,           // no event or bus with that id or path
    kTruncated = 9,          // the text did not fit the caller's buffer
    kWrongOutput = 10,       // the call does not suit the chosen output
};

// A short English description, never null ("unknown result" for values
// outside the list).
const char* DescribeResult(Result result);

// The interface version callers compile against; Create refuses others.
constexpr uint32_t kInterfaceVersion = 0x00010808;

// The 16-byte identity of an event, stable across builds of the banks.
struct Guid
{
    uint8_t bytes[16] = {};

    bool operator==(const Guid& other) const
    {
        return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
    }
    bool operator<(const Guid& other) const
    {
        return std::memcmp(bytes, other.bytes, sizeof bytes) < 0;
    }
};

// A handle names one object of one SoundSystem: a slot and the generation
// of the object in it, so a handle to an object that is gone is recognised
// as stale rather than reaching whatever took its place. 0 is no object.
template <typename Tag> struct Handle
{
    uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    bool operator==(const Handle&) const = default;
};

using BankHandle = Handle<struct BankTag>;
using EventHandle = Handle<struct EventTag>;
using InstanceHandle = Handle<struct InstanceTag>;
using BusHandle = Handle<struct BusTag>;

// Where a sound or the listener is and which way it faces. Positions in the
// game's units; forward and up need not be normalised. A listener whose
// forward and up are parallel has no left or right and hears every sound
// centred.
struct SpatialAttributes
{
    Vector3 position;
    Vector3 velocity;
    Vector3 forward{0.0f, 1.0f, 0.0f};
    Vector3 up{0.0f, 0.0f, 1.0f};
};

// A parameter of an event as the bank declares it. `name` points into the
// event's description and lives as long as its bank.
struct ParameterInfo
{
    const char* name = nullptr;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
};

enum class PlayState : int32_t
{
    kStopped = 0, // created and not started, ended by itself, or stopped
    kPlaying = 1,
    kStopping = 2, // fading out after a stop that allowed it
};

// How StopInstance ends a sound; the values are the ones callers pass.
enum class StopMode : int32_t
{
    kFadeOut = 0,
    kImmediate = 1,
};

// Speaker layouts for the software format, by the numbers callers pass.
// The mixer always renders stereo; the layout is kept for reporting.
constexpr int32_t kSpeakerLayoutDefault = 0;
constexpr int32_t kSpeakerLayoutFivePointOne = 6;
constexpr int32_t kSpeakerLayoutSevenOne = 7;

// Initialize's mixer flag: positions are in a right-handed frame (the right
// of a listener is forward x up). Without it the frame is left-handed.
constexpr uint32_t kMixerRightHanded = 4;

// Where mixed sound goes. kDevice opens the default output device through
// SDL at Initialize; kManual opens nothing and the owner pulls frames with
// Mixer::Render, which makes tests and offline rendering deterministic.
enum class OutputKind : int32_t
{
    kDevice = 0,
    kManual = 1,
};

} // namespace audio
