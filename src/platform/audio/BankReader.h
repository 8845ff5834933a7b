#pragma once
// The bank file: the sound events of the game and the sounds they play.
//
// A bank is outside input. ReadBank checks all of it before anything is
// kept: a bank that is damaged anywhere is refused whole, with a reason.
//
// Layout, little-endian throughout:
//
//   header (16 bytes)
//     char[4]  "FJBK"
//     u32      format version, 1
//     u32      body length in bytes: everything after the header, exactly
//     u32      CRC-32 (zlib's) of the body
//   body
//     u32      bus count, then per bus its path ("bus:/SFX")
//     u32      sound count, then per sound
//                u32    byte length, then that many bytes: a whole RIFF/WAVE
//                       file of 16-bit PCM, 1 or 2 channels, 1000 to 192000 Hz
//     u32      event count, then per event
//                string path, in full ("event:/ui/select"; other kinds such
//                       as "snapshot:/..." are allowed and are events too)
//                u32    id: HashLowerCase of the path, so the game's 32-bit
//                       name for the event can be checked against the bank
//                u8[16] guid, unique within the bank
//                u8     flags: 1 one-shot (else it loops until stopped),
//                       2 positioned in 3D (else 2D); other bits are 0
//                i32    bus index into the bus table, -1 for the master bus
//                i32    sound index into the sound table, -1 for silence
//                f32    3D distance where attenuation starts (>= 0)
//                f32    3D distance where the sound is silent (> the first)
//                u32    fade-out time in milliseconds (<= 60000)
//                u32    parameter count, then per parameter
//                         string name
//                         f32 minimum, f32 maximum (>= minimum),
//                         f32 default (within the range)
//                         u8  role: 0 none, 1 the value scales the volume
//                             ((value - minimum) / (maximum - minimum))
//     nothing follows the last event
//
// A string is a 7-bit encoded byte length and that many bytes, at most 4095,
// with no zero byte among them. Bus paths are unique within a bank; floats
// are finite.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"

namespace audio
{

constexpr char kBankMagic[4] = {'F', 'J', 'B', 'K'};
constexpr uint32_t kBankVersion = 1;
constexpr int32_t kBankHeaderSize = 16;
constexpr int32_t kMaxBankStringLength = 4095;
constexpr uint32_t kMaxFadeOutMs = 60000;
constexpr int32_t kMinSampleRate = 1000;
constexpr int32_t kMaxSampleRate = 192000;

constexpr uint8_t kBankEventOneShot = 1;
constexpr uint8_t kBankEvent3D = 2;

enum class ParameterRole : uint8_t
{
    kNone = 0,
    kVolume = 1,
};

struct BankParameter
{
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    ParameterRole role = ParameterRole::kNone;
};

// Decoded PCM: `frames` frames of `channels` interleaved samples.
struct SoundData
{
    int32_t channels = 1;
    int32_t sampleRate = 48000;
    int32_t frames = 0;
    std::vector<int16_t> samples;
};

struct BankEvent
{
    std::string path;
    uint32_t id = 0;
    Guid guid;
    bool oneShot = true;
    bool is3D = false;
    int32_t bus = -1;
    int32_t sound = -1;
    float minDistance = 1.0f;
    float maxDistance = 20.0f;
    uint32_t fadeOutMs = 0;
    std::vector<BankParameter> parameters;
};

struct BankContents
{
    std::vector<std::string> buses;
    std::vector<SoundData> sounds;
    std::vector<BankEvent> events;
};

// The rules a bank's values keep. The reader refuses a bank that breaks one,
// and whatever writes banks checks with the same functions, so that it never
// writes a bank the game refuses. Each returns null when the value keeps the
// rule, else the reason in a few words.
//
// A string: at most kMaxBankStringLength bytes, no zero byte.
const char* CheckBankString(const std::string& text);
// A bus path: a string that begins with "bus:/".
const char* CheckBusPath(const std::string& path);
// An event's 3D distances: 0 <= minimum < maximum.
const char* CheckDistances(float minDistance, float maxDistance);
// A parameter: minimum <= maximum, default within the range.
const char* CheckParameterRange(float minimum, float maximum, float defaultValue);

// Reads a whole bank. On success `out` holds it; on failure `out` is left
// empty and `reason` says what was wrong, in a few words.
bool ReadBank(const uint8_t* bytes, size_t size, BankContents& out, std::string& reason);

// Reads one RIFF/WAVE file of 16-bit PCM (the sounds inside a bank).
bool ReadWave(const uint8_t* bytes, size_t size, SoundData& out, std::string& reason);

} // namespace audio
