/*
 * Checks that a voyage description survives a trip through a bit stream, and that incomplete or
 * out-of-range input is contained. Written uses the class's own Write while Layout spells out the
 * same bits by hand, so comparing the two pins the format itself and not just that Write and Read
 * agree. ReadInto parses such bytes with a loader that turns file ids back into templates. The
 * fixture looks its templates up in one kit, and the tests compare pointers, so reading has to go
 * through that kit's loader.
 */
#include "game/levels/VoyageDescription.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/LevelWriters.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationTemplate.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace formats;
using fjtest::FileIdOfPath;
using fjtest::LevelKit;

std::vector<uint8_t> Written(const VoyageDescription& description)
{
    MemoryStream stream(64);
    {
        // The inner block ends the writer's life before the buffer is copied. The fixed fields
        // take 223 bits and each section 32 more, so the last byte holds only 7 bits and must have
        // reached the stream by then.
        BitStreamWriter writer(stream);
        description.Write(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// The layout written field by field, as a peer with other code would.
std::vector<uint8_t> Layout(uint16_t id, uint32_t destination, uint32_t seed,
                            const std::vector<uint32_t>& sections, bool longboat,
                            uint32_t difficulty, uint32_t progress, uint64_t mask0, uint64_t mask1)
{
    MemoryStream stream(64);
    {
        BitStreamWriter writer(stream);
        writer.WriteUInt(id, 16);
        writer.WriteUInt(destination, 32);
        writer.WriteUInt(seed, 32);
        // Six bits carry the section count, so 63 is the largest list this layout can describe.
        writer.WriteUInt(static_cast<uint32_t>(sections.size()), 6);
        for (uint32_t section : sections)
        {
            writer.WriteUInt(section, 32);
        }
        writer.WriteBool(longboat);
        writer.WriteUInt(difficulty, 4);
        writer.WriteUInt(progress, 4);
        writer.WriteBits(mask0, 64);
        writer.WriteBits(mask1, 64);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// Returns what Read reports. The caller supplies the description, so a test can fill it first and
// see what a read overwrites or leaves alone.
bool ReadInto(VoyageDescription& description, const std::vector<uint8_t>& bytes,
              ITemplateLoader& loader)
{
    MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(in);
    return description.Read(reader, loader);
}

class VoyageDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This chunk is 5 columns wide against 4 for the other one, and it alone carries a flagged
        // position, so the width test can tell which section a result came from.
        ChunkFileRecord music = fjtest::FloorChunk(5);
        music.musicPositionFlag = 1;
        music.musicPosition = Vector3(3.0f, 2.0f, 1.5f);
        kit.AddChunk("Chunks/A.chunk", fjtest::FloorChunk(4));
        kit.AddChunk("Chunks/Music.chunk", music);
        kit.Add("Destinations/Fjord.destination", BuildDestinationFile({}));
        kit.Load();
        a = kit.Chunk("DATA:Chunks\\A.chunk");
        musicChunk = kit.Chunk("DATA:Chunks\\Music.chunk");
        fjord = kit.Destination("DATA:Destinations\\Fjord.destination");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use these
        // pointers without checking them again.
        ASSERT_NE(a, nullptr);
        ASSERT_NE(musicChunk, nullptr);
        ASSERT_NE(fjord, nullptr);
    }

    LevelKit kit;
    const ChunkTemplate* a = nullptr;
    const ChunkTemplate* musicChunk = nullptr;
    const DestinationTemplate* fjord = nullptr;
};

TEST_F(VoyageDescriptionTest, BitsRoundTripAndMatchTheLayout)
{
    VoyageDescription sent;
    sent.SetSimulationId(513);
    sent.SetTemplate(fjord);
    sent.SetSeed(0xDEADBEEF);
    // The same chunk is added twice with another between, which shows that order and duplicates
    // are both kept.
    sent.AddSection(a);
    sent.AddSection(musicChunk);
    sent.AddSection(a);
    sent.SetStartsOnLongboat(true);
    sent.SetDifficulty(15);
    sent.SetProgress(9);
    // The first mask has only its highest and lowest bits set, so a value cut to 32 bits or with
    // its halves swapped would not compare equal.
    sent.SetProgressMasks(0x8000000000000001ull, 0x0123456789ABCDEFull);
    const std::vector<uint8_t> bytes = Written(sent);
    EXPECT_EQ(bytes, Layout(513, FileIdOfPath("DATA:Destinations\\Fjord.destination"), 0xDEADBEEF,
                            {a->GetFilenameId(), musicChunk->GetFilenameId(), a->GetFilenameId()},
                            true, 15, 9, 0x8000000000000001ull, 0x0123456789ABCDEFull));

    VoyageDescription got;
    ASSERT_TRUE(ReadInto(got, bytes, kit.Loader()));
    EXPECT_EQ(got.GetSimulationId(), 513);
    EXPECT_EQ(got.GetTemplate(), fjord);
    EXPECT_EQ(got.GetSeed(), 0xDEADBEEFu);
    EXPECT_EQ(got.GetSections(), sent.GetSections());
    EXPECT_TRUE(got.StartsOnLongboat());
    EXPECT_EQ(got.GetDifficulty(), 15);
    EXPECT_EQ(got.GetProgress(), 9u);
    EXPECT_EQ(got.GetProgressMask(0), 0x8000000000000001ull);
    EXPECT_EQ(got.GetProgressMask(1), 0x0123456789ABCDEFull);
    // An index past the second mask gives the second mask.
    EXPECT_EQ(got.GetProgressMask(7), 0x0123456789ABCDEFull);
}

TEST_F(VoyageDescriptionTest, ResetWritesTheEmptyForm)
{
    VoyageDescription description;
    description.SetSimulationId(9);
    description.SetTemplate(fjord);
    description.SetSeed(4);
    description.AddSection(a);
    description.SetStartsOnLongboat(true);
    description.SetDifficulty(3);
    description.SetProgress(3);
    description.SetProgressMasks(1, 2);
    description.Reset();
    // The empty form is not all zeros: difficulty and progress go back to 1, their lowest value,
    // and a missing template is written as id 0.
    EXPECT_EQ(Written(description), Layout(0, 0, 0, {}, false, 1, 1, 0, 0));
    VoyageDescription got;
    // The receiver starts with a template, so the null below proves that id 0 clears the old one
    // and does not merely leave it.
    got.SetTemplate(fjord);
    ASSERT_TRUE(ReadInto(got, Written(description), kit.Loader()));
    EXPECT_EQ(got.GetTemplate(), nullptr);
    EXPECT_TRUE(got.GetSections().empty());
}

TEST_F(VoyageDescriptionTest, WhatArrivesIsKeptInBounds)
{
    // A section whose file this peer lacks is dropped; difficulty and
    // progress of 0 are raised to 1; a cut record changes nothing.
    const std::vector<uint8_t> bytes =
        Layout(3, FileIdOfPath("DATA:Destinations\\Missing.destination"), 8,
               {FileIdOfPath("DATA:Chunks\\Nowhere.chunk"), a->GetFilenameId()}, false, 0, 0, 0, 0);
    VoyageDescription got;
    ASSERT_TRUE(ReadInto(got, bytes, kit.Loader()));
    // A destination that cannot be found leaves the template null, yet the read still succeeds.
    EXPECT_EQ(got.GetTemplate(), nullptr);
    EXPECT_EQ(got.GetSections(), std::vector<const ChunkTemplate*>{a});
    EXPECT_EQ(got.GetDifficulty(), 1);
    EXPECT_EQ(got.GetProgress(), 1u);

    VoyageDescription kept;
    kept.SetSeed(77);
    // Twelve bytes are 96 bits: 80 for id, destination and seed, 6 for the count and 10 of the
    // first section's 32. The seed of 8 is therefore complete when the data runs out, and 77
    // survives only if Read stores nothing until the whole record has been read.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 12);
    EXPECT_FALSE(ReadInto(kept, cut, kit.Loader()));
    EXPECT_EQ(kept.GetSeed(), 77u);

    // The host keeps no more sections than the count can carry.
    VoyageDescription many;
    for (int32_t i = 0; i < 70; ++i)
    {
        // The first 63 calls succeed and the last 7 return false without adding anything.
        EXPECT_EQ(many.AddSection(a), i < VoyageDescription::kMaxSections) << i;
    }
    VoyageDescription manyGot;
    ASSERT_TRUE(ReadInto(manyGot, Written(many), kit.Loader()));
    EXPECT_EQ(manyGot.GetSections().size(), 63u);
    many.SetDifficulty(0);
    // 40 does not fit in the 4 bits written for progress, so the setter caps it at 15.
    many.SetProgress(40);
    EXPECT_EQ(many.GetDifficulty(), 1);
    EXPECT_EQ(many.GetProgress(), 15u);
}

TEST_F(VoyageDescriptionTest, WidthAndTheMusicPosition)
{
    VoyageDescription description;
    EXPECT_FLOAT_EQ(description.TotalWidth(), 0.0f);
    EXPECT_EQ(description.FirstFlaggedPosition(), Vector3());
    description.AddSection(a);
    description.AddSection(musicChunk);
    description.AddSection(musicChunk);
    // 14 columns: half width 14. The first flagged section starts after 4.
    EXPECT_FLOAT_EQ(description.TotalWidth(), 14.0f);
    // Four columns count as 8 units, so the chunk's own x of 3 becomes 3 + 8 - 14 = -3, measured
    // from the middle of the row. y and z pass through, and the second flagged section, which
    // would give 7, is not used.
    EXPECT_EQ(description.FirstFlaggedPosition(), Vector3(3.0f + 8.0f - 14.0f, 2.0f, 1.5f));
}

} // namespace
