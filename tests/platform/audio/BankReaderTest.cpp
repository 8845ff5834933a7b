/*
 * Checks the bank and wave readers against bytes built in memory. BankWriter produces a sound
 * bank, a test damages it in one way, and the reader must refuse it with a reason that names the
 * damage. Changes made to finished bytes go through Reseal first, since the header's length and
 * checksum would otherwise stop the reader before the check under test. Wave files are put
 * together from Chunk, Format and Riff, which write whatever they are given, including
 * contradictory fields.
 */
#include "platform/audio/BankReader.h"

#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "formats/BankWriter.h"

namespace
{

using audio::BankContents;
using formats::BankEventDesc;
using formats::BankWriter;

// Ramp(8, -400, 100) gives -400, -300 and so on up to 300. Neighbouring samples differ, so a lost
// or swapped one shows in a comparison.
std::vector<int16_t> Ramp(int count, int16_t start, int16_t step)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < count; ++i)
    {
        samples.push_back(static_cast<int16_t>(start + i * step));
    }
    return samples;
}

// A bank with two buses, a mono and a stereo sound, and events of each kind.
BankWriter SampleBank()
{
    BankWriter writer;
    // Added first, so it gets index 0. The other bus is only named by an event and follows as
    // index 1.
    writer.AddBus("bus:/MUSIC");
    int32_t mono = writer.AddSound(formats::MakeWave(Ramp(8, -400, 100), 1, 48000));
    // Six interleaved samples in two channels make three frames, while the eight mono samples
    // above make eight.
    int32_t stereo = writer.AddSound(formats::MakeWave(Ramp(6, 1000, -1), 2, 22050));

    BankEventDesc select;
    select.path = "event:/ui/ui_main_select";
    select.bus = "bus:/UI";
    select.sound = mono;
    select.parameters = {{"strength", 0.0f, 1.0f, 1.0f, BankWriter::kRoleVolume},
                         {"pitch", -2.0f, 2.0f, 0.5f, 0}};
    writer.AddEvent(select);

    BankEventDesc row;
    row.path = "event:/music/mus_row";
    // These settings differ from those of the first event, so a reader that ignored the flags
    // would be caught by one of the two.
    row.oneShot = false;
    row.is3D = true;
    row.bus = "bus:/MUSIC";
    row.sound = stereo;
    row.minDistance = 2.0f;
    row.maxDistance = 40.0f;
    row.fadeOutMs = 250;
    writer.AddEvent(row);

    // Names neither a bus nor a sound; both must read back as -1.
    BankEventDesc snapshot;
    snapshot.path = "snapshot:/pause";
    writer.AddEvent(snapshot);
    return writer;
}

bool Read(const std::vector<uint8_t>& bytes, BankContents& out, std::string& reason)
{
    return audio::ReadBank(bytes.data(), bytes.size(), out, reason);
}

// Makes the header agree with the body again (length and checksum), so that
// a change to the body reaches the body's own checks.
void Reseal(std::vector<uint8_t>& bytes)
{
    // The body starts after a header of 16 bytes, with its length at offset 8 and its checksum at
    // 12. The buffer must hold at least those 16 bytes, or the unsigned subtraction wraps round.
    uint32_t length = static_cast<uint32_t>(bytes.size() - 16);
    uint32_t crc = Crc32(0, bytes.data() + 16, length);
    std::memcpy(bytes.data() + 8, &length, 4);
    std::memcpy(bytes.data() + 12, &crc, 4);
}

