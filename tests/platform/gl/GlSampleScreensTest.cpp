// The sample data's screens on the OpenGL backend at 640 x 360, through the
// real front end and the game's own states: the title as the first state
// leads into it, the main menu, the options dialog as the main menu's button
// opens it, and character select as the main menu's start button enters it,
// with the keyboard's player joined and its fighter on show. The front end
// loads every screen of the archive beside this executable and its
// templates through the game's loader, runs its steps as the application
// does (its commands executed by the real renderer context, the render
// side's reports handed back the next step) and draws with the game's skin,
// which it hands to the render side itself. States and dialogs are
// registered as the game registers them: 1 the title, 2 the main menu, 3 the
// session, 4 the shutdown.
//
// A picture of each screen is kept in the build folder
// ("sample_screen_*.png") and compared with a reference image.
//
// Colours are floats: Color(1, 1, 1, 1) with integer arguments would be the
// byte form, black at alpha 1/255.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "animation/AnimationResources.h"
#include "app/PlatformServices.h"
#include "app/achievements/AchievementManager.h"
#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"
#include "app/saves/PlatformSaveFiles.h"
#include "core/ConsoleFileSystem.h"
#include "core/FileSourceRegistry.h"
#include "core/Thread.h"
#include "game/characters/CharacterRegistration.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/levels/LevelRegistration.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/LightingSetup.h"
#include "game/skin/GameSkin.h"
#include "render/RenderTarget.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"
#include "session/dialogs/ControlsDialog.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/HostOptionsDialog.h"
#include "session/dialogs/InGameMenuDialog.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "session/dialogs/ProgressResetDialog.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/InitialState.h"
#include "session/states/MainMenuState.h"
#include "session/states/OnlineState.h"
#include "session/states/ShutdownStates.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/ScreenManager.h"
#include "visfx/VisualEffectTemplates.h"

namespace gltest
{
namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr float kAspect = 16.0f / 9.0f;
constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kTitleState = 1;
constexpr int32_t kMainMenuState = 2;
constexpr int32_t kSessionState = 3;

// Every file of the sample archive but its shaders (the render world brings
// the engine's own), under its path after "DATA:".
std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleFiles()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (InitFileSystemAt((folder / "data.torve").string().c_str()))
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, entry] : GetFileSystem()->GetEntries())
        {
            ids.push_back(id);
        }
        for (uint32_t id : ids)
        {
            FileData data;
            const char* name = GetFileSystem()->GetFilenameById(id);
            if (name == nullptr || !GetFileSystem()->ReadFile(id, data))
            {
                continue;
            }
            std::string path = name;
            if (path.rfind("DATA:", 0) == 0)
            {
                path = path.substr(5);
            }
            if (path.rfind("Shaders\\", 0) != 0)
            {
                files.emplace_back(path, std::vector<uint8_t>(data.data, data.data + data.size));
            }
            delete[] data.data;
        }
    }
    ShutdownFileSystem();
    return files;
}

// The application as the front end needs it here: the sample language's
// texts, a 16:9 screen, the game's default keys for the pad's buttons and
// platform services with the keyboard's player connected, over empty save
// stores in a fresh folder (every option at its default, every character
// new).
class PictureApplication : public FrontEndApplication
{
public:
    explicit PictureApplication(const StringPool& strings) : m_strings(strings)
    {
        CreateFileSourceRegistry();
        Platform::MountSaveGame(m_saves.Path());
        m_services = std::make_unique<PlatformServices>(PlatformHandle{},
                                                        std::make_unique<AchievementManager>());
        m_services->AddPlayer(kKeyboardInputId);
        m_services->FilterInputEvent(InputEvent(InputEventType::DeviceAdded, kKeyboardInputId,
                                                ControllerButton::ButtonNone));
        // The stores read their (missing) files on their own thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_services->HasPendingRequests() && std::chrono::steady_clock::now() < deadline)
        {
            Thread::Sleep(1);
        }
    }
    ~PictureApplication() override
    {
        m_services.reset();
        DestroyFileSourceRegistry();
    }
    const KeyBindingMap& GetKeyBindings() const override { return m_bindings; }
    void SetKeyBindings(const KeyBindingMap& bindings) override { m_bindings = bindings; }
    KeyBindingMap GetDefaultKeyBindingMap() const override { return {}; }
    bool KeyBindingsDifferFromSettings(const KeyBindingMap&) const override { return false; }
    void LoadKeyBindings() override {}
    void SetKeyboardMappingEnabled(bool) override {}
    void SetRumble(int32_t, float, float) override {}
    void SetControllerColor(int32_t, uint32_t) override {}
    void StorePlayerProgress() override {}
    PlatformServices* GetPlatformServices() override { return m_services.get(); }
    const StringPool& GetStringPool() const override { return m_strings; }
    float GetAspectRatioMin() const override { return kAspect; }
    float GetAspectRatioMax() const override { return kAspect; }
    FrameTimings GetFrameTimings() const override { return {}; }
    void RequestQuit() override {}

private:
    const StringPool& m_strings;
    fjtest::TempDir m_saves;
    std::unique_ptr<PlatformServices> m_services;
    KeyBindingMap m_bindings{{21, 65}, {22, 68}, {19, 87}, {20, 83}, {13, 85}, {14, 79},
                             {3, 75},  {5, 74},  {6, 73},  {4, 76},  {7, 81},  {8, 69},
                             {25, 49}, {26, 50}, {23, 51}, {24, 52}};
};

