/*
 * Drives the front end step by step with input, platform events and store answers and compares
 * what comes out. States and a dialog that write their calls into one shared journal make the
 * order of calls visible, while a listener on the menu screen collects the keys that reach it.
 * Calls made between steps go through InStep, which gives the front end a render buffer without
 * running an update; Step runs the update, at whose end a requested state change happens. Ready
 * brings the world to a settled start and empties the journal.
 */
#include "ui/frontend/FrontEnd.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "FrontEndTestKit.h"
#include "RecordingState.h"
#include "support/LogCapture.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/DebugConsoleScreen.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/LoadingState.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/frontend/StateManager.h"

namespace
{

using fetest::FrontEndWorld;
using fetest::Key;
using fetest::Pad;
using fetest::RecordingState;
using uitest::SentCommands;
using Journal = std::vector<std::string>;

// A dialog on the screen "TestDialog" that notes its updates and closes
// into the journal, and can request a state change from its update.
class RecordingDialog : public Dialog
{
public:
    RecordingDialog(FrontEnd* frontEnd, Journal* journal)
        : Dialog(frontEnd), m_journal(journal), m_screen(BindScreen("TestDialog"))
    {
    }
    void Open() { m_frontEnd->ShowScreen(m_screen); }
    void CollectPreloads(ObjectId, PooledRenderBuffer&) override
    {
        m_journal->push_back("dialog preload");
    }
    bool IsShown() const override { return m_frontEnd->IsScreenShown(m_screen); }
    void Update(PooledRenderBuffer&, const RenderThreadEventList&) override
    {
        m_journal->push_back("dialog update");
        // Negative means no request. Resetting it after the call makes the request a single one;
        // otherwise each later update would ask for the change again.
        if (requestOnUpdate >= 0)
        {
            m_frontEnd->ChangeState(requestOnUpdate, false);
            requestOnUpdate = -1;
        }
    }
    void Close() override
    {
        m_journal->push_back("dialog close");
        m_frontEnd->HideScreen(m_screen);
    }
    bool HandleUIEvent(UIEvent&) override { return true; }
    bool OpenNotice(const std::string& text) override
    {
        m_journal->push_back("notice " + text);
        Open();
        return true;
    }

    int32_t requestOnUpdate = -1;

private:
    Journal* m_journal;
    int32_t m_screen;
};

// A listener of the screen "Menu" that notes the inputs it hears and can
// request a state change from one.
class MenuListener : public UIEventListener
{
public:
    explicit MenuListener(FrontEnd& frontEnd) : m_frontEnd(frontEnd) {}
    bool HandleUIEvent(UIEvent& event) override
    {
        if (event.type == UIEventType::InputReceived)
        {
            keys.push_back(event.input.key);
            // The key is noted before the request, so a key that triggers a change is in the list
            // as well. The request is spent after one use.
            if (requestOnInput >= 0)
            {
                m_frontEnd.ChangeState(requestOnInput, false);
                requestOnInput = -1;
            }
        }
        return false;
    }
    std::vector<int32_t> keys;
    int32_t requestOnInput = -1;

private:
    FrontEnd& m_frontEnd;
};

class FrontEndTest : public ::testing::Test
{
protected:
    explicit FrontEndTest(const std::string& switches = std::string()) : world({}, switches)
    {
        for (int32_t id : {1, 2})
        {
            auto state = std::make_unique<RecordingState>(id, &journal, &world.frontEnd());
            // The front end takes ownership below, so the raw pointer is taken first and stays
            // good as long as the front end keeps the state.
            states[id] = state.get();
            world.frontEnd().AddState(id, std::move(state));
        }
        auto dialog = std::make_unique<RecordingDialog>(&world.frontEnd(), &journal);
        this->dialog = dialog.get();
        world.frontEnd().GetDialogs().AddDialog(0, std::move(dialog));
        menu = world.frontEnd().GetScreenIndex("Menu");
        world.frontEnd().SetScreenListener(menu, &listener);
    }

    // Started in state 1 with the menu shown and the stores' first answers
    // taken.
    void Ready()
    {
        world.Start(1);
        world.InStep([&] { world.frontEnd().ShowScreen(menu); });
        // This step collects the two store answers; each would otherwise reload the bindings and
        // add a platform line inside the test's own counts.
        world.Step();
        journal.clear();
    }