TEST(BankReaderTest, ReadsEveryFieldBack)
{
    std::vector<uint8_t> bytes = SampleBank().Build();
    BankContents bank;
    std::string reason;
    ASSERT_TRUE(Read(bytes, bank, reason)) << reason;

    EXPECT_EQ(bank.buses, (std::vector<std::string>{"bus:/MUSIC", "bus:/UI"}));
    ASSERT_EQ(bank.sounds.size(), 2u);
    EXPECT_EQ(bank.sounds[0].channels, 1);
    EXPECT_EQ(bank.sounds[0].sampleRate, 48000);
    EXPECT_EQ(bank.sounds[0].frames, 8);
    EXPECT_EQ(bank.sounds[0].samples, Ramp(8, -400, 100));
    EXPECT_EQ(bank.sounds[1].channels, 2);
    EXPECT_EQ(bank.sounds[1].sampleRate, 22050);
    EXPECT_EQ(bank.sounds[1].frames, 3);
    EXPECT_EQ(bank.sounds[1].samples, Ramp(6, 1000, -1));

    ASSERT_EQ(bank.events.size(), 3u);
    const audio::BankEvent& select = bank.events[0];
    EXPECT_EQ(select.path, "event:/ui/ui_main_select");
    // The id ignores case: the path was written in lower case, yet the mixed-case spelling must
    // hash to the same value.
    EXPECT_EQ(select.id, HashLowerCase("event:/UI/UI_Main_Select"));
    auto guid = BankWriter::GuidForPath(select.path);
    EXPECT_EQ(std::memcmp(select.guid.bytes, guid.data(), 16), 0);
    EXPECT_TRUE(select.oneShot);
    EXPECT_FALSE(select.is3D);
    // An index into bank.buses, here "bus:/UI".
    EXPECT_EQ(select.bus, 1);
    EXPECT_EQ(select.sound, 0);
    ASSERT_EQ(select.parameters.size(), 2u);
    EXPECT_EQ(select.parameters[0].name, "strength");
    EXPECT_EQ(select.parameters[0].role, audio::ParameterRole::kVolume);
    EXPECT_EQ(select.parameters[1].name, "pitch");
    // Values such as -2, 2 and 0.5 are exact in binary, so they can be compared without a
    // tolerance.
    EXPECT_EQ(select.parameters[1].minimum, -2.0f);
    EXPECT_EQ(select.parameters[1].maximum, 2.0f);
    EXPECT_EQ(select.parameters[1].defaultValue, 0.5f);
    EXPECT_EQ(select.parameters[1].role, audio::ParameterRole::kNone);

    const audio::BankEvent& row = bank.events[1];
    EXPECT_FALSE(row.oneShot);
    EXPECT_TRUE(row.is3D);
    EXPECT_EQ(row.bus, 0);
    EXPECT_EQ(row.sound, 1);
    EXPECT_EQ(row.minDistance, 2.0f);
    EXPECT_EQ(row.maxDistance, 40.0f);
    EXPECT_EQ(row.fadeOutMs, 250u);

    EXPECT_EQ(bank.events[2].path, "snapshot:/pause");
    EXPECT_EQ(bank.events[2].bus, -1);
    EXPECT_EQ(bank.events[2].sound, -1);
}

TEST(BankReaderTest, AnEmptyBankIsValid)
{
    BankContents bank;
    std::string reason;
    EXPECT_TRUE(Read(BankWriter().Build(), bank, reason)) << reason;
    EXPECT_TRUE(bank.events.empty());
}

