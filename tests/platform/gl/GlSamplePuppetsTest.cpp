// The sample data's figures on the OpenGL backend: every fighter and enemy
// drawn through its puppet instance, standing idle and caught in the middle
// of a few of its moves, against reference images. A picture of each sheet
// is kept in the build folder ("sample_figures_*.png") for a person to look
// at. Each cell of a sheet must hold ink, so that a reference taken from an
// empty picture cannot pass.
//
// Colours are floats (Color(1, 1, 1, 1) with integer arguments would be the
// byte form, black at alpha 1/255), and the quad batch is made before
// loading, so that its shaders are asked for with everything else.
#include <filesystem>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "animation/AnimationModules.h"
#include "animation/AnimationResources.h"
#include "animation/PuppetInstance.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderTarget.h"
#include "render/SceneLighting.h"
#include "resources/PuppetResource.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"
#include "visfx/VisualEffectTemplates.h"

namespace gltest
{
namespace
{

// One puppet in one cell of a sheet: the animation, the time it is shown
// at, and where and how large its origin sits in the cell (cells are 1.8
// units wide and 2.1 high; UI puppets fill a unit square and are scaled up).
struct Cell
{
    const char* path;
    const char* animation;
    float time;
    float scale = 1.0f;
    float raise = 0.0f;
};

const char* const kFigures[] = {
    "Puppets\\Players\\Fighter_Shield.puppet", "Puppets\\Players\\Fighter_Axe.puppet",
    "Puppets\\Players\\Fighter_Hammer.puppet", "Puppets\\Players\\Fighter_Bow.puppet",
    "Puppets\\Enemies\\Grunt.puppet",          "Puppets\\Enemies\\Brute.puppet",
    "Puppets\\Enemies\\Archer.puppet",         "Puppets\\Enemies\\LootGoblin.puppet",
};

// Every puppet, picture and effect of the sample archive, read through the engine's
// archive reader (closed again before the render world opens its own).
std::vector<std::pair<std::string, std::vector<uint8_t>>> PuppetFiles()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (InitFileSystemAt((folder / "data.torve").string().c_str()))
    {
        for (const char* extension : {".PUPPET", ".PNG", ".FONT", ".VISFX"})
        {
            std::vector<uint32_t> ids;
            GetFileSystem()->ListFiles(extension, ids, false);
            for (uint32_t id : ids)
            {
                FileData data;
                const char* name = GetFileSystem()->GetFilenameById(id);
                if (name != nullptr && GetFileSystem()->ReadFile(id, data))
                {
                    std::string path = name;
                    if (path.rfind("DATA:", 0) == 0)
                    {
                        path = path.substr(5);
                    }
                    files.emplace_back(path,
                                       std::vector<uint8_t>(data.data, data.data + data.size));
                    delete[] data.data;
                }
            }
        }
    }
    ShutdownFileSystem();
    return files;
}

// A side view 4.3 units high (16:9), y up, from 0 (the lower row's ground)
// to the top row's heads.
Camera SideCamera(float aspect)
{
    const float halfHeight = 2.15f;
    const float distance = halfHeight / std::tan(0.5235988f * 0.5f);
    Camera camera;
    camera.SetDefaults();
    camera.SetPosition(Vector3(0.0f, 2.15f, distance));
    camera.SetTarget(Vector3(0.0f, 2.15f, 0.0f));
    camera.SetUp(Vector3(0.0f, 1.0f, 0.0f));
    camera.SetFieldOfView(0.5235988f);
    camera.SetNear(distance - 5.0f);
    camera.SetFar(distance + 5.0f);
    camera.SetAspects(aspect, aspect);
    return camera;
}

// The figures, fighters above and enemies below.
std::vector<Cell> FigureCells(const std::vector<std::pair<const char*, float>>& poses)
{
    std::vector<Cell> cells;
    for (size_t i = 0; i < std::size(kFigures); ++i)
    {
        const auto& [animation, time] = poses[i % poses.size()];
        cells.push_back({kFigures[i], animation, time});
    }
    return cells;
}

class GlSamplePuppetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAnimationResources();
        InitializeVisualEffects();
        const auto files = PuppetFiles();
        ASSERT_FALSE(files.empty()) << "the sample archive beside the tests";
        world = std::make_unique<GlRenderWorld>(TestWindow(), files);
        ASSERT_TRUE(world->IsOpen()) << "no OpenGL render interface";
        context = world->Context();
        ASSERT_NE(context, nullptr);
        context->TakeErrorCount();
        batch = std::make_unique<QuadBatch>(&world->Interface(), world.get(), false, false);
    }
    void TearDown() override
    {
        batch.reset();
        if (context != nullptr)
        {
            EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
        }
    }

    // Up to eight puppets, four across in two rows, each at its time.
    fjtest::RgbaImage Sheet(const std::vector<Cell>& cells)
    {
        std::vector<PuppetResource*> resources;
        for (const Cell& cell : cells)
        {
            resources.push_back(static_cast<PuppetResource*>(world->Manager().GetResource(
                ResourceType::Puppet, GlRenderWorld::IdOf(cell.path))));
        }
        EXPECT_TRUE(world->LoadAll());
        const int32_t width = 640;
        const int32_t height = 360;
        RenderTarget target(&world->Interface());
        EXPECT_TRUE(target.Resize(width, height, 0, 1));
        const Camera camera = SideCamera(float(width) / float(height));
        AnimationModules modules;
        std::vector<std::unique_ptr<PuppetInstance>> instances;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_TRUE(resources[i]->IsReady()) << cells[i].path;
            auto instance =
                std::make_unique<PuppetInstance>(resources[i], modules, nullptr, nullptr);
            instance->SetAnimation(HashName(cells[i].animation), 1, 0.0f, 0);
            const float x = -2.7f + 1.8f * float(i % 4);
            const float y = (i < 4 ? 2.2f : 0.1f) + cells[i].raise;
            instance->worldMatrix = Matrix44Multiply(MatrixScalingUniform(cells[i].scale),
                                                     MatrixTranslation(x, y, 0.0f));
            // One step lands the play at its time with full weight.
            instance->Update(0.0f, false);
            instance->SetTime(cells[i].time, 0);
            instance->Update(0.0f, false);
            instance->Update(1.0f / 60.0f, false);
            instances.push_back(std::move(instance));
        }
        const Color clear(0.55f, 0.62f, 0.7f, 1.0f);
        for (int frame = 0; frame < 2; ++frame)
        {
            target.Bind(clear);
            for (auto& instance : instances)
            {
                instance->Draw(*batch);
            }
            world->Interface().SetRasterMode(kRasterNoScissor);
            batch->Flush(camera, SceneLighting());
            target.Unbind();
            EXPECT_TRUE(world->LoadAll());
        }
        gpu::GlContext::Pixels pixels;
        EXPECT_TRUE(context->ReadTexture(target.GetTexture()->GetResource(), 0, pixels));
        fjtest::RgbaImage image{pixels.width, pixels.height, std::move(pixels.rgba)};
        // Every cell holds its puppet: pixels far from the background.
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const uint32_t x0 = uint32_t(i % 4) * 160;
            const uint32_t y0 = i < 4 ? 0 : 180;
            int ink = 0;
            for (uint32_t y = y0; y < y0 + 180; ++y)
            {
                for (uint32_t x = x0; x < x0 + 160; ++x)
                {
                    const uint8_t* t = image.At(x, y);
                    ink += std::abs(int(t[0]) - 140) + std::abs(int(t[2]) - 179) > 60 ? 1 : 0;
                }
            }
            EXPECT_GE(ink, 300) << cells[i].path << " is missing from its cell";
        }
        return image;
    }

    std::unique_ptr<GlRenderWorld> world;
    gpu::GlContext* context = nullptr;
    std::unique_ptr<QuadBatch> batch;
};

