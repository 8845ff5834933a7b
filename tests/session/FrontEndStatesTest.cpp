// The title, main menu and shutdown states, the invite prompt, the voyage
// start and the online shutdown sub-states, and the puppet scene view.
#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "core/CommandLine.h"
#include "core/Hash.h"
#include "render/commands/CameraCommands.h"
#include "session/states/InitialState.h"
#include "session/states/InvitePressAScreen.h"
#include "session/states/MainMenuState.h"
#include "session/states/PuppetSceneView.h"
#include "session/states/ShutdownStates.h"
#include "support/LogCapture.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/UIElement.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"

namespace
{

using sessiontest::LocalSessionTest;
using sessiontest::Machine;
using uitest::SentCommands;

// Packs the four fields from the top down: 8 bits of universe, 4 of type, 20 of instance and 32 of
// account. Id(1, 1, 1, 42) gives 0x011000010000002A. The casts come before the shifts because
// shifting a 32-bit value by 32 or more is undefined. Nothing is masked, so a type above 15 would
// spill into the universe.
constexpr uint64_t Id(uint32_t universe, uint32_t type, uint32_t instance, uint32_t account)
{
    return (uint64_t(universe) << 56) | (uint64_t(type) << 52) | (uint64_t(instance) << 32) |
           account;
}

TEST(PlatformIdTest, ValidityRules)
{
    struct Case
    {
        uint64_t id;
        bool valid;
    };
    // The rows sit on both sides of the limits. Type 1 passes with instance 4 but fails with 5 or
    // with account 0; type 7 needs instance 0; type 10 passes without an account. Universes 0 and
    // 5 and types 0 and 11 fail although their other fields would do.
    const Case cases[] = {
        {0, false},
        {Id(1, 1, 1, 5), true},
        {Id(1, 1, 4, 5), true},
        {Id(1, 1, 5, 5), false},
        {Id(1, 1, 1, 0), false},
        {Id(1, 7, 0, 5), true},
        {Id(1, 7, 1, 5), false},
        {Id(1, 3, 9, 5), true},
        {Id(1, 3, 0, 0), false},
        {Id(4, 10, 77, 0), true},
        {Id(5, 1, 1, 5), false},
        {Id(0, 1, 1, 5), false},
        {Id(1, 11, 0, 5), false},
        {Id(1, 0, 0, 5), false},
    };
    for (const Case& c : cases)
    {
        // Hex keeps the fields readable in a failure, since they all begin on a digit boundary.
        EXPECT_EQ(IsValidPlatformId(c.id), c.valid) << std::hex << c.id;
    }
}

class InitialStateTest : public LocalSessionTest
{
protected:
    // Runs the title state with the full batch finishing after `fullSteps`
    // steps; returns the step at which the front end left it and whether the
    // loading icon was ever seen before `iconCheck`.
    int RunIntro(int fullSteps, bool& iconSeen)
    {
        m->Start(1);
        auto* initial = dynamic_cast<InitialState*>(m->frontEnd->GetState(1));
        m->Step();
        EXPECT_EQ(initial->GetPhase(), 1);
        // Progress of 100 on the title batch ends phase 1, and the plain step after it ends phase
        // 2. The steps counted below therefore start once phase 3 is reached.
        m->Step({}, fetest::FrontEndWorld::Progress(initial->GetTitleBatch(), 100));
        EXPECT_EQ(initial->GetPhase(), 2);
        m->Step();
        EXPECT_EQ(initial->GetPhase(), 3);
        UIElement* icon =
            m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex("Intro"), "LoadingIcon1");
        iconSeen = false;
        for (int step = 1; step < 2000; ++step)
        {
            RenderThreadEventList events;
            // The finishing event is delivered in this one step only. The state has to remember it
            // if it is not yet ready to leave.
            if (step == fullSteps)
            {
                events = fetest::FrontEndWorld::Progress(initial->GetFullBatch(), 100);
            }
            m->Step({}, events);
            // Once true it stays true, so an icon that shows and hides again is still reported. It
            // is read before the state check, which includes the step in which the title is left.
            iconSeen = iconSeen || icon->IsVisible();
            if (m->CurrentState() != 1)
            {
                return step;
            }
        }
        // The title was not left within 1999 steps; -1 can't match a step number a test expects.
        return -1;
    }
};

