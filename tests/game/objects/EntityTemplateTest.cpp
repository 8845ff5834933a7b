/*
 * Checks how an entity template is read from a binary file and what it answers afterwards. Each
 * test fills an EntityRecord, turns it into bytes with BuildEntityFile and feeds those to an
 * EntityTemplate through the fixture's Load, so writer and reader are tested against each other.
 * The file runs in a fixed order of version, extension records, events and then the single fields,
 * and a read that stops part way leaves the later parts at their defaults. Several tests rely on
 * that order to tell where a read stopped. The extension factories registered by the fixture
 * decide which types can be read at all.
 */
#include "game/objects/EntityTemplate.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "game/objects/Stats.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

class EntityTemplateTest : public ::testing::Test
{
protected:
    // Returns the bytes the read consumed.
    int32_t Load(EntityTemplate& entityTemplate, const Bytes& bytes)
    {
        // The stream works on the caller's bytes, and its position after the read is the result.
        // That lets a test tell a file read to its end from one given up early, which the template
        // alone would not show.
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        NullTemplateLoader loader;
        entityTemplate.Load(reader, loader);
        return stream.GetPosition();
    }

    // These are fixture members so that the three factories stay registered for a whole test. A
    // type without a factory, such as 12 here, ends the read, and one of the tests below depends
    // on that.
    ScopedExtensionTemplate health{6, &CreateTestHealthTemplate};
    ScopedExtensionTemplate physics{2, &CreateTestExtensionTemplate<2>};
    ScopedExtensionTemplate visuals{1, &CreateTestExtensionTemplate<1>};
};

// Every single field set here differs from what an unread template reports (kind 0, threat class
// 1, margin 2.0, host-owned), so a field that was skipped cannot pass for one that was read. Type
// 6 is written ahead of type 1 on purpose, because the preload test checks that file order does
// not matter.
EntityRecord Full(uint8_t version)
{
    EntityRecord record;
    record.version = version;
    record.extensions = {{6, TestHealthBody(100, 1, 2, 50, {1, 1, 1, 1, 1})},
                         {1, TestExtensionBody(11)}};
    record.events = EventContainerWriter(6).Event(3, {SoundAction(0, "event:/x", true)}).Build();
    record.kind = EntityKind::Enemy;
    record.threatClass = 3;
    record.threatWeight = 4;
    record.relevanceMargin = 6.5f;
    record.replicationMode = 2;
    record.replicationPriority = 9;
    return record;
}

