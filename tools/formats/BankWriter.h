#pragma once
// Builds sound bank files ("FJBK", the format documented in
// platform/audio/BankReader.h) byte by byte, independently of the reader, and
// the WAV files inside them. Besides well-formed banks it writes broken ones
// through raw overrides, so tests can show what the reader refuses.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats
{

// A RIFF/WAVE file of 16-bit PCM holding `samples` (interleaved when stereo).
std::vector<uint8_t> MakeWave(const std::vector<int16_t>& samples, int channels, int sampleRate);

struct BankParameterDesc
{
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    // 0 none, 1 volume; written as given.
    uint8_t role = 0;
};

struct BankEventDesc
{
    std::string path;
    bool oneShot = true;
    bool is3D = false;
    // "" routes to the master bus.
    std::string bus;
    // Index of an added sound, or -1 for silence; written as given.
    int32_t sound = -1;
    float minDistance = 1.0f;
    float maxDistance = 20.0f;
    uint32_t fadeOutMs = 0;
    std::vector<BankParameterDesc> parameters;

    // Written instead of the correct values when set.
    std::optional<uint32_t> id;
    std::optional<std::array<uint8_t, 16>> guid;
    std::optional<uint8_t> flags;
    std::optional<int32_t> busIndex;
};

class BankWriter
{
public:
    static constexpr uint8_t kRoleVolume = 1;

    // Returns the sound's index.
    int32_t AddSound(std::vector<uint8_t> waveBytes);
    // A bus listed even when no event uses it. Events' buses are added on
    // their own, after the explicit ones, in order of first use.
    void AddBus(const std::string& path);
    void AddEvent(BankEventDesc event);

    // Raw overrides of the header.
    void SetMagic(const std::string& magic) { m_magic = magic; }
    void SetVersion(uint32_t version) { m_version = version; }
    void SetChecksum(uint32_t checksum) { m_checksum = checksum; }
    // Bytes appended after the last event (counted in the body length).
    void SetTrailer(std::vector<uint8_t> bytes) { m_trailer = std::move(bytes); }

    std::vector<uint8_t> Build() const;
    bool WriteTo(const std::string& path) const;

    // The guid written for an event path: the same for the same path in any
    // letter case, as an authoring tool gives one event one guid.
    static std::array<uint8_t, 16> GuidForPath(const std::string& path);

private:
    std::vector<std::vector<uint8_t>> m_sounds;
    std::vector<std::string> m_buses;
    std::vector<BankEventDesc> m_events;
    std::string m_magic = "FJBK";
    uint32_t m_version = 1;
    std::optional<uint32_t> m_checksum;
    std::vector<uint8_t> m_trailer;
};

} // namespace formats
