// The sample data's screens on the OpenGL backend at 640 x 360, through the
// real front end: the title, the main menu, the options dialog over the main
// menu and the character select screen. The front end loads every screen of
// the archive beside this executable, runs its steps as the application
// does (its commands executed by the real renderer context, the render
// side's reports handed back the next step) and draws with the game's skin,
// which it hands to the render side itself. The options are the session's
// own dialog, opened as the main menu's button opens it.
//
// The title, main menu and character select states are not in this build
// yet: a stand-in state shows their screens through the front end as those
// states do on entry (the foreground on layer 1, then the background, then
// the page; the character select's hints and shadows hidden and its prompt
// text set). A picture of each is kept in the build folder
// ("sample_screen_*.png") and compared with a reference image.
//
// Colours are floats: Color(1, 1, 1, 1) with integer arguments would be the
// byte form, black at alpha 1/255.
#include <filesystem>
#include <functional>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "animation/AnimationResources.h"
#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"
#include "core/ConsoleFileSystem.h"
#include "game/objects/GameTemplate.h"
#include "game/skin/GameSkin.h"
#include "render/RenderTarget.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "support/LogCapture.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/State.h"
#include "ui/widgets/Label.h"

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

// The application as the front end needs it here: the sample language's
// texts, a 16:9 screen, no platform services (every option at its
// default) and the game's default keys for the pad's buttons.
class PictureApplication : public FrontEndApplication
{
public:
    explicit PictureApplication(const StringPool& strings) : m_strings(strings) {}
    const KeyBindingMap& GetKeyBindings() const override { return m_bindings; }
    void SetKeyBindings(const KeyBindingMap& bindings) override { m_bindings = bindings; }
    KeyBindingMap GetDefaultKeyBindingMap() const override { return {}; }
    bool KeyBindingsDifferFromSettings(const KeyBindingMap&) const override { return false; }
    void LoadKeyBindings() override {}
    void SetKeyboardMappingEnabled(bool) override {}
    void SetRumble(int32_t, float, float) override {}
    void SetControllerColor(int32_t, uint32_t) override {}
    void StorePlayerProgress() override {}
    PlatformServices* GetPlatformServices() override { return nullptr; }
    const StringPool& GetStringPool() const override { return m_strings; }
    float GetAspectRatioMin() const override { return kAspect; }
    float GetAspectRatioMax() const override { return kAspect; }
    FrameTimings GetFrameTimings() const override { return {}; }
    void RequestQuit() override {}

private:
    const StringPool& m_strings;
    KeyBindingMap m_bindings{{21, 65}, {22, 68}, {19, 87}, {20, 83}, {13, 85}, {14, 79},
                             {3, 75},  {5, 74},  {6, 73},  {4, 76},  {7, 81},  {8, 69},
                             {25, 49}, {26, 50}, {23, 51}, {24, 52}};
};

// Stands in for a state this build lacks: on entry it does to the front end
// what that state does to its screens.
class StandInState : public FrontEndState
{
public:
    StandInState(FrontEnd* frontEnd, std::function<void(FrontEnd&)> enter)
        : FrontEndState(frontEnd), m_enter(std::move(enter))
    {
    }
    void OnEnter(PooledRenderBuffer&) override { m_enter(*m_frontEnd); }
    void OnExit(PooledRenderBuffer&) override {}
    bool IsBusy() const override { return false; }
    bool HandleUIEvent(UIEvent&) override { return false; }

private:
    std::function<void(FrontEnd&)> m_enter;
};

constexpr int32_t kStandInStateId = 2;

