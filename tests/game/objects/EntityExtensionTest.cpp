/*
 * Covers the factory that maps numeric extension types to templates, the compact quick index some
 * types have, and the reading of an extension record. A type can be known, meaning it has a class
 * name, without being registered, and only registered types can be created. Registration is shared
 * by the whole process, so tests use scoped helpers that undo it. Reading a record builds on the
 * same factory: version byte, type byte, then a body that the created template reads.
 */
#include "game/objects/EntityExtension.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ByteBuilder.h"
#include "support/GameTestKit.h"

namespace
{

TEST(EntityExtensionTest, TheFactoryKnowsEveryTypeIdAndCreatesOnlyRegisteredOnes)
{
    const std::vector<int32_t>& known = GetKnownExtensionTypes();
    EXPECT_EQ(known.size(), 44u);
    EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
    const std::set<int32_t> knownSet(known.begin(), known.end());
    // The gaps between the game's types.
    const std::vector<std::pair<int32_t, int32_t>> unknownRanges = {
        {0, 0},   {4, 4},   {8, 8},     {11, 11},   {15, 16},   {18, 18}, {21, 21},
        {23, 79}, {81, 99}, {115, 200}, {202, 209}, {222, 300}, {-5, -1}};
    for (const auto& [from, to] : unknownRanges)
    {
        for (int32_t type = from; type <= to; ++type)
        {
            EXPECT_FALSE(IsKnownExtensionType(type)) << type;
            EXPECT_EQ(knownSet.count(type), 0u);
            // Registration must be refused for an unknown type even with a working create
            // function, or the factory could make types its own table does not list.
            EXPECT_FALSE(RegisterExtensionTemplate(type, &fjtest::CreateTestExtensionTemplate<4>))
                << type;
        }
    }
    // Nothing is built into this library, so every known type is refused
    // until its subsystem registers it.
    for (const int32_t type : known)
    {
        EXPECT_NE(GetExtensionTemplateClassName(type), nullptr);
        EXPECT_EQ(CreateExtensionTemplate(type), nullptr) << type;
    }
    EXPECT_STREQ(GetExtensionTemplateClassName(12), "ComboExtensionTemplate");
    {
        // Type 12 can be created only while this object lives; the check after the block shows
        // that the registration is gone again.
        fjtest::ScopedExtensionTemplate combo(12, &fjtest::CreateTestExtensionTemplate<12>);
        auto created = CreateExtensionTemplate(12);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->GetType(), 12);
    }
    EXPECT_EQ(CreateExtensionTemplate(12), nullptr);
}

TEST(EntityExtensionTest, QuickIndexTable)
{
    // Type 9 is known to the factory but has no quick index, so callers must be ready for
    // kNoQuickIndex.
    EXPECT_EQ(ExtensionQuickIndexFromType(9), kNoQuickIndex);
    EXPECT_EQ(ExtensionTypeFromQuickIndex(14), 1);
    EXPECT_EQ(ExtensionQuickIndexFromType(219), 0);
    EXPECT_EQ(ExtensionQuickIndexFromType(103), 17);
    for (uint32_t index = 0; index < kQuickIndexCount; ++index)
    {
        EXPECT_EQ(ExtensionQuickIndexFromType(ExtensionTypeFromQuickIndex(index)), index);
    }
    // 17 is the last index in use. Anything above gives type 0, which is not a known type and has
    // no quick index itself, so the failure stays visible in both directions.
    for (uint32_t index : {18u, 31u, 255u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(ExtensionTypeFromQuickIndex(index), 0);
    }
    EXPECT_EQ(ExtensionQuickIndexFromType(0), kNoQuickIndex);
    fjtest::TestExtensionTemplate physics(2);
    EXPECT_EQ(physics.GetQuickIndex(), 9);
}

// What one read leaves behind. The header is filled in even when no template is created, so a
// caller can see which version or type was turned down.
struct RecordRead
{
    bool created;
    ExtensionRecordHeader header;
    int32_t position;
};

RecordRead ReadRecord(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    RecordRead read{};
    read.created = ReadExtensionTemplate(reader, loader, &read.header) != nullptr;
    read.position = stream.GetPosition();
    return read;
}

TEST(EntityExtensionTest, RecordHeaders)
{
    // Type 6 stays registered for the whole test, so a failure with it below comes from the record
    // and not from the factory.
    fjtest::ScopedExtensionTemplate health(6, &fjtest::CreateTestExtensionTemplate<6>);
    const auto body = fjtest::TestExtensionBody(3);

    formats::ByteBuilder good;
    good.U8(2).U8(6).Bytes(body);
    RecordRead read = ReadRecord(good.Get());
    EXPECT_TRUE(read.created);
    EXPECT_EQ(read.position, static_cast<int32_t>(good.Get().size()));

    // Another version: exactly one byte is read.
    formats::ByteBuilder version3;
    version3.U8(3).U8(6).Bytes(body);
    read = ReadRecord(version3.Get());
    EXPECT_FALSE(read.created);
    EXPECT_EQ(read.header.version, 3);
    EXPECT_EQ(read.position, 1);

    // A known type nobody registered, and an unknown one: the body is left.
    for (uint8_t type : {7, 4})
    {
        formats::ByteBuilder unbuilt;
        unbuilt.U8(2).U8(type).Bytes(body);
        read = ReadRecord(unbuilt.Get());
        EXPECT_FALSE(read.created);
        EXPECT_EQ(read.header.type, type);
        // Both header bytes are consumed and the stream stands at the start of the body, for 7,
        // which is known but unregistered, as for 4, which is unknown.
        EXPECT_EQ(read.position, 2);
    }

    // A body cut short drops the half-read template.
    formats::ByteBuilder cut;
    cut.U8(2).U8(6).Bytes({1, 0});
    EXPECT_FALSE(ReadRecord(cut.Get()).created);
}

} // namespace
