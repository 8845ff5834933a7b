/*
 * Pins down how a render state record is read from bytes, which records are refused and how
 * out-of-range values are normalised. StateRecord writes the fields in file order; the reading
 * tests wrap its bytes in a stream and check what RenderStateDesc::Read returns and stores. The
 * last test needs no stream: it sets the fields directly and checks the normalised copy.
 */
#include "render/RenderStateDesc.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace
{

// The bytes are copied out because the stream is local to this function. A record takes
// 1+1+4+4+1+1+4 = 16 bytes.
std::vector<uint8_t> StateRecord(uint8_t version, uint8_t blend, int32_t src, int32_t dest,
                                 uint8_t depthTest, uint8_t depthWrite, int32_t cull)
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    writer.WriteByte(version);
    writer.WriteByte(blend);
    writer.WriteInt32(src);
    writer.WriteInt32(dest);
    writer.WriteByte(depthTest);
    writer.WriteByte(depthWrite);
    writer.WriteInt32(cull);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

TEST(RenderStateDescTest, ReadsTheFileOrderIntoTheMemoryOrder)
{
    for (uint8_t version : {0, 1})
    {
        // Versions 0 and 1 share one layout. In the switch bytes 1 means on and 2 means off, so
        // depthWrite 2 must come back as kOff.
        const std::vector<uint8_t> bytes = StateRecord(version, 1, 1, 7, 1, 2, 1);
        ASSERT_EQ(bytes.size(), 16u);
        MemoryStream stream(bytes.data(), 16);
        BinaryReader reader(stream);
        RenderStateDesc desc;
        ASSERT_TRUE(desc.Read(reader));
        EXPECT_EQ(desc.blendEnable, RenderStateDesc::kOn);
        EXPECT_EQ(desc.srcBlend, kBlendOne);
        EXPECT_EQ(desc.destBlend, kBlendInvSrcAlpha);
        EXPECT_EQ(desc.depthTest, RenderStateDesc::kOn);
        EXPECT_EQ(desc.depthWrite, RenderStateDesc::kOff);
        EXPECT_EQ(desc.cullMode, 1);
    }
}

TEST(RenderStateDescTest, RefusedRecordsLeaveTheValuesAlone)
{
    RenderStateDesc desc;
    desc.cullMode = 3;
    {
        const std::vector<uint8_t> bytes = StateRecord(2, 1, 1, 7, 1, 1, 1);
        MemoryStream stream(bytes.data(), 16);
        BinaryReader reader(stream);
        EXPECT_FALSE(desc.Read(reader));
        EXPECT_EQ(stream.GetPosition(), 1) << "only the version byte is consumed";
    }
    {
        const std::vector<uint8_t> bytes = StateRecord(1, 1, 1, 7, 1, 1, 1);
        // Ten bytes end right after the two blend factors (1+1+4+4), so the read runs dry at
        // depthTest. The blend byte was available, yet blendEnable must stay kKeep: a record is
        // applied whole or not at all.
        MemoryStream stream(bytes.data(), 10);
        BinaryReader reader(stream);
        EXPECT_FALSE(desc.Read(reader));
        EXPECT_TRUE(reader.Failed());
    }
    EXPECT_EQ(desc.cullMode, 3);
    EXPECT_EQ(desc.blendEnable, RenderStateDesc::kKeep);
    desc.Reset();
    EXPECT_EQ(desc, RenderStateDesc());
}

TEST(RenderStateDescTest, NormalisedValuesKeepTheirMeaning)
{
    // The switches 255 and -3 both become off, source factor 15 becomes kBlendOne, factor -1
    // becomes "keep", and cull mode 4 becomes 1.
    RenderStateDesc wild;
    wild.blendEnable = 255;
    wild.depthTest = -3;
    wild.depthWrite = 1;
    wild.srcBlend = 15;
    wild.destBlend = -1;
    wild.cullMode = 4;
    const RenderStateDesc n = wild.Normalized();
    EXPECT_EQ(n.blendEnable, RenderStateDesc::kOff);
    EXPECT_EQ(n.depthTest, RenderStateDesc::kOff);
    EXPECT_EQ(n.depthWrite, RenderStateDesc::kOn);
    EXPECT_EQ(n.srcBlend, kBlendOne);
    EXPECT_EQ(n.destBlend, RenderStateDesc::kKeepFactor);
    EXPECT_EQ(n.cullMode, 1);
    EXPECT_EQ(RenderStateDesc().Normalized(), RenderStateDesc());
}

} // namespace
