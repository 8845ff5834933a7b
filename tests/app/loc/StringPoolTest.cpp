/*
 * Tests how a string pool reads localisation records, first from bytes in memory and then from a
 * mounted archive. The in-memory tests hand LoadBinary files built record by record, some of them
 * broken, and check which ids survive. The file fixture goes through Load with a file id and also
 * checks the font ids derived from the texts. Bad content leaves strings missing without failing
 * the load, whereas a file that cannot be read does fail it.
 */
#include "app/loc/StringPool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/ArchiveWriter.h"
#include "formats/LocFileWriter.h"
#include "support/TempDir.h"

using formats::LocFileWriter;

namespace
{
// Has to equal the text the pool returns for an id it does not hold; it also turns up inside font
// paths.
constexpr const char* kMissing = "** MISSING LOC STRING **";

StringPool LoadRecords(const std::vector<uint8_t>& file)
{
    StringPool pool;
    // The records follow the four magic bytes.
    pool.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size()) - 4, 0, 19999);
    return pool;
}

uint32_t Id(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameIdOfString(id, path);
}

TEST(StringPoolTest, KeepsIdsInRangeAndTheFirstOfDuplicates)
{
    const StringPool pool = LoadRecords(LocFileWriter()
                                            .Add(7, "A")
                                            .Add(7, "B")
                                            .Add(0, "zero")
                                            .Add(19998, "last")
                                            .Add(19999, "beyond")
                                            .Add(-1, "negative")
                                            .Add(8, "")
                                            .Build());
    EXPECT_STREQ(pool.GetString(7), "A");
    EXPECT_STREQ(pool.GetString(0), "zero");
    EXPECT_STREQ(pool.GetString(19998), "last");
    EXPECT_STREQ(pool.GetString(19999), kMissing);
    EXPECT_STREQ(pool.GetString(-1), kMissing);
    // An empty text counts as present; only HasString tells it from a missing one without
    // comparing texts.
    EXPECT_TRUE(pool.HasString(8));
    EXPECT_STREQ(pool.GetString(8), "");
    EXPECT_FALSE(pool.HasString(19999));
    // Four of the seven records remain: 0, 7, 8 and 19998. The second 7 and the ids 19999 and -1
    // are not counted.
    EXPECT_EQ(pool.GetCount(), 4u);
}

TEST(StringPoolTest, LongTextsUseAMultiByteLength)
{
    const std::string text(200, 'x');
    const std::vector<uint8_t> file = LocFileWriter().Add(5, text).Build();
    // Four magic bytes and a four-byte id put the length at offset 8. It is stored in groups of
    // seven bits, lowest first: 200 is 1 * 128 + 72, and 72 with the continuation bit 0x80 set is
    // 0xC8, followed by 0x01.
    ASSERT_EQ(file[8], 0xC8);
    ASSERT_EQ(file[9], 0x01);
    EXPECT_EQ(LoadRecords(file).GetString(5), text);
}

TEST(StringPoolTest, ARecordCutShortIsDroppedAndEndsTheFile)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Record 1 is whole each time and a broken record follows: three bytes where ten are declared,
    // half an id, length bytes that all announce another, and a length that would overflow an
    // int32 if added to the read position.
    const Case cases[] = {
        {"text shorter than its length",
         LocFileWriter().Add(1, "ok").AddWithLength(2, 10, "abc").Build()},
        {"id cut short", LocFileWriter().Add(1, "ok").AddRaw({0x02, 0x00}).Build()},
        {"length never ends",
         LocFileWriter().Add(1, "ok").AddRaw({2, 0, 0, 0, 0x80, 0x80}).Build()},
        {"huge length", LocFileWriter().Add(1, "ok").AddWithLength(2, 0x7FFFFFFF, "abc").Build()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const StringPool pool = LoadRecords(c.file);
        EXPECT_STREQ(pool.GetString(1), "ok");
        EXPECT_FALSE(pool.HasString(2));
        EXPECT_EQ(pool.GetCount(), 1u);
    }
}

