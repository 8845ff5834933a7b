// Drives the sound bank reader and its WAV reader over arbitrary bytes.
//
// Each input is read as it is, and again with the header's length and
// checksum made to agree with the body, so that mutations get past the
// checksum and reach the body's own checks. Whatever the reader accepts
// must hold together: every index in range, every sound's sample count
// matching its frames and channels.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/Hash.h"
#include "platform/audio/BankReader.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_platform_audio_bank
{

namespace
{

void CheckSound(const audio::SoundData& sound)
{
    fjtest::FuzzCheck(sound.channels == 1 || sound.channels == 2);
    fjtest::FuzzCheck(sound.sampleRate >= audio::kMinSampleRate &&
                      sound.sampleRate <= audio::kMaxSampleRate);
    fjtest::FuzzCheck(sound.samples.size() == static_cast<size_t>(sound.frames) * sound.channels);
}

void Read(const uint8_t* data, size_t size)
{
    audio::BankContents bank;
    std::string reason;
    if (!audio::ReadBank(data, size, bank, reason))
    {
        fjtest::FuzzCheck(!reason.empty());
        fjtest::FuzzCheck(bank.buses.empty() && bank.sounds.empty() && bank.events.empty());
        return;
    }
    for (const audio::SoundData& sound : bank.sounds)
    {
        CheckSound(sound);
    }
    for (const audio::BankEvent& event : bank.events)
    {
        fjtest::FuzzCheck(event.id == HashLowerCase(event.path.c_str()));
        fjtest::FuzzCheck(event.bus >= -1 && event.bus < static_cast<int32_t>(bank.buses.size()));
        fjtest::FuzzCheck(event.sound >= -1 &&
                          event.sound < static_cast<int32_t>(bank.sounds.size()));
        fjtest::FuzzCheck(event.minDistance >= 0.0f && event.maxDistance > event.minDistance);
        for (const audio::BankParameter& parameter : event.parameters)
        {
            fjtest::FuzzCheck(parameter.minimum <= parameter.defaultValue);
            fjtest::FuzzCheck(parameter.defaultValue <= parameter.maximum);
        }
    }
}

} // namespace

FJ_FUZZ_TARGET(platform_audio_bank)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    Read(data, size);

    if (size >= static_cast<size_t>(audio::kBankHeaderSize))
    {
        // A buffer of exactly the input's size, so any read past it is caught.
        std::vector<uint8_t> sealed(data, data + size);
        uint32_t length = static_cast<uint32_t>(size - audio::kBankHeaderSize);
        uint32_t crc = Crc32(0, sealed.data() + audio::kBankHeaderSize, length);
        std::memcpy(sealed.data() + 8, &length, 4);
        std::memcpy(sealed.data() + 12, &crc, 4);
        Read(sealed.data(), sealed.size());
    }

    audio::SoundData sound;
    std::string reason;
    if (audio::ReadWave(data, size, sound, reason))
    {
        CheckSound(sound);
    }
    return 0;
}

} // namespace fjfuzz_platform_audio_bank