TEST_F(GlSamplePuppetsTest, EveryFigureStandsIdle)
{
    const fjtest::RgbaImage image = Sheet(FigureCells({{"Idle", 0.4f}}));
    fjtest::WritePng("sample_figures_idle.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_figures_idle", 3));
}

TEST_F(GlSamplePuppetsTest, FiguresCaughtInTheirMoves)
{
    const fjtest::RgbaImage image = Sheet(FigureCells({{"Run", 0.1f},
                                                       {"Attack01", 0.3f},
                                                       {"Attack03", 0.2f},
                                                       {"Block", 0.5f},
                                                       {"HitState01", 0.08f},
                                                       {"KnockDownLay", 0.5f},
                                                       {"Attack01", 0.22f},
                                                       {"Sprint", 0.05f}}));
    fjtest::WritePng("sample_figures_moves.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_figures_moves", 3));
}

// The crab boss and its limb, the blocker, and the puppets of the front end
// and the HUD (drawn larger: they fill a unit square).
TEST_F(GlSamplePuppetsTest, TheBossAndTheUiPuppets)
{
    const fjtest::RgbaImage image =
        Sheet({{"Puppets\\Enemies\\CrabBoss\\CrabBoss.puppet", "WavePrep", 0.75f, 0.5f, 0.1f},
               {"Puppets\\Enemies\\CrabBoss\\CrabLimb.puppet", "Idle", 0.5f, 0.8f, 0.1f},
               {"Puppets\\Props\\CrabBlocker.puppet", "Idle", 0.0f, 1.0f, 0.2f},
               {"Puppets\\TitleScreen\\Torve.Puppet", "Idle", 0.0f, 1.6f, 1.0f},
               {"Puppets\\UI\\TimeoutCountdown.puppet", "Idle", 0.3f, 1.4f, 1.0f},
               {"Puppets\\Items\\Treasure.puppet", "Idle", 0.3f, 1.4f, 1.0f},
               {"Puppets\\Items\\Flask.puppet", "Idle", 0.0f, 1.4f, 1.0f},
               {"Puppets\\WorldMap\\OVERWORLDMAP_ZONE01_1.PUPPET", "Selected", 0.4f, 3.0f, 1.0f}});
    fjtest::WritePng("sample_puppets_boss_and_ui.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_puppets_boss_and_ui", 3));
}

} // namespace
} // namespace gltest