    // Before the world: its shutdown still writes into it.
    Journal journal;
    FrontEndWorld world;
    std::map<int32_t, RecordingState*> states;
    RecordingDialog* dialog = nullptr;
    MenuListener listener{world.frontEnd()};
    int32_t menu = -1;
};

// The world takes its switches when constructed, so this switch needs a fixture of its own rather
// than a call in the test.
class FrontEndWithConsoleTest : public FrontEndTest
{
protected:
    FrontEndWithConsoleTest() : FrontEndTest("-console") {}
};

TEST_F(FrontEndTest, StartEntersTheFirstStateBetweenTheLimitsAndTheOverlays)
{
    EXPECT_EQ(world.frontEnd().GetMusicVolume(), -1.0f);
    const SentCommands sent = world.Start(1);
    EXPECT_EQ(journal, (Journal{"enter 1"}));
    const auto& kinds = sent.Kinds();
    ASSERT_GE(kinds.size(), 5u);
    EXPECT_EQ(kinds[0], "SetAspectRatioLimitsMessage");
    EXPECT_EQ(kinds[1], "SetRenderUITargetSizeLimitMessage");
    EXPECT_EQ(kinds[2], "RequestViewModesMessage");
    EXPECT_EQ(kinds[3], "ResendAspectRatioEventMessage");
    // "Saving" shows with its puppet hidden, then "Debug" with its label.
    EXPECT_EQ(sent.Count("SpawnUIPuppetMessage"), 0);
    EXPECT_EQ(sent.Count("SpawnLabelMessage"), 1);
    const ScreenManager& screens = world.frontEnd().GetScreenManager();
    EXPECT_TRUE(screens.IsShown(world.frontEnd().GetScreenIndex("Saving")));
    EXPECT_TRUE(screens.IsShown(world.frontEnd().GetScreenIndex("Debug")));
    EXPECT_EQ(screens.GetScreen(world.frontEnd().GetScreenIndex("Saving"))->GetLayer(), 1000);
    EXPECT_EQ(screens.GetScreen(world.frontEnd().GetScreenIndex("Debug"))->GetLayer(), 1001);
    // Between steps there is no render buffer, which is why calls that need one run in InStep.
    EXPECT_EQ(world.frontEnd().GetRenderBuffer(), nullptr);
}

TEST_F(FrontEndTest, AChangeRequestedAnywhereInAStepHappensAtItsEnd)
{
    Ready();
    // From the state's own update.
    states[1]->requestOnUpdate = 2;
    world.Step();
    // State 2 is entered but gets no update in this step: the change comes after the updates.
    EXPECT_EQ(journal, (Journal{"update 1", "exit 1", "enter 2"}));

    // From a dialog's update: the state has had its update first.
    journal.clear();
    world.InStep([&] { dialog->Open(); });
    dialog->requestOnUpdate = 1;
    world.Step();
    EXPECT_EQ(journal, (Journal{"update 2", "dialog update", "exit 2", "enter 1"}));

    // From a screen's listener during the step's input.
    journal.clear();
    // Closing the dialog keeps its update lines out of the next journal, and the extra step and
    // clear drop the close itself.
    world.InStep([&] { dialog->Close(); });
    world.Step();
    journal.clear();
    listener.requestOnInput = 2;
    world.Step({Key(InputEventType::KeyDown, 'A')});
    EXPECT_EQ(journal, (Journal{"update 1", "exit 1", "enter 2"}));

    // From outside, between steps' updates.
    journal.clear();
    world.InStep([&] { world.frontEnd().ChangeState(1, false); });
    // The request alone moves nothing; exit and enter wait for the next step, after state 2's last
    // update.
    EXPECT_TRUE(journal.empty());
    world.Step();
    EXPECT_EQ(journal, (Journal{"update 2", "exit 2", "enter 1"}));
}

TEST_F(FrontEndTest, ChangingStateThroughLoadingClosesTheDialogsFirst)
{
    Ready();
    world.InStep([&] { dialog->Open(); });
    world.Step();
    journal.clear();
    world.InStep([&] { world.frontEnd().ChangeState(2, false); });
    EXPECT_TRUE(dialog->IsShown());
    world.Step();
    EXPECT_TRUE(world.frontEnd().IsCurrentState(2));
    EXPECT_TRUE(dialog->IsShown());

    journal.clear();
    world.InStep([&] { world.frontEnd().ChangeState(1, true); });
    // With loading, the dialog is closed inside the call itself, although the change of state
    // still waits for the step.
    EXPECT_EQ(journal, (Journal{"dialog close"}));
    EXPECT_FALSE(dialog->IsShown());
    world.Step();
    EXPECT_TRUE(world.frontEnd().IsCurrentState(LoadingState::kStateId));
    // The loading state is entered in place of state 1, which it holds as its target.
    auto* loading = dynamic_cast<LoadingState*>(world.frontEnd().GetState(999));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetTarget(), 1);
}

