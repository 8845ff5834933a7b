// The sample data's fonts and panels on the OpenGL backend: a label in each
// generated font over a nine-slice panel, against a reference image, and a
// distance-field glyph drawn four times its size, whose outline must stay
// sharp. The files come from the archive that the sample_data target built
// beside this executable.
//
// Two rules of this file, each of which alone leaves the pictures empty
// while the renderer works:
//  - Colours take float arguments (or named colours). Integer arguments
//    choose Color's byte form, so Color(1, 1, 1, 1) is black at alpha
//    1/255: a tint that hides whatever is drawn with it.
//  - The quad batch asks for its shaders when it is made and draws nothing
//    until they have loaded, so the fixture makes it before loading, as the
//    game makes its UI batch once at start-up.
// Besides the reference image, the first test checks that the panel and
// each label are in the picture, so that a reference made from an empty
// picture cannot pass.
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "core/ConsoleFileSystem.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderTarget.h"
#include "render/SceneLighting.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderUILabel.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"

namespace gltest
{
namespace
{

const char* const kFonts[] = {"DejaVuSans", "DejaVuSansBold", "DejaVuSansTitle"};
const char* const kPanel = "UI\\Textures\\Panels\\panel_stone.png";

// The named entries of the sample archive, read through the engine's
// archive reader (closed again before the render world opens its own).
std::vector<std::pair<std::string, std::vector<uint8_t>>>
GlSampleDataSampleFiles(const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (!InitFileSystemAt((folder / "data.torve").string().c_str()))
    {
        ShutdownFileSystem();
        return files;
    }
    for (const std::string& name : names)
    {
        uint32_t id = 0;
        FileData data;
        if (GetFileSystem()->ReadFile(GetFilenameId(id, ("DATA:" + name).c_str()), data))
        {
            files.emplace_back(name, std::vector<uint8_t>(data.data, data.data + data.size));
            delete[] data.data;
        }
    }
    ShutdownFileSystem();
    return files;
}

std::vector<std::string> FontFiles()
{
    std::vector<std::string> names{kPanel};
    for (const char* font : kFonts)
    {
        names.push_back(std::string("Fonts\\") + font + ".font");
        // Every page the font has (a font with the keyboard's keys takes
        // more than one); the archive holds the first at least.
        for (int page = 0; page < 4; ++page)
        {
            names.push_back(std::string("Fonts\\") + font + "_" + std::to_string(page) + ".png");
        }
    }
    return names;
}

// The UI camera: 1080 units high, y down, the z = 0 plane filling the view.
Camera UiCamera(float aspect)
{
    const float distance = 540.0f / std::tan(0.5235988f * 0.5f);
    Camera camera;
    camera.SetDefaults();
    camera.SetPosition(Vector3(540.0f * aspect, 540.0f, -distance));
    camera.SetTarget(Vector3(540.0f * aspect, 540.0f, 0.0f));
    camera.SetUp(Vector3(0.0f, -1.0f, 0.0f));
    camera.SetFieldOfView(0.5235988f);
    camera.SetNear(std::max(distance - 150.0f, 1.0f));
    camera.SetFar(distance + 150.0f);
    camera.SetAspects(aspect, aspect);
    return camera;
}

class GlSampleDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto files = GlSampleDataSampleFiles(FontFiles());
        ASSERT_GE(files.size(), 1 + 2 * std::size(kFonts)) << "the sample archive beside the tests";
        world = std::make_unique<GlRenderWorld>(TestWindow(), files);
        ASSERT_TRUE(world->IsOpen()) << "no OpenGL render interface";
        context = world->Context();
        ASSERT_NE(context, nullptr);
        context->TakeErrorCount();
        for (const char* name : kFonts)
        {
            fonts.push_back(static_cast<FontResource*>(world->Manager().GetResource(
                ResourceType::Font, GlRenderWorld::IdOf(std::string("Fonts\\") + name + ".font"))));
        }
        batch = std::make_unique<QuadBatch>(&world->Interface(), world.get(), false, false);
        ASSERT_TRUE(world->LoadAll());
    }
    void TearDown() override
    {
        batch.reset();
        if (context != nullptr)
        {
            EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
        }
    }

    // Draws the scene into the target twice, loading between the frames:
    // like the game, the picture is taken once what the first frame asked
    // for (the panel's texture) has loaded and been drawn.
    template <class Scene>
    void DrawFrames(RenderTarget& target, const Color& clear, const Camera& camera, Scene scene)
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            target.Bind(clear);
            scene(*batch);
            world->Interface().SetRasterMode(kRasterNoScissor);
            batch->Flush(camera, SceneLighting());
            target.Unbind();
            ASSERT_TRUE(world->LoadAll());
        }
    }

    fjtest::RgbaImage Read(const RenderTarget& target)
    {
        gpu::GlContext::Pixels pixels;
        EXPECT_TRUE(context->ReadTexture(target.GetTexture()->GetResource(), 0, pixels));
        return {pixels.width, pixels.height, std::move(pixels.rgba)};
    }

    std::unique_ptr<GlRenderWorld> world;
    gpu::GlContext* context = nullptr;
    std::vector<FontResource*> fonts;
    std::unique_ptr<QuadBatch> batch;
};

Matrix At(float x, float y)
{
    Matrix place;
    place.m[12] = x;
    place.m[13] = y;
    return place;
}

