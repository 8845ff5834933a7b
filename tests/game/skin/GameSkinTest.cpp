/*
 * Draws a skin's widgets into a quad batch and checks the resulting quads: their corners, texture
 * coordinates, colours and number. SkinRig builds the world for this, from an archive on disk
 * through the file system and the string table to fake resources, a recording device and the skin
 * itself. A test marks resources ready, calls a draw method, and reads the batch's transparent and
 * opaque lists, clearing them between draws. Since a widget's parts are added in a fixed order, a
 * quad's index tells which part it is, and changing a load state hides parts. The last test runs
 * the skin inside the renderer context instead.
 */
#include "game/skin/GameSkin.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "UITestSupport.h"
#include "app/loc/StringPool.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "formats/FontWriter.h"
#include "formats/LocFileWriter.h"
#include "formats/TextureWriter.h"
#include "render/QuadBatch.h"
#include "render/scene/RenderModules.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"
#include "support/RecordingRenderBuffer.h"
#include "support/TempDir.h"

namespace
{

constexpr float kPi = 3.14159265358979f;
const char* const kLanguage = "DATA:Loc\\English.loc";
const char* const kFontPath = "DATA:Fonts\\Menu.font";
const char* const kFontPage = "DATA:Fonts\\MenuPage.tex";
const char* const kAtlas = "DATA:UI\\Textures\\Atlas.tex";

uint32_t IdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

// Reads the archived file into the resource and marks it ready.
ResourceObject* Read(uitest::UIResources& resources, ResourceType type, const char* path)
{
    // ReadFile goes through the mounted archive, so a SkinRig must have been built first. Paths
    // that are merely marked ready do not need an archived file.
    ResourceObject* object = resources.Ready(type, path);
    EXPECT_EQ(object->ReadFile(), ReadFileResult::ReadDone) << path;
    return object;
}

// A quad as the batch holds it: its four vertices.
struct Quad
{
    // For an upright quad the order is top left, top right, bottom right, bottom left, with y
    // growing downward. Vertex 2 is therefore the corner opposite vertex 0.
    QuadBatchVertex v[4];

    float Left() const { return v[0].position.x; }
};

// The skin over a recording device, an archive holding the language file
// (string 2 names the caption font), the caption font (one square glyph "A",
// 10 units at nominal size 10, line height 10) and the bar texture as an
// atlas entry: u' = 0.5 u + 0.5, v' = 0.5 v + 0.25.
struct SkinRig
{
    // Members are destroyed from the bottom up: the skin goes before the strings it refers to, and
    // the batch and modules go before the engine, resources and device whose pointers they were
    // given.
    fjtest::TempDir dir;
    rendertest::DeviceFixture device;
    rendertest::FakeShaderSource shaders;
    uitest::UIResources resources;
    EngineModules engine;
    std::unique_ptr<RenderModules> modules;
    std::unique_ptr<QuadBatch> batch;
    StringPool strings;
    std::unique_ptr<GameSkin> skin;

    // The font name becomes string 2 of the language file. An empty name leaves that string out,
    // which gives a skin without the caption font.
    explicit SkinRig(const std::string& fontName = "Menu")
    {
        formats::ArchiveWriter archive;
        formats::LocFileWriter language;
        if (!fontName.empty())
        {
            language.Add(2, fontName);
        }
        archive.AddStored("Loc/English.loc", language.Build());
        formats::FontWriter font;
        font.pages = {kFontPage};
        font.lineHeight = 10.0f;
        // Chosen to be recognisable: it turns up as the second component of params in a caption's
        // vertices, where the frame has 0.5.
        font.quadValue1 = 0.25f;
        font.Glyph('A');
        archive.AddStored("Fonts/Menu.font", font.Build());
        // The same font bytes under a second name, for a text box whose own font differs from the
        // caption font.
        archive.AddStored("Fonts/Title.font", font.Build());
        formats::TextureWriter texture;
        // Of the skin's textures, the bar alone is backed by a file here, because its mapping into
        // the atlas has to be parsed. The others need only their load state.
        archive.AddStored("UI/Textures/SliderBar.png",
                          texture.Build(TextureResource::kPayloadAtlasEntry,
                                        formats::TextureWriter::AtlasEntry(kAtlas, 0.5f, 0.25f,
                                                                           0.5f, 0.5f, 64, 16)));
        const std::string path = dir.File("data.torve");
        // The order is fixed: the archive is written, then mounted, then the strings are read out
        // of it. The skin built further down takes its caption font from those strings.
        EXPECT_TRUE(archive.WriteTo(path));
        EXPECT_TRUE(InitFileSystemAt(path.c_str()));
        EXPECT_TRUE(strings.Load(IdOf(kLanguage), "DATA:Fonts\\"));

        device.Create();
        // The engine's pointers are filled in before the render modules are created over it, so
        // that draws through them can reach the resource manager.
        engine.resourceManager = &resources;
        engine.renderInterface = device.device.get();
        resources.engine = &engine;
        modules = std::make_unique<RenderModules>(&engine);
        batch = std::make_unique<QuadBatch>(device.device.get(), &shaders, false, false);
        skin = std::make_unique<GameSkin>(strings);
    }
    // The destructor's body runs before any member is destroyed, so the file system lets go of the
    // archive before the temporary directory is removed.
    ~SkinRig() { ShutdownFileSystem(); }

