// The voyage record with the level code's destination templates: the
// fields the session reads, the sections a destination builds, and the
// record's bit form.
#include "session/states/VoyageRecord.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/SessionBlobWriter.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationTemplate.h"

namespace
{

TEST(VoyageRecordTest, TheLevelCodesDestinationGivesItsFieldsAndSections)
{
    SetSessionLevelHooks(nullptr);
    DestinationTemplate destination;
    destination.SetFilenameId(55);
    destination.clearsProgressFlagA = true;
    destination.clearsProgressFlagB = false;
    destination.startsOnLongboat = true;
    destination.minimumHealthFraction = 0.25f;
    destination.progressBits = 1ull << 40;
    ChunkTemplate chunk;
    chunk.SetFilenameId(66);
    destination.chunkGroups.push_back({WeightedChunkTemplate(&chunk, 1.0f)});
    const DestinationFacts facts = GetDestinationFacts(&destination);
    EXPECT_TRUE(facts.clearCoins);
    EXPECT_FALSE(facts.clearTreasures);
    EXPECT_TRUE(facts.movingStart);
    EXPECT_EQ(facts.minimumHealth, 0.25f);
    EXPECT_EQ(facts.completionMask, 1ull << 40);

    VoyageRecord record;
    record.SetTier(3);
    record.BuildDescription(&destination, 1234, 9);
    EXPECT_EQ(record.GetDestinationId(), 55u);
    EXPECT_EQ(record.GetSeed(), 1234u);
    EXPECT_EQ(record.GetSimulationId(), 9);
    EXPECT_TRUE(record.StartsOnLongboat());
    EXPECT_EQ(record.GetSections(), (std::vector<uint32_t>{66}));
    EXPECT_EQ(record.GetTier(), 3);
}

TEST(VoyageRecordTest, TheBitFormMatchesTheWriterAndAResetRecordIsAllDefaults)
{
    VoyageRecord record;
    MemoryStream stream(256);
    {
        BitStreamWriter writer(stream);
        record.Write(writer);
        writer.Flush();
    }
    formats::BitBuilder expected;
    formats::AppendVoyageRecord(expected, formats::VoyageRecordDesc{});
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()),
              expected.Bytes());
}

} // namespace
