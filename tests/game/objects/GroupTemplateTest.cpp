/*
 * Loads group files through a real template loader and checks which entity templates CollectSpawns
 * appends for a difficulty, a progress value, a player count and a random generator. Groups and
 * entities share one memory archive, so the paths in a group resolve to the loader's cached
 * templates and can be compared by pointer. SetUp writes the entities; Open adds the group and
 * only then builds the archive and the loader, so expected entities can be looked up only after
 * Open.
 */
#include "game/objects/GroupTemplate.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "formats/ArchiveWriter.h"
#include "formats/EntityFileWriter.h"
#include "formats/GroupWriter.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"

namespace
{

using namespace fjtest;
using namespace formats;

const char* const kNames[] = {"Grunt", "Archer", "Brute", "Shaman", "Wolf", "Bear"};

// Gives the form used inside records and for ids. The archive entry itself is added as "Entities/"
// with a forward slash, and both must lead to the same file id.
std::string PathOf(const std::string& name)
{
    return "DATA:Entities\\" + name + ".entity";
}

class GroupTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All these files have the same content; only the path tells the entities apart.
        for (const char* name : kNames)
        {
            writer.AddStored(std::string("Entities/") + name + ".entity",
                             BuildEntityFile(EntityRecord{}));
        }
        // An entity that only enters through a wake.
        EntityRecord wake;
        // The extension of type 13 is what makes the group reader treat this entity as a wake and
        // leave it out.
        wake.extensions = {{13, TestExtensionBody(1)}};
        writer.AddStored("Entities/Portal.entity", BuildEntityFile(wake));
    }
    void TearDown() override
    {
        // The loader works with a plain pointer to the archive, so it is released before the file
        // system is shut down and before the archive goes.
        loader.reset();
        ShutdownFileSystem();
    }

    const GroupTemplate* Open(const GroupRecord& record)
    {
        // Files must be added before the archive is built on the next line, so a test that needs a
        // further file adds it before calling Open.
        writer.AddStored("Groups/Wave.group", BuildGroupFile(record));
        archive = std::make_unique<MemoryArchive>(writer.Build());
        // An ASSERT cannot be used here, because it needs a function that returns void.
        EXPECT_TRUE(archive->Init());
        loader = std::make_unique<GameTemplateLoader>(archive.get());
        // The result belongs to the loader and is valid until TearDown or the next Open. It is
        // null if the group was refused.
        return static_cast<const GroupTemplate*>(
            loader->GetTemplate(TemplateType::Group, FileIdOf("DATA:Groups\\Wave.group")));
    }

    // Needs a loader, so Open must have run. It returns the same cached pointer that the group
    // holds, which makes plain pointer comparison work.
    const EntityTemplate* Entity(const std::string& name) const
    {
        return static_cast<const EntityTemplate*>(
            loader->GetTemplate(TemplateType::Entity, FileIdOf(PathOf(name).c_str())));
    }

    std::vector<std::string> Names(const std::vector<const EntityTemplate*>& list) const
    {
        std::vector<std::string> names;
        for (const EntityTemplate* entity : list)
        {
            names.push_back(entity != nullptr ? entity->GetFileName() : "(null)");
        }
        return names;
    }

    // Declared before the loader and thus destroyed after it, so the extension kind stays
    // registered for as long as templates can be loaded.
    ScopedExtensionTemplate wakeKind{13, &CreateTestExtensionTemplate<13>};
    ArchiveWriter writer;
    std::unique_ptr<MemoryArchive> archive;
    std::unique_ptr<GameTemplateLoader> loader;
};

// An empty duo or crowd name leaves that list as the record has it by default.
GroupEntryRecord Entry(const std::string& solo, const std::string& duo = "",
                       const std::string& crowd = "")
{
    GroupEntryRecord entry;
    entry.solo = {PathOf(solo)};
    if (!duo.empty())
    {
        entry.duo = {PathOf(duo)};
    }
    if (!crowd.empty())
    {
        entry.crowd = {PathOf(crowd)};
    }
    return entry;
}

