/*
 * Checks the archive-backed file system and the registry that maps 32-bit ids back to normalised
 * paths. ArchiveWriter builds small archives, valid or deliberately wrong, in a temporary
 * directory; the fixture opens them through InitFileSystemAt, and tests then read by id and look
 * at the log. The file system object and the registry are global, so both are shut down around
 * each test and between cases that need a fresh start. Damage is handled in three ways here: a bad
 * directory refuses the archive, a record with impossible fields counts as absent, and a bad
 * payload fails only its own read.
 */
#include "core/ConsoleFileSystem.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/FreadFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "formats/ArchiveWriter.h"
#include "formats/ByteBuilder.h"
#include "support/TempDir.h"

namespace
{

using formats::ArchiveWriter;
using formats::BytesOf;

// Besides hashing, GetFilenameId registers the path, so calling this changes what GetFilenameById
// and ListFiles can find. Tests that check that a name is not registered use HashName instead.
uint32_t Id(const char* path)
{
    uint32_t id = 0xDEADBEEF;
    return GetFilenameId(id, path);
}

std::string Text(const FileData& file)
{
    // The explicit length keeps zero bytes in the text, which the zero-fill check relies on.
    return std::string(reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size));
}

int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after a match, so overlapping matches would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// Every case starts with no file system and an empty registry, and can read
// back what was logged.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An earlier test may have left a file system or registered names behind, and leftover
        // names would show up in ListFiles with its last argument true.
        ShutdownFileSystem();
        ResetLogForTesting();
        m_logPath = m_dir.File("Log.txt");
        OpenLogFile(m_logPath.c_str(), kLogAlways, kLogAll);
    }
    void TearDown() override
    {
        ShutdownFileSystem();
        ResetLogForTesting();
    }

    bool Init(const ArchiveWriter& writer)
    {
        std::string path = m_dir.File("data.torve");
        EXPECT_TRUE(writer.WriteTo(path));
        return InitFileSystemAt(path.c_str());
    }
    // Takes finished bytes instead of a writer, for archives that were cut short after being
    // built.
    bool InitBytes(const std::vector<uint8_t>& bytes)
    {
        std::string path = m_dir.File("data.torve");
        EXPECT_TRUE(formats::WriteFile(path, bytes));
        return InitFileSystemAt(path.c_str());
    }
    // Reads a file by path; "" when it cannot be read.
    static bool Read(const char* path, std::string& out)
    {
        FileData file;
        // On failure out keeps its old content, so callers must go by the return value.
        if (!GetFileSystem()->ReadFile(Id(path), file))
        {
            return false;
        }
        // owned means that the buffer was handed over to the caller, who has to release it with
        // delete[].
        EXPECT_TRUE(file.owned);
        out = Text(file);
        delete[] file.data;
        return true;
    }
    std::string LogText() const
    {
        auto bytes = formats::ReadFile(m_logPath);
        return std::string(bytes.begin(), bytes.end());
    }

    fjtest::TempDir m_dir;
    std::string m_logPath;
};

// --- Filename ids -----------------------------------------------------------

TEST_F(FileSystemTest, IdsIgnoreCaseAndSlashKindAndWorkWithoutAFileSystem)
{
    // The registry does not depend on an open archive, so ids can be made before Init.
    ASSERT_EQ(GetFileSystem(), nullptr);
    uint32_t id = Id("data:UI\\Textures\\loading_shield.png");
    EXPECT_EQ(id, Id("DATA:ui/textures/LOADING_SHIELD.PNG"));
    // A path is normalised before it is hashed: a-z become upper case and backslashes become
    // slashes. Hashing the already normalised spelling therefore gives the same id.
    EXPECT_EQ(id, HashName("DATA:UI/TEXTURES/LOADING_SHIELD.PNG"));
    ASSERT_NE(ConsoleFileSystem::GetFilenameById(id), nullptr);
    EXPECT_STREQ(ConsoleFileSystem::GetFilenameById(id), "DATA:UI/TEXTURES/LOADING_SHIELD.PNG");

    // Only a-z change: other bytes, including non-ASCII ones, stay as they are.
    uint32_t other = Id("data:\xC3\xA4_x");
    EXPECT_STREQ(ConsoleFileSystem::GetFilenameById(other), "DATA:\xC3\xA4_X");

    uint32_t viaString = 0;
    EXPECT_EQ(GetFilenameIdOfString(viaString, std::string("data:ui/textures/loading_shield.png")),
              id);
    EXPECT_EQ(FilenameIdOf("Data:UI/Textures\\Loading_Shield.png"), id);
    EXPECT_EQ(FilenameIdOf(""), 0u);
    EXPECT_EQ(FilenameIdOf(nullptr), 0u);
}