TEST_F(FrontEndTest, InputReachesNoScreenWhileTheTopLevelManagerIsBusy)
{
    Ready();
    world.Step({Key(InputEventType::KeyDown, 'A')});
    EXPECT_EQ(listener.keys, (std::vector<int32_t>{'A'}));

    // A busy state holds back B. The flag is cleared before the next part so that only the pending
    // change can block C and D.
    states[1]->busy = true;
    world.Step({Key(InputEventType::KeyDown, 'B')});
    states[1]->busy = false;
    world.InStep([&] { world.frontEnd().ChangeState(2, false); });
    world.InStep([&] { world.frontEnd().OnInputEvent(Key(InputEventType::KeyDown, 'C')); });
    // D arrives in the step that carries out the change, but the change comes at its end, so D is
    // still kept out; E, one step later, is heard. B, C and D are dropped and not delivered late.
    world.Step({Key(InputEventType::KeyDown, 'D')});
    EXPECT_EQ(listener.keys, (std::vector<int32_t>{'A'}));
    world.Step({Key(InputEventType::KeyDown, 'E')});
    EXPECT_EQ(listener.keys, (std::vector<int32_t>{'A', 'E'}));
}

TEST_F(FrontEndTest, TheConsoleKeyIsAnOrdinaryKeyWithoutTheSwitch)
{
    Ready();
    world.Step({Key(InputEventType::KeyDown, FrontEnd::kConsoleKey)});
    // The console object exists without the switch too; it just does not open, and the key goes on
    // to the menu.
    EXPECT_FALSE(world.frontEnd().GetConsole()->IsOpen());
    EXPECT_EQ(listener.keys, (std::vector<int32_t>{FrontEnd::kConsoleKey}));
}

TEST_F(FrontEndWithConsoleTest, TheConsoleKeyOpensTheConsoleWithTheSwitch)
{
    Ready();
    world.Step({Key(InputEventType::KeyDown, FrontEnd::kConsoleKey)});
    EXPECT_TRUE(world.frontEnd().GetConsole()->IsOpen());
    EXPECT_TRUE(listener.keys.empty());
    // Open, the console takes the keys; its key closes it again.
    world.Step({Key(InputEventType::KeyDown, 'A')});
    EXPECT_TRUE(listener.keys.empty());
    EXPECT_EQ(world.frontEnd().GetConsole()->GetCommandLine(), "a");
    world.Step({Key(InputEventType::KeyDown, FrontEnd::kConsoleKey)});
    EXPECT_FALSE(world.frontEnd().GetConsole()->IsOpen());
}

TEST_F(FrontEndTest, PlatformEventsReachTheStateAndControllerChangesReloadTheOptions)
{
    Ready();
    const int loads = world.app().loadBindingCalls;
    PlatformEvent focus;
    focus.type = PlatformEventType::FocusGained;
    world.frontEnd().OnPlatformEvent(focus);
    EXPECT_EQ(world.app().loadBindingCalls, loads);
    PlatformEvent added;
    added.type = PlatformEventType::UserSignedIn;
    added.data = 3;
    world.frontEnd().OnPlatformEvent(added);
    EXPECT_EQ(world.app().loadBindingCalls, loads + 1);
    // Both events reach the state, 7 being the focus event and 11 the sign-in; only the sign-in
    // loaded the bindings again.
    EXPECT_EQ(journal, (Journal{"platform 7 1", "platform 11 1"}));
}

