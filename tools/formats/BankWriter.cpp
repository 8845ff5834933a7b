/*
 * Collects sounds, buses and events, then serializes them in one pass with a checksummed header in
 * front. Build works on a finished body, because the header carries its length and CRC. Events
 * refer to buses and sounds by index, so both lists are written before the events. Build changes
 * no member and can be called again after more has been added. The Put helpers append to a byte
 * vector, lowest byte first whatever the host's order.
 */
#include "formats/BankWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/Hash.h"

namespace formats
{
namespace
{

void Put8(std::vector<uint8_t>& out, uint8_t value)
{
    out.push_back(value);
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Copies the bit pattern through memcpy, as reading a float through an integer pointer would break
// the aliasing rules.
void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(out, bits);
}

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    // Grown and copied rather than inserted: GCC 12 warns falsely about
    // inserting a few bytes into a vector that has just grown.
    size_t start = out.size();
    out.resize(start + count);
    if (count > 0)
    {
        std::memcpy(out.data() + start, bytes, count);
    }
}

// The length goes first, seven bits per byte from the low end, with the top bit set while more
// follow. A length of 300 becomes 0xAC 0x02, and an empty string is a single 0 byte.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    uint32_t length = static_cast<uint32_t>(text.size());
    while (length >= 0x80)
    {
        out.push_back(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<uint8_t>(length));
    PutBytes(out, text.data(), text.size());
}

// Changes A to Z only, so the result does not depend on the locale and bytes outside ASCII stay as
// they are.
std::string Lowered(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

std::vector<uint8_t> MakeWave(const std::vector<int16_t>& samples, int channels, int sampleRate)
{
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    PutBytes(out, "RIFF", 4);
    // The RIFF size counts everything after itself: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header, plus the samples.
    Put32(out, 36 + dataBytes);
    PutBytes(out, "WAVE", 4);
    PutBytes(out, "fmt ", 4);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame, at two bytes a sample. Stereo at 44100 Hz gives
    // 176400 and 4.
    Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    PutBytes(out, "data", 4);
    Put32(out, dataBytes);
    for (int16_t sample : samples)
    {
        Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

// Sounds are only ever appended, so a returned index stays valid for later events.
int32_t BankWriter::AddSound(std::vector<uint8_t> waveBytes)
{
    m_sounds.push_back(std::move(waveBytes));
    return static_cast<int32_t>(m_sounds.size() - 1);
}

void BankWriter::AddBus(const std::string& path)
{
    // The comparison is exact, so paths that differ in letter case count as two buses.
    if (std::find(m_buses.begin(), m_buses.end(), path) == m_buses.end())
    {
        m_buses.push_back(path);
    }
}

void BankWriter::AddEvent(BankEventDesc event)
{
    m_events.push_back(std::move(event));
}

std::array<uint8_t, 16> BankWriter::GuidForPath(const std::string& path)
{
    std::string lowered = Lowered(path);
    // Three hashes and the length fill the 16 bytes, each word lowest byte first. The first hash
    // gets the path as given and relies on HashLowerCase to fold the case; the others use the
    // lowered copy. A path of 8 characters ends in 08 00 00 00.
    uint32_t words[4] = {HashLowerCase(path.c_str()),
                         Crc32(0, lowered.data(), static_cast<uint32_t>(lowered.size())),
                         HashName(("guid:" + lowered).c_str()),
                         static_cast<uint32_t>(lowered.size())};
    std::array<uint8_t, 16> guid{};
    for (int word = 0; word < 4; ++word)
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            guid[word * 4 + byte] = static_cast<uint8_t>(words[word] >> (8 * byte));
        }
    }
    return guid;
}

std::vector<uint8_t> BankWriter::Build() const
{
    // A copy, so the buses found in events do not end up in m_buses. The list must be complete
    // before anything is written, since its count leads the body.
    std::vector<std::string> buses = m_buses;
    for (const BankEventDesc& event : m_events)
    {
        if (!event.bus.empty() && std::find(buses.begin(), buses.end(), event.bus) == buses.end())
        {
            buses.push_back(event.bus);
        }
    }

    std::vector<uint8_t> body;
    Put32(body, static_cast<uint32_t>(buses.size()));
    for (const std::string& bus : buses)
    {
        PutString(body, bus);
    }
    Put32(body, static_cast<uint32_t>(m_sounds.size()));
    for (const std::vector<uint8_t>& sound : m_sounds)
    {
        Put32(body, static_cast<uint32_t>(sound.size()));
        PutBytes(body, sound.data(), sound.size());
    }
    Put32(body, static_cast<uint32_t>(m_events.size()));
    for (const BankEventDesc& event : m_events)
    {
        PutString(body, event.path);
        // Here and below, a value set in the event replaces the computed one without any check.
        Put32(body, event.id.value_or(HashLowerCase(event.path.c_str())));
        std::array<uint8_t, 16> guid = event.guid.value_or(GuidForPath(event.path));
        PutBytes(body, guid.data(), guid.size());
        // Bit 0 marks a one-shot and bit 1 a 3D event, so an event that is both gets 3.
        uint8_t flags = static_cast<uint8_t>((event.oneShot ? 1 : 0) | (event.is3D ? 2 : 0));
        Put8(body, event.flags.value_or(flags));
        // Stays -1 for an event without a bus and is written as 0xFFFFFFFF. A named bus is always
        // found, as the loop at the top added it.
        int32_t busIndex = -1;
        if (!event.bus.empty())
        {
            busIndex = static_cast<int32_t>(std::find(buses.begin(), buses.end(), event.bus) -
                                            buses.begin());
        }
        Put32(body, static_cast<uint32_t>(event.busIndex.value_or(busIndex)));
        Put32(body, static_cast<uint32_t>(event.sound));
        PutFloat(body, event.minDistance);
        PutFloat(body, event.maxDistance);
        Put32(body, event.fadeOutMs);
        Put32(body, static_cast<uint32_t>(event.parameters.size()));
        for (const BankParameterDesc& parameter : event.parameters)
        {
            PutString(body, parameter.name);
            PutFloat(body, parameter.minimum);
            PutFloat(body, parameter.maximum);
            PutFloat(body, parameter.defaultValue);
            Put8(body, parameter.role);
        }
    }
    // Appended before the header is made, so both the length and the checksum cover it.
    PutBytes(body, m_trailer.data(), m_trailer.size());

    std::vector<uint8_t> out;
    // Cut or padded with zeros to four bytes, so the header keeps its 16 bytes with any magic:
    // "AB" is written as 41 42 00 00.
    PutBytes(out, m_magic.data(), std::min<size_t>(4, m_magic.size()));
    out.resize(4, 0);
    Put32(out, m_version);
    Put32(out, static_cast<uint32_t>(body.size()));
    // Covers the body alone; changing the magic or version leaves the checksum as it was.
    Put32(out, m_checksum.value_or(Crc32(0, body.data(), static_cast<uint32_t>(body.size()))));
    PutBytes(out, body.data(), body.size());
    return out;
}

bool BankWriter::WriteTo(const std::string& path) const
{
    std::vector<uint8_t> bytes = Build();
    // An existing file is replaced. If the path cannot be opened, the write does nothing and the
    // result is false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace formats