TEST_F(FileSystemTest, OnlyTheFirst256CharactersCount)
{
    // 5 + 295 makes 300 characters. The path is cut to 256 before it is hashed and registered, so
    // two paths that differ only after that point share one id.
    std::string longPath = "DATA:" + std::string(295, 'A');
    ASSERT_EQ(longPath.size(), 300u);
    std::string first256 = longPath.substr(0, 256);
    uint32_t id = Id(longPath.c_str());
    EXPECT_EQ(id, Id(first256.c_str()));
    EXPECT_EQ(std::string(ConsoleFileSystem::GetFilenameById(id)), first256);
}

TEST_F(FileSystemTest, AnEmptyPathIsZeroAndNeverRegistered)
{
    // Zero stands for no file, so it must not be given a name.
    EXPECT_EQ(Id(""), 0u);
    EXPECT_EQ(Id(nullptr), 0u);
    EXPECT_EQ(ConsoleFileSystem::GetFilenameById(0), nullptr);
    // Init is meant to fail here; it still leaves an object behind, which ListFiles needs.
    ASSERT_FALSE(InitFileSystemAt(m_dir.File("missing").c_str()));
    // Starts with two entries to show that ListFiles replaces the content of the vector instead of
    // appending to it.
    std::vector<uint32_t> all{1, 2};
    GetFileSystem()->ListFiles("", all, true);
    EXPECT_TRUE(all.empty());
}

TEST_F(FileSystemTest, TheFirstNameOfAnIdStays)
{
    // "AA" and "B\"" hash alike: 65 * 31 + 65 == 66 * 31 + 34.
    uint32_t first = Id("AA");
    // Both sums are 2080, so the second path gets the id of the first, but the lookup keeps
    // returning the first name.
    EXPECT_EQ(Id("B\""), first);
    EXPECT_STREQ(ConsoleFileSystem::GetFilenameById(first), "AA");
}

TEST_F(FileSystemTest, FilenameIdsThroughReadersAndWriters)
{
    // Values are read back in the order they were written. Filename ids travel as path strings, so
    // they are normalised and hashed again on reading; raw ids travel as plain 32-bit numbers.
    MemoryStream stream;
    BinaryWriter writer(stream);
    writer.WriteString("data:a\\b.txt");
    writer.WriteString("");
    writer.WriteUInt32(0x12345678);
    // Registers the name that WriteFilenameOfId looks up next; for an id without a name it writes
    // an empty string.
    uint32_t id = Id("DATA:A/B.TXT");
    WriteFilenameOfId(writer, id);
    WriteFilenameOfId(writer, 0xFEEDFACE); // never registered
    WriteRawFilenameId(writer, 0xCAFEF00D);

    // Reader and writer share one stream, so it has to be rewound before reading.
    stream.SetPosition(0);
    BinaryReader reader(stream);
    uint32_t out = 1;
    EXPECT_EQ(ReadFilenameId(out, reader), id);
    EXPECT_EQ(ReadFilenameId(out, reader), 0u);
    // Reads the number written by WriteUInt32, which shows that a raw id is stored as just those
    // four bytes.
    EXPECT_EQ(ReadRawFilenameId(out, reader), 0x12345678u);
    EXPECT_EQ(reader.ReadString(), "DATA:A/B.TXT");
    EXPECT_EQ(reader.ReadString(), "");
    EXPECT_EQ(reader.ReadUInt32(), 0xCAFEF00Du);
    EXPECT_FALSE(reader.Failed());
    // Being exactly at the end shows that no write added bytes that the matching read did not
    // take.
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FileSystemTest, ShutdownEmptiesTheRegistryAndIsSafeWithoutAFileSystem)
{
    uint32_t id = Id("DATA:X");
    // SetUp has already shut everything down, so this is a shutdown without a file system; it must
    // still succeed and drop the name just registered.
    EXPECT_TRUE(ShutdownFileSystem());
    EXPECT_EQ(ConsoleFileSystem::GetFilenameById(id), nullptr);
    EXPECT_EQ(GetFileSystem(), nullptr);
}