TEST_F(FrontEndTest, AFinishedStoreLoadOfTheActiveUserReloadsTheSettingsAndTellsTheState)
{
    world.Start(1);
    const int loads = world.app().loadBindingCalls;
    // The world's player had its stores loaded before the front end came:
    // the first step collects both answers.
    world.Step();
    // Each of the two answers causes one reload, and both reach the state before its first update.
    EXPECT_EQ(world.app().loadBindingCalls, loads + 2);
    EXPECT_EQ(journal, (Journal{"enter 1", "platform 15 1", "platform 15 1", "update 1"}));
}

TEST_F(FrontEndTest, TheDialogOwnersDisconnectionClosesTheDialogsAndOthersAreKeptOut)
{
    Ready();
    world.InStep([&] { dialog->Open(); });
    world.Step();
    world.services().SetDialogOwner(0);
    world.Step({Key(InputEventType::KeyDown, 'A')});
    EXPECT_TRUE(listener.keys.empty());
    // Device 3 is not the owner, so its removal leaves the dialog open; the removal of device 0
    // closes it, before the state's update in the same step.
    world.Step({Pad(InputEventType::DeviceRemoved, ControllerButton::ButtonNone, 3)});
    EXPECT_TRUE(dialog->IsShown());
    journal.clear();
    world.Step({Pad(InputEventType::DeviceRemoved, ControllerButton::ButtonNone, 0)});
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(journal, (Journal{"dialog close", "update 1"}));
}

TEST_F(FrontEndTest, SavingWithNothingChangedAsksForNoSave)
{
    Ready();
    EXPECT_FALSE(world.frontEnd().SaveUserData(false));
    EXPECT_FALSE(world.services().IsSaving());
    EXPECT_EQ(world.app().progressStores, 0);
    // The argument true has the progress stored, seen in the count of 1, but with nothing changed
    // there is still no save to ask for.
    EXPECT_FALSE(world.frontEnd().SaveUserData(true));
    EXPECT_EQ(world.app().progressStores, 1);

    world.services().SetInt(world.user(), 5, 9);
    const int loads = world.app().loadBindingCalls;
    journal.clear();
    EXPECT_TRUE(world.frontEnd().SaveUserData(false));
    world.SettleStores();
    EXPECT_FALSE(world.services().HasUnsavedChanges());
    // A finished save is no finished load: the options are not read again
    // and the state hears nothing of it.
    EXPECT_EQ(world.app().loadBindingCalls, loads);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "platform 15 1"), 0);
}

// The player is told through the general dialog when saved data could not
// be read (it was set aside) and when a save fails, the latter once a
// session; a notice waits while a dialog is shown.
TEST_F(FrontEndTest, TheGeneralDialogTellsOfAnUnreadableSaveAndOfTheFirstFailedSave)
{
    Ready();
    const auto notices = [&]
    {
        Journal seen;
        for (const std::string& line : journal)
        {
            // rfind with position 0 matches only at the start of the line, which leaves out the
            // updates and closes in between.
            if (line.rfind("notice ", 0) == 0)
            {
                seen.push_back(line);
            }
        }
        return seen;
    };
    const std::string unreadable =
        std::string("notice ") + world.frontEnd().GetString(FrontEnd::kTextSaveUnreadable);
    const std::string failed =
        std::string("notice ") + world.frontEnd().GetString(FrontEnd::kTextSaveFailed);

    KeyValueStore& progress = world.services().GetProgressStore();
    // Forty equal bytes under the store's own file name are no readable save, so the load
    // requested below ends in the first notice.
    ASSERT_EQ(Platform::SaveSaveFile(PlatformHandle{}, 0, progress.GetFileName(),
                                     std::vector<uint8_t>(40, 0x5A)),
              Platform::kSaveComplete);
    world.InStep([&] { dialog->Open(); });
    ASSERT_TRUE(progress.RequestLoad(0));
    world.SettleStores();
    world.Step();
    EXPECT_TRUE(notices().empty());
    world.InStep([&] { dialog->Close(); });
    world.Step();
    world.Step();
    EXPECT_EQ(notices(), (Journal{unreadable}));

    Platform::InterruptSavesForTesting(true);
    for (int32_t attempt = 0; attempt < 3; ++attempt)
    {
        // The notice opened the dialog, and a shown dialog would hold back a further one. Closing
        // it each round makes sure that a single failure notice is due to the once-a-session rule.
        world.InStep([&] { dialog->Close(); });
        // The values 10, 11 and 12 differ from round to round, so every round has a change to
        // save.
        world.services().SetInt(world.user(), 5, 10 + attempt);
        EXPECT_TRUE(world.frontEnd().SaveUserData(false));
        world.SettleStores();
        world.Step();
    }
    // The switch is static, so it is set back for later tests. The loop uses EXPECT, which does
    // not leave the test, so this line is reached.
    Platform::InterruptSavesForTesting(false);
    EXPECT_EQ(notices(), (Journal{unreadable, failed}));
}

