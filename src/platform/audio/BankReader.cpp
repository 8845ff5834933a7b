/*
 * Turns a bank held in memory into buses, sounds and events, or refuses it with a short reason.
 * Control passes from the outside in: ReadBank checks the header, length and checksum, then a
 * BodyParser walks the body once from front to back, handing each embedded sound to ReadWave. The
 * tables must be read in file order, because an event's bus and sound indexes are checked against
 * tables already filled. Each count and length is compared with the bytes left before memory is
 * sized by it. The parser fills a local BankContents, which reaches the caller only when the last
 * byte has been accounted for.
 */
#include "platform/audio/BankReader.h"

#include <climits>
#include <cmath>
#include <set>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"

namespace audio
{
namespace
{

// The fewest bytes each record can take, so that a count can be checked
// against the bytes left before anything is reserved for it.
constexpr int32_t kMinBusBytes = 1;
// Only the length prefix counts here. A sound of length 0 passes the count check and is then
// refused by ReadWave.
constexpr int32_t kMinSoundBytes = 4;
// In file order: an empty path's length byte, id, guid, flags, bus, sound, two distances, fade-out
// and parameter count, 46 bytes in all. A field added to ReadEvent has to be added here too.
constexpr int32_t kMinEventBytes = 1 + 4 + 16 + 1 + 4 + 4 + 4 + 4 + 4 + 4;
// An empty name's length byte, three floats and the role: 14 bytes.
constexpr int32_t kMinParameterBytes = 1 + 4 + 4 + 4 + 1;

// The mask is 3, so a flags byte of 5 leaves 4 over and the event is refused.
constexpr uint8_t kKnownEventFlags = kBankEventOneShot | kBankEvent3D;

// Walks one bank body. The stream and the reader share one position, so BytesLeft follows every
// read. An instance serves a single Parse, since neither the position nor the reason is ever
// reset.
class BodyParser
{
public:
    BodyParser(const uint8_t* bytes, int32_t size) : m_stream(bytes, size), m_reader(m_stream) {}

    bool Parse(BankContents& out);
    const std::string& Reason() const { return m_reason; }

private:
    // Keeps the first reason given and returns false, so a check can record its failure and leave
    // in one statement.
    bool Fail(const std::string& reason)
    {
        if (m_reason.empty())
        {
            m_reason = reason;
        }
        return false;
    }
    // The subtraction stays within int32_t because ReadBank refuses bodies larger than INT32_MAX.
    int32_t BytesLeft() { return m_stream.GetLength() - m_stream.GetPosition(); }
    bool Truncated() { return m_reader.Failed(); }

    // A count that each record of which needs at least `minBytes`.
    bool ReadCount(const char* what, int32_t minBytes, int32_t& count);
    bool ReadText(const char* what, std::string& text);
    bool ReadFinite(const char* what, float& value);

    bool ReadBus(std::string& path, std::set<std::string>& seen);
    bool ReadSound(SoundData& sound);
    bool ReadEvent(BankEvent& event, const BankContents& bank, std::set<Guid>& guids);
    bool ReadParameter(BankParameter& parameter);

    MemoryStream m_stream;
    BinaryReader m_reader;
    std::string m_reason;
};

// Dividing the bytes left by the smallest record bounds the count without a multiplication that
// could overflow. With 100 bytes left and 46 per event, 2 passes and 3 is refused. The bound also
// makes the cast to int32_t lossless. A count of 0 is accepted.
bool BodyParser::ReadCount(const char* what, int32_t minBytes, int32_t& count)
{
    uint32_t raw = m_reader.ReadUInt32();
    if (Truncated())
    {
        return Fail(std::string("truncated before the ") + what + " count");
    }
    if (raw > static_cast<uint32_t>(BytesLeft() / minBytes))
    {
        return Fail(std::string("the ") + what + " count is larger than the file");
    }
    count = static_cast<int32_t>(raw);
    return true;
}

bool BodyParser::ReadText(const char* what, std::string& text)
{
    // A damaged prefix can decode to a negative number, so both ends of the range are checked
    // before the length is used as a size.
    int32_t length = m_reader.Read7BitEncodedInt();
    if (Truncated())
    {
        return Fail(std::string("truncated in ") + what);
    }
    if (length < 0 || length > kMaxBankStringLength)
    {
        return Fail(std::string(what) + " is too long");
    }
    // Must come before the resize and the read: it guarantees that the bytes exist, which is why
    // no truncation check follows ReadBytes.
    if (length > BytesLeft())
    {
        return Fail(std::string("truncated in ") + what);
    }
    text.resize(static_cast<size_t>(length));
    m_reader.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), length);
    // The length has already passed, so what this can still find is a zero byte. The reason
    // continues the sentence, as in "a bus path holds a zero byte".
    if (const char* why = CheckBankString(text))
    {
        return Fail(std::string(what) + " " + why);
    }
    return true;
}

