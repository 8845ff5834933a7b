/*
 * Checks the helpers that the tools share for printing text and for reading and writing whole
 * files. The printing cases are a table of byte strings with their escaped forms. The file tests
 * work in temporary folders and look at the state left behind as well as the result: the error
 * text, an emptied buffer, an untouched or absent file. The last test lowers a limit of the whole
 * process, so it has to restore it before it checks anything.
 */
#include "tools/ToolCommon.h"

#include <csignal>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "support/TempDir.h"

namespace
{

TEST(ToolCommonTest, PrintableKeepsTextAndEscapesWhatIsNot)
{
    struct Case
    {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"plain C:\\path/name.txt", "plain C:\\path/name.txt"},
        {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
        // Well-formed UTF-8 of two, three and four bytes stays.
        {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x8e\xb5", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x8e\xb5"},
        // C1 controls, overlong forms, surrogates and code points past Unicode.
        {"\xc2\x85", "\\xC2\\x85"},
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        // A sequence cut short, at the end and before an ASCII byte.
        {"\xf0\x9f\x8e", "\\xF0\\x9F\\x8E"},
        {"\xe2\x82"
         "a",
         "\\xE2\\x82a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(tools::Printable(c.text), c.printed);
    }
    // The length is given because a plain C string would end at the zero byte.
    EXPECT_EQ(tools::Printable(std::string("a\0b", 3)), "a\\x00b");
}

TEST(ToolCommonTest, WholeFileReadsAndWritesReportFailures)
{
    fjtest::TempDir dir;
    std::vector<uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(tools::WriteWholeFile(dir.File("a.bin"), bytes));
    ASSERT_TRUE(formats::WriteFile(dir.File("empty.bin"), {}));
    // This call has to create the folder sub, which WriteWholeFile does not do for a missing
    // folder at the end of this test.
    ASSERT_TRUE(formats::WriteFile(dir.File("sub/b.bin"), bytes));

    // The old content shows whether a read replaces the buffer or adds to it.
    std::vector<uint8_t> read{9};
    std::string error;
    // The limit is inclusive: three bytes pass with a limit of 3 and are refused with 2.
    ASSERT_TRUE(tools::ReadWholeFile(dir.File("a.bin"), 3, read, error)) << error;
    EXPECT_EQ(read, bytes);
    ASSERT_TRUE(tools::ReadWholeFile(dir.File("empty.bin"), 0, read, error)) << error;
    EXPECT_TRUE(read.empty());

    struct Case
    {
        std::string path;
        uint64_t maxBytes;
        const char* error;
    };
    const Case cases[] = {
        {dir.File("none.bin"), 100, "no such file"},
        {dir.File("sub"), 100, "a folder, not a file"},
        {"/dev/null", 100, "not a regular file"},
        {dir.File("a.bin"), 2, "larger than 2 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Filled again each time, so that an empty buffer is the work of this call.
        read = {9};
        EXPECT_FALSE(tools::ReadWholeFile(c.path, c.maxBytes, read, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(read.empty());
    }

    // A folder or a missing folder is no place to write, and is left alone.
    EXPECT_FALSE(tools::WriteWholeFile(dir.File("sub"), bytes));
    EXPECT_EQ(formats::ReadFile(dir.File("sub/b.bin")), bytes);
    EXPECT_FALSE(tools::WriteWholeFile(dir.File("missing/c.bin"), bytes));
}

TEST(ToolCommonTest, AWriteThatFailsPartWayLeavesNoFile)
{
    fjtest::TempDir dir;
    std::vector<uint8_t> big(64 * 1024, 7);
    // A file size limit makes the write fail after its first bytes.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns an
    // error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = tools::WriteWholeFile(dir.File("big.bin"), big);
    // Restored before the expectations, so the small limit cannot hit later writes of the test
    // program.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(formats::FileExists(dir.File("big.bin")));
}

} // namespace
