// The sample data's screens on the OpenGL backend at 640 x 360: the title,
// the main menu, the options dialog over the title and the character select
// screen, each loaded from the archive beside this executable through the
// engine's screen reader, shown, synced into a render buffer whose commands
// the real renderer context executes, and drawn with the game's skin. The
// screens are driven here as the front end's screen manager drives them
// (shown in layer order, updated with a 0.9 safe zone, synced each step);
// the states that fill them in at run time (texts, rows, player panels) are
// not part of this test. A picture of each is kept in the build folder
// ("sample_screen_*.png") and compared with a reference image.
//
// Colours are floats: Color(1, 1, 1, 1) with integer arguments would be the
// byte form, black at alpha 1/255.
#include <filesystem>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "animation/AnimationResources.h"
#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "game/skin/GameSkin.h"
#include "render/RenderTarget.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"

namespace gltest
{
namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr float kAspect = 16.0f / 9.0f;
constexpr float kStep = 1.0f / 60.0f;

// What the screens draw with: every picture, font, puppet, screen and the
// English texts of the sample archive.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ScreenFiles()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (InitFileSystemAt((folder / "data.torve").string().c_str()))
    {
        std::vector<uint32_t> ids;
        for (const char* extension : {".PNG", ".FONT", ".PUPPET", ".SCREEN"})
        {
            std::vector<uint32_t> listed;
            GetFileSystem()->ListFiles(extension, listed, false);
            ids.insert(ids.end(), listed.begin(), listed.end());
        }
        uint32_t english = 0;
        ids.push_back(GetFilenameId(english, "DATA:Loc/English/localize.dat"));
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
                files.emplace_back(path, std::vector<uint8_t>(data.data, data.data + data.size));
                delete[] data.data;
            }
        }
    }
    ShutdownFileSystem();
    return files;
}

class GlSampleScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAnimationResources();
        SDL_SetWindowSize(TestWindow(), kWidth, kHeight);
        const auto files = ScreenFiles();
        ASSERT_FALSE(files.empty()) << "the sample archive beside the tests";
        world = std::make_unique<GlRenderWorld>(TestWindow(), files);
        ASSERT_TRUE(world->IsOpen()) << "no OpenGL render interface";
        context = world->Context();
        ASSERT_NE(context, nullptr);
        context->TakeErrorCount();
        uint32_t english = 0;
        ASSERT_TRUE(
            strings.Load(GetFilenameId(english, "DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
        world->Modules().stringPool = &strings;
        // The puppets' text parts read the language's strings and fonts.
        Localization::Create(0);
        modules = std::make_unique<RenderModules>(&world->Modules());
        modules->antiAliasLevel = 0;
        thread = std::make_unique<RenderThread>(modules.get(), world.get());
        world->Modules().renderThread = thread.get();
        thread->SetSkin(std::make_unique<GameSkin>(strings));
    }
    void TearDown() override
    {
        thread.reset();
        Localization::Destroy();
        modules.reset();
        if (context != nullptr)
        {
            EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
        }
        world.reset();
        SDL_SetWindowSize(TestWindow(), 64, 64);
    }

    std::unique_ptr<UIScreen> Load(const std::string& name)
    {
        uint32_t id = 0;
        FileData data;
        const std::string path = "DATA:UI\\Screens\\" + name + ".screen";
        if (!GetFileSystem()->ReadFile(GetFilenameId(id, path.c_str()), data))
        {
            ADD_FAILURE() << "no screen " << name;
            return nullptr;
        }
        MemoryStream stream(data.data, static_cast<int32_t>(data.size));
        BinaryReader reader(stream);
        auto screen = std::make_unique<UIScreen>();
        const bool loaded =
            reader.ReadUInt32() == UIScreen::kMagic && screen->Load(reader, library, strings, path);
        delete[] data.data;
        EXPECT_TRUE(loaded) << name;
        return loaded ? std::move(screen) : nullptr;
    }

    // The screens shown bottom layer first and stepped for `seconds`, then
    // the UI pass's picture.
    fjtest::RgbaImage Picture(const std::vector<std::string>& names, float seconds)
    {
        std::vector<std::unique_ptr<UIScreen>> screens;
        for (const std::string& name : names)
        {
            screens.push_back(Load(name));
            if (!screens.back())
            {
                return {};
            }
            screens.back()->Show(kAspect, 0.9f);
        }
        RenderThreadEventList events;
        float elapsed = 0.0f;
        const int steps = int(seconds / kStep);
        for (int step = 0; step <= steps; ++step)
        {
            PooledRenderBuffer buffer;
            float depth = 0.0f;
            int32_t priority = 1;
            for (auto& screen : screens)
            {
                screen->Update(kStep, kAspect, 0.9f, depth);
                screen->SyncRenderObjects(buffer, strings, priority);
            }
            buffer.Execute(world->Modules());
            // What the first frames draw asks for its resources; they load
            // between the frames, as in the game.
            world->LoadAll();
            elapsed += kStep;
            thread->UpdateUIElements(kStep, elapsed);
            thread->PrepareFrame(events);
            world->Interface().ClearBackBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
            thread->DrawFrame();
            thread->EndFrame();
        }
        EXPECT_TRUE(world->LoadAll()) << NotReady();
        gpu::GlContext::Pixels pixels;
        EXPECT_TRUE(context->ReadTexture(thread->GetOffscreenTarget().GetTexture()->GetResource(),
                                         0, pixels));
        PooledRenderBuffer last;
        for (auto& screen : screens)
        {
            screen->Despawn(last);
        }
        last.Execute(world->Modules());
        return {pixels.width, pixels.height, std::move(pixels.rgba)};
    }

    // What the resource manager holds that did not load.
    std::string NotReady() const
    {
        std::string names;
        for (const auto& [id, resource] : world->Manager().GetCache())
        {
            if (!resource->IsInLoadState(ResourceLoadState::Ready))
            {
                const char* name = GetFileSystem()->GetFilenameById(resource->GetFilenameId());
                names += std::string(name != nullptr ? name : "?") + " ";
            }
        }
        return names;
    }

    std::unique_ptr<GlRenderWorld> world;
    gpu::GlContext* context = nullptr;
    StringPool strings;
    UIAnimationLibrary library;
    std::unique_ptr<RenderModules> modules;
    std::unique_ptr<RenderThread> thread;
};

// Pixels that are not black: something was drawn there.
int Ink(const fjtest::RgbaImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    int ink = 0;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
    {
        for (uint32_t x = x0; x < x1 && x < image.width; ++x)
        {
            const uint8_t* t = image.At(x, y);
            ink += t[0] + t[1] + t[2] > 60 ? 1 : 0;
        }
    }
    return ink;
}

TEST_F(GlSampleScreensTest, TheTitle)
{
    const fjtest::RgbaImage image =
        Picture({"MainMenuBackground", "MainMenuForeground", "MainMenuPressStart"}, 1.0f);
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_title.png", image);
    EXPECT_GE(Ink(image, 0, 0, kWidth, kHeight), kWidth * kHeight / 2) << "the background";
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_title", 3));
}

TEST_F(GlSampleScreensTest, TheMainMenu)
{
    const fjtest::RgbaImage image =
        Picture({"MainMenuBackground", "MainMenuForeground", "MainMenuOptions"}, 1.0f);
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_main_menu.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_main_menu", 3));
}

TEST_F(GlSampleScreensTest, TheOptionsDialog)
{
    const fjtest::RgbaImage image = Picture({"MainMenuBackground", "OptionsV2Screen"}, 1.0f);
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_options.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_options", 3));
}

TEST_F(GlSampleScreensTest, TheCharacterSelect)
{
    const fjtest::RgbaImage image = Picture({"CharacterSelect"}, 1.0f);
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_character_select.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_character_select", 3));
}

} // namespace
} // namespace gltest