TEST(StringPoolTest, StringIdsAreRawInt32s)
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    WriteStringId(writer, -5);
    WriteStringId(writer, 654);
    stream.SetPosition(0);
    BinaryReader reader(stream);
    EXPECT_EQ(ReadStringId(reader), -5);
    EXPECT_EQ(ReadStringId(reader), 654);
    // Two ids of four bytes each, with nothing stored between them.
    EXPECT_EQ(stream.GetLength(), 8);
}

class StringPoolFileTest : public testing::Test
{
protected:
    // This body runs before m_dir is destroyed, so the archive is unmounted while its folder still
    // exists.
    ~StringPoolFileTest() override { ShutdownFileSystem(); }

    void Mount(const std::vector<uint8_t>& locFile)
    {
        formats::ArchiveWriter archive;
        archive.AddStored("Loc/English/localize.dat", locFile);
        const std::string path = m_dir.File("data.torve");
        // A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_TRUE(archive.WriteTo(path));
        ASSERT_TRUE(InitFileSystemAt(path.c_str()));
    }

    fjtest::TempDir m_dir;
    // The id depends on the path alone, so it can be computed before anything is mounted.
    const uint32_t m_fileId = Id("DATA:Loc/English/localize.dat");
};

TEST_F(StringPoolFileTest, LoadsTextsAndTheFontsTheyName)
{
    Mount(LocFileWriter().Add(2, "Heading").Add(3, "Body").Add(11, "Hello").Build());
    StringPool pool;
    ASSERT_TRUE(pool.Load(m_fileId, "DATA:Fonts/"));
    EXPECT_STREQ(pool.GetString(11), "Hello");
    // A font takes its name from the text one id higher: font 1 from text 2, font 2 from text 3.
    // Font 3 finds no text, so the missing-string marker lands in its path, while 0, 10 and -1
    // give no font.
    EXPECT_EQ(pool.GetFont(0), 0u);
    EXPECT_EQ(pool.GetFont(1), Id("DATA:Fonts/Heading.font"));
    EXPECT_EQ(pool.GetFont(2), Id("DATA:Fonts/Body.font"));
    EXPECT_EQ(pool.GetFont(3), Id(std::string("DATA:Fonts/") + kMissing + ".font"));
    EXPECT_EQ(pool.GetFont(10), 0u);
    EXPECT_EQ(pool.GetFont(-1), 0u);
}

TEST_F(StringPoolFileTest, FilesWithoutMagicOrRecordsLoadNothingButSucceed)
{
    // Nothing at all, fewer bytes than the magic, the magic alone, and a wrong magic whose intact
    // record must be ignored.
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'L', 'O', 'C'},
        LocFileWriter().Build(),
        LocFileWriter().SetMagic("LOCB").Add(1, "x").Build(),
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.size());
        // Unmounts the previous round's archive before Mount writes a new one to the same path.
        ShutdownFileSystem();
        Mount(file);
        StringPool pool;
        EXPECT_TRUE(pool.Load(m_fileId, "DATA:Fonts/"));
        EXPECT_EQ(pool.GetCount(), 0u);
        EXPECT_EQ(pool.GetFont(1), Id(std::string("DATA:Fonts/") + kMissing + ".font"));
    }
}

TEST_F(StringPoolFileTest, AnUnreadableFileFailsAndSetsNothing)
{
    Mount(LocFileWriter().Add(2, "Heading").Build());
    StringPool pool;
    EXPECT_FALSE(pool.Load(Id("DATA:Loc/German/localize.dat"), "DATA:Fonts/"));
    // Zero, rather than an id built from the missing-string marker, shows that the fonts are not
    // touched when reading fails.
    EXPECT_EQ(pool.GetFont(1), 0u);
    EXPECT_STREQ(pool.GetString(2), kMissing);
}

} // namespace