TEST_F(GroupTemplateTest, DifficultyPicksTheNearestFilledLevelAtOrBelow)
{
    GroupRecord record;
    // Levels 3 to 14 stay without entries, which leaves a gap for the search to walk down through.
    record.levels.resize(16);
    record.levels[0].entries = {Entry("Grunt")};
    record.levels[1].entries = {Entry("Archer")};
    record.levels[2].entries = {Entry("Brute")};
    record.levels[15].entries = {Entry("Bear")};
    const GroupTemplate* group = Open(record);
    ASSERT_NE(group, nullptr);

    struct Case
    {
        int32_t difficulty;
        std::vector<const EntityTemplate*> want;
    };
    // The level is the difficulty minus one, held to the last level: 2 gives level 1, and 40 would
    // give 39 but ends at 15. For 6 the search starts at level 5 and passes 4 and 3 before it
    // finds level 2. Zero and below give nothing.
    const Case cases[] = {
        {0, {}},
        {-3, {}},
        {1, {Entity("Grunt")}},
        {2, {Entity("Archer")}},
        {6, {Entity("Brute")}}, // level 5 asked for, level 2 filled
        {16, {Entity("Bear")}},
        {40, {Entity("Bear")}},
    };
    // Each filled level has a single entry, so the random pick cannot affect the result.
    Rng rng(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty);
        std::vector<const EntityTemplate*> out;
        group->CollectSpawns(c.difficulty, 0, 1, rng, out);
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(GroupTemplateTest, PlayerCountAddsTheDuoAndCrowdLists)
{
    GroupRecord record;
    record.levels.resize(1);
    record.levels[0].entries = {Entry("Grunt", "Archer", "Brute")};
    const GroupTemplate* group = Open(record);
    ASSERT_NE(group, nullptr);
    struct Case
    {
        int32_t players;
        std::vector<std::string> want;
    };
    // The lists add up instead of replacing each other: duo joins from two players, crowd from
    // three, and a fourth player changes nothing.
    const Case cases[] = {
        {1, {"Grunt"}},
        {2, {"Grunt", "Archer"}},
        {3, {"Grunt", "Archer", "Brute"}},
        {4, {"Grunt", "Archer", "Brute"}},
    };
    Rng rng(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.players << " players");
        std::vector<const EntityTemplate*> out;
        group->CollectSpawns(1, 0, c.players, rng, out);
        std::vector<const EntityTemplate*> want;
        for (const std::string& name : c.want)
        {
            want.push_back(Entity(name));
        }
        // The order counts too: solo first, then duo, then crowd.
        EXPECT_EQ(out, want);
    }

    // The list is not cleared: asking twice appends twice.
    std::vector<const EntityTemplate*> out;
    group->CollectSpawns(1, 0, 1, rng, out);
    group->CollectSpawns(1, 0, 1, rng, out);
    EXPECT_EQ(out, (std::vector<const EntityTemplate*>{Entity("Grunt"), Entity("Grunt")}));
}

TEST_F(GroupTemplateTest, EntriesArePickedByTheGenerator)
{
    GroupRecord record;
    record.levels.resize(1);
    record.levels[0].entries = {Entry("Grunt"), Entry("Archer"), Entry("Brute")};
    const GroupTemplate* group = Open(record);
    ASSERT_NE(group, nullptr);
    Rng rng(1234);
    // A second generator with the same seed predicts each pick. This holds only while
    // CollectSpawns draws exactly one number per call; one draw more or less would put the two out
    // of step.
    Rng expected(1234);
    const EntityTemplate* byIndex[] = {Entity("Grunt"), Entity("Archer"), Entity("Brute")};
    for (int32_t i = 0; i < 12; ++i)
    {
        std::vector<const EntityTemplate*> out;
        group->CollectSpawns(1, 0, 1, rng, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], byIndex[expected.Next() % 3]);
    }
}

