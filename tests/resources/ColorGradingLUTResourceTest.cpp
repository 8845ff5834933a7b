#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "resources/ColorGradingLUTResource.h"
#include "support/ColorGradingWriter.h"

namespace restest
{
namespace
{

using fjtest::ColorGradingWriter;
using State = ResourceLoadState;

TEST(ColorGradingLUTResourceTest, ReadsTablesAndRefusesBrokenOnesKeepingTheOldTable)
{
    struct Row
    {
        const char* path;
        ColorGradingWriter file;
        State expected;
    };
    ColorGradingWriter good;
    ColorGradingWriter version2 = good;
    version2.version = 2;
    ColorGradingWriter zero = good;
    zero.size = 0;
    ColorGradingWriter negative = good;
    negative.size = -3;
    ColorGradingWriter cut = good;
    cut.entries = 16 * 16 * 16 - 1; // the cube needs more bytes than are left
    ColorGradingWriter huge = good;
    huge.size = 0x7fffffff;
    huge.entries = 4;
    const std::vector<Row> rows = {
        {"good.lut", good, State::Ready},  {"v2.lut", version2, State::Failed},
        {"zero.lut", zero, State::Failed}, {"negative.lut", negative, State::Failed},
        {"cut.lut", cut, State::Failed},   {"huge.lut", huge, State::Failed},
    };
    ArchiveFixture archive;
    for (const Row& row : rows)
    {
        archive.Add(row.path, row.file.Build());
    }
    archive.Open();
    ResourceWorld world;
    world.Create(false);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        auto* lut = static_cast<ColorGradingLUTResource*>(world.manager->GetResource(
            ResourceType::ColorGradingLUT, ArchiveFixture::IdOf(row.path)));
        ASSERT_NE(lut, nullptr);
        world.LoadUntilSettled(lut);
        EXPECT_EQ(lut->GetLoadState(), row.expected);
        ASSERT_EQ(lut->GetTable().GetSize(), 16);
        // A refused file leaves the initial table (all zero); a read one the
        // identity.
        const Color& corner = lut->GetTable().GetEntry(15, 0, 15);
        EXPECT_FLOAT_EQ(corner.r, row.expected == State::Ready ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(corner.b, row.expected == State::Ready ? 1.0f : 0.0f);
    }

    // Released, the table stays; loading again reads the file over it.
    auto* lut = static_cast<ColorGradingLUTResource*>(world.manager->GetResource(
        ResourceType::ColorGradingLUT, ArchiveFixture::IdOf("good.lut")));
    world.manager->UnloadResource(lut->GetFilenameId());
    EXPECT_FLOAT_EQ(lut->GetTable().GetEntry(15, 0, 0).r, 1.0f);
    EXPECT_FALSE(lut->IsReady()); // queues it
    world.LoadUntilSettled(lut);
    EXPECT_EQ(lut->GetLoadState(), State::Ready);
}

} // namespace
} // namespace restest