// --- Reading the archive ----------------------------------------------------

TEST_F(FileSystemTest, ReadsStoredAndZlibEntries)
{
    std::string big(5000, 'z');
    ArchiveWriter writer;
    writer.AddStored("UI\\Textures\\a.png", BytesOf("stored bytes"));
    writer.AddCompressed("Templates\\b.tpl", BytesOf(big));
    // Entries of length zero must read successfully as empty text, which is different from a
    // missing file, whether they are stored or compressed.
    writer.AddStored("empty.bin", {});
    writer.AddCompressed("empty.z", {});
    ASSERT_TRUE(Init(writer));
    EXPECT_EQ(CountOccurrences(LogText(), "L0-FileSystem: Initialized File System...\n"), 1);

    // Archive names are registered with "DATA:" in front, normalised.
    uint32_t a = Id("DATA:ui/textures/A.PNG");
    EXPECT_STREQ(ConsoleFileSystem::GetFilenameById(a), "DATA:UI/TEXTURES/A.PNG");

    ConsoleFileSystem& fs = *GetFileSystem();
    std::string text;
    ASSERT_TRUE(Read("DATA:UI/Textures/a.png", text));
    EXPECT_EQ(text, "stored bytes");
    ASSERT_TRUE(Read("DATA:Templates/b.tpl", text));
    EXPECT_EQ(text, big);
    ASSERT_TRUE(Read("DATA:empty.bin", text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(Read("DATA:empty.z", text));
    EXPECT_EQ(text, "");

    EXPECT_TRUE(fs.Exists(a));
    EXPECT_FALSE(fs.Exists(Id("DATA:nothing")));
    // A stored entry reports 0 although it holds 12 bytes: the size is kept only for zlib entries,
    // and -1 means that there is no such entry.
    EXPECT_EQ(fs.GetUncompressedSize(a), 0);
    EXPECT_EQ(fs.GetUncompressedSize(Id("DATA:Templates/b.tpl")), 5000);
    EXPECT_EQ(fs.GetUncompressedSize(Id("DATA:nothing")), -1);

    FileData untouched;
    // 77 is a marker: a failed ReadFile must leave the caller's FileData as it was.
    untouched.size = 77;
    EXPECT_FALSE(fs.ReadFile(Id("DATA:nothing"), untouched));
    EXPECT_EQ(untouched.size, 77);
    EXPECT_EQ(untouched.data, nullptr);
}

TEST_F(FileSystemTest, AWrongMagicIsReportedOnceAndInitFails)
{
    // These differ in the first byte, in the last byte and in case, so the comparison has to cover
    // both ends and be exact.
    const std::vector<std::string> magics = {"XVFA", "TVFB", "tvfa"};
    for (const std::string& magic : magics)
    {
        SCOPED_TRACE(magic);
        ArchiveWriter writer;
        writer.SetMagic(magic);
        writer.AddStored("a", BytesOf("x"));
        // Emptied on each pass so that the counts below cover one archive only.
        formats::WriteFile(m_logPath, {});
        EXPECT_FALSE(Init(writer));
        std::string log = LogText();
        EXPECT_EQ(CountOccurrences(log, "L0-FileSystem: Unrecognized File Header\n"), 1) << log;
        EXPECT_EQ(CountOccurrences(log, "L0-FileSystem: Failed to initialize File System...\n"), 1);
        // The object exists until shutdown, even after a failed Init, and
        // tells the program that the archive it found is damaged, not
        // missing.
        ASSERT_NE(GetFileSystem(), nullptr);
        EXPECT_TRUE(GetFileSystem()->IsDamaged());
    }
    // A file shorter than the magic.
    formats::WriteFile(m_logPath, {});
    // Two bytes cannot hold the magic, and this has to end in the same report as a wrong one.
    EXPECT_FALSE(InitBytes(BytesOf("TV")));
    EXPECT_EQ(CountOccurrences(LogText(), "Unrecognized File Header"), 1);
    EXPECT_TRUE(GetFileSystem()->IsDamaged());
}

TEST_F(FileSystemTest, AMissingArchiveFailsInit)
{
    EXPECT_FALSE(InitFileSystemAt(m_dir.File("nowhere/data.torve").c_str()));
    EXPECT_EQ(CountOccurrences(LogText(), "Failed to initialize File System..."), 1);
    EXPECT_EQ(CountOccurrences(LogText(), "Unrecognized File Header"), 0);
    ASSERT_NE(GetFileSystem(), nullptr);
    // A missing archive is not a damaged one; a program can use the difference to tell the user
    // what is wrong.
    EXPECT_FALSE(GetFileSystem()->IsDamaged());
}

TEST_F(FileSystemTest, InitFileSystemLooksNextToTheExecutable)
{
    char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    // SDL returns the directory with a trailing separator, so the file name can be appended
    // directly. The string belongs to the caller and is released with SDL_free.
    std::string beside = std::string(base) + "data.torve";
    SDL_free(base);
    // With an archive in that place Init could succeed, and the failure expected below would prove
    // nothing.
    if (formats::FileExists(beside))
    {
        GTEST_SKIP() << "an archive lies beside the test executable";
    }
    EXPECT_FALSE(InitFileSystem());
    EXPECT_EQ(CountOccurrences(LogText(), "Failed to initialize File System..."), 1);
}

TEST_F(FileSystemTest, AnEmptyArchiveInitialisesAndReadsNothing)
{
    ArchiveWriter writer;
    // A directory with no entries is valid; only the reads fail, including the one for the empty
    // path with id 0.
    ASSERT_TRUE(Init(writer));
    std::string text;
    EXPECT_FALSE(Read("DATA:a", text));
    EXPECT_FALSE(Read("", text));
    std::vector<uint32_t> ids;
    GetFileSystem()->ListFiles(".PNG", ids, false);
    EXPECT_TRUE(ids.empty());
}

TEST_F(FileSystemTest, TheLaterOfTwoRecordsWins)
{
    ArchiveWriter writer;
    // Both spellings normalise to DATA:UI/A.TXT and so share one id.
    writer.AddStored("ui\\a.txt", BytesOf("first"));
    writer.AddCompressed("UI/A.TXT", BytesOf("second"));
    ASSERT_TRUE(Init(writer));
    std::string text;
    ASSERT_TRUE(Read("DATA:UI/A.TXT", text));
    EXPECT_EQ(text, "second");
    // 6 is the length of "second". The stored record would report 0, so the later record has
    // replaced the earlier one's size as well.
    EXPECT_EQ(GetFileSystem()->GetUncompressedSize(Id("DATA:ui/a.txt")), 6);
    // The first spelling of the name is the one registered.
    EXPECT_STREQ(ConsoleFileSystem::GetFilenameById(Id("DATA:UI/A.TXT")), "DATA:UI/A.TXT");
}

TEST_F(FileSystemTest, ListsTakeOnlyArchiveEntriesInIdOrder)
{
    ArchiveWriter writer;
    // Two names must not match .PNG: four.txt, and five.pngx, which contains the pattern but does
    // not end with it.
    const char* names[] = {"UI\\one.png", "UI\\two.PNG", "Models\\three.png", "UI\\four.txt",
                           "UI\\five.pngx"};
    for (const char* name : names)
    {
        writer.AddStored(name, BytesOf("x"));
    }
    ArchiveWriter::RawRecord absent;
    absent.name = "UI\\absent.png";
    // A negative offset marks the record as absent: its name is registered, but it is not an entry
    // of the archive.
    absent.offset = -1;
    writer.AddRaw(absent);
    ASSERT_TRUE(Init(writer));
    // Calling Id registers this name without any archive entry behind it, so only the listing of
    // registered names may show it.
    uint32_t notInArchive = Id("DATA:elsewhere/seven.png");
    ConsoleFileSystem& fs = *GetFileSystem();

    std::vector<uint32_t> expected = {Id("DATA:UI/one.png"), Id("DATA:UI/two.png"),
                                      Id("DATA:Models/three.png")};
    // Lists are ordered by id, a hash, so the expected ids have to be sorted too; alphabetical
    // order would not match.
    std::sort(expected.begin(), expected.end());
    std::vector<uint32_t> ids = {42};
    fs.ListFiles(".PNG", ids, false);
    EXPECT_EQ(ids, expected);
    fs.ListFiles(".png", ids, false);
    EXPECT_EQ(ids, expected);

    fs.ListFiles(".PNG", ids, true);
    // With true the whole registry is searched: one, two, three, absent and seven make five. With
    // false only the first three are found.
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), notInArchive), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), Id("DATA:UI/absent.png")), ids.end());

    std::vector<uint32_t> ui = {Id("DATA:UI/one.png"), Id("DATA:UI/two.png"),
                                Id("DATA:UI/four.txt"), Id("DATA:UI/five.pngx")};
    std::sort(ui.begin(), ui.end());
    // The prefix is normalised like a path, so this matches names starting with DATA:UI/. The
    // absent record is left out because only archive entries are asked for.
    fs.ListFilesWithPrefix("data:ui\\", ids, false);
    EXPECT_EQ(ids, ui);

    // A pattern longer than any name matches nothing.
    std::string huge(300, 'G');
    fs.ListFiles(huge.c_str(), ids, true);
    EXPECT_TRUE(ids.empty());
    fs.ListFilesWithPrefix("DATA:UI/one.png.and.more", ids, true);
    EXPECT_TRUE(ids.empty());
}