TEST(BankReaderTest, RefusesDamagedBanksWithAReason)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Change = std::function<void(BankWriter&, BankEventDesc&)>;
    // One kind of damage: `change` may alter the writer, the event about to be added, or both, and
    // `reason` is a piece of text the refusal must contain.
    struct Case
    {
        const char* name;
        Change change;
        const char* reason;
    };
    const Case cases[] = {
        {"magic", [](BankWriter& w, BankEventDesc&) { w.SetMagic("RIFF"); }, "not a bank"},
        {"version", [](BankWriter& w, BankEventDesc&) { w.SetVersion(2); }, "version"},
        {"checksum", [](BankWriter& w, BankEventDesc&) { w.SetChecksum(1234); }, "checksum"},
        {"trailer", [](BankWriter& w, BankEventDesc&) { w.SetTrailer({0}); }, "follow"},
        {"id", [](BankWriter&, BankEventDesc& e) { e.id = 77; }, "id does not match"},
        {"flags", [](BankWriter&, BankEventDesc& e) { e.flags = 4; }, "unknown flags"},
        {"bus index", [](BankWriter&, BankEventDesc& e) { e.busIndex = 3; }, "bus"},
        {"negative bus", [](BankWriter&, BankEventDesc& e) { e.busIndex = -2; }, "bus"},
        {"sound index", [](BankWriter&, BankEventDesc& e) { e.sound = 5; }, "sound"},
        {"distances", [](BankWriter&, BankEventDesc& e) { e.maxDistance = e.minDistance; },
         "distances"},
        {"negative distance", [](BankWriter&, BankEventDesc& e) { e.minDistance = -1.0f; },
         "distances"},
        {"nan distance", [=](BankWriter&, BankEventDesc& e) { e.maxDistance = nan; },
         "not a number"},
        {"fade", [](BankWriter&, BankEventDesc& e) { e.fadeOutMs = 60001; }, "fade-out"},
        {"range",
         [](BankWriter&, BankEventDesc& e) {
             e.parameters = {{"p", 1.0f, 0.0f, 0.5f}};
         },
         "reversed"},
        {"default",
         [](BankWriter&, BankEventDesc& e) {
             // The default of 2 lies outside the range 0 to 1, which is itself in order.
             e.parameters = {{"p", 0.0f, 1.0f, 2.0f}};
         },
         "default"},
        {"role",
         [](BankWriter&, BankEventDesc& e) {
             // The last value is the role. Zero and kRoleVolume are accepted elsewhere in these
             // tests; 2 must not be.
             e.parameters = {{"p", 0, 1, 0, 2}};
         },
         "role"},
        {"zero in name", [](BankWriter&, BankEventDesc& e) { e.path = std::string("ev\0x", 4); },
         "zero byte"},
        {"long name", [](BankWriter&, BankEventDesc& e) { e.path.assign(4096, 'e'); }, "too long"},
        {"bus path", [](BankWriter& w, BankEventDesc&) { w.AddBus("music"); }, "bus:/"},
        {"duplicate guid",
         [](BankWriter& w, BankEventDesc& e)
         {
             // The twin has a path of its own, so only the GUID clashes. It borrows the one that
             // the tested event gets from its path.
             BankEventDesc twin;
             twin.path = "event:/twin";
             twin.guid = BankWriter::GuidForPath(e.path);
             w.AddEvent(twin);
         },
         "guid"},
        {"bad sound",
         [](BankWriter& w, BankEventDesc&) {
             // This sound is added second and no event uses it, so the reader has to check every
             // sound, not only those played.
             w.AddSound(formats::MakeWave({1, 2}, 1, 100));
         },
         "sample rate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BankWriter writer;
        // Gives the event a valid sound 0, so that without the change the bank would be sound and
        // the refusal can only come from the case itself.
        writer.AddSound(formats::MakeWave({1, 2, 3}, 1, 48000));
        BankEventDesc event;
        event.path = "event:/sfx/hit";
        event.sound = 0;
        // Runs before the event is added, so edits to the event still count and anything the
        // change adds comes ahead of it in the bank.
        c.change(writer, event);
        writer.AddEvent(event);
        BankContents bank;
        std::string reason;
        EXPECT_FALSE(Read(writer.Build(), bank, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // A refusal must leave the output empty, with no buses or sounds from the part that was
        // read before the damage.
        EXPECT_TRUE(bank.events.empty() && bank.sounds.empty() && bank.buses.empty());
    }
}

TEST(BankReaderTest, EveryTruncationIsRefusedWithoutReadingPastTheEnd)
{
    const std::vector<uint8_t> whole = SampleBank().Build();
    // Stops one byte short of the full size, since the whole bank is valid.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        SCOPED_TRACE(size);
        // Exactly the bytes that are left, in a buffer of their own, so the
        // address sanitizer sees any read beyond them.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + size);
        BankContents bank;
        std::string reason;
        // The header still describes the full body here, so this covers the header's checks.
        EXPECT_FALSE(Read(cut, bank, reason));
        // Below 16 bytes there is no complete header to reseal.
        if (size >= 16)
        {
            // The same cut with a header that matches: the body's own checks
            // must find it.
            Reseal(cut);
            EXPECT_FALSE(Read(cut, bank, reason));
            EXPECT_FALSE(reason.empty());
        }
    }
}

TEST(BankReaderTest, CountsLargerThanTheFileAreRefusedBeforeAllocating)
{
    // Overwrite the bus count, then the sound count (after the two buses),
    // with a huge value.
    const size_t soundCount =
        16 + 4 + (1 + std::strlen("bus:/MUSIC")) + (1 + std::strlen("bus:/UI"));
    // The second offset is 16 + 4 + 11 + 8 = 39: the header, the bus count, then the two paths
    // with one length byte ahead of each.
    for (size_t offset : {size_t{16}, soundCount})
    {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> bytes = SampleBank().Build();
        // Still positive as a signed 32-bit number, so a test for negative counts would not catch
        // it; the count has to be weighed against the size of the file.
        uint32_t huge = 0x7FFFFFF0u;
        std::memcpy(bytes.data() + offset, &huge, 4);
        // Without this the checksum would refuse the bank and the count would never be looked at.
        Reseal(bytes);
        BankContents bank;
        std::string reason;
        EXPECT_FALSE(Read(bytes, bank, reason));
        EXPECT_NE(reason.find("larger than the file"), std::string::npos) << reason;
    }
}

// Writes the four characters of the id, the payload size with its low byte first, the payload, and
// a zero byte if the payload is odd. The size leaves out that padding: 7 bytes of payload give a
// chunk of 16 bytes that states 7. The id needs at least four characters, hence the space in "fmt
// ".
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out(id, id + 4);
    uint32_t size = static_cast<uint32_t>(payload.size());
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(size >> shift));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
    {
        out.push_back(0);
    }
    return out;
}