TEST_F(InitialStateTest, TheIntroLastsAtLeastSevenAndAHalfSecondsAndShowsTheIconOnlyWhenLate)
{
    // Starts as the opposite of the expected result, so the check below depends on RunIntro having
    // set it. The next test does the same with false.
    bool iconSeen = true;
    // At 60 steps a second, 180 steps are 3 seconds, so the batch is done early and the title
    // still waits for step 450, which is 7.5 seconds.
    EXPECT_EQ(RunIntro(180, iconSeen), 450);
    EXPECT_FALSE(iconSeen);
    EXPECT_EQ(m->CurrentState(), 2);
}

TEST_F(InitialStateTest, AFullBatchAfterNineSecondsShowsTheIconAndLeavesAtOnce)
{
    bool iconSeen = false;
    // 540 steps are 9 seconds, already past the minimum, so the title is left one step after the
    // batch finishes.
    EXPECT_EQ(RunIntro(540, iconSeen), 541);
    EXPECT_TRUE(iconSeen);
}

TEST_F(InitialStateTest, TheTitleBatchPreloadsTheTitleArtAndTheFullBatchTheArchive)
{
    m->Start(1);
    const SentCommands title = m->Step();
    EXPECT_GT(title.Count("PreloadResourceMessage"), 5);
    EXPECT_EQ(title.Count("EndPreloadBatchMessage"), 1);
    auto* initial = dynamic_cast<InitialState*>(m->frontEnd->GetState(1));
    // 99 must leave the phase alone and 100 must end it, so a batch counts as done only when it is
    // complete.
    m->Step({}, fetest::FrontEndWorld::Progress(initial->GetTitleBatch(), 99));
    EXPECT_EQ(initial->GetPhase(), 1);
    m->Step({}, fetest::FrontEndWorld::Progress(initial->GetTitleBatch(), 100));
    // The full batch is requested in the step after the title batch completes, which is why the
    // two sets of preloads can be counted apart.
    const SentCommands full = m->Step();
    EXPECT_GT(full.Count("PreloadResourceMessage"), title.Count("PreloadResourceMessage"));
    const SentCommands done =
        m->Step({}, fetest::FrontEndWorld::Progress(initial->GetFullBatch(), 100));
    EXPECT_EQ(done.Count("PushResourceStackMessage"), 1) << done.Sequence();
}

TEST(InitialStateLobbyTest, ConnectLobbyLeadsIntoTheSessionOnlyForAValidId)
{
    struct Case
    {
        std::string value;
        int32_t next;
    };
    // "12345" is a number, but it fits in the account bits and leaves universe and type at 0, so
    // it is refused like "0". "lobby" is not a number at all. All three lead to the main menu,
    // state 2.
    const Case cases[] = {
        {std::to_string(Id(1, 1, 1, 42)), 3},
        {"0", 2},
        {"12345", 2},
        {"lobby", 2},
    };
    sessiontest::TestLevelHooks hooks;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        fjtest::TestClock clock;
        // The world takes the command line before the machine is built and started. Both are made
        // anew for each case, so the switch of one row does not carry over to the next.
        sessiontest::SharedWorld shared("-connect_lobby " + c.value);
        Machine m;
        m.Start(1);
        auto* initial = dynamic_cast<InitialState*>(m.frontEnd->GetState(1));
        m.Step();
        m.Step({}, fetest::FrontEndWorld::Progress(initial->GetTitleBatch(), 100));
        m.Step();
        m.Step({}, fetest::FrontEndWorld::Progress(initial->GetFullBatch(), 100));
        // The batch is complete already, so only the 450 steps of the minimum intro remain. The
        // limit of 460 leaves a little room and keeps a stuck title from looping forever.
        for (int i = 0; i < 460 && m.CurrentState() == 1; ++i)
        {
            m.Step();
        }
        EXPECT_EQ(m.CurrentState(), c.next);
        if (c.next == 3)
        {
            EXPECT_EQ(m.online->GetConnectionMode(), ConnectionSettings::kInvite);
        }
    }
}

