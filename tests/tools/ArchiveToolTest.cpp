/*
 * Runs the archive tool with command-line arguments and checks its status, its output, its error
 * text and the files it leaves in a temporary folder. One test packs a folder, lists the archive
 * and extracts every entry again. The others feed it bad commands and damaged archives, names that
 * are unfit to print, and folders it must refuse to pack. The fixture shuts the file system down
 * before and after each test, so an archive opened by one run is not carried into the next test.
 */
#include "tools/ArchiveTool.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "core/FreadFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "formats/ByteBuilder.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "tools/ToolCommon.h"

namespace
{

using formats::BytesOf;

using fjtest::ToolRun;

ToolRun RunTool(const std::vector<std::string>& args)
{
    return fjtest::RunTool(tools::RunArchiveTool, args);
}

// Looks through the raw bytes of the archive, so the stored spelling of a name is checked without
// the tool's own reading code.
bool Contains(const std::vector<uint8_t>& haystack, const std::string& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

class ArchiveToolTest : public ::testing::Test
{
protected:
    // Done before the test as well as after it, so the start does not depend on what ran earlier
    // in the same process.
    void SetUp() override { ShutdownFileSystem(); }
    void TearDown() override { ShutdownFileSystem(); }

    fjtest::TempDir m_dir;
};

TEST_F(ArchiveToolTest, PackListAndExtractRoundTrip)
{
    // The fixed seed gives the same 3000 bytes on every run. Random bytes do not shrink under
    // zlib, which is why the listing below expects this file as stored, with 3000 in both size
    // columns.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& byte : noise)
    {
        byte = static_cast<uint8_t>(random());
    }
    // A long run of one letter compresses well. This is the one file counted in "1 compressed",
    // and its full size of 4003 is what the listing must show.
    std::vector<uint8_t> text = BytesOf(std::string(4000, 'a') + "end");
    std::string folder = m_dir.File("data/");
    formats::WriteFile(folder + "UI/Textures/a.png", noise);
    formats::WriteFile(folder + "Templates/b.tpl", text);
    formats::WriteFile(folder + "empty.txt", {});
    std::string archive = folder + "data.torve"; // inside the folder: never packs itself

    // On the second pass the archive of the first already lies in the folder. The count must stay
    // at 3, and the old archive must be replaced.
    for (int pass = 0; pass < 2; ++pass)
    {
        ToolRun pack = RunTool({"pack", folder, archive});
        ASSERT_EQ(pack.status, tools::kToolOk) << pack.err;
        EXPECT_EQ(pack.out, "packed 3 files (1 compressed) into " + archive + "\n");
    }
    // Names are stored after "DATA:" with backslashes.
    std::vector<uint8_t> bytes = formats::ReadFile(archive);
    EXPECT_TRUE(Contains(bytes, "UI\\Textures\\a.png"));
    EXPECT_FALSE(Contains(bytes, "DATA:"));

    ToolRun list = RunTool({"list", archive});
    ASSERT_EQ(list.status, tools::kToolOk) << list.err;
    // The listing prints names in capitals with forward slashes, though the archive holds them in
    // mixed case with backslashes.
    EXPECT_NE(list.out.find("DATA:UI/TEXTURES/A.PNG\t3000\t3000\tstored\n"), std::string::npos)
        << list.out;
    // Only the end of the line is matched, so the test does not depend on how small zlib makes the
    // data.
    EXPECT_NE(list.out.find("\t4003\tzlib\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("DATA:EMPTY.TXT\t0\t0\tstored\n"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3);

    struct Entry
    {
        const char* path;
        const std::vector<uint8_t>* content;
    };
    std::vector<uint8_t> empty;
    // The paths differ from the packed names in letter case and in the kind of slash, and must
    // still find their entries.
    const Entry entries[] = {{"DATA:UI\\Textures\\a.png", &noise},
                             {"DATA:templates/B.TPL", &text},
                             {"DATA:empty.txt", &empty}};
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(entry.path);
        // Every entry goes to the same output file, so each extraction has to replace the one
        // before. The empty entry comes last and must leave no bytes of the 4003 written before
        // it.
        std::string output = m_dir.File("out.bin");
        ToolRun extract = RunTool({"extract", archive, entry.path, output});
        ASSERT_EQ(extract.status, tools::kToolOk) << extract.err;
        EXPECT_EQ(formats::ReadFile(output), *entry.content);
    }
}

TEST_F(ArchiveToolTest, ErrorsPrintOneLineAndFail)
{
    std::string good = m_dir.File("good.torve");
    formats::ArchiveWriter writer;
    writer.AddStored("a.txt", BytesOf("a"));
    // AddRaw is given the fields one by one, so the record can claim zlib and 50 bytes while its
    // payload is plain text.
    formats::ArchiveWriter::RawRecord broken;
    broken.name = "broken.z";
    broken.payload = BytesOf("not a zlib stream");
    broken.compression = formats::ArchiveWriter::kZlib;
    broken.uncompressedSize = 50;
    writer.AddRaw(broken);
    // Complete streams with more stored bytes after them than the stream
    // holds: the entry is damaged even though it inflates.
    std::vector<uint8_t> packed = formats::ZlibCompress(BytesOf("payload"));
    formats::ArchiveWriter::RawRecord junk = broken;
    junk.name = "junk.z";
    junk.payload = formats::ByteBuilder().Bytes(packed).Text("junk").Get();
    // Seven is the true length of "payload". The declared size therefore agrees with the stream,
    // and only the four bytes after it can make the entry fail.
    junk.uncompressedSize = 7;
    writer.AddRaw(junk);
    formats::ArchiveWriter::RawRecord twice = junk;
    twice.name = "twice.z";
    twice.payload = formats::ByteBuilder().Bytes(packed).Bytes(packed).Get();
    // Fourteen is what both streams would give together, so a reader that ran on into the second
    // stream would find the size right. The entry must fail all the same.
    twice.uncompressedSize = 14;
    writer.AddRaw(twice);
    ASSERT_TRUE(writer.WriteTo(good));
    std::string wrongMagic = m_dir.File("wrong.torve");
    formats::WriteFile(wrongMagic, BytesOf("ZZZZ\0\0\0\0"));
    std::string out = m_dir.File("out.bin");

    struct Case
    {
        std::vector<std::string> args;
        int status;
    };
    // An unknown command or a wrong number of arguments gives the usage status. A well-formed
    // command that cannot be carried out gives the failure status.
    const Case cases[] = {
        {{}, tools::kToolUsage},
        {{"unpack", good}, tools::kToolUsage},
        {{"list"}, tools::kToolUsage},
        {{"extract", good, "DATA:a.txt"}, tools::kToolUsage},
        {{"pack", m_dir.File("no-such-folder"), m_dir.File("x.torve")}, tools::kToolFailed},
        {{"pack", good, m_dir.File("x.torve")}, tools::kToolFailed},
        {{"pack", m_dir.Path(), m_dir.File("missing/dir/x.torve")}, tools::kToolFailed},
        {{"list", m_dir.File("missing.torve")}, tools::kToolFailed},
        {{"list", wrongMagic}, tools::kToolFailed},
        {{"extract", wrongMagic, "DATA:a.txt", out}, tools::kToolFailed},
        {{"extract", good, "DATA:b.txt", out}, tools::kToolFailed},
        {{"extract", good, "DATA:broken.z", out}, tools::kToolFailed},
        {{"extract", good, "DATA:junk.z", out}, tools::kToolFailed},
        {{"extract", good, "DATA:twice.z", out}, tools::kToolFailed},
        {{"extract", good, "DATA:a.txt", m_dir.File("missing/dir/out.bin")}, tools::kToolFailed},
    };
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& arg : c.args)
        {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.empty()) << run.out;
        // Stops the test here when nothing was printed, because back() below must not be called on
        // an empty string.
        ASSERT_FALSE(run.err.empty());
        // One line break, which is also the last character, means exactly one complete line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
    // Checked once after the loop, since the failing extractions share this path and none of them
    // may create it.
    EXPECT_FALSE(formats::FileExists(out));
}

// A raw line break or tab in a name would break the listing's one line per entry and its
// tab-separated columns. Such bytes are printed as a backslash, x and two hex digits.
TEST_F(ArchiveToolTest, ListPrintsNamesEscaped)
{
    struct Case
    {
        std::string name;
        const char* printed;
    };
    // Only ASCII letters are put in capitals, so the bytes of other scripts stay as they are.
    // "cut" ends inside a three-byte character, so both of its bytes are escaped. The last name is
    // split into several literals because a hex escape takes in every hex digit after it, and the
    // b of "ble" is one.
    const Case cases[] = {
        {"line\nbreak.txt", "DATA:LINE\\x0ABREAK.TXT"},
        {"tab\there.txt", "DATA:TAB\\x09HERE.TXT"},
        {"\x1b[2Jclear.txt", "DATA:\\x1B[2JCLEAR.TXT"},
        {"del\x7f.txt", "DATA:DEL\\x7F.TXT"},
        // C1 controls, as UTF-8 and as a lone byte, and bytes that are not UTF-8.
        {"csi\xc2\x9b.txt", "DATA:CSI\\xC2\\x9B.TXT"},
        {"raw\x9b.txt", "DATA:RAW\\x9B.TXT"},
        {"overlong\xc0\xaf.txt", "DATA:OVERLONG\\xC0\\xAF.TXT"},
        {"cut\xe2\x82", "DATA:CUT\\xE2\\x82"},
        // Text in other scripts is printed as it is.
        {"\xc3\xa6"
         "ble\xe2\x82\xac.txt",
         "DATA:\xc3\xa6"
         "BLE\xe2\x82\xac.TXT"},
    };
    formats::ArchiveWriter writer;
    for (const Case& c : cases)
    {
        writer.AddStored(c.name, BytesOf("x"));
    }
    std::string archive = m_dir.File("names.torve");
    ASSERT_TRUE(writer.WriteTo(archive));

    ToolRun list = RunTool({"list", archive});
    ASSERT_EQ(list.status, tools::kToolOk) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), std::size(cases)) << list.out;
    // The added line break lets the first entry be matched from the start of its line like the
    // rest, so a name cannot pass as the tail of a longer one.
    const std::string lines = "\n" + list.out;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.printed);
        EXPECT_NE(lines.find(std::string("\n") + c.printed + "\t1\t1\tstored\n"), std::string::npos)
            << list.out;
    }
}