InputEvent KeyDown(int32_t key)
{
    InputEvent event(InputEventType::KeyDown);
    event.key = key;
    event.inputId = kKeyboardInputId;
    return event;
}

class GlSampleScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAnimationResources();
        InitializeVisualEffects();
        // What the game registers before it reads its templates: the
        // fighters' visuals name the puppets character select shows.
        RegisterSimulationTemplateKinds();
        RegisterCharacterExtensions();
        RegisterEnemyExtensions();
        RegisterLevelCode();
        RegisterProceduralTemplateKind();
        SDL_SetWindowSize(TestWindow(), kWidth, kHeight);
        const auto files = SampleFiles();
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
        // The states' preload batches go to the resource manager.
        world->Modules().gameResourceManager = &world->Manager();
        app = std::make_unique<PictureApplication>(strings);
    }
    void TearDown() override
    {
        if (frontEnd)
        {
            PooledRenderBuffer last;
            frontEnd->Shutdown(last);
            last.Execute(world->Modules());
            frontEnd.reset();
        }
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

    // The game's front end (its skin handed to the render side by the front
    // end itself), started in `state`.
    void Start(int32_t state)
    {
        frontEnd = std::make_unique<FrontEnd>(app.get(), std::make_unique<GameSkin>(strings),
                                              std::make_unique<GameTemplateLoader>());
        FrontEnd* fe = frontEnd.get();
        fe->AddState(kTitleState, std::make_unique<InitialState>(fe));
        fe->AddState(kMainMenuState, std::make_unique<MainMenuState>(fe));
        fe->AddState(kSessionState, std::make_unique<OnlineState>(fe));
        fe->AddState(4, std::make_unique<ShutdownState>(fe));
        DialogManager& dialogs = fe->GetDialogs();
        dialogs.AddDialog(DialogId::General, std::make_unique<GeneralDialog>(fe));
        dialogs.AddDialog(DialogId::Options, std::make_unique<OptionsV2Dialog>(fe));
        dialogs.AddDialog(DialogId::InGameMenu, std::make_unique<InGameMenuDialog>(fe));
        dialogs.AddDialog(DialogId::PressKey, std::make_unique<PressKeyForActionDialog>(fe));
        dialogs.AddDialog(DialogId::ProgressReset, std::make_unique<ProgressResetDialog>(fe));
        dialogs.AddDialog(DialogId::HostOptions, std::make_unique<HostOptionsDialog>(fe));
        dialogs.AddDialog(DialogId::Controls, std::make_unique<ControlsDialog>(fe));
        PooledRenderBuffer start;
        frontEnd->Start(start, state);
        start.Execute(world->Modules());
    }

    // One step of the application: the inputs, `inside` (run within the
    // step, where the code's own events run), the front end's update, its
    // commands executed, the resources they ask for loaded and the render
    // side's frame, drawn when `draw`.
    void Step(const std::vector<InputEvent>& inputs = {}, const std::function<void()>& inside = {},
              bool draw = false)
    {
        PooledRenderBuffer buffer;
        frontEnd->SetRenderBuffer(&buffer);
        for (const InputEvent& input : inputs)
        {
            frontEnd->OnInputEvent(input);
        }
        if (inside)
        {
            inside();
        }
        frontEnd->Update(events);
        frontEnd->SetRenderBuffer(nullptr);
        buffer.Execute(world->Modules());
        // What the frames draw and the states preload asks for its
        // resources; they load between the frames, as in the game, and the
        // preload batches' reports reach the front end with the frame's.
        RenderThreadEventList loads;
        LoadAll(loads);
        elapsed += kStep;
        clock.Advance(16'667);
        events.clear();
        thread->UpdateUIElements(kStep, elapsed);
        thread->PrepareFrame(events);
        for (auto& report : loads)
        {
            events.push_back(std::move(report));
        }
        if (draw)
        {
            world->Interface().ClearBackBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
            thread->DrawFrame();
        }
        thread->EndFrame();
    }
    // Loads everything queued, keeping the manager's reports.
    void LoadAll(RenderThreadEventList& reports) { world->LoadAll(&reports); }
    // Steps for `seconds`, every frame drawn (what lags behind in the
    // pictures shows).
    void Run(float seconds, bool draw = true)
    {
        for (int step = 0; step < int(seconds / kStep); ++step)
        {
            Step({}, {}, draw);
        }
    }
    // Steps until `done`, at most `seconds`, undrawn.
    bool RunUntil(const std::function<bool()>& done, float seconds)
    {
        for (int step = 0; step < int(seconds / kStep) && !done(); ++step)
        {
            Step();
        }
        return done();
    }

    int32_t CurrentState() { return frontEnd->GetStateManager().GetCurrentId(); }
    MainMenuState* Menu() { return dynamic_cast<MainMenuState*>(frontEnd->GetState(2)); }
    OnlineState* Session() { return dynamic_cast<OnlineState*>(frontEnd->GetState(3)); }

    // The main menu's button of that name pressed with the keyboard, as the
    // screen reports it.
    void Activate(const char* button)
    {
        const int32_t screen = frontEnd->GetScreenIndex("MainMenuOptions");
        UIElement* sender = frontEnd->FindScreenElement(screen, button);
        ASSERT_NE(sender, nullptr) << button;
        InputEvent input = KeyDown(13);
        UIEvent event(UIEventType::Activated, sender, input);
        event.screenIndex = screen;
        Step({}, [&] { frontEnd->GetScreenManager().GetScreen(screen)->RaiseEvent(event); });
    }

    // The main menu's options page, reached from its first show as a player
    // does: the press-start page waits for five seconds, then Enter.
    void EnterMainMenuOptions()
    {
        Start(kMainMenuState);
        ASSERT_TRUE(RunUntil([&] { return Menu()->GetPage() == MainMenuState::kPressStart; }, 1));
        Run(PressStartSubState::kFirstShowSeconds + 0.1f, false);
        Step({KeyDown(13)});
        ASSERT_TRUE(RunUntil([&] { return Menu()->GetPage() == MainMenuState::kOptions; }, 1));
    }

    // The UI pass's picture of the next frame; everything asked for loaded.
    fjtest::RgbaImage Picture()
    {
        Step({}, {}, true);
        EXPECT_TRUE(world->LoadAll()) << NotReady();
        gpu::GlContext::Pixels pixels;
        EXPECT_TRUE(context->ReadTexture(thread->GetOffscreenTarget().GetTexture()->GetResource(),
                                         0, pixels));
        return {pixels.width, pixels.height, std::move(pixels.rgba)};
    }

    // The next frame's picture, saved as NAME.png beside the test and
    // matched against the golden of that name.
    void ExpectPicture(const char* name)
    {
        const fjtest::RgbaImage image = Picture();
        ASSERT_EQ(image.width, uint32_t(kWidth));
        fjtest::WritePng(std::string(name) + ".png", image);
        EXPECT_TRUE(MatchesGolden(image, name, 3));
    }

    // The options dialog as the main menu's "ButtonOptions" opens it.
    void OpenOptions()
    {
        EnterMainMenuOptions();
        Activate("ButtonOptions");
        ASSERT_TRUE(frontEnd->GetDialogs().Get<OptionsV2Dialog>(DialogId::Options)->IsShown());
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

    // Every clock the program reads (a pane seeds its idle poses from it)
    // moves only with the steps.
    fjtest::TestClock clock;
    std::unique_ptr<GlRenderWorld> world;
    gpu::GlContext* context = nullptr;
    StringPool strings;
    std::unique_ptr<RenderModules> modules;
    std::unique_ptr<RenderThread> thread;
    std::unique_ptr<PictureApplication> app;
    std::unique_ptr<FrontEnd> frontEnd;
    RenderThreadEventList events;
    float elapsed = 0.0f;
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

// The title: the first state preloads the title art and then the whole
// archive behind the intro, and leads into the main menu's press-start page,
// whose first show holds the saving notice and no prompt.
TEST_F(GlSampleScreensTest, TheTitle)
{
    fjtest::LogCapture log;
    Start(kTitleState);
    ASSERT_TRUE(RunUntil([&] { return CurrentState() == kMainMenuState; },
                         InitialState::kIntroSeconds + 5.0f))
        << "the preloads never finished: " << NotReady();
    Run(1.0f);
    EXPECT_EQ(Menu()->GetPage(), MainMenuState::kPressStart);
    const fjtest::RgbaImage image = Picture();
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_title.png", image);
    EXPECT_GE(Ink(image, 0, 0, kWidth, kHeight), kWidth * kHeight / 2) << "the background";
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_title", 3));
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

TEST_F(GlSampleScreensTest, TheMainMenu)
{
    fjtest::LogCapture log;
    EnterMainMenuOptions();
    Run(1.0f);
    ExpectPicture("sample_screen_main_menu");
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

// The options dialog as the main menu's "ButtonOptions" opens it.
TEST_F(GlSampleScreensTest, TheOptionsDialog)
{
    fjtest::LogCapture log;
    OpenOptions();
    Run(1.0f);
    ExpectPicture("sample_screen_options");
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

// The options dialog's gameplay page (Tab twice from the video page): every
// row whole down to "Reset Progress", and a scroll bar whose thumb fills its
// track, since nothing more lies below.
TEST_F(GlSampleScreensTest, TheOptionsGameplayPage)
{
    fjtest::LogCapture log;
    OpenOptions();
    Run(0.5f, false);
    Step({KeyDown(9)});
    Run(0.2f, false);
    Step({KeyDown(9)});
    Run(1.0f);
    ExpectPicture("sample_screen_options_gameplay");
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

// The online page as the main menu's "ButtonOnlineGame" opens it, with its
// way back as a button under the two ways to find a crew.
TEST_F(GlSampleScreensTest, TheOnlinePage)
{
    fjtest::LogCapture log;
    EnterMainMenuOptions();
    Activate("ButtonOnlineGame");
    ASSERT_TRUE(RunUntil([&] { return Menu()->GetPage() == MainMenuState::kOnline; }, 1));
    Run(1.0f);
    ExpectPicture("sample_screen_online");
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

// Character select as the main menu's "ButtonStartGame" enters it: a local
// session with the keyboard's player in the first slot, browsing its
// fighter, whose puppet stands in the player's pane.
TEST_F(GlSampleScreensTest, TheCharacterSelect)
{
    fjtest::LogCapture log;
    EnterMainMenuOptions();
    Activate("ButtonStartGame");
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return CurrentState() == kSessionState &&
                   Session()->GetCurrentSubStateId() == SessionSubState::CharacterSelect;
        },
        1));
    PlayerSlots& slots = Session()->GetPlayerSlots();
    ASSERT_TRUE(RunUntil([&] { return slots.IsLocal(0); }, 1));
    EXPECT_EQ(slots.GetController(0), kKeyboardInputId);
    Run(1.0f);
    ASSERT_NE(slots.GetSlot(0), nullptr);
    EXPECT_EQ(slots.GetSlot(0)->GetPanel().GetCurrentPane(), PaneId::CharacterScreenSelect);
    const fjtest::RgbaImage image = Picture();
    ASSERT_EQ(image.width, uint32_t(kWidth));
    fjtest::WritePng("sample_screen_character_select.png", image);
    EXPECT_TRUE(MatchesGolden(image, "sample_screen_character_select", 3));
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

} // namespace
} // namespace gltest