class MainMenuTest : public LocalSessionTest
{
protected:
    MainMenuTest()
    {
        // The base class has built the machine by now. Tests of this fixture start on the main
        // menu with one step already run, which adds to the steps they count themselves.
        m->Start(2);
        m->Step();
        menu = dynamic_cast<MainMenuState*>(m->frontEnd->GetState(2));
    }
    UIEvent Activate(const char* screen, const char* button, int32_t device)
    {
        UIElement* sender =
            m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex(screen), button);
        InputEvent input(InputEventType::KeyDown);
        input.key = 13;
        input.inputId = device;
        UIEvent event(UIEventType::Activated, sender, input);
        // The event is raised on the screen directly, so the index of the screen it comes from is
        // filled in by hand.
        event.screenIndex = m->frontEnd->GetScreenIndex(screen);
        return event;
    }
    MainMenuState* menu = nullptr;
};

TEST_F(MainMenuTest, PagesFollowConfirmAndBackAndTheVersionShows)
{
    EXPECT_EQ(menu->GetPage(), MainMenuState::kPressStart);
    auto* version = dynamic_cast<Label*>(m->frontEnd->FindScreenElement(
        m->frontEnd->GetScreenIndex("MainMenuBackground"), "LabelVersion"));
    EXPECT_EQ(version->GetText(), NetworkSession::kBuildVersion);
    // Enter does nothing during the first five seconds of the first show.
    m->Step({fetest::Key(InputEventType::KeyDown, 13)});
    m->Step();
    EXPECT_EQ(menu->GetPage(), MainMenuState::kPressStart);
    // 300 steps are the five seconds during which Enter does nothing. The key press before them
    // must have no late effect either; the page changes only after the second one.
    m->Steps(300);
    m->Step({fetest::Key(InputEventType::KeyDown, 13)});
    m->Step();
    EXPECT_EQ(menu->GetPage(), MainMenuState::kOptions);
    auto* logo = dynamic_cast<Puppet*>(m->frontEnd->FindScreenElement(
        m->frontEnd->GetScreenIndex("MainMenuForeground"), "fj_logo"));
    EXPECT_EQ(logo->GetAnimation(), HashName("sheen"));
    UIEvent online = Activate("MainMenuOptions", "ButtonOnlineGame", kKeyboardInputId);
    const int32_t screen = m->frontEnd->GetScreenIndex("MainMenuOptions");
    // The activation is raised inside a step, and the page is read after one more step, when the
    // change has taken place.
    m->InStep([&] { m->frontEnd->GetScreenManager().GetScreen(screen)->RaiseEvent(online); });
    m->Step();
    EXPECT_EQ(menu->GetPage(), MainMenuState::kOnline);
    // Back on the online page goes to the options page, not the start.
    m->Step({fetest::Key(InputEventType::KeyDown, 27)});
    m->Step();
    EXPECT_EQ(menu->GetPage(), MainMenuState::kOptions);
}

// The first time the press-start prompt has shown whole, one line says so
// at every log level (a headless run waits for it); not before its five
// seconds are up, and not again when the page comes back.
TEST_F(MainMenuTest, ThePromptsFirstShowIsLoggedOnceItHasShown)
{
    fjtest::LogCapture log(0);
    const auto count = [&log]
    {
        const std::string text = log.Text();
        size_t lines = 0;
        // Searching again from at + 1 moves past the match just found; searching from `at` would
        // find the same one forever.
        for (size_t at = text.find(PressStartSubState::kPromptShownLine); at != std::string::npos;
             at = text.find(PressStartSubState::kPromptShownLine, at + 1))
        {
            ++lines;
        }
        return lines;
    };
    // With the fixture's own step this makes 271 steps, about 4.5 seconds, still short of five.
    // The next 120 bring it to 391, about 6.5 seconds.
    m->Steps(270);
    EXPECT_EQ(count(), 0u);
    m->Steps(120);
    EXPECT_EQ(count(), 1u);
    m->Step({fetest::Key(InputEventType::KeyDown, 13)});
    m->Step();
    ASSERT_EQ(menu->GetPage(), MainMenuState::kOptions);
    m->Step({fetest::Key(InputEventType::KeyDown, 27)});
    // Gives the page a full second to come back, so a second line would have had time to appear.
    m->Steps(60);
    ASSERT_EQ(menu->GetPage(), MainMenuState::kPressStart);
    EXPECT_EQ(count(), 1u);
}