    // Every texture ready (the bar from its atlas file) and the caption font
    // loaded with its page.
    void AllReady()
    {
        // The bar's own path is missing from this list because it is read from its file below. The
        // atlas and the font page are made ready first, as the bar and the font refer to them.
        for (const char* path :
             {GameSkin::kSelectionFramePath, GameSkin::kLoadingShieldPath, GameSkin::kEmptyPath,
              GameSkin::kScrollThumbPath, GameSkin::kScrollTrackPath, GameSkin::kBarBackgroundPath,
              kAtlas, kFontPage})
        {
            resources.Ready(ResourceType::Texture, path);
        }
        Read(resources, ResourceType::Texture, GameSkin::kBarPath);
        Read(resources, ResourceType::Font, kFontPath);
    }
    // Gives the tests a handle on the caption font, mostly to set its state to Queued and so keep
    // captions out of the quads they count.
    FontResource* CaptionFont()
    {
        return static_cast<FontResource*>(
            resources.GetResource(ResourceType::Font, IdOf(kFontPath)));
    }

    // Copies every four vertices into one quad, so the result stays valid after the batch is
    // cleared and drawn into again.
    static std::vector<Quad> QuadsOf(QuadBatchVertexList& list)
    {
        const auto& vertices = list.GetVertices();
        std::vector<Quad> out(vertices.size() / 4);
        for (size_t i = 0; i < out.size(); ++i)
        {
            for (size_t k = 0; k < 4; ++k)
            {
                out[i].v[k] = vertices[i * 4 + k];
            }
        }
        return out;
    }
    // The quads drawn since the last call, by layer; the batch is emptied.
    std::vector<Quad> Transparent() { return QuadsOf(batch->GetTransparentList()); }
    std::vector<Quad> Opaque() { return QuadsOf(batch->GetOpaqueList()); }
    // Reading a list leaves its quads in the batch, so a test calls this before a further draw
    // whose quads it wants to count from zero.
    void Clear() { batch->Clear(); }