bool Near(const uint8_t* texel, const Color& color, int tolerance)
{
    const float channels[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(int(texel[c]) - int(std::lround(channels[c] * 255.0f))) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// Pixels of rows [top, bottom) within `tolerance` of `color`.
int CountNear(const fjtest::RgbaImage& image, uint32_t top, uint32_t bottom, const Color& color,
              int tolerance)
{
    int count = 0;
    for (uint32_t y = top; y < bottom && y < image.height; ++y)
    {
        for (uint32_t x = 0; x < image.width; ++x)
        {
            count += Near(image.At(x, y), color, tolerance) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(GlSampleDataTest, LabelsInEachFontOverANineSlicePanel)
{
    RenderInterface* ri = &world->Interface();
    const int32_t width = 256;
    const int32_t height = 144;
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(width, height, 0, 1));
    RenderModules modules(&world->Modules());
    // The panel: corners of a quarter of the texture, 120 units wide, around
    // most of the image.
    RenderUIRenderablePanel panel(At(60.0f, 45.0f), 1800.0f, 990.0f, Color::White,
                                  GlRenderWorld::IdOf(kPanel), 0.25f, 0.25f, 120.0f, 120.0f,
                                  kBlendModeAlpha, kBlendModeAlpha, kBlendModeAlpha);
    const Color clear(0.12f, 0.16f, 0.24f, 1.0f);
    const Color gold(1.0f, 0.85f, 0.5f, 1.0f);
    const Color ice(0.8f, 0.9f, 1.0f, 1.0f);
    Camera camera = UiCamera(float(width) / float(height));
    // The heading carries the first two button icons of the bold font.
    DrawFrames(target, clear, camera,
               [&](QuadBatch& quads)
               {
                   RenderUIDrawContext draw(&camera, nullptr, 0.0f, &quads, nullptr);
                   panel.Draw(modules, draw);
                   fonts[2]->DrawText("Fjellbrand", At(200.0f, 130.0f), 260.0f, 1600.0f, 320.0f, 0,
                                      0, gold, Color(), 1.0f, quads);
                   fonts[1]->DrawText("Set sail! \\xFFF0 \\xFFF1", At(200.0f, 470.0f), 200.0f,
                                      1600.0f, 260.0f, 0, 0, Color::White, Color(), 1.0f, quads);
                   fonts[0]->DrawText("Level 7 - 120 coins", At(200.0f, 720.0f), 170.0f, 1700.0f,
                                      220.0f, 0, 0, ice, Color(), 1.0f, quads);
               });
    const fjtest::RgbaImage image = Read(target);

    // The panel covers its rectangle (60 to 1860 units across, 45 to 1035
    // down) but for its rounded corners: nothing inside the cross that
    // leaves out the 120-unit corner slices keeps the clear colour.
    const float pixelsPerUnit = float(height) / 1080.0f;
    const auto px = [pixelsPerUnit](float units) { return uint32_t(units * pixelsPerUnit); };
    int uncovered = 0;
    for (uint32_t y = px(45.0f) + 1; y < px(1035.0f); ++y)
    {
        for (uint32_t x = px(60.0f) + 1; x < px(1860.0f); ++x)
        {
            const bool cornerColumn = x < px(180.0f) || x >= px(1740.0f);
            const bool cornerRow = y < px(165.0f) || y >= px(915.0f);
            if (!(cornerColumn && cornerRow))
            {
                uncovered += Near(image.At(x, y), clear, 2) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(uncovered, 0) << "pixels of the panel left uncovered";
    // Each label's lines hold ink of its colour, and no other label's.
    struct Band
    {
        const char* font;
        float top, bottom;
        Color color;
    };
    const Band bands[] = {{"title", 130.0f, 450.0f, gold},
                          {"bold", 470.0f, 710.0f, Color::White},
                          {"regular", 730.0f, 940.0f, ice}};
    for (const Band& band : bands)
    {
        const uint32_t top = px(band.top);
        const uint32_t bottom = px(band.bottom);
        for (const Band& other : bands)
        {
            const int ink = CountNear(image, top, bottom, other.color, 24);
            if (&other == &band)
            {
                EXPECT_GE(ink, 100) << "the " << band.font << " label is missing";
            }
            else
            {
                EXPECT_EQ(ink, 0) << other.font << " ink in the " << band.font << " label's lines";
            }
        }
    }
    EXPECT_TRUE(MatchesGolden(image, "sample_fonts_and_panel", 3));
}

// Four times its nominal size, the stem of an I still goes from background
// to ink within about a pixel on each side: a distance field keeps the
// outline, where a scaled bitmap would blur over four pixels.
TEST_F(GlSampleDataTest, ADistanceFieldGlyphScaledUpFourTimesStaysSharp)
{
    RenderInterface* ri = &world->Interface();
    const int32_t size = 256;
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(size, size, 0, 1));
    FontResource* font = fonts[0];
    const float unitsPerPixel = 1080.0f / float(size);
    const float textSize = 4.0f * font->GetNominalSize() * unitsPerPixel;
    DrawFrames(target, Color::Black, UiCamera(1.0f),
               [&](QuadBatch& quads)
               {
                   font->DrawText("I", At(400.0f, 0.0f), textSize, 1080.0f, 1080.0f, 0, 0,
                                  Color::White, Color(), 1.0f, quads);
               });
    const fjtest::RgbaImage image = Read(target);
    // Half way down the capital's stem.
    const uint32_t row = size / 4;
    int ink = 0;
    int partial = 0;
    for (uint32_t x = 0; x < image.width; ++x)
    {
        const int level = image.At(x, row)[0];
        ink += level > 204 ? 1 : 0;
        partial += level > 51 && level <= 204 ? 1 : 0;
    }
    EXPECT_GE(ink, 8) << "the stem is missing at row " << row;
    EXPECT_LE(partial, 4) << "the outline is blurred over " << partial << " pixels";
    EXPECT_TRUE(MatchesGolden(image, "sample_glyph_four_times", 3));
}

} // namespace
} // namespace gltest