TEST_F(FileSystemTest, AStreamThatEndsEarlyReadsWithTheDirectorySizeZeroFilled)
{
    ArchiveWriter::RawRecord record;
    record.name = "short.bin";
    record.payload = formats::ZlibCompress(BytesOf("hello"));
    record.compression = ArchiveWriter::kZlib;
    // Far more than the five bytes in the stream, yet within the deflate limit of 1032 bytes per
    // stored byte, for which 4 stored bytes would do. A larger claim would make the record absent
    // instead of zero-filled.
    record.uncompressedSize = 4096;
    ArchiveWriter writer;
    writer.AddRaw(record);
    ASSERT_TRUE(Init(writer));
    std::string text;
    ASSERT_TRUE(Read("DATA:short.bin", text));
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(text.substr(0, 5), "hello");
    // Searching from position 5 finds no byte other than zero, so the rest of the buffer was
    // cleared and holds no leftover memory.
    EXPECT_EQ(text.find_first_not_of('\0', 5), std::string::npos);
}

// --- Hostile archives -------------------------------------------------------

TEST_F(FileSystemTest, ADirectoryThatDoesNotFitTheFileOrNamesBytesPastItRefusesTheArchive)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The header claims count records while the archive holds one.
    auto withCount = [](uint32_t count)
    {
        ArchiveWriter writer;
        writer.AddStored("a", BytesOf("payload"));
        writer.SetCount(count);
        return writer.Build();
    };
    auto withNameLength = [](uint32_t length)
    {
        ArchiveWriter writer;
        ArchiveWriter::RawRecord record;
        record.name = "a";
        record.payload = BytesOf("payload");
        record.nameLength = length;
        writer.AddRaw(record);
        return writer.Build();
    };
    // An offset or size that is passed in overrides the value of the second record; an empty
    // optional leaves that field to the writer.
    auto withPlace = [](std::optional<int32_t> offset, std::optional<int32_t> size)
    {
        ArchiveWriter writer;
        writer.AddStored("a", BytesOf("payload"));
        ArchiveWriter::RawRecord record;
        record.name = "b";
        record.payload = BytesOf(std::string(60, 'b'));
        record.offset = offset;
        record.storedSize = size;
        writer.AddRaw(record);
        return writer.Build();
    };
    ArchiveWriter two;
    two.AddStored("first", BytesOf("1"));
    two.AddCompressed("second", BytesOf("2"));
    // The cuts below count from the start: 8 bytes of header, then for "first" one length byte, 5
    // name bytes and 9 bytes of fixed fields, 15 in all. 8 + 1 + 5 + 2 thus ends in the middle of
    // the offset, and 8 + 15 + 1 + 6 + 9 ends just before the extra size field that a zlib record
    // has.
    std::vector<uint8_t> full = two.Build();

    // For the overflow row, 0x7FFFFFF0 + 0x100 is 0x800000F0, which is negative as a signed 32-bit
    // sum and would pass a simple check against the file size. The last row leaves the directory
    // whole, but its final entry then names one byte more than the file has.
    const Case cases[] = {
        {"a count of 4 billion", withCount(0xFFFFFFFFu)},
        {"one record more than written", withCount(2)},
        {"a count beyond the bytes left", withCount(1000)},
        {"a huge name length", withNameLength(0x7FFFFFFF)},
        {"a negative name length", withNameLength(0xFFFFFFFFu)},
        {"a name longer than the rest of the file", withNameLength(40)},
        {"no entry count", formats::Truncated(full, 6)},
        {"a record cut in its offset", formats::Truncated(full, 8 + 1 + 5 + 2)},
        {"a zlib record cut before its size", formats::Truncated(full, 8 + 15 + 1 + 6 + 9)},
        {"an offset past the end", withPlace(100000, {})},
        {"a size past the end", withPlace({}, 100000)},
        {"offset plus size overflowing 32 bits", withPlace(0x7FFFFFF0, 0x100)},
        {"the last entry's last byte cut off", formats::Truncated(full, full.size() - 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the registry, so a name found after Init could only have come from the archive
        // of this case.
        ShutdownFileSystem();
        formats::WriteFile(m_logPath, {});
        EXPECT_FALSE(InitBytes(c.bytes));
        EXPECT_EQ(CountOccurrences(LogText(), "Damaged archive directory"), 1) << LogText();
        // Nothing of a refused archive is kept.
        EXPECT_EQ(ConsoleFileSystem::GetFilenameById(HashName("DATA:A")), nullptr);
        // HashName computes the id without registering the name; Id would add it and make this
        // check fail.
        EXPECT_EQ(ConsoleFileSystem::GetFilenameById(HashName("DATA:FIRST")), nullptr);
        EXPECT_TRUE(GetFileSystem()->GetEntries().empty());
    }
}

TEST_F(FileSystemTest, ARecordMarkedAbsentOrBeyondBoundsIsAbsent)
{
    struct Case
    {
        const char* what;
        uint8_t compression;
        std::optional<int32_t> offset;
        std::optional<int32_t> storedSize;
        int32_t uncompressedSize;
    };
    const int32_t kHuge = 0x7FFFFFF0;
    // A negative offset or size wins over the other field, so a record that also points past the
    // end is skipped instead of refusing the archive. In the last row the payload is 60 bytes,
    // which can inflate to at most 60 * 1032 = 61920, while 1032 * 64 = 66048 is claimed.
    const Case cases[] = {
        {"negative offset", 0, -1, {}, 0},
        {"negative offset and a size past the end", 0, -1, 100000, 0},
        {"negative size", 0, {}, -5, 0},
        {"negative size at an offset past the end", 0, kHuge, -5, 0},
        {"negative zlib size", 1, {}, {}, -1},
        {"zlib size above 1 GiB", 1, {}, {}, 0x7FFFFFFF},
        {"zlib size above the deflate ratio", 1, {}, {}, 1032 * 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShutdownFileSystem();
        ArchiveWriter writer;
        writer.AddStored("good.txt", BytesOf("good"));
        ArchiveWriter::RawRecord record;
        record.name = "bad.bin";
        record.payload = c.compression ? formats::ZlibCompress(BytesOf("bad")) : BytesOf("bad");
        // Pads the payload to 60 bytes, so the stored size used in the ratio check is known.
        record.payload.resize(std::max<size_t>(record.payload.size(), 60), 0);
        record.compression = c.compression;
        record.offset = c.offset;
        record.storedSize = c.storedSize;
        record.uncompressedSize = c.uncompressedSize;
        writer.AddRaw(record);
        ASSERT_TRUE(Init(writer));
        ConsoleFileSystem& fs = *GetFileSystem();
        EXPECT_FALSE(fs.Exists(Id("DATA:bad.bin")));
        std::string text;
        EXPECT_FALSE(Read("DATA:bad.bin", text));
        // One unusable record must not cost the other entries of the archive.
        ASSERT_TRUE(Read("DATA:good.txt", text));
        EXPECT_EQ(text, "good");
        // The field itself is reported as the directory gave it.
        EXPECT_EQ(fs.GetUncompressedSize(Id("DATA:bad.bin")), c.uncompressedSize);
    }
}

TEST_F(FileSystemTest, ADamagedZlibStreamFailsTheRead)
{
    std::vector<uint8_t> content = BytesOf(std::string(2000, 'q') + "tail of the content");
    std::vector<uint8_t> packed = formats::ZlibCompress(content);
    std::vector<uint8_t> flipped = packed;
    // Changes a byte in the middle of the compressed data and leaves the length alone.
    flipped[flipped.size() / 2] ^= 0x55;
    std::vector<uint8_t> badChecksum = packed;
    // A zlib stream ends in a four-byte Adler-32 checksum. Changing its last byte leaves the data
    // decodable, so only the checksum comparison can catch it.
    badChecksum.back() ^= 0x01;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> payload;
        int32_t uncompressedSize;
        uint8_t compression;
    };
    const int32_t size = static_cast<int32_t>(content.size());
    // Each of these has to fail, unlike a complete stream that is merely shorter than the
    // directory says, which is zero-filled. Cutting 4 bytes removes just the checksum, so the
    // content is all there but the stream never finishes. A second stream is refused even though
    // size * 2 would fit both.
    const Case cases[] = {
        {"not a zlib stream", BytesOf("this is not zlib data at all"), 100, 1},
        {"a byte flipped inside", flipped, size, 1},
        {"a wrong checksum", badChecksum, size, 1},
        {"cut before its checksum", formats::Truncated(packed, packed.size() - 4), size, 1},
        {"cut in half", formats::Truncated(packed, packed.size() / 2), size, 1},
        {"more bytes than the directory says", packed, size - 1, 1},
        {"junk after the stream", formats::ByteBuilder().Bytes(packed).Text("junk").Get(), size, 1},
        {"a second stream after the first",
         formats::ByteBuilder().Bytes(packed).Bytes(packed).Get(), size * 2, 1},
        {"an unknown compression", packed, size, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShutdownFileSystem();
        ArchiveWriter::RawRecord record;
        record.name = "broken.z";
        record.payload = c.payload;
        record.compression = c.compression;
        record.uncompressedSize = c.uncompressedSize;
        ArchiveWriter writer;
        writer.AddRaw(record);
        ASSERT_TRUE(Init(writer));
        // The directory entry itself is sound, so Exists is true; damage to the payload only shows
        // when the file is read.
        EXPECT_TRUE(GetFileSystem()->Exists(Id("DATA:broken.z")));
        std::string text;
        EXPECT_FALSE(Read("DATA:broken.z", text));
    }
}

// Of several files found unreadable, the first stays the one named, however
// often the others are read after it; each is logged once.
TEST_F(FileSystemTest, TheFirstUnreadableFileIsTheOneNamed)
{
    ArchiveWriter writer;
    for (const char* name : {"first.z", "second.z"})
    {
        ArchiveWriter::RawRecord record;
        record.name = name;
        record.payload = BytesOf("this is not zlib data at all");
        record.compression = 1;
        record.uncompressedSize = 100;
        writer.AddRaw(record);
    }
    writer.AddStored("good.txt", BytesOf("good"));
    ASSERT_TRUE(Init(writer));
    ConsoleFileSystem& fs = *GetFileSystem();
    std::string text;
    ASSERT_TRUE(Read("DATA:good.txt", text));
    // Opening the archive and reading a good file do not mark it as damaged, although two bad
    // payloads are already inside.
    EXPECT_FALSE(fs.IsDamaged());
    EXPECT_EQ(fs.GetFirstDamagedName(), "");
    // Both files are read twice, and the first comes last again, to show that neither a repeat nor
    // a later failure changes the recorded name.
    for (const char* path : {"DATA:first.z", "DATA:second.z", "DATA:second.z", "DATA:first.z"})
    {
        EXPECT_FALSE(Read(path, text));
        EXPECT_TRUE(fs.IsDamaged());
        EXPECT_EQ(fs.GetFirstDamagedName(), "DATA:FIRST.Z");
    }
    for (const char* name : {"DATA:FIRST.Z", "DATA:SECOND.Z"})
    {
        // Two failed reads of a file must leave a single log line for it.
        EXPECT_EQ(CountOccurrences(LogText(), std::string("damaged: its file ") + name), 1)
            << LogText();
    }
}

TEST_F(FileSystemTest, LoaderThreadsReadTheSharedStreamAtOnce)
{
    constexpr int kFiles = 12;
    ArchiveWriter writer;
    std::vector<std::string> contents;
    for (int i = 0; i < kFiles; ++i)
    {
        // Length, letter and trailing number all differ from file to file, so data from another
        // thread's read cannot pass for the right content.
        std::string content(1000 + 37 * i, static_cast<char>('a' + i));
        content += std::to_string(i);
        contents.push_back(content);
        std::string name = "f" + std::to_string(i);
        // Alternating the two kinds makes plain reads and inflating reads overlap on the same
        // stream.
        if (i % 2)
        {
            writer.AddCompressed(name, BytesOf(content));
        }
        else
        {
            writer.AddStored(name, BytesOf(content));
        }
    }
    ASSERT_TRUE(Init(writer));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        // t is copied because the loop changes it while the threads run; everything else is
        // captured by reference and has to outlive them.
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 40; ++round)
                {
                    // The six threads start at files 0, 7, 2, 9, 4 and 11, so they read different
                    // places at once, and 40 rounds take each through all 12 files at least three
                    // times.
                    int i = (t * 7 + round) % kFiles;
                    std::string path = "DATA:F" + std::to_string(i);
                    std::string text;
                    // Read also calls Id, so the threads use the name registry at the same time as
                    // the stream.
                    if (!Read(path.c_str(), text) || text != contents[i])
                    {
                        ++mismatches;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // The threads use locals of this test, so they must be finished before the count is read
        // and the locals go away.
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(FileSystemTest, AFileSystemDeletedWithoutCloseReleasesItsStream)
{
    ArchiveWriter writer;
    writer.AddStored("a", BytesOf("x"));
    std::string path = m_dir.File("own.torve");
    ASSERT_TRUE(writer.WriteTo(path));
    // Created directly instead of through InitFileSystemAt, so the global file system is not
    // involved and the destructor alone has to close the stream.
    auto fs = std::make_unique<FreadFileSystem>(path);
    ASSERT_TRUE(fs->Init());
    // The leak checker reports the stream if the destructor forgets it.
    fs.reset();

    // A second InitFileSystemAt replaces the first object without leaking it.
    ASSERT_TRUE(InitFileSystemAt(path.c_str()));
    // This pointer must not be dereferenced after the next call, which replaces the object it
    // points to.
    ConsoleFileSystem* first = GetFileSystem();
    ASSERT_TRUE(InitFileSystemAt(path.c_str()));
    // Only checked against null: the new object may be placed at the old address, so comparing it
    // with first would prove nothing.
    EXPECT_NE(GetFileSystem(), nullptr);
    (void)first;
}

} // namespace