bool BodyParser::ReadFinite(const char* what, float& value)
{
    value = m_reader.ReadSingle();
    if (Truncated())
    {
        return Fail(std::string("truncated in an event's ") + what);
    }
    // Infinity has to be stopped here, because an infinite maximum distance would satisfy
    // CheckDistances.
    if (!std::isfinite(value))
    {
        return Fail(std::string("an event's ") + what + " is not a number");
    }
    return true;
}

bool BodyParser::ReadBus(std::string& path, std::set<std::string>& seen)
{
    if (!ReadText("a bus path", path))
    {
        return false;
    }
    if (const char* why = CheckBusPath(path))
    {
        return Fail(std::string("a bus path ") + why);
    }
    // insert reports false in its second member when the path was already there. The comparison is
    // exact, so paths that differ in case count as different buses.
    if (!seen.insert(path).second)
    {
        return Fail("a bus is listed twice");
    }
    return true;
}

bool BodyParser::ReadSound(SoundData& sound)
{
    uint32_t length = m_reader.ReadUInt32();
    // Once the length is known to fit the bytes left, it also fits the int32_t that Skip takes
    // below.
    if (Truncated() || length > static_cast<uint32_t>(BytesLeft()))
    {
        return Fail("truncated in a sound");
    }
    // The sound is parsed in place: the stream is over the caller's bytes.
    const uint8_t* start = m_stream.GetBuffer() + m_stream.GetPosition();
    std::string why;
    if (!ReadWave(start, length, sound, why))
    {
        return Fail("sound " + why);
    }
    // ReadWave works on the pointer and does not move the stream, so the sound's bytes are stepped
    // over here. The skip uses the stored length, whatever ReadWave made of the chunks inside.
    m_reader.Skip(static_cast<int32_t>(length));
    return true;
}

bool BodyParser::ReadParameter(BankParameter& parameter)
{
    if (!ReadText("a parameter name", parameter.name))
    {
        return false;
    }
    if (!ReadFinite("parameter minimum", parameter.minimum) ||
        !ReadFinite("parameter maximum", parameter.maximum) ||
        !ReadFinite("parameter default", parameter.defaultValue))
    {
        return false;
    }
    int32_t role = m_reader.ReadByte();
    if (Truncated())
    {
        return Fail("truncated in a parameter");
    }
    // A range with equal ends passes, so code that divides by maximum minus minimum must allow for
    // zero.
    if (const char* why =
            CheckParameterRange(parameter.minimum, parameter.maximum, parameter.defaultValue))
    {
        return Fail(std::string("a parameter's ") + why);
    }
    // Checked before the cast, so that a number above kVolume never becomes a ParameterRole.
    if (role > static_cast<int32_t>(ParameterRole::kVolume))
    {
        return Fail("a parameter has an unknown role");
    }
    parameter.role = static_cast<ParameterRole>(role);
    return true;
}

// Reads one event, whose indexes are checked against the buses and sounds already in `bank`.
// `guids` is shared by all events of one Parse and gains this event's guid.
bool BodyParser::ReadEvent(BankEvent& event, const BankContents& bank, std::set<Guid>& guids)
{
    if (!ReadText("an event path", event.path))
    {
        return false;
    }
    event.id = m_reader.ReadUInt32();
    m_reader.ReadBytes(event.guid.bytes, sizeof event.guid.bytes);
    int32_t flags = m_reader.ReadByte();
    event.bus = m_reader.ReadInt32();
    event.sound = m_reader.ReadInt32();
    // One check covers the five reads above. It has to come before the values are judged, or a
    // short file would be reported as a wrong id.
    if (Truncated())
    {
        return Fail("truncated in an event");
    }
    // ReadText has refused zero bytes, so c_str() gives the hash the whole path and not just a
    // leading part.
    if (event.id != HashLowerCase(event.path.c_str()))
    {
        return Fail("an event's id does not match its path");
    }
    if (!guids.insert(event.guid).second)
    {
        return Fail("two events share a guid");
    }
    if ((flags & ~kKnownEventFlags) != 0)
    {
        return Fail("an event has unknown flags");
    }
    event.oneShot = (flags & kBankEventOneShot) != 0;
    event.is3D = (flags & kBankEvent3D) != 0;
    // -1 is the one negative index allowed. With an empty bus table it is the only value that
    // passes.
    if (event.bus < -1 || event.bus >= static_cast<int32_t>(bank.buses.size()))
    {
        return Fail("an event names a bus that is not in the bank");
    }
    if (event.sound < -1 || event.sound >= static_cast<int32_t>(bank.sounds.size()))
    {
        return Fail("an event names a sound that is not in the bank");
    }
    if (!ReadFinite("minimum distance", event.minDistance) ||
        !ReadFinite("maximum distance", event.maxDistance))
    {
        return false;
    }
    if (const char* why = CheckDistances(event.minDistance, event.maxDistance))
    {
        return Fail(std::string("an event's ") + why);
    }
    event.fadeOutMs = m_reader.ReadUInt32();
    if (Truncated())
    {
        return Fail("truncated in an event");
    }
    if (event.fadeOutMs > kMaxFadeOutMs)
    {
        return Fail("an event's fade-out is too long");
    }
    int32_t count = 0;
    if (!ReadCount("parameter", kMinParameterBytes, count))
    {
        return false;
    }
    // ReadCount has tied the count to the bytes left, so a damaged count cannot cause a huge
    // allocation. With 140 bytes left, at most 10 parameters are made.
    event.parameters.resize(static_cast<size_t>(count));
    for (BankParameter& parameter : event.parameters)
    {
        if (!ReadParameter(parameter))
        {
            return false;
        }
    }
    return true;
}

