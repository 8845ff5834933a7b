#include "support/ArchiveTool.h"

#include "core/ConsoleFileSystem.h"
#include "core/FreadFileSystem.h"
#include "support/ArchiveWriter.h"
#include "support/TempDir.h"

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace
{

using fjtest::BytesOf;

using fjtest::ToolRun;

ToolRun RunTool(const std::vector<std::string>& args)
{
    return fjtest::RunTool(fjtest::RunArchiveTool, args);
}

bool Contains(const std::vector<uint8_t>& haystack, const std::string& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

class ArchiveToolTest : public ::testing::Test
{
protected:
    void SetUp() override { ShutdownFileSystem(); }
    void TearDown() override { ShutdownFileSystem(); }

    fjtest::TempDir m_dir;
};

TEST_F(ArchiveToolTest, PackListAndExtractRoundTrip)
{
    std::mt19937 random(7);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> text = BytesOf(std::string(4000, 'a') + "end");
    std::string folder = m_dir.File("data/");
    fjtest::WriteFile(folder + "UI/Textures/a.png", noise);
    fjtest::WriteFile(folder + "Templates/b.tpl", text);
    fjtest::WriteFile(folder + "empty.txt", {});
    std::string archive = folder + "data.torve"; // inside the folder: never packs itself

    for (int pass = 0; pass < 2; ++pass)
    {
        ToolRun pack = RunTool({"pack", folder, archive});
        ASSERT_EQ(pack.status, fjtest::kToolOk) << pack.err;
        EXPECT_EQ(pack.out, "packed 3 files (1 compressed) into " + archive + "\n");
    }
    // Names are stored after "DATA:" with backslashes.
    std::vector<uint8_t> bytes = fjtest::ReadFile(archive);
    EXPECT_TRUE(Contains(bytes, "UI\\Textures\\a.png"));
    EXPECT_FALSE(Contains(bytes, "DATA:"));

    ToolRun list = RunTool({"list", archive});
    ASSERT_EQ(list.status, fjtest::kToolOk) << list.err;
    EXPECT_NE(list.out.find("DATA:UI/TEXTURES/A.PNG\t3000\t3000\tstored\n"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\t4003\tzlib\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("DATA:EMPTY.TXT\t0\t0\tstored\n"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3);

    struct Entry
    {
        const char* path;
        const std::vector<uint8_t>* content;
    };
    std::vector<uint8_t> empty;
    const Entry entries[] = {{"DATA:UI\\Textures\\a.png", &noise},
                             {"DATA:templates/B.TPL", &text},
                             {"DATA:empty.txt", &empty}};
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(entry.path);
        std::string output = m_dir.File("out.bin");
        ToolRun extract = RunTool({"extract", archive, entry.path, output});
        ASSERT_EQ(extract.status, fjtest::kToolOk) << extract.err;
        EXPECT_EQ(fjtest::ReadFile(output), *entry.content);
    }
}

TEST_F(ArchiveToolTest, ErrorsPrintOneLineAndFail)
{
    std::string good = m_dir.File("good.torve");
    fjtest::ArchiveWriter writer;
    writer.AddStored("a.txt", BytesOf("a"));
    fjtest::ArchiveWriter::RawRecord broken;
    broken.name = "broken.z";
    broken.payload = BytesOf("not a zlib stream");
    broken.compression = fjtest::ArchiveWriter::kZlib;
    broken.uncompressedSize = 50;
    writer.AddRaw(broken);
    ASSERT_TRUE(writer.WriteTo(good));
    std::string wrongMagic = m_dir.File("wrong.torve");
    fjtest::WriteFile(wrongMagic, BytesOf("ZZZZ\0\0\0\0"));
    std::string out = m_dir.File("out.bin");

    struct Case
    {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{}, fjtest::kToolUsage},
        {{"unpack", good}, fjtest::kToolUsage},
        {{"list"}, fjtest::kToolUsage},
        {{"extract", good, "DATA:a.txt"}, fjtest::kToolUsage},
        {{"pack", m_dir.File("no-such-folder"), m_dir.File("x.torve")}, fjtest::kToolFailed},
        {{"pack", good, m_dir.File("x.torve")}, fjtest::kToolFailed},
        {{"pack", m_dir.Path(), m_dir.File("missing/dir/x.torve")}, fjtest::kToolFailed},
        {{"list", m_dir.File("missing.torve")}, fjtest::kToolFailed},
        {{"list", wrongMagic}, fjtest::kToolFailed},
        {{"extract", wrongMagic, "DATA:a.txt", out}, fjtest::kToolFailed},
        {{"extract", good, "DATA:b.txt", out}, fjtest::kToolFailed},
        {{"extract", good, "DATA:broken.z", out}, fjtest::kToolFailed},
        {{"extract", good, "DATA:a.txt", m_dir.File("missing/dir/out.bin")}, fjtest::kToolFailed},
    };
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.empty()) << run.out;
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
    EXPECT_FALSE(fjtest::FileExists(out));
}

} // namespace
