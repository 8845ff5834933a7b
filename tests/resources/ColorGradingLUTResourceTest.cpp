/*
 * Loads a set of colour table files, sound and broken, through the resource manager and checks the
 * load state and the table each one leaves. All files go into one archive before it is opened, and
 * each row then loads its own resource from it, so no row sees another's table. The last part
 * unloads a good table and loads it again.
 */
#include "resources/ColorGradingLUTResource.h"

#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "formats/ColorGradingWriter.h"

namespace restest
{
namespace
{

using formats::ColorGradingWriter;
using ColorGradingLUTResourceState = ResourceLoadState;

TEST(ColorGradingLUTResourceTest, ReadsTablesOfAnyEdgeAndRefusesBrokenOnesKeepingTheOldTable)
{
    struct Row
    {
        const char* path;
        ColorGradingWriter file;
        ColorGradingLUTResourceState expected;
        // Failed rows expect 16 because a resource that has read nothing already holds a table of
        // that edge.
        int32_t edge; // of the table afterwards
    };
    ColorGradingWriter good;
    ColorGradingWriter small = good;
    small.size = 2; // 8 colours
    ColorGradingWriter single = good;
    single.size = 1;
    ColorGradingWriter large = good;
    large.size = 33;
    ColorGradingWriter version2 = good;
    version2.version = 2;
    ColorGradingWriter zero = good;
    zero.size = 0;
    ColorGradingWriter negative = good;
    negative.size = -3;
    ColorGradingWriter cut = good;
    // One colour short: an edge of 16 needs 4096 entries and the file has 4095.
    cut.entries = 16 * 16 * 16 - 1; // the cube needs more bytes than are left
    ColorGradingWriter huge = good;
    // The largest positive int32_t. Its cube is about 2^93, beyond even 64 bits, so a reader that
    // simply multiplies would get a wrong byte count; with four entries present the file must
    // fail.
    huge.size = 0x7fffffff;
    huge.entries = 4;
    // An edge of 2 needs 8 entries, so 7 tests the same shortage on a table smaller than the
    // initial one.
    ColorGradingWriter cutSmall = small;
    cutSmall.entries = 7;
    const std::vector<Row> rows = {
        {"good.lut", good, ColorGradingLUTResourceState::Ready, 16},
        {"small.lut", small, ColorGradingLUTResourceState::Ready, 2},
        {"single.lut", single, ColorGradingLUTResourceState::Ready, 1},
        {"large.lut", large, ColorGradingLUTResourceState::Ready, 33},
        {"v2.lut", version2, ColorGradingLUTResourceState::Failed, 16},
        {"zero.lut", zero, ColorGradingLUTResourceState::Failed, 16},
        {"negative.lut", negative, ColorGradingLUTResourceState::Failed, 16},
        {"cut.lut", cut, ColorGradingLUTResourceState::Failed, 16},
        {"cutsmall.lut", cutSmall, ColorGradingLUTResourceState::Failed, 16},
        {"huge.lut", huge, ColorGradingLUTResourceState::Failed, 16},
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
        // An ASSERT, as the lines after it dereference the pointer.
        ASSERT_NE(lut, nullptr);
        world.LoadUntilSettled(lut);
        EXPECT_EQ(lut->GetLoadState(), row.expected);
        const ColorGradingLUT& table = lut->GetTable();
        ASSERT_EQ(table.GetSize(), row.edge);
        // The cast comes first so that the whole product is worked out in size_t; for edge 33 it
        // is 35937.
        ASSERT_EQ(table.GetColors().size(), size_t(row.edge) * row.edge * row.edge);
        // A refused file leaves the initial table (all zero); a read one the
        // identity, opaque (a single entry is black).
        const int32_t top = row.edge - 1;
        // Red and blue at their top and green at 0, so an identity table gives (1, 0, 1) here.
        // With edge 1, top is 0 and the only entry is black.
        const Color& corner = table.GetEntry(top, 0, top);
        const float expected = row.expected == ColorGradingLUTResourceState::Ready ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(corner.a, expected);
        EXPECT_FLOAT_EQ(corner.r, row.edge > 1 ? expected : 0.0f);
        EXPECT_FLOAT_EQ(corner.g, 0.0f);
        EXPECT_FLOAT_EQ(corner.b, row.edge > 1 ? expected : 0.0f);
    }

    // Released, the table stays; loading again reads the file over it.
    auto* lut = static_cast<ColorGradingLUTResource*>(world.manager->GetResource(
        ResourceType::ColorGradingLUT, ArchiveFixture::IdOf("good.lut")));
    // The pointer is used after this call: unloading changes the load state but keeps the object
    // and its table.
    world.manager->UnloadResource(lut->GetFilenameId());
    EXPECT_FLOAT_EQ(lut->GetTable().GetEntry(15, 0, 0).r, 1.0f);
    EXPECT_FALSE(lut->IsReady()); // queues it
    world.LoadUntilSettled(lut);
    EXPECT_EQ(lut->GetLoadState(), ColorGradingLUTResourceState::Ready);
}

} // namespace
} // namespace restest