TEST_F(MainMenuTest, StartGameWithTheMouseOpensALocalSessionForTheKeyboard)
{
    m->Steps(300);
    m->Step({fetest::Key(InputEventType::KeyDown, 13)});
    m->Step();
    // The click carries no input id, yet the session needs a controller for slot 0. The checks
    // below expect the keyboard to be put there.
    UIEvent start = Activate("MainMenuOptions", "ButtonStartGame", kNoInputId);
    const int32_t screen = m->frontEnd->GetScreenIndex("MainMenuOptions");
    m->InStep([&] { m->frontEnd->GetScreenManager().GetScreen(screen)->RaiseEvent(start); });
    m->Steps(4);
    EXPECT_EQ(m->CurrentState(), 3);
    EXPECT_EQ(m->online->GetConnectionMode(), ConnectionSettings::kLocal);
    EXPECT_TRUE(m->slots().IsLocal(0));
    EXPECT_EQ(m->slots().GetController(0), kKeyboardInputId);
}

TEST_F(MainMenuTest, ALobbyJoinRequestEntersTheSessionWithAnInvite)
{
    // Universe and type are 0 in this id, so the menu must ignore it. The valid request that
    // follows goes to the same machine, which shows that a refused one does not block the next.
    m->Platform(PlatformEventType::LobbyJoinRequested, 12345);
    m->Step();
    EXPECT_EQ(m->CurrentState(), 2);
    m->Platform(PlatformEventType::LobbyJoinRequested, Id(1, 1, 1, 42));
    m->Step();
    EXPECT_EQ(m->CurrentState(), 3);
    EXPECT_EQ(m->online->GetConnectionMode(), ConnectionSettings::kInvite);
}

TEST_F(LocalSessionTest, TheShutdownStateQuitsAfterThreeTenthsOfASecond)
{
    m->Start(4);
    // 17 steps are about 0.283 seconds and the 18th reaches 0.3. The count is checked with GE
    // because the state may ask to quit more than once.
    m->Steps(17);
    EXPECT_EQ(m->app->quits, 0);
    m->Step();
    EXPECT_GE(m->app->quits, 1);
}

TEST(ConnectionErrorTest, CodesMapToTheirStrings)
{
    // Several codes share a text: 3 and 4 give 6011, while 6 and 9 to 13 give 6013. Code 0 gives
    // 0, and 15, 20 and -1 all give 6005, so a negative code still has a text.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},     {1, 6010},  {2, 6018},  {3, 6011},  {4, 6011},  {5, 6012},
        {6, 6013},  {7, 6015},  {8, 6016},  {9, 6013},  {10, 6013}, {11, 6013},
        {12, 6013}, {13, 6013}, {14, 6014}, {15, 6005}, {20, 6005}, {-1, 6005},
    };
    for (const auto& [code, text] : cases)
    {
        EXPECT_EQ(ConnectionErrorText(code), text) << code;
    }
}

TEST_F(LocalSessionTest, TheVoyageStartSkipNeedsOneSecondOfHoldingAOnTheHost)
{
    EnterLocalSession();
    m->Steps(2);
    // This press and release give slot 0 its character. The button has to be up again before the
    // voyage start, or the hold measured below would not begin with a fresh press.
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    ASSERT_TRUE(m->slots().HasCharacter(0));
    m->InStep([&] { m->online->ChangeSubState(SessionSubState::VoyageStart); });
    m->Step();
    ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageStart);
    auto* start = dynamic_cast<VoyageStartState*>(m->online->GetCurrentSubState());
    // Hold for half a second, release, hold again: the hold starts over.
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    // The step with the press counts too: 1 + 29 steps at 60 a second make half a second.
    m->Steps(29);
    EXPECT_NEAR(start->GetSkipHold(), 0.5f, 0.02f);
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    // Checked for exactly 0, as letting go resets the hold at once instead of letting it run down.
    EXPECT_EQ(start->GetSkipHold(), 0.0f);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    // A full second takes 60 steps; 70 leaves some slack and ends the loop if the skip never
    // comes.
    for (int i = 0; i < 70 && m->online->GetCurrentSubStateId() == SessionSubState::VoyageStart;
         ++i)
    {
        m->Step();
    }
    EXPECT_EQ(m->online->GetSubStates().GetCurrentId(), SessionSubState::VoyageEnd);
}