TEST_F(ArchiveToolTest, PackRefusesTwoFilesTheGameWouldTakeForOne)
{
    struct Case
    {
        const char* what;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"letter case", "ui/a.txt", "UI/A.txt"},
        // The name hash gives "A~" and "B_" one id.
        {"hash", "a~", "b_"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case. In a shared one the first pair would still be there,
        // and could be the cause of the second refusal.
        fjtest::TempDir dir;
        formats::WriteFile(dir.File(std::string("data/") + c.first), BytesOf("first"));
        formats::WriteFile(dir.File(std::string("data/") + c.second), BytesOf("second"));
        std::string archive = dir.File("data.torve");
        ToolRun pack = RunTool({"pack", dir.File("data"), archive});
        EXPECT_EQ(pack.status, tools::kToolFailed);
        EXPECT_NE(pack.err.find("the same id"), std::string::npos) << pack.err;
        EXPECT_FALSE(formats::FileExists(archive));
    }
}

TEST_F(ArchiveToolTest, PackRefusesAFileLargerThanTheGameReads)
{
    // A sparse file one byte over the limit: nothing of it is read.
    fjtest::TempDir dir;
    formats::WriteFile(dir.File("data/small.txt"), BytesOf("small"));
    const std::string big = dir.File("data/big.bin");
    formats::WriteFile(big, BytesOf("x"));
    // The sum is made in 64 bits. The limit is 1073741824, so the size becomes the 1073741825 that
    // the message must give.
    std::filesystem::resize_file(big, uint64_t{ConsoleFileSystem::kMaxUncompressedSize} + 1);
    const std::string archive = dir.File("data.torve");
    ToolRun pack = RunTool({"pack", dir.File("data"), archive});
    EXPECT_EQ(pack.status, tools::kToolFailed);
    EXPECT_EQ(std::count(pack.err.begin(), pack.err.end(), '\n'), 1) << pack.err;
    EXPECT_NE(pack.err.find("'big.bin'"), std::string::npos) << pack.err;
    EXPECT_NE(pack.err.find("1073741825 bytes"), std::string::npos) << pack.err;
    // The small file could have been packed, but one refused file must stop the whole archive.
    EXPECT_FALSE(formats::FileExists(archive));
}

} // namespace