// Builds the 16-byte format payload, low byte first, so a rate of 8000 (0x1F40) begins 40 1F. The
// bytes per second are worked out from rate and align, but align is not checked against channels
// and bits, which lets a case make them disagree.
std::vector<uint8_t> Format(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t align,
                            uint16_t bits)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
        {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(encoding, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * align, 4);
    put(align, 2);
    put(bits, 2);
    return out;
}

std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const auto& chunk : chunks)
    {
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    // The outer size covers "WAVE" and the chunks. Each chunk is already padded to an even length,
    // so no padding is added here.
    std::vector<uint8_t> out = Chunk("RIFF", body);
    return out;
}

TEST(BankReaderTest, WaveFiles)
{
    // Three 16-bit samples, 1, -1 and -32768, and one byte over. Mono gets 3 frames from the 7
    // bytes; stereo needs 4 bytes a frame and gets 1.
    const std::vector<uint8_t> pcm = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x7F};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int frames; // -1: refused
    };
    // The case with the odd chunk needs the reader to step over the padding after LIST and to
    // accept the format after the data. In the block align case two channels of 16 bits need 4
    // bytes a frame, but the format says 2.
    const Case cases[] = {
        {"mono", Riff({Chunk("fmt ", Format(1, 1, 8000, 2, 16)), Chunk("data", pcm)}), 3},
        {"stereo", Riff({Chunk("fmt ", Format(1, 2, 44100, 4, 16)), Chunk("data", pcm)}), 1},
        {"odd chunk before data, format last",
         Riff({Chunk("LIST", {1, 2, 3}), Chunk("data", pcm),
               Chunk("fmt ", Format(1, 1, 8000, 2, 16))}),
         3},
        {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, -1},
        {"8-bit", Riff({Chunk("fmt ", Format(1, 1, 8000, 1, 8)), Chunk("data", pcm)}), -1},
        {"float", Riff({Chunk("fmt ", Format(3, 1, 8000, 4, 32)), Chunk("data", pcm)}), -1},
        {"three channels", Riff({Chunk("fmt ", Format(1, 3, 8000, 6, 16)), Chunk("data", pcm)}),
         -1},
        {"block align", Riff({Chunk("fmt ", Format(1, 2, 8000, 2, 16)), Chunk("data", pcm)}), -1},
        {"rate", Riff({Chunk("fmt ", Format(1, 1, 400000, 2, 16)), Chunk("data", pcm)}), -1},
        {"short format", Riff({Chunk("fmt ", {1, 0, 1, 0}), Chunk("data", pcm)}), -1},
        {"no data", Riff({Chunk("fmt ", Format(1, 1, 8000, 2, 16))}), -1},
        {"no format", Riff({Chunk("data", pcm)}), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        audio::SoundData sound;
        std::string reason;
        bool ok = audio::ReadWave(c.bytes.data(), c.bytes.size(), sound, reason);
        EXPECT_EQ(ok, c.frames >= 0) << reason;
        if (ok)
        {
            EXPECT_EQ(sound.frames, c.frames);
            // Counts whole frames only, so the leftover bytes must be gone: the stereo case keeps
            // 2 samples of the 3 in the data.
            EXPECT_EQ(sound.samples.size(), static_cast<size_t>(c.frames * sound.channels));
            EXPECT_EQ(sound.samples[0], 1);
        }
    }

    // A data chunk that claims more than the file holds.
    std::vector<uint8_t> lying =
        Riff({Chunk("fmt ", Format(1, 1, 8000, 2, 16)), Chunk("data", pcm)});
    // The data chunk ends the file with 4 bytes of id, 4 of size, 7 of samples and 1 of padding,
    // so its size starts 12 bytes from the end. Changing the low byte from 7 to 255 makes it claim
    // far more than the 8 bytes that follow.
    lying[lying.size() - 12] = 0xFF;
    audio::SoundData sound;
    std::string reason;
    EXPECT_FALSE(audio::ReadWave(lying.data(), lying.size(), sound, reason));
    EXPECT_NE(reason.find("past its end"), std::string::npos) << reason;
}

} // namespace
