/*
 * Checks the binary form of a damage list: a sequence of entries followed by settings for the hit
 * as a whole. A record is turned into bytes by a separate writer, then read by DamageList, and one
 * test writes it out again to compare byte for byte. The other tests hold Read to its failure
 * rules: a bad count or list version makes it return false, while a bad entry version costs only
 * that entry.
 */
#include "game/objects/DamageList.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"
#include "formats/DamageListWriter.h"

namespace
{

using formats::BuildDamageList;
using formats::DamageListRecord;

TEST(DamageListTest, ReadsEveryFieldAndWritesTheSameBytes)
{
    DamageListRecord record;
    record.entries = {{12, 0, 10.0f, 0.5f, 7}, {2, 1, -25.0f, 0.0f, 0}};
    record.knockbackSpeed = 3.5f;
    record.breaksBlock = true;
    record.knocksDown = false;
    record.launchSpeed = 6.0f;
    record.critical = true;
    record.knockDownBounces = 2;
    const auto bytes = BuildDamageList(record);

    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    DamageList list;
    ASSERT_TRUE(list.Read(reader));
    // Reaching the end shows that no trailing field was skipped, which the field checks alone
    // would not reveal.
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].type, 12);
    EXPECT_FLOAT_EQ(list.entries[0].extra, 0.5f);
    EXPECT_EQ(list.entries[0].event, 7);
    EXPECT_EQ(list.entries[1].mode, 1);
    EXPECT_FLOAT_EQ(list.entries[1].amount, -25.0f);
    EXPECT_FLOAT_EQ(list.knockbackSpeed, 3.5f);
    EXPECT_TRUE(list.breaksBlock);
    EXPECT_FALSE(list.knocksDown);
    EXPECT_FLOAT_EQ(list.launchSpeed, 6.0f);
    EXPECT_TRUE(list.critical);
    EXPECT_EQ(list.knockDownBounces, 2);

    MemoryStream out;
    BinaryWriter writer(out);
    list.Write(writer);
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetLength()), bytes);
}

TEST(DamageListTest, CountsThatTheBytesCannotHoldAreRefusedBeforeAllocating)
{
    // These are a negative count, one larger than the two entries present, and one so large that
    // multiplying it by an entry's size in 32 bits would overflow.
    for (int32_t count : {-1, 100, std::numeric_limits<int32_t>::max()})
    {
        DamageListRecord record;
        record.entries = {{10, 0, 1.0f, 0.0f, 0}, {11, 0, 1.0f, 0.0f, 0}};
        record.count = count;
        const auto bytes = BuildDamageList(record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        DamageList list;
        // The entry put in beforehand shows that a refused count neither clears nor resizes the
        // list.
        list.entries.resize(1);
        EXPECT_FALSE(list.Read(reader)) << count;
        EXPECT_TRUE(reader.Failed());
        EXPECT_EQ(list.entries.size(), 1u) << "the list stays as it was";
    }
}

TEST(DamageListTest, WrongVersionsStopTheirOwnRecord)
{
    DamageListRecord record;
    record.version = 5;
    auto bytes = BuildDamageList(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    DamageList list;
    EXPECT_FALSE(list.Read(reader));
    // Only the version byte is consumed, and the bounce count reads 1, as nothing after the
    // version was taken in.
    EXPECT_EQ(stream.GetPosition(), 1);
    EXPECT_EQ(list.knockDownBounces, 1);

    // An entry of another version stays zeroed and only its version is read.
    DamageListRecord entryVersion;
    // The last value is the entry's own version. The 9 bounces come after the entries, so getting
    // them back shows that reading stayed in step past the refused one.
    entryVersion.entries = {{10, 0, 1.0f, 0.0f, 0, 4}};
    entryVersion.knockDownBounces = 9;
    bytes = BuildDamageList(entryVersion);
    MemoryStream stream2(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader2(stream2);
    DamageList list2;
    EXPECT_TRUE(list2.Read(reader2));
    ASSERT_EQ(list2.entries.size(), 1u);
    EXPECT_EQ(list2.entries[0].type, 0);
    EXPECT_EQ(list2.knockDownBounces, 9);
}

} // namespace
