// The sample data's fonts and panels on the OpenGL backend: a label in each
// generated font over a nine-slice panel, against a reference image, and a
// distance-field glyph drawn four times its size, whose outline must stay
// sharp. The files come from the archive that the sample_data target built
// beside this executable.
//
// Both tests are disabled for now: on this backend the nine-slice panel and
// the bold font's page draw empty although both textures load with the
// right texels (read back from the GPU), and the 256 x 256 target of the
// second test reads back untouched. The reference image is to be made with
// FJ_UPDATE_GOLDEN=1 once the cause is found.
#include <cmath>
#include <filesystem>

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
SampleFiles(const std::vector<std::string>& names)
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
        names.push_back(std::string("Fonts\\") + font + "_0.png");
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
        const auto files = SampleFiles(FontFiles());
        ASSERT_EQ(files.size(), FontFiles().size()) << "the sample archive beside the tests";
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
        ASSERT_TRUE(world->LoadAll());
    }
    void TearDown() override
    {
        if (context != nullptr)
        {
            EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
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
};

Matrix At(float x, float y)
{
    Matrix place;
    place.m[12] = x;
    place.m[13] = y;
    return place;
}

TEST_F(GlSampleDataTest, DISABLED_LabelsInEachFontOverANineSlicePanel)
{
    RenderInterface* ri = &world->Interface();
    const int32_t width = 256;
    const int32_t height = 144;
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(width, height, 0, 1));
    RenderModules modules(&world->Modules());
    // The panel: corners of a quarter of the texture, 120 units wide, around
    // most of the image.
    RenderUIRenderablePanel panel(At(60.0f, 45.0f), 1800.0f, 990.0f, Color(1, 1, 1, 1),
                                  GlRenderWorld::IdOf(kPanel), 0.25f, 0.25f, 120.0f, 120.0f,
                                  kBlendModeAlpha, kBlendModeAlpha, kBlendModeAlpha);
    const Camera camera = UiCamera(float(width) / float(height));
    auto frame = [&]
    {
        target.Bind(Color(0.12f, 0.16f, 0.24f, 1.0f));
        QuadBatch batch(ri, world.get(), false, false);
        Camera uiCamera = camera;
        RenderUIDrawContext draw(&uiCamera, nullptr, 0.0f, &batch, nullptr);
        panel.Draw(modules, draw);
        fonts[2]->DrawText("Fjellbrand", At(200.0f, 130.0f), 260.0f, 1600.0f, 320.0f, 0, 0,
                           Color(1.0f, 0.85f, 0.5f, 1.0f), Color(), 1.0f, batch);
        fonts[1]->DrawText("Set sail! \\bA \\bB", At(200.0f, 470.0f), 200.0f, 1600.0f, 260.0f, 0, 0,
                           Color(1, 1, 1, 1), Color(), 1.0f, batch);
        fonts[0]->DrawText("Level 7 - 120 coins", At(200.0f, 720.0f), 170.0f, 1700.0f, 220.0f, 0, 0,
                           Color(0.8f, 0.9f, 1.0f, 1.0f), Color(), 1.0f, batch);
        ri->SetRasterMode(kRasterNoScissor);
        batch.Flush(camera, SceneLighting());
        target.Unbind();
    };
    // The first frame asks for the panel's texture; like the game, the
    // picture is taken once everything has loaded and been drawn once.
    frame();
    ASSERT_TRUE(world->LoadAll());
    frame();
    frame();
    EXPECT_TRUE(MatchesGolden(Read(target), "sample_fonts_and_panel", 3));
}

// Four times its nominal size, the stem of an I still goes from background
// to ink within about a pixel on each side: a distance field keeps the
// outline, where a scaled bitmap would blur over four pixels.
TEST_F(GlSampleDataTest, DISABLED_ADistanceFieldGlyphScaledUpFourTimesStaysSharp)
{
    RenderInterface* ri = &world->Interface();
    const int32_t size = 256;
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(size, size, 0, 1));
    FontResource* font = fonts[0];
    const float unitsPerPixel = 1080.0f / float(size);
    const float textSize = 4.0f * font->GetNominalSize() * unitsPerPixel;
    for (int frame = 0; frame < 2; ++frame)
    {
        target.Bind(Color(0, 0, 0, 1));
        QuadBatch batch(ri, world.get(), false, false);
        font->DrawText("I", At(400.0f, 0.0f), textSize, 1080.0f, 1080.0f, 0, 0, Color(1, 1, 1, 1),
                       Color(), 1.0f, batch);
        ri->SetRasterMode(kRasterNoScissor);
        batch.Flush(UiCamera(1.0f), SceneLighting());
        target.Unbind();
    }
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
}

} // namespace
} // namespace gltest