TEST_F(GroupTemplateTest, LevelModes)
{
    struct Case
    {
        uint8_t mode;
        int32_t difficulty;
        int32_t progress;
        const char* want; // null: nothing
    };
    // Difficulty and progress are chosen to disagree. In mode 1, progress 2 gives level 1 although
    // difficulty 1 would give "Grunt"; in mode 0, difficulty 2 gives level 1 although progress is
    // 1. Mode 5 returns level 0 even with both at zero.
    const Case cases[] = {
        {1, 1, 2, "Archer"}, // progress picks
        {1, 2, 0, nullptr},  // progress 0 gives nothing
        {0, 2, 1, "Archer"}, // difficulty picks
        {5, 0, 0, "Grunt"},  // any other mode: level 0
    };
    GroupRecord record;
    record.levels.resize(2);
    record.levels[0].entries = {Entry("Grunt")};
    record.levels[1].entries = {Entry("Archer")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode});
        record.levelMode = c.mode;
        const GroupTemplate* group = Open(record);
        ASSERT_NE(group, nullptr);
        Rng rng(3);
        std::vector<const EntityTemplate*> out;
        group->CollectSpawns(c.difficulty, c.progress, 1, rng, out);
        if (c.want == nullptr)
        {
            EXPECT_TRUE(out.empty());
        }
        else
        {
            EXPECT_EQ(out, (std::vector<const EntityTemplate*>{Entity(c.want)}));
        }
        // Open adds the group under the same name each time, so every case needs an empty writer
        // with the entities written anew. The old group pointer is dead from here on.
        TearDown();
        writer = ArchiveWriter();
        SetUp();
    }
}

TEST_F(GroupTemplateTest, ReaderDropsWakesMissingEntitiesAndLaterVersions)
{
    GroupRecord record;
    record.levels.resize(4);
    GroupEntryRecord mixed = Entry("Grunt", "Wolf");
    // The wake and the entity that does not exist are placed between two good names, to show that
    // dropping them keeps the order of the rest.
    mixed.solo.push_back("DATA:Entities\\Portal.entity");
    mixed.solo.push_back("DATA:Entities\\Nobody.entity");
    mixed.solo.push_back(PathOf("Shaman"));
    GroupEntryRecord later = Entry("Bear");
    // An entry of this version keeps its place in the level but has empty lists, hence the size of
    // 2 below.
    later.version = 3;
    record.levels[0].entries = {mixed, later};
    record.levels[1].version = 2; // skipped after its byte
    record.levels[2].version = 0;
    // This level follows the skipped one, so its single entry is found only if the reader stayed
    // in step.
    record.levels[2].entries = {Entry("Brute")};
    record.levelMode = 1;
    const GroupTemplate* group = Open(record);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->levels[0].size(), 2u);
    EXPECT_EQ(group->levels[0][0].soloList,
              (std::vector<const EntityTemplate*>{Entity("Grunt"), Entity("Shaman")}));
    EXPECT_EQ(group->levels[0][0].duoList, (std::vector<const EntityTemplate*>{Entity("Wolf")}));
    EXPECT_TRUE(group->levels[0][1].soloList.empty());
    EXPECT_TRUE(group->levels[1].empty());
    ASSERT_EQ(group->levels[2].size(), 1u);
    EXPECT_EQ(group->levelMode, 1);
}

TEST_F(GroupTemplateTest, BrokenRecordsAreRefused)
{
    // An entry count far beyond the file: refused, nothing allocated.
    GroupRecord record;
    record.levels.resize(1);
    record.levels[0].entries = {Entry("Grunt")};
    auto bytes = BuildGroupFile(record);
    // The entry count of 1 becomes 0x7F000001, still a positive number, so a test for negative
    // counts alone would let it through.
    bytes[13] = 0x7F; // high byte of the entry count of level 0
    writer.AddStored("Groups/Broken.group", bytes);
    const GroupTemplate* group = Open(GroupRecord{});
    EXPECT_EQ(loader->GetTemplate(TemplateType::Group, FileIdOf("DATA:Groups\\Broken.group")),
              nullptr);
    // A group without levels spawns nothing.
    ASSERT_NE(group, nullptr);
    Rng rng(1);
    std::vector<const EntityTemplate*> out;
    // Difficulty, progress and player count are all high enough to spawn something, so the empty
    // result is due to the missing levels.
    group->CollectSpawns(1, 1, 4, rng, out);
    EXPECT_TRUE(out.empty());

    GroupTemplate defaults;
    ByteBuilder later;
    // The second value is a version that is not read. Loading stops right after it, at 4 + 1 = 5
    // bytes, and the last four bytes stay unread.
    later.I32(0).U8(3).I32(1);
    MemoryStream stream(later.Get().data(), static_cast<int32_t>(later.Get().size()));
    BinaryReader reader(stream);
    NullTemplateLoader none;
    defaults.Load(reader, none);
    EXPECT_EQ(stream.GetPosition(), 5);
    EXPECT_EQ(defaults.levelMode, 0);
}

} // namespace