    // The caption is \"A\", the one glyph the font has, so a drawn caption is exactly one quad.
    // The default placement at (100, 50) shows whether the matrix is applied.
    void Button(float width, float height, const Color& color, bool selected, bool enabled,
                int32_t style = 0, const Matrix& place = MatrixTranslation(100, 50, 0))
    {
        skin->DrawButton(*modules, Matrix(), *batch, "A", place, width, height, color, selected,
                         enabled, style);
    }
};

const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

void ExpectCorner(const QuadBatchVertex& v, float x, float y, const std::string& what)
{
    EXPECT_NEAR(v.position.x, x, 1e-3f) << what;
    EXPECT_NEAR(v.position.y, y, 1e-3f) << what;
}

void ExpectUV(const QuadBatchVertex& v, float u, float t, const std::string& what)
{
    EXPECT_NEAR(v.uv.x, u, 1e-5f) << what;
    EXPECT_NEAR(v.uv.y, t, 1e-5f) << what;
}

// The corners of the rectangle (x0, y0)..(x1, y1) in order around it.
void ExpectRect(const Quad& q, float x0, float y0, float x1, float y1, const std::string& what)
{
    ExpectCorner(q.v[0], x0, y0, what + " corner 0");
    ExpectCorner(q.v[1], x1, y0, what + " corner 1");
    ExpectCorner(q.v[2], x1, y1, what + " corner 2");
    ExpectCorner(q.v[3], x0, y1, what + " corner 3");
}

TEST(GameSkinTest, PreloadsItsCaptionFontAndTheEmptyTexture)
{
    SkinRig rig;
    EXPECT_EQ(rig.skin->GetFontId(), IdOf(kFontPath)) << "font slot 1: string 2 of the language";
    fjtest::RecordingRenderBuffer buffer;
    // The buffer just records messages, so their order can be checked as well as their contents:
    // the font comes first, then the empty texture, both under the id that was passed in.
    rig.skin->CollectPreloads(ObjectId(9), buffer);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    ASSERT_EQ(preloads.size(), 2u);
    EXPECT_EQ(preloads[0].id, ObjectId(9));
    EXPECT_EQ(preloads[0].resource, IdOf(kFontPath));
    EXPECT_EQ(preloads[0].ints[0], 3u);
    EXPECT_EQ(preloads[1].id, ObjectId(9));
    EXPECT_EQ(preloads[1].resource, IdOf(GameSkin::kEmptyPath));
    EXPECT_EQ(preloads[1].ints[0], 1u);
    EXPECT_FALSE(rig.skin->AreResourcesRequested()) << "preloading loads nothing itself";
}

TEST(GameSkinTest, RequestsEveryResourceOnceAtItsFirstDraw)
{
    SkinRig rig;
    // How often each of the skin's eight resources was asked for.
    auto requests = [&rig]()
    {
        std::vector<int> out;
        for (const char* path :
             {GameSkin::kSelectionFramePath, GameSkin::kLoadingShieldPath, GameSkin::kEmptyPath,
              GameSkin::kScrollThumbPath, GameSkin::kScrollTrackPath, GameSkin::kBarPath,
              GameSkin::kBarBackgroundPath})
        {
            out.push_back(rig.resources.Requests(ResourceType::Texture, IdOf(path)));
        }
        out.push_back(rig.resources.Requests(ResourceType::Font, IdOf(kFontPath)));
        return out;
    };
    // Modules without an engine offer no resource manager. The skin must not take this draw for
    // its first one, or the later draws would find nothing requested.
    RenderModules bare(nullptr);
    rig.skin->DrawButton(bare, Matrix(), *rig.batch, "A", Matrix(), 600, 100, kWhite, true, true,
                         0);
    EXPECT_FALSE(rig.skin->AreResourcesRequested()) << "no resource manager yet: ask again later";

    // The drawing slots that draw nothing ask for nothing either.
    const float stats[4] = {};
    rig.skin->DrawStatsButton(*rig.modules, Matrix(), *rig.batch, "A", stats, 0, Matrix(), 600, 100,
                              kWhite, true, true, 0);
    rig.skin->DrawPanel(*rig.modules, Matrix(), *rig.batch, Matrix(), 600, 100, kWhite, 0);
    rig.skin->DrawJoystick(*rig.modules, Matrix(), *rig.batch, Matrix(), 600, 100, Vector2(), 10, 1,
                           true, Vector2());
    EXPECT_EQ(requests(), std::vector<int>(8, 0));

    // Three different widgets are drawn, each using other resources. Every count being 1 shows
    // that resources are not asked for again by later draws.
    rig.Button(600, 100, kWhite, true, true);
    rig.skin->DrawLoadingIcon(*rig.modules, Matrix(), *rig.batch, Matrix(), 64, 64, kWhite, 0);
    rig.skin->DrawScrollBar(*rig.modules, Matrix(), *rig.batch, Matrix(), 16, 108, 0.5f, 1.0f,
                            kWhite, false);
    EXPECT_EQ(requests(), std::vector<int>(8, 1)) << "each once, at the first draw";
    EXPECT_TRUE(rig.Transparent().empty()) << "nothing is ready, so nothing is drawn";
}

TEST(GameSkinTest, TheSelectionFrameIsAThreeSliceWithFixedCaps)
{
    struct Case
    {
        float width;
        float x1, x2; // the cap edges
    };
    // A cap is 168 wide, or half the width if that is less. At 336 the caps just meet, at 200 they
    // shrink to 100 each, and in both cases the middle has no width.
    const Case cases[] = {{600, 168, 432}, {336, 168, 168}, {200, 100, 100}, {300, 150, 150}};
    SkinRig rig;
    rig.AllReady();
    rig.CaptionFont()->SetLoadState(ResourceLoadState::Queued); // frames only
    for (const Case& c : cases)
    {
        rig.Clear();
        rig.Button(c.width, 80, Color(0.2f, 0.4f, 0.6f, 0.5f), true, true);
        const auto quads = rig.Transparent();
        const std::string what = "width " + std::to_string(c.width);
        // The middle slice is drawn even when it is empty, so there are three quads at every
        // width.
        ASSERT_EQ(quads.size(), 3u) << what;
        // Placed at (100, 50).
        ExpectRect(quads[0], 100, 50, 100 + c.x1, 130, what + " left");
        ExpectRect(quads[1], 100 + c.x1, 50, 100 + c.x2, 130, what + " middle");
        ExpectRect(quads[2], 100 + c.x2, 50, 100 + c.width, 130, what + " right");
        // The left cap shows the left half of the texture and the right cap the right half. The
        // middle stretches the single column at u = 0.5, so its width does not distort the caps.
        const float us[3][4] = {{0, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 1, 1, 0.5f}};
        const float vs[4] = {0, 0, 1, 1};
        for (size_t q = 0; q < 3; ++q)
        {
            for (size_t k = 0; k < 4; ++k)
            {
                ExpectUV(quads[q].v[k], us[q][k], vs[k], what);
            }
            EXPECT_EQ(quads[q].v[0].color, PackColor(Color(1.0f, 1.0f, 1.0f, 0.5f)))
                << "white with the element's alpha";
            EXPECT_EQ(quads[q].v[0].color1, PackColor(Color::TransparentBlack));
            EXPECT_EQ(quads[q].v[0].params, PackColor(1.0f, 0.5f, 0.0f, 0.0f));
            EXPECT_FLOAT_EQ(quads[q].v[0].normal.z, 1.0f);
        }
    }
}

TEST(GameSkinTest, ASelectedEnabled600UnitButtonShowsCapsOf168And264AndAWhiteCaption)
{
    SkinRig rig;
    rig.AllReady();
    rig.Button(600, 100, kWhite, true, true);
    const auto quads = rig.Transparent();
    ASSERT_EQ(quads.size(), 4u) << "three frame slices and the caption's one glyph";
    // The two caps of 168 leave 600 - 336 = 264 for the middle.
    EXPECT_FLOAT_EQ(quads[0].v[1].position.x - quads[0].v[0].position.x, 168.0f);
    EXPECT_FLOAT_EQ(quads[1].v[1].position.x - quads[1].v[0].position.x, 264.0f);
    EXPECT_FLOAT_EQ(quads[2].v[1].position.x - quads[2].v[0].position.x, 168.0f);

    // The caption: 0.552 of the height (55.2 units for the 10-unit glyph at
    // nominal size 10), centred in the 600 x 100 box, 3 units lower.
    const Quad& caption = quads[3];
    const float size = 55.2f;
    // The free height of 44.8 is halved to 22.4 and 3 is added, so the caption starts 25.4 below
    // the button's top, at y = 75.4, and ends at 130.6.
    const float top = (100.0f - size) * 0.5f + 3.0f;
    ExpectRect(caption, 100 + (600 - size) * 0.5f, 50 + top, 100 + (600 + size) * 0.5f,
               50 + top + size, "caption");
    EXPECT_EQ(caption.v[0].color, PackColor(kWhite));
    EXPECT_EQ(caption.v[0].color1, PackColor(Color::TransparentBlack));
    EXPECT_EQ(caption.v[0].params, PackColor(1.0f, 0.25f, 0.0f, 0.0f)) << "the value 1";
    rig.Clear();

    rig.skin->DrawButton(*rig.modules, Matrix(), *rig.batch, nullptr, Matrix(), 600, 100, kWhite,
                         true, true, 0);
    EXPECT_EQ(rig.Transparent().size(), 3u) << "no text: the frame alone";
}

TEST(GameSkinTest, CaptionColourFollowsSelectionAndEnabledWithTheElementsAlpha)
{
    struct Case
    {
        bool selected, enabled;
        int32_t style;
        size_t frames;  // frame quads before the caption
        int caption[3]; // -1: no caption
    };
    // Being disabled outweighs selection: both disabled cases have the same grey caption. Styles 2
    // and -1 drop the caption, yet the frame still follows the selection.
    const Case cases[] = {
        {true, true, 0, 3, {255, 255, 255}},   {false, true, 0, 0, {175, 153, 133}},
        {false, false, 0, 0, {128, 128, 128}}, {true, false, 0, 3, {128, 128, 128}},
        {true, true, 2, 3, {-1, -1, -1}},      {false, true, -1, 0, {-1, -1, -1}}};
    SkinRig rig;
    rig.AllReady();
    for (const Case& c : cases)
    {
        rig.Clear();
        // The dark colour passed in must not show anywhere; only its alpha of 0.5 should reach the
        // frame and the caption.
        rig.Button(600, 100, Color(0.1f, 0.1f, 0.1f, 0.5f), c.selected, c.enabled, c.style);
        const auto quads = rig.Transparent();
        const std::string what = std::to_string(c.selected) + std::to_string(c.enabled) +
                                 " style " + std::to_string(c.style);
        const bool captioned = c.caption[0] >= 0;
        ASSERT_EQ(quads.size(), c.frames + (captioned ? 1 : 0)) << what;
        if (c.frames > 0)
        {
            // The frame's own colour depends on enabled as well: white, or grey when disabled.
            const Color frame = c.enabled ? Color::White : Color::Gray;
            EXPECT_EQ(quads[0].v[0].color, PackColor(Color(frame, 0.5f))) << what;
        }
        if (captioned)
        {
            const Color expected(c.caption[0], c.caption[1], c.caption[2], 255);
            EXPECT_EQ(quads.back().v[0].color, PackColor(Color(expected, 0.5f))) << what;
        }
    }
}

TEST(GameSkinTest, SelectionBoxesAlwaysShowTheirCaptionAndTextBoxesTheirOwnFont)
{
    SkinRig rig;
    rig.AllReady();
    // Not selected, so there is no frame and the single quad can only be the caption.
    rig.skin->DrawSelectionBox(*rig.modules, Matrix(), *rig.batch, "A", Matrix(), 400, 50, kWhite,
                               false, true, 7);
    EXPECT_EQ(rig.Transparent().size(), 1u) << "style does not hide a selection box's caption";
    rig.Clear();

    // A text box: its frame as enabled, its text in its own font and
    // alignment (left, top), size and colour, on the unshifted matrix.
    FontResource* own = rig.CaptionFont();
    const Color tint(0.5f, 0.25f, 1.0f, 0.75f);
    rig.skin->DrawTextBox(*rig.modules, Matrix(), *rig.batch, "A", MatrixTranslation(10, 20, 0),
                          own, 20, 400, 100, 0, 0, tint, 1, 0);
    auto quads = rig.Transparent();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].v[0].color, PackColor(Color(1.0f, 1.0f, 1.0f, 0.75f))) << "drawn as enabled";
    // At size 20 the 10-unit glyph doubles to 20 x 20, and left and top alignment puts it exactly
    // at the placement point (10, 20).
    ExpectRect(quads[3], 10, 20, 30, 40, "text");
    EXPECT_EQ(quads[3].v[0].color, PackColor(tint));
    rig.Clear();

    // No font of its own, or one still loading: the frame only.
    rig.skin->DrawTextBox(*rig.modules, Matrix(), *rig.batch, "A", Matrix(), nullptr, 20, 400, 100,
                          0, 0, tint, 1, 0);
    EXPECT_EQ(rig.Transparent().size(), 3u);
    rig.Clear();
    // Released after loading: the glyphs stay, but it must not draw.
    auto* loading = static_cast<FontResource*>(
        Read(rig.resources, ResourceType::Font, "DATA:Fonts\\Title.font"));
    loading->SetLoadState(ResourceLoadState::Unloaded);
    rig.skin->DrawTextBox(*rig.modules, Matrix(), *rig.batch, "A", Matrix(), loading, 20, 400, 100,
                          0, 0, tint, 1, 0);
    EXPECT_EQ(rig.Transparent().size(), 3u) << "its own font is not loaded";
    rig.Clear();
    // This is also the caption font, so after this line neither the box's own font nor the skin's
    // can be drawn with.
    own->SetLoadState(ResourceLoadState::Queued);
    rig.skin->DrawTextBox(*rig.modules, Matrix(), *rig.batch, "A", Matrix(), own, 20, 400, 100, 0,
                          0, tint, 0, 0);
    EXPECT_TRUE(rig.Transparent().empty()) << "not selected, and no font ready";
}

