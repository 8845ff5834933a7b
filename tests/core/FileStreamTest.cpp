/*
 * Checks a file stream opened either for reading or for writing, on real files in a temporary
 * folder. A stream that failed to open answers its calls with -1, while an open one keeps to its
 * mode: reading a write stream gives -1, writing a read stream gives 0.
 */
#include "core/FileStream.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace
{

TEST(FileStreamTest, AMissingFileIsClosedEverywhere)
{
    fjtest::TempDir dir;
    FileStream s(dir.File("missing.bin").c_str(), FileStream::kModeRead);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.CanRead());
    EXPECT_FALSE(s.CanSeek());
    EXPECT_FALSE(s.CanWrite());
    uint8_t b;
    EXPECT_EQ(s.Read(&b, 0, 1), -1);
    EXPECT_EQ(s.GetLength(), -1);
    EXPECT_EQ(s.GetPosition(), -1);
    EXPECT_EQ(s.Seek(0, kSeekBegin), -1);
    // 5 is no known mode, so the stream stays closed.
    FileStream bad(dir.File("x").c_str(), 5);
    EXPECT_FALSE(bad.IsOpen());
}

TEST(FileStreamTest, WriteThenReadBack)
{
    fjtest::TempDir dir;
    std::string path = dir.File("data.bin");
    {
        FileStream w(path.c_str(), FileStream::kModeWrite);
        ASSERT_TRUE(w.IsOpen());
        EXPECT_TRUE(w.CanWrite());
        EXPECT_FALSE(w.CanRead());
        const uint8_t bytes[] = {1, 2, 3, 4, 5};
        // Starts at index 1, so the file gets 2, 3, 4, 5 and then the 9.
        EXPECT_EQ(w.Write(bytes, 1, 4), 4);
        EXPECT_EQ(w.GetLength(), 4); // the bytes written so far
        EXPECT_EQ(w.WriteByte(9), 1);
        uint8_t b;
        EXPECT_EQ(w.Read(&b, 0, 1), -1);
    }
    FileStream r(path.c_str(), FileStream::kModeRead);
    ASSERT_TRUE(r.IsOpen());
    EXPECT_FALSE(r.CanWrite());
    EXPECT_EQ(r.GetLength(), 5);
    uint8_t out[8] = {};
    EXPECT_EQ(r.Read(out, 0, 8), 5);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[4], 9);
    EXPECT_EQ(r.Read(out, 0, 1), 0); // the end of a file reads as 0 bytes
    EXPECT_EQ(r.ReadByte(), -1);
    // Success is 0, not the new position. Two before the end of 5 is index 3, which holds 5.
    EXPECT_EQ(r.Seek(-2, kSeekEnd), 0);
    EXPECT_EQ(r.ReadByte(), 5);
    EXPECT_EQ(r.Seek(0, 9), -1);
    const uint8_t one = 1;
    EXPECT_EQ(r.Write(&one, 0, 1), 0); // never writes a file opened for reading
    r.SetPosition(-5);
    // The refused seek and the negative position both leave it at 4.
    EXPECT_EQ(r.GetPosition(), 4);
}

TEST(FileStreamTest, SeekingPastTheEndThenWritingLeavesZeros)
{
    fjtest::TempDir dir;
    std::string path = dir.File("gap.bin");
    {
        FileStream w(path.c_str(), FileStream::kModeWrite);
        w.WriteByte(1);
        w.SetPosition(4);
        w.WriteByte(2);
    }
    std::vector<uint8_t> expected = {1, 0, 0, 0, 2};
    EXPECT_EQ(formats::ReadFile(path), expected);
}

} // namespace
