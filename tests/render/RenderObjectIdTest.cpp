#include "render/RenderObjectId.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"
#include "render/ObjectId.h"

namespace
{

// Restores the process-wide counter after each case.
class RenderObjectIdTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = GetRenderObjectIdCounter(); }
    void TearDown() override { SetRenderObjectIdCounterForTesting(m_saved); }

private:
    uint32_t m_saved = 1;
};

TEST_F(RenderObjectIdTest, IdsAreTheCountersLow31Bits)
{
    SetRenderObjectIdCounterForTesting(1);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 1u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 2u);

    SetRenderObjectIdCounterForTesting(0x80000000u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 0u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 1u);

    SetRenderObjectIdCounterForTesting(0xFFFFFFFFu);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 0x7FFFFFFFu);
    EXPECT_EQ(GetRenderObjectIdCounter(), 0u);
}

TEST_F(RenderObjectIdTest, IdsReadFromAStreamAreNotHandedOutAgain)
{
    SetRenderObjectIdCounterForTesting(10);
    MemoryStream stream;
    BinaryWriter writer(stream);
    ObjectId(5).Write(writer);
    ObjectId(500).Write(writer);
    ObjectId(0xFFFFFFFFu).Write(writer);
    stream.SetPosition(0);
    BinaryReader reader(stream);

    ObjectId id;
    id.Read(reader);
    EXPECT_EQ(id, ObjectId(5));
    EXPECT_EQ(GetRenderObjectIdCounter(), 10u) << "below the counter: no change";
    id.Read(reader);
    EXPECT_EQ(id.GetValue(), 500u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 501u);
    id.Read(reader);
    EXPECT_EQ(GetRenderObjectIdCounter(), 502u) << "an all-ones id would wrap the counter";
}

} // namespace