TEST(GameSkinTest, ASliderFillsToItsValueAndCutsTheBarTexture)
{
    struct Case
    {
        float value;
        float fillRight; // -1: no fill
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bar is 214 wide and the fill is inset by 7 on each side, leaving 200. A value of 0.25
    // gives 7 + 50 = 57, and 1.5 is cut to 1 and ends at 207. Zero, negative values and NaN give
    // no fill quad at all, not an empty one.
    const Case cases[] = {{0.25f, 57}, {1.5f, 207}, {1.0f, 207},
                          {-1.0f, -1}, {0.0f, -1},  {nan, -1}};
    SkinRig rig;
    rig.AllReady();
    for (const Case& c : cases)
    {
        rig.Clear();
        // Drawn unselected, so no frame quads come before the background.
        rig.skin->DrawSlider(*rig.modules, Matrix(), *rig.batch, "A", c.value, Matrix(), 214, 40,
                             Color(1.0f, 1.0f, 1.0f, 0.5f), false, true, 0);
        const auto quads = rig.Transparent();
        const std::string what = "value " + std::to_string(c.value);
        const bool filled = c.fillRight >= 0;
        ASSERT_EQ(quads.size(), (filled ? 2u : 1u) + 1u) << what << ": background, fill, caption";
        // The background is inset by 5 on every side and the fill by 7, so a rim of 2 units stays
        // visible around a full bar.
        ExpectRect(quads[0], 5, 5, 209, 35, what + " background");
        EXPECT_EQ(quads[0].v[0].color, PackColor(kWhite)) << "bars ignore the element's alpha";
        // The background's texture is the whole of it; identity coordinates.
        ExpectUV(quads[0].v[2], 1, 1, what);
        if (!filled)
        {
            continue;
        }
        const Quad& fill = quads[1];
        ExpectRect(fill, 7, 7, c.fillRight, 33, what + " fill");
        EXPECT_EQ(fill.v[0].color, PackColor(kWhite));
        // Through the atlas entry's transform: u' = 0.5 u + 0.5, v' = 0.5 v + 0.25.
        const float t = std::min(c.value, 1.0f);
        ExpectUV(fill.v[0], 0.5f, 0.25f, what);
        ExpectUV(fill.v[1], 0.5f + 0.5f * t, 0.25f, what);
        ExpectUV(fill.v[2], 0.5f + 0.5f * t, 0.75f, what);
        ExpectUV(fill.v[3], 0.5f, 0.75f, what);
    }
}

// A menu's help bar says how to go back (and to choose): each hint the
// button's icon and its caption, in a row from the bar's left edge; a
// button no icon shows (the cross pad) gets no hint, and an empty bar draws
// nothing.
TEST(GameSkinTest, AHelpBarShowsEachButtonsIconAndCaptionFromItsLeftEdge)
{
    // Buttons 3 and 4 become the icon codes \bA and \bB, with four spaces between the hints.
    // Button 18 has no icon, so its caption goes too and no gap is left behind for it.
    EXPECT_EQ(GameSkin::HelpBarText({{3, "Select"}, {4, "Back"}, {18, "Change"}}),
              "\\bA Select    \\bB Back");
    EXPECT_EQ(GameSkin::HelpBarText({{18, "Change"}}), "");

    SkinRig rig;
    rig.AllReady();
    rig.skin->DrawHelpButtonBar(*rig.modules, Matrix(), *rig.batch, MatrixTranslation(100, 50, 0),
                                560, 32, kWhite, {});
    EXPECT_TRUE(rig.Transparent().empty());
    // The caption has to be \"A\", because no other caption letter has a glyph in the rig's font.
    rig.skin->DrawHelpButtonBar(*rig.modules, Matrix(), *rig.batch, MatrixTranslation(100, 50, 0),
                                560, 32, kWhite, {{4, "A"}});
    const auto quads = rig.Transparent();
    ASSERT_FALSE(quads.empty()) << "the hint's caption is not drawn";
    // The first quad must begin between x = 100 and 380, the left half of the bar. Text centred or
    // pushed to the right would start too far over once it is short.
    EXPECT_GE(quads.front().v[0].position.x, 100.0f);
    EXPECT_LT(quads.front().v[0].position.x, 100.0f + 560.0f / 2) << "not from the left edge";
}

TEST(GameSkinTest, AProgressBarDrawsFrameAndBarWithoutCaption)
{
    SkinRig rig;
    rig.AllReady();
    rig.skin->DrawProgressBar(*rig.modules, Matrix(), *rig.batch, 0.5f, Matrix(), 214, 40, kWhite,
                              true, true, 0);
    const auto quads = rig.Transparent();
    ASSERT_EQ(quads.size(), 5u) << "three frame slices, background, fill";
    // Half of the 200 units inside the inset gives 7 + 100 = 107. The font is ready here, so the
    // missing sixth quad shows that a progress bar has no caption.
    ExpectRect(quads[4], 7, 7, 107, 33, "fill");

    // Without the bar background the bar waits; the frame does not.
    SkinRig waiting;
    waiting.AllReady();
    // Asking for the same path returns the resource that AllReady prepared, which is then put back
    // to waiting.
    waiting.resources.Ready(ResourceType::Texture, GameSkin::kBarBackgroundPath)
        ->SetLoadState(ResourceLoadState::Queued);
    waiting.skin->DrawProgressBar(*waiting.modules, Matrix(), *waiting.batch, 0.5f, Matrix(), 214,
                                  40, kWhite, true, true, 0);
    EXPECT_EQ(waiting.Transparent().size(), 3u);
}

TEST(GameSkinTest, AScrollBarShowsOnlyWhileContentIsHidden)
{
    SkinRig rig;
    rig.AllReady();
    const Color tint(1.0f, 0.5f, 0.2f, 0.5f);
    // Clears before each draw, so the counts and indices below belong to one scroll bar. The
    // placement at z = 2 lets the depth of the track and the thumb be told apart.
    auto draw = [&](float width, float height, float start, float end, bool horizontal)
    {
        rig.Clear();
        rig.skin->DrawScrollBar(*rig.modules, Matrix(), *rig.batch, MatrixTranslation(0, 0, 2),
                                width, height, start, end, tint, horizontal);
    };
    draw(16, 108, 0, 1, false);
    EXPECT_TRUE(rig.Transparent().empty() && rig.Opaque().empty()) << "everything in view";

    // Vertical, start 0.5, end 1, height 108: the thumb runs y 54..104.
    draw(16, 108, 0.5f, 1, false);
    auto transparent = rig.Transparent();
    auto opaque = rig.Opaque();
    ASSERT_EQ(opaque.size(), 1u) << "the white track's middle is opaque";
    ASSERT_EQ(transparent.size(), 5u) << "track caps, then the translucent thumb's three parts";
    // Where the texture is cut for the caps: 5 parts of 41 at either end, with 31 parts between
    // them for the middle.
    const float s1 = 5.0f / 41.0f;
    const float s2 = 36.0f / 41.0f;
    // A cap is as long as half the part's width: 8 for the track, which is 16 wide, and 4 for the
    // thumb, which is 8 wide.
    ExpectRect(transparent[0], 0, 0, 16, 8, "track top");
    ExpectRect(opaque[0], 0, 8, 16, 100, "track middle");
    ExpectRect(transparent[1], 0, 100, 16, 108, "track bottom");
    ExpectUV(opaque[0].v[0], 0, s1, "track middle");
    ExpectUV(opaque[0].v[2], 1, s2, "track middle");
    // The track stays white whatever tint is passed; the tint goes to the thumb.
    EXPECT_EQ(opaque[0].v[0].color, PackColor(kWhite));
    ExpectRect(transparent[2], 4, 54, 12, 58, "thumb top");
    ExpectRect(transparent[3], 4, 58, 12, 100, "thumb middle");
    ExpectRect(transparent[4], 4, 100, 12, 104, "thumb bottom");
    EXPECT_FLOAT_EQ(transparent[2].v[0].position.z, 2.001f) << "the thumb lies on the track";
    EXPECT_FLOAT_EQ(transparent[0].v[0].position.z, 2.0f);
    // The thumb takes 0.7 of each colour channel of the tint and keeps its alpha: 1, 0.5, 0.2
    // become 0.7, 0.35, 0.14.
    EXPECT_EQ(transparent[2].v[0].color, PackColor(Color(0.7f, 0.35f, 0.14f, 0.5f)));
    ExpectUV(transparent[4].v[2], 1, 1, "thumb bottom");

    // Horizontal: the texture turned a quarter, its top along the left end.
    draw(208, 16, 0, 0.5f, true);
    transparent = rig.Transparent();
    ASSERT_EQ(transparent.size(), 5u);
    const Quad& first = transparent[0];
    // The corner order differs from a vertical bar's: corner 1 lies below corner 0 and corner 3 to
    // its right, so u runs down the bar's height and v along its length.
    ExpectCorner(first.v[0], 0, 0, "first");
    ExpectCorner(first.v[1], 0, 16, "first");
    ExpectCorner(first.v[2], 8, 16, "first");
    ExpectCorner(first.v[3], 8, 0, "first");
    ExpectUV(first.v[1], 1, 0, "first");
    ExpectUV(first.v[3], 0, s1, "first");
    // The thumb: x from 4 to (200 x 0.5 + 4) = 104, y 4..12, caps of 4.
    ExpectCorner(transparent[2].v[0], 4, 4, "thumb first");
    ExpectCorner(transparent[4].v[2], 104, 12, "thumb last");
}

TEST(GameSkinTest, DegenerateScrollBarsNeitherInvertNorOverflow)
{
    SkinRig rig;
    rig.AllReady();
    // A bar shorter than it is wide: the caps meet in the middle. (A
    // translucent thumb keeps the opaque layer to the track's middle.)
    rig.skin->DrawScrollBar(*rig.modules, Matrix(), *rig.batch, Matrix(), 40, 20, 0.25f, 0.5f,
                            Color(1.0f, 1.0f, 1.0f, 0.5f), false);
    auto quads = rig.Transparent();
    auto opaque = rig.Opaque();
    ASSERT_EQ(opaque.size(), 1u);
    ExpectRect(quads[0], 0, 0, 40, 10, "top");
    ExpectRect(opaque[0], 0, 10, 40, 10, "middle, empty");
    ExpectRect(quads[1], 0, 10, 40, 20, "bottom");
    rig.Clear();
    // The same turned on its side: a horizontal bar narrower than it is tall.
    rig.skin->DrawScrollBar(*rig.modules, Matrix(), *rig.batch, Matrix(), 20, 40, 0.25f, 0.5f,
                            Color(1.0f, 1.0f, 1.0f, 0.5f), true);
    quads = rig.Transparent();
    opaque = rig.Opaque();
    ASSERT_EQ(opaque.size(), 1u);
    // The caps are 10 long again, this time along x, and span the full height of 40.
    ExpectCorner(quads[0].v[2], 10, 40, "first");
    ExpectCorner(opaque[0].v[0], 10, 0, "middle, empty");
    ExpectCorner(opaque[0].v[2], 10, 40, "middle, empty");
    ExpectCorner(quads[1].v[2], 20, 40, "last");
    for (const Quad& q : quads)
    {
        EXPECT_LE(q.v[0].position.y, q.v[3].position.y) << "no part is inside out";
    }
    rig.Clear();

    // An end before the start, fractions out of range, a bar too small for
    // its thumb's inset: the track at most, never an inverted thumb.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float width, height, start, end;
        // The count covers both layers because the white thumb's middle is opaque. A track is
        // three quads and a thumb three more, so 3 means a track alone and 6 means both.
        size_t quads; // track and thumb, both layers
    };
    // Fractions outside 0 to 1 are clamped, so -2 and 7 still give a thumb. A bar 6 wide has no
    // room left between two insets of 4 and shows its track alone. NaN fractions draw nothing, as
    // though all content were in view.
    const Case cases[] = {{16, 108, 0.75f, 0.25f, 3}, {16, 108, -2.0f, 0.5f, 6},
                          {16, 108, 0.5f, 7.0f, 6},   {6, 108, 0.25f, 0.5f, 3},
                          {16, 108, nan, nan, 0},     {0, 0, 0.25f, 0.5f, 0}};
    for (const Case& c : cases)
    {
        rig.skin->DrawScrollBar(*rig.modules, Matrix(), *rig.batch, Matrix(), c.width, c.height,
                                c.start, c.end, kWhite, false);
        EXPECT_EQ(rig.Transparent().size() + rig.Opaque().size(), c.quads)
            << c.width << " x " << c.height << " from " << c.start << " to " << c.end;
        for (const Quad& q : rig.Transparent())
        {
            // Together these three say that every transparent part is the right way up and lies
            // within the bar's own length.
            EXPECT_LE(q.v[0].position.y, q.v[3].position.y);
            EXPECT_GE(q.v[0].position.y, 0.0f);
            EXPECT_LE(q.v[3].position.y, c.height);
        }
        rig.Clear();
    }
}

