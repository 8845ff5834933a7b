// The big-endian fixture writer must agree with the swapped reader, or every
// visual-effect fixture built on it would test nothing.
#include "formats/BigEndianWriter.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"

namespace
{

TEST(BigEndianWriterTest, ReadsBackThroughTheSwappedReader)
{
    formats::BigEndianWriter w;
    w.WriteU16(0x0102);
    w.WriteU32(0x01020304);
    w.WriteI64(-5);
    w.WriteFloat(1.5f);
    w.WriteDouble(-2.25);
    w.WriteBool(true);
    w.WriteString("visfx");
    ASSERT_EQ(w.Bytes()[0], 0x01);
    ASSERT_EQ(w.Bytes()[2], 0x01);

    MemoryStream s(w.Bytes().data(), static_cast<int32_t>(w.Size()));
    BinaryReaderEndianSwapped r(s);
    EXPECT_EQ(r.ReadUInt16(), 0x0102);
    EXPECT_EQ(r.ReadUInt32(), 0x01020304u);
    EXPECT_EQ(r.ReadInt64(), -5);
    EXPECT_EQ(r.ReadSingle(), 1.5f);
    EXPECT_EQ(r.ReadDouble(), -2.25);
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.ReadString(), "visfx");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

} // namespace