TEST_F(FrontEndTest, ShutdownLeavesTheStateAndRemovesEveryRenderObject)
{
    Ready();
    world.InStep([&] { world.frontEnd().SetMusic(42); });
    world.Step();
    journal.clear();
    const SentCommands sent = world.Shutdown();
    EXPECT_EQ(journal, (Journal{"exit 1"}));
    EXPECT_EQ(world.frontEnd().GetCurrentState(), nullptr);
    EXPECT_EQ(sent.Kind(0), "Remove3DCueMessage");
    // The menu's buttons go with their screen.
    EXPECT_EQ(sent.Count("RemoveButtonMessage"), 2);
    EXPECT_TRUE(world.frontEnd().GetScreenManager().GetVisible().empty());
    EXPECT_EQ(world.frontEnd().GetRenderBuffer(), nullptr);
}

TEST_F(FrontEndTest, PreloadsCollectTheSkinsThenEveryDialogs)
{
    Ready();
    journal.clear();
    // CollectPreloads takes the buffer by reference, and outside a step the pointer is null, so
    // this must run in InStep.
    world.InStep(
        [&]
        { world.frontEnd().CollectPreloads(ObjectId(5u), *world.frontEnd().GetRenderBuffer()); });
    EXPECT_EQ(world.skinPreloads, 1);
    EXPECT_EQ(journal, (Journal{"dialog preload"}));
}

TEST(FrontEndMissingScreensTest, MissingRequiredScreensAreLoggedOnceAndStayOff)
{
    fjtest::LogCapture log;
    std::map<std::string, formats::UIScreenDesc> screens = fetest::StandardScreens();
    for (const char* name : {"Saving", "Debug", "Loading", "DebugConsole"})
    {
        screens.erase(name);
    }
    // A console screen without its command line.
    screens["DebugConsole"] = fetest::StandardScreens()["DebugConsole"];
    // The command line must be the last element of the kit's console screen for this to remove it.
    screens["DebugConsole"].elements.pop_back();
    {
        // The journal outlives the world, and the inner scope ends both before the log is read.
        Journal journal;
        FrontEndWorld world(screens, "-console");
        world.frontEnd().AddState(1,
                                  std::make_unique<RecordingState>(1, &journal, &world.frontEnd()));
        world.Start(1);
        world.InStep([&] { world.frontEnd().ChangeState(1, true); });
        world.Step();
        // The console key and a letter try to use the console that lacks its command line; the
        // steps around it give each missing screen further chances to be logged.
        world.Step({Key(InputEventType::KeyDown, FrontEnd::kConsoleKey),
                    Key(InputEventType::KeyDown, 'A')});
        world.Step();
        world.Shutdown();
    }
    const std::string text = log.Text();
    for (const char* name : {"\"Saving\"", "\"Debug\"", "\"Loading\"", "\"LabelCommandLine\""})
    {
        const size_t first = text.find(name);
        // The quotes are part of the search, so a name inside a longer word does not count. The
        // second search starts one past the first hit and must find nothing, however often the
        // screen was asked for.
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(text.find(name, first + 1), std::string::npos) << name;
    }
}

} // namespace