TEST(GameSkinTest, TheLoadingShieldTurnsOnceInPiSecondsOfSkinClock)
{
    SkinRig rig;
    rig.AllReady();
    const Color tint(0.5f, 0.5f, 0.5f, 0.25f);
    // A tilted placement, so the normal must not come from the matrix.
    const Matrix place = Matrix44Multiply(MatrixRotationX(0.5f), MatrixTranslation(100, 200, 0));
    // Draws the shield alone at a given time and returns its first corner. If no quad was drawn it
    // returns an empty vertex, so the checks fail without reading past the end of the list.
    auto corner0 = [&](float seconds)
    {
        rig.Clear();
        rig.skin->SetTime(seconds);
        rig.skin->DrawLoadingIcon(*rig.modules, Matrix(), *rig.batch, place, 64, 32, tint, 5);
        const auto quads = rig.Transparent();
        EXPECT_EQ(quads.size(), 1u);
        return quads.empty() ? QuadBatchVertex{} : quads[0].v[0];
    };
    EXPECT_FLOAT_EQ(rig.skin->GetTime(), 0.0f);
    const Vector3 start = TransformCoord(Vector3(0, 0, 0), place);
    // Half a turn about the centre (32, 16) carries corner (0, 0) to (64, 32). Both points go
    // through the placement first, so they are compared in its tilted plane.
    const Vector3 opposite = TransformCoord(Vector3(64, 32, 0), place);
    const QuadBatchVertex atRest = corner0(0.0f);
    EXPECT_NEAR(atRest.position.x, start.x, 1e-3f);
    EXPECT_NEAR(atRest.position.y, start.y, 1e-3f);
    // The placement is tilted by 0.5 radians, yet the normal has to point straight along z.
    EXPECT_FLOAT_EQ(atRest.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(atRest.normal.y, 0.0f);
    // The shield takes the whole tint, colour and alpha, where the selection frame keeps just the
    // alpha.
    EXPECT_EQ(atRest.color, PackColor(tint));
    ExpectUV(atRest, 0, 0, "shield");

    // The angle is twice the time in seconds, so pi / 2 seconds make half a turn and pi seconds a
    // full one.
    const QuadBatchVertex half = corner0(kPi / 2.0f);
    EXPECT_NEAR(half.position.x, opposite.x, 1e-3f) << "half a turn about the centre";
    EXPECT_NEAR(half.position.y, opposite.y, 1e-3f);
    EXPECT_NEAR(half.position.z, opposite.z, 1e-3f);
    const QuadBatchVertex full = corner0(kPi);
    EXPECT_NEAR(full.position.x, start.x, 1e-3f) << "a full turn";
    EXPECT_NEAR(full.position.y, start.y, 1e-3f);
}

TEST(GameSkinTest, DegenerateSizesDrawNothingInsideOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float width, height;
        // The first five sizes have a zero, negative or NaN side and give nothing, not even a
        // frame. At 12 wide the background has 12 - 10 = 2 units left but the fill, needing more
        // than 14, has none: 3 + 1 = 4. At 9 wide the background goes as well, leaving the frame's
        // 3.
        size_t quads; // frame and bar parts of a selected slider
    } cases[] = {{0, 40, 0},    {214, 0, 0}, {-50, 40, 0}, {nan, 40, 0},
                 {214, nan, 0}, {12, 40, 4}, {9, 40, 3},   {214, 12, 4}};
    SkinRig rig;
    rig.AllReady();
    // Keeps the caption out, so that the counts hold the frame and bar parts alone.
    rig.CaptionFont()->SetLoadState(ResourceLoadState::Queued);
    for (const auto& c : cases)
    {
        rig.Clear();
        rig.skin->DrawSlider(*rig.modules, Matrix(), *rig.batch, "A", 0.5f, Matrix(), c.width,
                             c.height, kWhite, true, true, 0);
        const auto quads = rig.Transparent();
        EXPECT_EQ(quads.size(), c.quads) << c.width << " x " << c.height;
        for (const Quad& q : quads)
        {
            // Equal edges are allowed: a cap may shrink and a middle may be empty, but no quad may
            // be turned over.
            EXPECT_LE(q.v[0].position.x, q.v[1].position.x) << c.width << " x " << c.height;
            EXPECT_LE(q.v[0].position.y, q.v[3].position.y) << c.width << " x " << c.height;
        }
    }
}