// The main menu's entry: its two screens, the foreground above, then the
// page.
void EnterMainMenu(FrontEnd& frontEnd, const char* page)
{
    const int32_t background = frontEnd.FindRequiredScreen("MainMenuBackground");
    const int32_t foreground = frontEnd.FindRequiredScreen("MainMenuForeground");
    frontEnd.SetScreenLayer(foreground, 1);
    frontEnd.ShowScreen(foreground);
    frontEnd.ShowScreen(background);
    frontEnd.ShowScreen(frontEnd.FindRequiredScreen(page));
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
        // The front end hands the render side its skin itself.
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

    // The front end entered into a stand-in state whose entry is `enter`,
    // `then` run inside the first step after, stepped for `seconds`; then
    // the UI pass's picture.
    fjtest::RgbaImage Picture(std::function<void(FrontEnd&)> enter, float seconds,
                              std::function<void(FrontEnd&)> then = {})
    {
        PictureApplication app(strings);
        auto frontEnd =
            std::make_unique<FrontEnd>(&app, std::make_unique<GameSkin>(strings), nullptr);
        frontEnd->AddState(kStandInStateId,
                           std::make_unique<StandInState>(frontEnd.get(), std::move(enter)));
        frontEnd->GetDialogs().AddDialog(DialogId::Options,
                                         std::make_unique<OptionsV2Dialog>(frontEnd.get()));
        {
            PooledRenderBuffer start;
            frontEnd->Start(start, kStandInStateId);
            start.Execute(world->Modules());
        }
        RenderThreadEventList events;
        float elapsed = 0.0f;
        const int steps = int(seconds / kStep);
        for (int step = 0; step <= steps; ++step)
        {
            PooledRenderBuffer buffer;
            frontEnd->SetRenderBuffer(&buffer);
            if (step == 1 && then)
            {
                then(*frontEnd);
            }
            frontEnd->Update(events);
            frontEnd->SetRenderBuffer(nullptr);
            buffer.Execute(world->Modules());
            // What the first frames draw asks for its resources; they load
            // between the frames, as in the game.
            world->LoadAll();
            elapsed += kStep;
            events.clear();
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
        frontEnd->Shutdown(last);
        last.Execute(world->Modules());
        frontEnd.reset();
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
    fjtest::LogCapture log;
    const fjtest::RgbaImage image = Picture(
        [](FrontEnd& frontEnd)
        {
            // The press-start page's first show: the saving notice, no
            // prompt until it is ready.
            EnterMainMenu(frontEnd, "MainMenuPressStart");
            const int32_t page = frontEnd.FindRequiredScreen("MainMenuPressStart");
            if (UIElement* prompt = frontEnd.FindRequiredElement<UIElement>(page, "LabelPressA"))
            {
                prompt->SetVisible(false);
            }
            if (UIElement* saving = frontEnd.FindRequiredElement<UIElement>(page, "PanelSaving"))
            {
                saving->SetVisible(true);
            }
        },
        1.0f);
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_title.png", image);
    EXPECT_GE(Ink(image, 0, 0, kWidth, kHeight), kWidth * kHeight / 2) << "the background";
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_title", 3));
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

TEST_F(GlSampleScreensTest, TheMainMenu)
{
    fjtest::LogCapture log;
    const fjtest::RgbaImage image =
        Picture([](FrontEnd& frontEnd) { EnterMainMenu(frontEnd, "MainMenuOptions"); }, 1.0f);
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_main_menu.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_main_menu", 3));
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

// The options dialog as the main menu's "ButtonOptions" opens it.
TEST_F(GlSampleScreensTest, TheOptionsDialog)
{
    fjtest::LogCapture log;
    const fjtest::RgbaImage image =
        Picture([](FrontEnd& frontEnd) { EnterMainMenu(frontEnd, "MainMenuOptions"); }, 1.0f,
                [](FrontEnd& frontEnd)
                { frontEnd.GetDialogs().Get<OptionsV2Dialog>(DialogId::Options)->Open(); });
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_options.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_options", 3));
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

// The character select screen as its state enters it: the prompt asks for a
// character, the invite and make-public hints and the slots' shadows hidden
// while no player has joined.
TEST_F(GlSampleScreensTest, TheCharacterSelect)
{
    fjtest::LogCapture log;
    const fjtest::RgbaImage image = Picture(
        [](FrontEnd& frontEnd)
        {
            const int32_t screen = frontEnd.FindRequiredScreen("CharacterSelect");
            if (auto* prompt = frontEnd.FindRequiredElement<Label>(screen, "LabelPressA"))
            {
                prompt->SetText(frontEnd.GetString(121));
            }
            frontEnd.ShowScreen(screen);
            for (const char* name : {"LabelInviteFriends", "LabelMakePublic", "StaticArtShadowP1",
                                     "StaticArtShadowP2", "StaticArtShadowP3"})
            {
                if (UIElement* element = frontEnd.FindRequiredElement<UIElement>(screen, name))
                {
                    element->SetVisible(false);
                }
            }
        },
        1.0f);
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_character_select.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_character_select", 3));
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

} // namespace
} // namespace gltest
