/*
 * Checks how render object ids come out of a process-wide counter and how reading ids from a
 * stream moves that counter. Each case sets the counter itself, so the cases do not depend on the
 * order they run in. An id is the counter's low 31 bits with 0 skipped, and reading a larger id
 * pushes the counter past it.
 */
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

TEST_F(RenderObjectIdTest, IdsAreTheCountersLow31BitsAndNeverZero)
{
    struct Case
    {
        const char* what;
        uint32_t counter;
        uint32_t first;
        uint32_t second;
    };
    // From 0x7FFFFFFF the first id is 0x7FFFFFFF. The counter is then 0x80000000, whose low 31
    // bits are 0, so that step is skipped and the next id is 1.
    const Case cases[] = {
        {"start of a run", 1, 1, 2},
        {"last 31-bit id", 0x7FFFFFFFu, 0x7FFFFFFFu, 1},
        {"low bits at 0", 0x80000000u, 1, 2},
        {"counter wraps to 0", 0xFFFFFFFFu, 0x7FFFFFFFu, 1},
        {"counter at 0", 0, 1, 2},
    };
    for (const Case& c : cases)
    {
        SetRenderObjectIdCounterForTesting(c.counter);
        EXPECT_EQ(AllocateRenderObjectId().GetValue(), c.first) << c.what;
        const ObjectId second = AllocateRenderObjectId();
        EXPECT_EQ(second.GetValue(), c.second) << c.what;
        EXPECT_TRUE(second.IsValid()) << c.what;
    }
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
    // Reading 500 moves the counter from 10 to 501, so the next new id cannot repeat the one just
    // read.
    id.Read(reader);
    EXPECT_EQ(id.GetValue(), 500u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 501u);
    id.Read(reader);
    EXPECT_EQ(GetRenderObjectIdCounter(), 502u) << "an all-ones id would wrap the counter";
}

} // namespace