TEST(GameSkinTest, ALanguageWithoutAFontLeavesCaptionsOut)
{
    // The language file has no string 2 here, so the skin has no usable font name to build an id
    // from.
    SkinRig rig("");
    rig.AllReady(); // the archived font is not the one the skin asks for
    EXPECT_NE(rig.skin->GetFontId(), IdOf(kFontPath));
    rig.Button(600, 100, kWhite, true, true);
    EXPECT_EQ(rig.Transparent().size(), 3u) << "the frame, no caption";
}

TEST(GameSkinTest, InstalledInTheRendererContextItDrawsSpawnedWidgetsOnTheUIClock)
{
    uitest::UIWorld world;
    StringPool noLanguage; // no caption font: frames and shields only
    // From here on the widgets are drawn through the thread's elements, not by calling the skin
    // directly, so this also covers how the context hands over placement, size, state and time.
    world.thread->SetSkin(std::make_unique<GameSkin>(noLanguage));
    world.resources.Ready(ResourceType::Texture, GameSkin::kSelectionFramePath);
    world.resources.Ready(ResourceType::Texture, GameSkin::kLoadingShieldPath);
    world.thread->SpawnButton(ObjectId(1), "Play", uitest::At(100, 100), 600, 100, kWhite, true,
                              true, 0);
    world.thread->SpawnLoadingIcon(ObjectId(2), uitest::At(0, 0), 64, 64, kWhite, 0);

    // Half a turn of the shield: half of pi seconds on the UI clock.
    world.thread->UpdateUIElements(0.0f, kPi / 2.0f);
    world.thread->PrepareFrame(world.events);
    QuadBatch& batch = *world.thread->GetQuadBatch();
    // Empties the batch so that just the two draws below are counted. The button is drawn first,
    // which makes its frame quads 0 to 2 and the shield quad 3.
    batch.Clear();
    RenderUIDrawContext context = world.thread->MakeDrawContext();
    world.thread->FindElement(ObjectId(1))->Draw(*world.modules, context);
    world.thread->FindElement(ObjectId(2))->Draw(*world.modules, context);
    const auto quads = SkinRig::QuadsOf(batch.GetTransparentList());
    ASSERT_EQ(quads.size(), 4u) << "the button's frame and the shield";
    // The button starts at x = 100, so its caps of 168 end at 268 and begin again at 700 - 168 =
    // 532.
    ExpectRect(quads[0], 100, 100, 268, 200, "left cap");
    ExpectRect(quads[1], 268, 100, 532, 200, "middle");
    ExpectRect(quads[2], 532, 100, 700, 200, "right cap");
    ExpectCorner(quads[3].v[0], 64, 64, "the shield turned half about its centre");
}

} // namespace
