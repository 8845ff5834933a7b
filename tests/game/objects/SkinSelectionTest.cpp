/*
 * Reads skin selection records that the format writers build and checks the resulting fields, the
 * reader's state and how far it got. Both record types start with a version byte, which Read
 * returns even when it does not know the version, so a caller can tell the two cases apart. Names
 * in the data end up as hashes.
 */
#include "game/objects/SkinSelection.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/SkinSelectionWriter.h"

namespace
{

using namespace formats;

// Holds the bytes of a record together with the stream and reader that run over them.
struct Read
{
    // Works from the member bytes, since the parameter has already been moved from when the stream
    // is set up.
    explicit Read(std::vector<uint8_t> data)
        : bytes(std::move(data)), stream(bytes.data(), static_cast<int32_t>(bytes.size())),
          reader(stream)
    {
    }
    int32_t Position() { return stream.GetPosition(); }

    // Members are initialised in the order they are declared: the stream needs the bytes and the
    // reader needs the stream, so these three must not be reordered.
    std::vector<uint8_t> bytes;
    MemoryStream stream;
    BinaryReader reader;
};

TEST(SkinSelectionTest, RandomSelectionReadsNamesAsHashes)
{
    RandomSkinSelectionRecord record;
    record.chance = 0.25f;
    record.selector = "Helmet";
    record.skins = {"Horned", "Plain", "Winged"};
    Read in(BuildRandomSkinSelection(record));
    RandomSkinSelection selection;
    EXPECT_EQ(selection.Read(in.reader), 1);
    EXPECT_FLOAT_EQ(selection.chance, 0.25f);
    EXPECT_EQ(selection.selector, HashName("Helmet"));
    EXPECT_EQ(selection.skins,
              (std::vector<uint32_t>{HashName("Horned"), HashName("Plain"), HashName("Winged")}));
    // The record is used up to its last byte, so whatever follows it in a larger file would be
    // read from the right place.
    EXPECT_EQ(in.Position(), static_cast<int32_t>(in.bytes.size()));
    EXPECT_FALSE(in.reader.Failed());
}

// Fractions outside 0 to 1 move to the nearer bound, as 1.5 does to 1, while 0.4 and the bound 1
// itself stay.
TEST(SkinSelectionTest, ThresholdFractionIsClampedToTheUnitRange)
{
    const float cases[][2] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        HealthSkinThresholdRecord record;
        record.version = 0;
        record.selector = "Body";
        record.skin = "Wounded";
        record.healthFraction = c[0];
        Read in(BuildHealthSkinThreshold(record));
        HealthSkinThreshold threshold;
        EXPECT_EQ(threshold.Read(in.reader), 0);
        EXPECT_FLOAT_EQ(threshold.healthFraction, c[1]) << c[0];
        EXPECT_EQ(threshold.selector, HashName("Body"));
        EXPECT_EQ(threshold.skin, HashName("Wounded"));
    }
}

TEST(SkinSelectionTest, UnknownVersionConsumesOnlyItsByteAndKeepsDefaults)
{
    // Followed by bytes that would read as fields if the version were taken.
    std::vector<uint8_t> bytes = BuildRandomSkinSelection({2});
    bytes.insert(bytes.end(), {0, 0, 0x80, 0x3E, 3, 'a', 'b', 'c'});
    Read random(bytes);
    RandomSkinSelection selection;
    EXPECT_EQ(selection.Read(random.reader), 2);
    EXPECT_EQ(random.Position(), 1);
    // The defaults of an unread selection: a chance of 1, no selector and no skins.
    EXPECT_FLOAT_EQ(selection.chance, 1.0f);
    EXPECT_EQ(selection.selector, 0u);
    EXPECT_TRUE(selection.skins.empty());

    // The same bytes serve the other type, which also stops after the version.
    Read health(bytes);
    HealthSkinThreshold threshold;
    EXPECT_EQ(threshold.Read(health.reader), 2);
    EXPECT_EQ(health.Position(), 1);
    EXPECT_EQ(threshold.skin, 0u);
}

TEST(SkinSelectionTest, SkinCountBeyondTheDataFailsWithoutAllocating)
{
    // Six bytes follow the count: more than six names cannot be there.
    for (int32_t count : {-1, 7, 0x7FFFFFFF})
    {
        RandomSkinSelectionRecord record;
        record.selector = "Helmet";
        record.skins = {"Plain"};
        // Replaces the count in the data, while the one name is still written after it.
        record.count = count;
        Read in(BuildRandomSkinSelection(record));
        RandomSkinSelection selection;
        selection.Read(in.reader);
        EXPECT_TRUE(in.reader.Failed()) << count;
        EXPECT_TRUE(selection.skins.empty()) << count;
        // Refused at the count, before any name is read.
        EXPECT_EQ(in.Position(), static_cast<int32_t>(in.bytes.size()) - 6) << count;
    }
}

} // namespace