TEST_F(EntityTemplateTest, VersionsSixAndSeven)
{
    // The two versions differ in the replication priority: version 7 yields the 9 from the record,
    // version 6 leaves it at 0. Both must still consume the file to its last byte.
    for (uint8_t version : {6, 7})
    {
        EntityTemplate entityTemplate;
        const Bytes bytes = BuildEntityFile(Full(version));
        EXPECT_EQ(Load(entityTemplate, bytes), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(entityTemplate.GetExtensionTemplates().size(), 2u);
        EXPECT_NE(entityTemplate.GetExtensionTemplate(6), nullptr);
        EXPECT_EQ(static_cast<const TestExtensionTemplate*>(entityTemplate.GetExtensionTemplate(1))
                      ->value,
                  11);
        EXPECT_NE(entityTemplate.GetEvents().FindEvent(3), nullptr);
        EXPECT_EQ(entityTemplate.GetKind(), EntityKind::Enemy);
        EXPECT_EQ(entityTemplate.GetThreatClass(), 3);
        EXPECT_EQ(entityTemplate.GetThreatWeight(), 4);
        EXPECT_FLOAT_EQ(entityTemplate.GetRelevanceMargin(), 6.5f);
        EXPECT_EQ(entityTemplate.GetReplicationMode(), ReplicationMode::Shared);
        EXPECT_EQ(entityTemplate.GetReplicationPriority(), version == 7 ? 9 : 0);
    }
}

TEST_F(EntityTemplateTest, OtherVersionsReadOneByteAndKeepTheDefaults)
{
    for (uint8_t version : {5, 8})
    {
        EntityTemplate entityTemplate;
        // The one byte consumed is the version itself. Nothing behind it is interpreted, although
        // the record carries the same content as in the test above.
        EXPECT_EQ(Load(entityTemplate, BuildEntityFile(Full(version))), 1);
        EXPECT_TRUE(entityTemplate.GetExtensionTemplates().empty());
        EXPECT_EQ(entityTemplate.GetKind(), 0);
        EXPECT_EQ(entityTemplate.GetThreatClass(), 1);
        EXPECT_FLOAT_EQ(entityTemplate.GetRelevanceMargin(), 2.0f);
        EXPECT_EQ(entityTemplate.GetReplicationMode(), ReplicationMode::HostOwned);
    }
    EntityTemplate none;
    EntityRecord empty;
    Load(none, BuildEntityFile(empty));
    EXPECT_TRUE(none.GetExtensionTemplates().empty());
    // With no extension records, the lookup has to give null for each known type instead of a
    // stale or default template.
    for (int32_t type : GetKnownExtensionTypes())
    {
        EXPECT_EQ(none.GetExtensionTemplate(type), nullptr);
    }
}

TEST_F(EntityTemplateTest, ARecordThatCannotBeReadEndsTheFileThereKeepingWhatCameBefore)
{
    struct Case
    {
        const char* what;
        ExtensionRecord blocker;
    };
    // Three different reasons to stop: 12 has no factory in this fixture, 4 is not a known type,
    // and 6 has a factory but its record carries version 1.
    const Case cases[] = {
        {"known type not built in", {12, TestExtensionBody(0)}},
        {"unknown type", {4, TestExtensionBody(0)}},
        {"record version", {6, TestExtensionBody(0), 1}},
    };
    for (const Case& c : cases)
    {
        EntityRecord record = Full(7);
        // The blocker stands between two readable records. Type 2 before it must survive, while
        // type 1 behind it must be absent, which proves that the reader stops instead of skipping
        // the record and going on.
        record.extensions = {{2, TestExtensionBody(21)}, c.blocker, {1, TestExtensionBody(22)}};
        EntityTemplate entityTemplate;
        Load(entityTemplate, BuildEntityFile(record));
        EXPECT_NE(entityTemplate.GetExtensionTemplate(2), nullptr) << c.what;
        EXPECT_EQ(entityTemplate.GetExtensionTemplate(1), nullptr) << c.what;
        EXPECT_EQ(entityTemplate.GetExtensionTemplates().size(), 1u) << c.what;
        // Events and kind lie behind the extensions in the file, so they stay unread as well.
        EXPECT_EQ(entityTemplate.GetEvents().FindEvent(3), nullptr) << c.what;
        EXPECT_EQ(entityTemplate.GetKind(), 0) << c.what;
    }

    // An event container that stops the read stops the file too.
    EntityRecord badEvents = Full(7);
    badEvents.events =
        EventContainerWriter(6).Event(3, {EventActionWriter("ZZZZ").Base(0).Get()}).Build();
    // Both extensions come before the events and are kept; kind and threat class come after and
    // hold their defaults of 0 and 1.
    EntityTemplate stopped;
    Load(stopped, BuildEntityFile(badEvents));
    EXPECT_EQ(stopped.GetExtensionTemplates().size(), 2u);
    EXPECT_EQ(stopped.GetKind(), 0);
    EXPECT_EQ(stopped.GetThreatClass(), 1);
}

TEST_F(EntityTemplateTest, HasExtensionTemplateAnswersAsTheLookupDoes)
{
    ScopedExtensionTemplate character{
        ExtensionType::PlayableCharacter,
        &CreateTestExtensionTemplate<ExtensionType::PlayableCharacter>};
    struct Case
    {
        const char* what;
        std::vector<ExtensionRecord> extensions;
    };
    // The cases cover an empty set, sets with and without type 2, a type too large for a 64-bit
    // mask, and a read that ends early. In the last one type 1 is in the file but never loaded, so
    // both queries must deny it.
    const Case cases[] = {
        {"none", {}},
        {"physics alone", {{2, TestExtensionBody(1)}}},
        {"no physics",
         {{1, TestExtensionBody(1)}, {6, TestHealthBody(100, 1, 2, 50, {1, 1, 1, 1, 1})}}},
        {"a type above 63 too",
         {{80, TestExtensionBody(1)}, {2, TestExtensionBody(2)}, {1, TestExtensionBody(3)}}},
        {"stopped before the visuals",
         {{2, TestExtensionBody(1)}, {4, TestExtensionBody(0)}, {1, TestExtensionBody(2)}}},
    };
    for (const Case& c : cases)
    {
        EntityRecord record = Full(7);
        record.extensions = c.extensions;
        EntityTemplate entityTemplate;
        Load(entityTemplate, BuildEntityFile(record));
        for (const int32_t type : GetKnownExtensionTypes())
        {
            // The expected value comes from the lookup itself, not from a table. The two queries
            // may be implemented differently, but they have to agree for each known type.
            EXPECT_EQ(entityTemplate.HasExtensionTemplate(type),
                      entityTemplate.GetExtensionTemplate(type) != nullptr)
                << c.what << ", type " << type;
        }
        // None of these numbers occurs in a case. They probe the edges: a negative type, zero,
        // both sides of the 64 limit and a large value, where a careless shift or index would go
        // wrong.
        for (const int32_t type : {-1, 0, 63, 64, 1000})
        {
            EXPECT_FALSE(entityTemplate.HasExtensionTemplate(type)) << c.what << ", type " << type;
        }
    }
}

TEST_F(EntityTemplateTest, ALaterTemplateOfATypeReplacesTheEarlierOne)
{
    EntityRecord record = Full(7);
    record.extensions = {{1, TestExtensionBody(1)}, {1, TestExtensionBody(2)}};
    EntityTemplate entityTemplate;
    Load(entityTemplate, BuildEntityFile(record));
    // A size of 1 shows that the second record took the first one's place instead of being
    // appended; the value 2 shows which of them won.
    ASSERT_EQ(entityTemplate.GetExtensionTemplates().size(), 1u);
    EXPECT_EQ(
        static_cast<const TestExtensionTemplate*>(entityTemplate.GetExtensionTemplate(1))->value,
        2);
}

TEST_F(EntityTemplateTest, BaseStatsByKind)
{
    // The five factors land in stats 20 to 24 in order, so the third, 0.5, is expected in stat 22
    // and the fifth, 2.0, in stat 24.
    const float factors[5] = {1.0f, 0.9f, 0.5f, 1.2f, 2.0f};
    for (int32_t kind : {EntityKind::Enemy, EntityKind::Player})
    {
        EntityRecord record;
        record.kind = kind;
        record.extensions = {{6, TestHealthBody(100, 1.5f, 0.7f, 40, factors)}};
        EntityTemplate entityTemplate;
        Load(entityTemplate, BuildEntityFile(record));
        StatMap stats;
        stats.Add(StatId::MaxStamina, 3.0f); // kept: stats only ever get added
        // The factor 2.0 applies to maximum health, 100 * 2 = 200, but not to health regeneration,
        // which stays at 1.5.
        entityTemplate.BuildBaseStats(stats, 2.0f);
        EXPECT_FLOAT_EQ(stats.Get(StatId::MaxHealth, 0), 200.0f);
        EXPECT_FLOAT_EQ(stats.Get(StatId::HealthRegeneration, 0), 1.5f);
        EXPECT_FLOAT_EQ(stats.Get(22, 0), 0.5f);
        EXPECT_FLOAT_EQ(stats.Get(24, 0), 2.0f);
        EXPECT_FLOAT_EQ(stats.Get(StatId::MaxStamina, 0), 3.0f);
        if (kind == EntityKind::Player)
        {
            EXPECT_EQ(stats.GetCount(), 18);
            EXPECT_FLOAT_EQ(stats.Get(StatId::StaminaRegeneration, 0), 0.7f);
            EXPECT_FLOAT_EQ(stats.Get(43, 0), 1.0f);
            EXPECT_TRUE(stats.Has(StatId::CriticalChance));
            EXPECT_FLOAT_EQ(stats.Get(StatId::PlayerStat75, 0), 1.0f);
        }
        else
        {
            EXPECT_EQ(stats.GetCount(), 8); // 1, 5, 20-24 and 2
        }
    }
    // Base stats come from the health extension's template, so a template without one must add
    // nothing.
    EntityTemplate noHealth;
    StatMap stats;
    noHealth.BuildBaseStats(stats, 1.0f);
    EXPECT_EQ(stats.GetCount(), 0);
}

TEST_F(EntityTemplateTest, RelevanceAndPreloads)
{
    EntityTemplate entityTemplate;
    Load(entityTemplate, BuildEntityFile(Full(7)));
    EntityRecord narrow;
    EntityTemplate margin2;
    Load(margin2, BuildEntityFile(narrow));
    // The range is widened by the margin of 2 at both ends. 11 - 2 = 9 lets 10 in, 12.5 - 2 = 10.5
    // keeps it out, and 8 + 2 = 10 is met exactly, so the upper end is inclusive.
    EXPECT_TRUE(margin2.IsRelevant(10.0f, 11.0f, 30.0f));
    EXPECT_FALSE(margin2.IsRelevant(10.0f, 12.5f, 30.0f));
    EXPECT_TRUE(margin2.IsRelevant(10.0f, -5.0f, 8.0f));

    // The journal is shared by the test extensions, so earlier entries must go before the calls
    // are compared. The expected order is ascending by type, although the file lists 6 before 1.
    Journal().clear();
    RecordingRenderBuffer buffer;
    entityTemplate.CollectPreloads(ObjectId(1), buffer, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"1:CollectPreloads", "6:CollectPreloads"}));
    EXPECT_TRUE(buffer.Commands().empty()); // the events' resources are not collected here
}

} // namespace
