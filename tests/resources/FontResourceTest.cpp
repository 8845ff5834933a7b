/*
 * Loads fonts through a real resource manager and checks the values they report and the load state
 * they settle in. Each test writes its fonts in memory, adds the files to the archive, opens it,
 * creates the world and then loads by path, in that order. A font's pages are texture resources
 * with load states of their own, and the font becomes Ready only after them, so the tests also
 * cover pages that are released, reloaded or never arrive.
 */
#include "resources/FontResource.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "formats/FontWriter.h"
#include "formats/TextureWriter.h"
#include "resources/TextureResource.h"

namespace restest
{
namespace
{

using formats::FontWriter;
using formats::TextureWriter;
using FontResourceState = ResourceLoadState;

std::vector<uint8_t> PageTexture()
{
    TextureWriter writer;
    return writer.Build(TextureResource::kPayloadRaw, TextureWriter::RawRgba(4, 4, 1));
}

// The world is declared after the archive, so it is torn down first, while the archive still
// exists.
struct FontFixture : ::testing::Test
{
    ArchiveFixture archive;
    ResourceWorld world;

    // Requesting the font only queues it; the updates that follow read it. Settled does not mean
    // Ready: the font may come back Failed or still waiting for its pages, so callers check the
    // state themselves.
    FontResource* Load(const std::string& path)
    {
        auto* font = static_cast<FontResource*>(
            world.manager->GetResource(ResourceType::Font, ArchiveFixture::IdOf(path)));
        EXPECT_NE(font, nullptr);
        world.LoadUntilSettled(font);
        return font;
    }
};

TEST_F(FontFixture, ReadsMetricsGlyphsAndPagesAsTextures)
{
    FontWriter writer;
    // A font whose writer keeps its default flag reports blend type 4, so a 0 below shows that the
    // flag came from the file.
    writer.blendFlag = 0;
    writer.pages = {"DATA:page0.tex", "DATA:page1.tex"};
    writer.nominalSize = 24.0f;
    writer.characterSpacing = 1.5f;
    writer.lineHeight = 28.0f;
    writer.verticalMargin = 2.0f;
    writer.Glyph('A', 12.0f).Glyph('B', 13.0f).Glyph('A', 14.0f); // the later A holds
    writer.glyphs[1].page = 1;
    writer.glyphs[1].leftU = 0.25f;
    writer.glyphs[1].offsetY = -3.0f;
    archive.Add("font.fnt", writer.Build());
    archive.Add("page0.tex", PageTexture());
    archive.Add("page1.tex", PageTexture());
    archive.Open();
    world.Create();

    FontResource* font = Load("font.fnt");
    EXPECT_EQ(font->GetLoadState(), FontResourceState::Ready);
    EXPECT_EQ(font->GetBlendType(), 0);
    EXPECT_EQ(font->GetPageCount(), 2);
    EXPECT_FLOAT_EQ(font->GetNominalSize(), 24.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterSpacing(), 1.5f);
    EXPECT_FLOAT_EQ(font->GetLineHeight(), 28.0f);
    EXPECT_FLOAT_EQ(font->GetVerticalMargin(), 2.0f);
    // Three records hold two distinct characters: the second 'A' replaces the first, leaving 2
    // entries and an advance of 14 instead of 12.
    ASSERT_EQ(font->GetGlyphs().size(), 2u);
    EXPECT_FLOAT_EQ(font->FindGlyph('A')->advance, 14.0f);
    const FontGlyph* b = font->FindGlyph('B');
    EXPECT_EQ(b->page, 1);
    EXPECT_FLOAT_EQ(b->leftU, 0.25f);
    EXPECT_FLOAT_EQ(b->offsetY, -3.0f);
    for (int32_t page = 0; page < 2; ++page)
    {
        ASSERT_NE(font->GetPage(page), nullptr);
        EXPECT_EQ(font->GetPage(page)->GetType(), ResourceType::Texture);
        EXPECT_EQ(font->GetPage(page)->GetLoadState(), FontResourceState::Ready);
    }
    // Pages 0 and 1 exist, so 2 is the first index past the end.
    EXPECT_EQ(font->GetPage(2), nullptr);

    // Released, the font keeps its glyphs; asking again reads it again.
    world.manager->UnloadResource(font->GetFilenameId());
    EXPECT_EQ(font->GetGlyphs().size(), 2u);
    EXPECT_FALSE(font->IsReady());
    world.LoadUntilSettled(font);
    EXPECT_EQ(font->GetLoadState(), FontResourceState::Ready);
}

TEST_F(FontFixture, ComesBackReadyWithItsPagesFromTheBackground)
{
    FontWriter writer;
    writer.pages = {"DATA:page0.tex"};
    writer.Glyph('A');
    archive.Add("font.fnt", writer.Build());
    archive.Add("page0.tex", PageTexture());
    archive.Open();
    world.Create();
    FontResource* font = Load("font.fnt");
    ASSERT_EQ(font->GetLoadState(), FontResourceState::Ready);

    world.manager->EnterBackground(world.events);
    ASSERT_EQ(font->GetLoadState(), FontResourceState::Unloaded);
    // No update follows this call, so it must itself bring back the page and then the font that
    // waits for it.
    world.manager->EnterForeground(world.events);
    EXPECT_EQ(font->GetPage(0)->GetLoadState(), FontResourceState::Ready);
    EXPECT_EQ(font->GetLoadState(), FontResourceState::Ready);
}

TEST_F(FontFixture, WaitsForeverOnAMissingOrFailedPage)
{
    FontWriter blank;
    blank.pages = {""};
    blank.Glyph('A');
    FontWriter missing;
    missing.pages = {"DATA:page0.tex", "DATA:nowhere.tex"};
    FontWriter good;
    good.pages = {"DATA:page0.tex"};
    archive.Add("blank.fnt", blank.Build());
    archive.Add("missing.fnt", missing.Build());
    archive.Add("good.fnt", good.Build());
    archive.Add("page0.tex", PageTexture());
    archive.Open();
    world.Create();

    EXPECT_EQ(Load("blank.fnt")->GetLoadState(), FontResourceState::WaitingForDependencies);
    FontResource* font = Load("missing.fnt");
    EXPECT_EQ(font->GetLoadState(), FontResourceState::WaitingForDependencies);
    // The page's failure is not passed on: the font still hands out the failed texture and goes on
    // waiting.
    EXPECT_EQ(font->GetPage(1)->GetLoadState(), FontResourceState::Failed);
    EXPECT_EQ(Load("good.fnt")->GetLoadState(), FontResourceState::Ready);
    EXPECT_EQ(Load("good.fnt")->GetBlendType(), 4);
}

TEST_F(FontFixture, RefusesBrokenFilesKeepingNothing)
{
    FontWriter good;
    good.Glyph('A').Glyph('B');
    struct Row
    {
        const char* path;
        FontWriter file;
    };
    std::vector<Row> rows;
    auto add = [&](const char* path, auto change)
    {
        // Each row changes a fresh copy of the good font, so its refusal is due to that one
        // change.
        FontWriter file = good;
        change(file);
        rows.push_back({path, file});
    };
    // Six pages do not fit the font's five.
    add("sixpages.fnt",
        [](FontWriter& f) { f.pages = std::vector<std::string>(6, "DATA:page0.tex"); });
    add("255pages.fnt", [](FontWriter& f) { f.declaredPageCount = 255; });
    add("negative.fnt", [](FontWriter& f) { f.declaredGlyphCount = -7; });
    // One more glyph than the two that are written.
    add("toomany.fnt", [](FontWriter& f) { f.declaredGlyphCount = 3; });
    // The largest positive 32-bit count: multiplied by the size of a glyph record it no longer
    // fits 32 bits, and it must still be refused.
    add("huge.fnt", [](FontWriter& f) { f.declaredGlyphCount = 0x7fffffff; });
    add("cutglyph.fnt", [](FontWriter& f) { f.cutBytes = 1; });
    add("cutheader.fnt",
        [](FontWriter& f)
        {
            f.glyphs.clear();
            f.cutBytes = 2;
        });
    add("empty.fnt", [](FontWriter& f) { f.cutBytes = 1000; });
    for (const Row& row : rows)
    {
        archive.Add(row.path, row.file.Build());
    }
    archive.Add("good.fnt", good.Build());
    archive.Open();
    world.Create(false);

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        FontResource* font = Load(row.path);
        EXPECT_EQ(font->GetLoadState(), FontResourceState::Failed);
        EXPECT_TRUE(font->GetGlyphs().empty());
        EXPECT_EQ(font->GetPageCount(), 0);
        // Each refused font reports this same size, whatever was read of its header before the
        // refusal.
        EXPECT_FLOAT_EQ(font->GetNominalSize(), 30.0f);
    }
    EXPECT_EQ(Load("good.fnt")->GetLoadState(), FontResourceState::Ready);
    EXPECT_EQ(Load("nofile.fnt")->GetLoadState(), FontResourceState::Failed);
}

} // namespace
} // namespace restest