// Fills `out` as it goes and leaves it half filled on failure, so the caller must discard it then.
// Every failing path goes through Fail, so Reason() is never empty after false.
bool BodyParser::Parse(BankContents& out)
{
    int32_t count = 0;
    if (!ReadCount("bus", kMinBusBytes, count))
    {
        return false;
    }
    out.buses.resize(static_cast<size_t>(count));
    std::set<std::string> busPaths;
    for (std::string& bus : out.buses)
    {
        if (!ReadBus(bus, busPaths))
        {
            return false;
        }
    }

    if (!ReadCount("sound", kMinSoundBytes, count))
    {
        return false;
    }
    out.sounds.resize(static_cast<size_t>(count));
    for (SoundData& sound : out.sounds)
    {
        if (!ReadSound(sound))
        {
            return false;
        }
    }

    if (!ReadCount("event", kMinEventBytes, count))
    {
        return false;
    }
    out.events.resize(static_cast<size_t>(count));
    // Lives for the whole loop, since the guids have to be unique across events and not just
    // within one.
    std::set<Guid> guids;
    for (BankEvent& event : out.events)
    {
        if (!ReadEvent(event, out, guids))
        {
            return false;
        }
    }
    // The header length can be right while the counts describe less than the body holds. This
    // catches that case.
    if (BytesLeft() != 0)
    {
        return Fail("bytes follow the last event");
    }
    return true;
}

// Builds the value byte by byte, so it works at any alignment and on any host byte order: 0x34,
// 0x12 gives 0x1234.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift, because a top byte of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

const char* CheckBankString(const std::string& text)
{
    if (text.size() > static_cast<size_t>(kMaxBankStringLength))
    {
        return "is too long";
    }
    // A zero byte would end the text early wherever it is used as a C string, as the event hash
    // does.
    if (text.find('\0') != std::string::npos)
    {
        return "holds a zero byte";
    }
    return nullptr;
}

const char* CheckBusPath(const std::string& path)
{
    if (const char* why = CheckBankString(path))
    {
        return why;
    }
    // A path shorter than five characters compares unequal and is refused without reading past its
    // end. "bus:/" alone passes.
    if (path.compare(0, 5, "bus:/") != 0)
    {
        return "does not begin with \"bus:/\"";
    }
    return nullptr;
}

const char* CheckDistances(float minDistance, float maxDistance)
{
    // Written so that a NaN fails too.
    if (!(minDistance >= 0.0f && maxDistance > minDistance))
    {
        return "distances are out of order";
    }
    return nullptr;
}

const char* CheckParameterRange(float minimum, float maximum, float defaultValue)
{
    // Negated on purpose: any comparison with NaN is false, so a NaN bound is refused here and a
    // NaN default below.
    if (!(minimum <= maximum))
    {
        return "range is reversed";
    }
    if (!(defaultValue >= minimum && defaultValue <= maximum))
    {
        return "default is outside its range";
    }
    return nullptr;
}

