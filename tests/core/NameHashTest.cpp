/*
 * Checks that the hash that ignores case equals the plain hash of the lower-case spelling, both
 * for strings in memory and for names read from a stream.
 */
#include "core/NameHash.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"

namespace
{

TEST(NameHashTest, CaseDoesNotMatter)
{
    const uint32_t idle = HashNameNoCase("idle");
    EXPECT_EQ(HashNameNoCase("Idle"), idle);
    EXPECT_EQ(HashNameNoCase("IDLE"), idle);
    EXPECT_EQ(idle, HashName("idle"));
    EXPECT_EQ(HashNameNoCase(""), 0u);

    MemoryStream stream;
    BinaryWriter writer(stream);
    writer.WriteString("RunCycle");
    writer.WriteString("x");
    // Writing left the position after the second string, so the reader needs it back at the start.
    stream.SetPosition(0);
    BinaryReader reader(stream);
    EXPECT_EQ(ReadNameHashNoCase(reader), HashName("runcycle"));
    EXPECT_EQ(ReadNameHashNoCase(reader), HashName("x"));
    EXPECT_EQ(ReadNameHashNoCase(reader), 0u) << "past the end: the empty name";
    EXPECT_TRUE(reader.Failed());
}

} // namespace