TEST_F(LocalSessionTest, TheInvitePromptGivesUpAfterTenSecondsOrAddsThePressingPad)
{
    EnterLocalSession();
    InvitePressAScreen& prompt = m->online->GetInvitePrompt();
    m->InStep([&] { prompt.Show(); });
    // Showing the prompt blocks the slots' input and closing it must take the block away again, so
    // the count goes from 1 back to 0.
    EXPECT_EQ(m->slots().GetInputBlock(), 1);
    UIEvent press(UIEventType::InputReceived, nullptr,
                  InputEvent(InputEventType::ButtonPressed, 1, ControllerButton::FaceDown));
    m->InStep([&] { EXPECT_TRUE(prompt.HandleUIEvent(press)); });
    EXPECT_FALSE(prompt.IsShown());
    EXPECT_EQ(m->slots().GetInputBlock(), 0);
    m->Steps(3);
    // Slot 0 is taken by the player of the local session, so controller 1 lands in slot 1.
    EXPECT_EQ(m->slots().FindByController(1), 1);
    m->InStep([&] { prompt.Show(); });
    // 600 steps are exactly ten seconds and the prompt is still up; it closes within the next two.
    // This is its second showing, so Show has to start the time over.
    m->Steps(600);
    EXPECT_TRUE(prompt.IsShown());
    m->Steps(2);
    EXPECT_FALSE(prompt.IsShown());
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OnlineShutdown);
}

TEST_F(LocalSessionTest, PuppetSceneViewSendsAnimationAndEffectsTogether)
{
    m->Start(2);
    m->Step();
    PuppetSceneView view(*m->frontEnd, nullptr, 77);
    const SentCommands shown = m->InStep(
        [&]
        {
            PooledRenderBuffer& buffer = *m->frontEnd->GetRenderBuffer();
            view.Show(buffer);
        });
    // The order matters to the receiver: the camera and the puppet are spawned before their
    // parameters and animation are set. Sequence lists the names without the "Message" ending that
    // Count expects.
    EXPECT_EQ(shown.Sequence(),
              "SetContentFilterLevel SetPostEffectMode SpawnCamera SetCameraParameters SpawnPuppet "
              "SetPuppetAnimation SetPostEffectBloomParameters "
              "SetPostEffectChromaticAberrationParameters SetPostEffectVignetteParameters "
              "SetPostEffectFilmGrainParameters");
    view.SetFilmGrain(0.3f);
    const SentCommands quiet = m->InStep([&] { view.Update(*m->frontEnd->GetRenderBuffer()); });
    // The new film grain is held back: alone it sends nothing, and the update carries only the
    // camera. It goes out below together with the next animation.
    EXPECT_EQ(quiet.Sequence(), "UpdateCamera");
    view.SetAnimation(HashName("Run"), 0, 0.0f);
    const SentCommands both = m->InStep([&] { view.Update(*m->frontEnd->GetRenderBuffer()); });
    EXPECT_EQ(both.Count("SetPuppetAnimationMessage"), 1) << both.Sequence();
    EXPECT_EQ(both.Count("SetPostEffectFilmGrainParametersMessage"), 1);
    // A rate of 0 jumps; rate 2 covers 1/30 of the gap per step.
    view.SetCameraTarget(Vector3(3.0f, 0.0f, 0.0f), 0.0f);
    // Read without an Update in between, so the jump happens in SetCameraTarget itself.
    EXPECT_EQ(view.GetCameraPosition().x, 3.0f);
    view.SetCameraTarget(Vector3(6.0f, 0.0f, 0.0f), 2.0f);
    m->InStep([&] { view.Update(*m->frontEnd->GetRenderBuffer()); });
    // The gap is 6 - 3 = 3, and rate 2 over a step of 1/60 second covers 1/30 of it, 0.1, which
    // gives 3.1.
    EXPECT_NEAR(view.GetCameraPosition().x, 3.1f, 1e-4f);
    const SentCommands hidden = m->InStep([&] { view.Hide(*m->frontEnd->GetRenderBuffer()); });
    // Hiding takes the puppet out before the camera that shows it, and clears last.
    EXPECT_EQ(hidden.Sequence(), "RemovePuppet RemoveCamera ClearAll");
}

} // namespace