// Finds the format and data chunks, checks the format, then copies the samples. `out` is reset
// first and filled only after the last check, so it stays at its defaults on failure. `reason` is
// written only on failure.
bool ReadWave(const uint8_t* bytes, size_t size, SoundData& out, std::string& reason)
{
    out = SoundData();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    {
        reason = "is not a RIFF/WAVE file";
        return false;
    }
    // The RIFF size field is not trusted: the chunks are walked within the
    // bytes the caller has.
    const uint8_t* format = nullptr;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t offset = 12;
    // `offset` never exceeds `size`, so the subtraction cannot wrap. Fewer than 8 bytes at the end
    // cannot hold a chunk header and are ignored.
    while (size - offset >= 8)
    {
        const uint8_t* chunk = bytes + offset;
        size_t chunkSize = Le32(chunk + 4);
        if (chunkSize > size - offset - 8)
        {
            reason = "has a chunk that runs past its end";
            return false;
        }
        // Chunks may come in either order, other kinds are stepped over, and a repeated chunk
        // replaces the earlier one.
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The fields read below end at byte 16 of the chunk.
            if (chunkSize < 16)
            {
                reason = "has a short format chunk";
                return false;
            }
            format = chunk + 8;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            data = chunk + 8;
            dataSize = chunkSize;
        }
        // Chunks are padded to an even size; a missing pad at the very end
        // is tolerated.
        offset += 8 + chunkSize + (chunkSize & 1);
        // Keeps the loop condition from wrapping when the pad byte is absent. With 45 bytes and a
        // 1-byte chunk at 36, the offset becomes 46 and is pulled back to 45.
        if (offset > size)
        {
            offset = size;
        }
    }
    if (!format || !data)
    {
        reason = format ? "has no data chunk" : "has no format chunk";
        return false;
    }
    uint16_t encoding = Le16(format);
    uint16_t channels = Le16(format + 2);
    uint32_t sampleRate = Le32(format + 4);
    uint16_t blockAlign = Le16(format + 12);
    uint16_t bits = Le16(format + 14);
    if (encoding != 1 || bits != 16)
    {
        reason = "is not 16-bit PCM";
        return false;
    }
    if (channels < 1 || channels > 2)
    {
        reason = "has neither 1 nor 2 channels";
        return false;
    }
    // Leaves 2 or 4 as the only values, so the division below is never by zero.
    if (blockAlign != channels * 2)
    {
        reason = "has a block alignment that does not fit its channels";
        return false;
    }
    if (sampleRate < static_cast<uint32_t>(kMinSampleRate) ||
        sampleRate > static_cast<uint32_t>(kMaxSampleRate))
    {
        reason = "has an unsupported sample rate";
        return false;
    }
    // A trailing partial frame is dropped.
    size_t frames = dataSize / blockAlign;
    // Bounds frames times channels to INT32_MAX. Zero frames are accepted and give a sound with no
    // samples.
    if (frames > static_cast<size_t>(INT32_MAX / channels))
    {
        reason = "is too long";
        return false;
    }
    out.channels = channels;
    out.sampleRate = static_cast<int32_t>(sampleRate);
    out.frames = static_cast<int32_t>(frames);
    out.samples.resize(frames * channels);
    for (size_t i = 0; i < out.samples.size(); ++i)
    {
        // The cast restores the sign: bytes FF FF become 65535 and then -1.
        out.samples[i] = static_cast<int16_t>(Le16(data + 2 * i));
    }
    return true;
}

// The checks run from cheap to costly, and each makes the next one possible: the size before the
// header fields are read, the length before the checksum.
bool ReadBank(const uint8_t* bytes, size_t size, BankContents& out, std::string& reason)
{
    out = BankContents();
    if (size < static_cast<size_t>(kBankHeaderSize) ||
        std::memcmp(bytes, kBankMagic, sizeof kBankMagic) != 0)
    {
        reason = "not a bank file";
        return false;
    }
    if (Le32(bytes + 4) != kBankVersion)
    {
        reason = "unsupported bank version";
        return false;
    }
    size_t bodySize = size - kBankHeaderSize;
    // The match must be exact. The two ways to miss it get separate reasons.
    if (Le32(bytes + 8) != bodySize)
    {
        reason = bodySize < Le32(bytes + 8) ? "truncated" : "bytes follow the bank";
        return false;
    }
    // The parser counts in int32_t, so this has to precede the cast below.
    if (bodySize > static_cast<size_t>(INT32_MAX))
    {
        reason = "too large";
        return false;
    }
    const uint8_t* body = bytes + kBankHeaderSize;
    if (Crc32(0, body, static_cast<uint32_t>(bodySize)) != Le32(bytes + 12))
    {
        reason = "checksum mismatch";
        return false;
    }
    BodyParser parser(body, static_cast<int32_t>(bodySize));
    BankContents contents;
    if (!parser.Parse(contents))
    {
        reason = parser.Reason();
        return false;
    }
    // Reached only after a complete parse. Until here `out` is the empty value set at the top.
    out = std::move(contents);
    return true;
}

} // namespace audio
