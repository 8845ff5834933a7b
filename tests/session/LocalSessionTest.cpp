// A local session from the main menu: players join with button 3, browse
// past reserved characters, confirm and withdraw; the host starts the voyage
// at the home or the tutorial destination; leaving through the in-game menu
// stores progress and returns to the main menu.
#include <array>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "app/PlatformServices.h"
#include "core/ConsoleFileSystem.h"
#include "core/Thread.h"
#include "formats/LocFileWriter.h"
#include "net/DummyConnectionManager.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/ButtonGlyphSetSender.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/panes/PlayerUIPane.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/states/OnlineState.h"
#include "support/LogCapture.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"

namespace
{

using sessiontest::LocalSessionTest;
using uitest::SentCommands;

uint32_t LocalSessionIdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

TEST_F(LocalSessionTest, TheKeyboardPlayerJoinsAndASecondPadJoinsWithButtonThree)
{
    EnterLocalSession();
    m->Steps(3);
    ASSERT_TRUE(m->slots().IsLocal(0));
    EXPECT_EQ(m->slots().GetController(0), kKeyboardInputId);
    EXPECT_TRUE(m->slots().GetSlot(0)->GetPanel().IsPane(PaneId::CharacterScreenSelect));
    // Button 3 on a pad with no slot asks for a player; the slot fills only
    // when the manager answers.
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Steps(2);
    ASSERT_TRUE(m->slots().IsLocal(1));
    EXPECT_EQ(m->slots().GetController(1), 0);
    EXPECT_EQ(m->slots().CountLocal(), 2);
    // Button 3 again on the same pad reaches its slot's input, not a join.
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Steps(2);
    EXPECT_EQ(m->slots().CountLocal(), 2);
    // B on a pad before it confirmed leaves while another local player stays.
    m->Step({Release(ControllerButton::FaceDown, 0), Press(ControllerButton::FaceRight, 0)});
    m->Steps(2);
    EXPECT_EQ(m->slots().CountLocal(), 1);
}

// A keyboard player and a pad player choose together: through the glyph map
// the front end keeps, each one's panel shows the buttons of their own
// controller, whoever pressed last and whoever joined first.
TEST_F(LocalSessionTest, EachPlayerReadsTheGlyphsOfTheirOwnController)
{
    std::map<char, uint32_t> map;
    auto note = [&map](const SentCommands& sent)
    {
        for (const auto& [character, glyph] : sent.All<SetButtonAssignmentMessage>())
        {
            map[static_cast<char>(character)] = glyph;
        }
    };
    auto prompt = [this](uint32_t slot)
    {
        auto* label = dynamic_cast<Label*>(
            m->slots().GetSlot(slot)->GetPanel().GetElement()->FindChild("LabelConfirm"));
        EXPECT_NE(label, nullptr);
        return label;
    };
    // The glyph the prompt's first button escape shows.
    auto firstGlyph = [&map, &prompt](uint32_t slot)
    {
        const Label* label = prompt(slot);
        const std::string text = label != nullptr ? label->GetText() : "";
        const size_t at = text.find("\\b");
        EXPECT_NE(at, std::string::npos) << text;
        if (at == std::string::npos || at + 2 >= text.size())
        {
            return 0u;
        }
        const auto found = map.find(text[at + 2]);
        return found != map.end() ? found->second : static_cast<uint32_t>(text[at + 2]);
    };
    note(m->Start(2));
    note(m->Step());
    note(m->InStep(
        [&]
        {
            m->online->RequestLocalSession(kKeyboardInputId);
            m->frontEnd->ChangeState(3, false);
        }));
    for (int i = 0; i < 10 && m->online->GetCurrentSubStateId() != SessionSubState::CharacterSelect;
         ++i)
    {
        note(m->Step());
    }
    note(m->Step({Press(ControllerButton::FaceDown, 0)}));
    for (int i = 0; i < 3; ++i)
    {
        note(m->Step());
    }
    ASSERT_EQ(m->slots().GetController(0), kKeyboardInputId);
    ASSERT_EQ(m->slots().GetController(1), 0);
    // Both panels are given the same prompt, as a pane gives it.
    for (uint32_t slot : {0u, 1u})
    {
        ASSERT_NE(prompt(slot), nullptr);
        prompt(slot)->SetText("Press \\bA to choose");
    }
    note(m->Step());
    EXPECT_EQ(firstGlyph(0), ButtonGlyphSetSender::kEnterGlyph);
    EXPECT_EQ(firstGlyph(1), ButtonAssignmentMap::kFirstIconSetBase);
    // The pad pressed last; the keyboard presses now: nobody's glyphs move.
    note(m->Step({Release(ControllerButton::FaceDown, 0)}));
    note(m->Step({Press(ControllerButton::FaceLeft, kKeyboardInputId)}));
    note(m->Step({Release(ControllerButton::FaceLeft, kKeyboardInputId)}));
    EXPECT_EQ(firstGlyph(0), ButtonGlyphSetSender::kEnterGlyph);
    EXPECT_EQ(firstGlyph(1), ButtonAssignmentMap::kFirstIconSetBase);
}

TEST_F(LocalSessionTest, BrowsingSkipsReservedCharactersAndConfirmingReservesTheShownOne)
{
    EnterLocalSession();
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Steps(3);
    ASSERT_EQ(m->slots().CountLocal(), 2);
    PlayerSlot& first = *m->slots().GetSlot(0);
    PlayerSlot& second = *m->slots().GetSlot(1);
    EXPECT_EQ(first.GetDisplayedCharacter(), 0);
    EXPECT_EQ(second.GetDisplayedCharacter(), 0);
    // The keyboard player confirms class 0 (A released).
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(3);
    EXPECT_EQ(first.GetCharacter(), 0);
    EXPECT_EQ(m->slots().GetReservations()[0], 0);
    // Pad 0 browses right from 0: lands on 1; left from 1 skips reserved 0
    // and lands on 3.
    m->Step({Press(ControllerButton::DPadRight, 0)});
    m->Steps(2);
    EXPECT_EQ(second.GetDisplayedCharacter(), 1);
    m->Step({Release(ControllerButton::DPadRight, 0), Press(ControllerButton::DPadLeft, 0)});
    m->Steps(2);
    EXPECT_EQ(second.GetDisplayedCharacter(), 3);
    // Withdrawing the keyboard player's choice frees class 0 again.
    m->Step({Press(ControllerButton::FaceRight, kKeyboardInputId)});
    m->Steps(3);
    EXPECT_EQ(first.GetCharacter(), CharacterClass::None);
    EXPECT_EQ(first.GetDisplayedCharacter(), 0);
    EXPECT_TRUE(m->slots().IsCharacterFree(0));
}

// A class another player of the crew has taken shows so on the card of a
// player who is looking at it: greyed, "Taken by" its holder in place of
// its line; looking on to a free class clears the mark.
TEST_F(LocalSessionTest, AClassAnotherPlayerTookIsMarkedTakenOnTheOthersCards)
{
    formats::LocFileWriter texts;
    texts.Add(CharacterScreenSelectPane::kTextTakenBy, "Taken by %s");
    const std::vector<uint8_t> file = texts.Build();
    m->app->strings.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size() - 4),
                               StringPool::kFirstStringId, StringPool::kEndStringId);
    EnterLocalSession();
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Steps(3);
    ASSERT_EQ(m->slots().CountLocal(), 2);
    auto* pad = dynamic_cast<CharacterScreenSelectPane*>(
        m->slots().GetSlot(1)->GetPanel().GetPane(PaneId::CharacterScreenSelect));
    ASSERT_NE(pad, nullptr);
    UIElement* root = pad->GetRoot();
    auto* line = dynamic_cast<Label*>(root->FindChild("LabelClassLine"));
    UIElement* fighter = root->FindChild("PuppetCharacter");
    ASSERT_TRUE(line != nullptr && fighter != nullptr);
    const std::string classLine = line->GetText();
    EXPECT_EQ(pad->GetTakenBy(), -1);
    EXPECT_EQ(fighter->GetColour().r, 1.0f);
    // Both look at class 0; the keyboard's player takes it.
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(3);
    ASSERT_EQ(m->slots().GetCharacter(0), 0);
    ASSERT_EQ(pad->GetShownCharacter(), 0);
    EXPECT_EQ(pad->GetTakenBy(), 0);
    const std::string taken = "Taken by " + m->slots().GetPlayerName(0);
    EXPECT_EQ(line->GetText(), taken);
    EXPECT_LT(fighter->GetColour().r, 0.5f);
    // The keyboard's own card is not marked.
    auto* keyboard = dynamic_cast<CharacterScreenSelectPane*>(
        m->slots().GetSlot(0)->GetPanel().GetPane(PaneId::CharacterScreenSelect));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetTakenBy(), -1);
    // The pad looks on: a free class, unmarked.
    m->Step({Press(ControllerButton::DPadRight, 0)});
    m->Steps(2);
    EXPECT_EQ(pad->GetShownCharacter(), 1);
    EXPECT_EQ(pad->GetTakenBy(), -1);
    EXPECT_NE(line->GetText(), taken);
    EXPECT_EQ(fighter->GetColour().r, 1.0f);
}

// A free seat's prompt names what can take it: with the keyboard already in
// and no pad connected, the button icons show the keyboard's keys ("Press
// [Enter] to join" would ask the keyboard for a second seat), so it asks
// for a pad; once a pad is there, its A.
TEST_F(LocalSessionTest, TheFreeSeatsAskForAPadWhileOnlyTheKeyboardPlays)
{
    formats::LocFileWriter texts;
    texts.Add(AToJoinPane::kTextPressToJoin, "Press \\bA to join")
        .Add(AToJoinPane::kTextConnectPad, "Join with a pad");
    const std::vector<uint8_t> file = texts.Build();
    m->app->strings.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size() - 4),
                               StringPool::kFirstStringId, StringPool::kEndStringId);
    EnterLocalSession();
    m->Steps(3);
    ASSERT_EQ(m->slots().CountLocal(), 1);
    auto prompt = [this]
    {
        PlayerUIPane* join = m->slots().GetSlot(1)->GetPanel().GetPane(PaneId::PressToJoin);
        EXPECT_NE(join, nullptr);
        auto* label =
            join != nullptr ? dynamic_cast<Label*>(join->GetRoot()->FindChild("Label1")) : nullptr;
        EXPECT_NE(label, nullptr);
        return label != nullptr ? label->GetText() : std::string();
    };
    const std::string pressA = "Press \\bA to join";
    const std::string connect = "Join with a pad";
    // Pads 0 and 1 are connected.
    EXPECT_EQ(prompt(), pressA);
    for (int32_t pad : {0, 1})
    {
        m->app->services->RemovePlayer(pad);
    }
    m->Steps(2);
    ASSERT_TRUE(m->frontEnd->ShowsKeyboardGlyphs());
    EXPECT_EQ(prompt(), connect);
    // A pad comes back, as the machine's set-up connects one.
    m->app->services->AddPlayer(0);
    m->app->services->FilterInputEvent(
        InputEvent(InputEventType::DeviceAdded, 0, ControllerButton::ButtonNone));
    for (int attempt = 0; attempt < 5000 && m->app->services->HasPendingRequests(); ++attempt)
    {
        Thread::Sleep(1);
    }
    m->Steps(2);
    EXPECT_EQ(prompt(), pressA);
}

TEST_F(LocalSessionTest, TheHostStartsAtTheTutorialUntilTheFirstDestinationIsDone)
{
    const uint32_t home = LocalSessionIdOf("DATA:Destinations\\Start.Destination");
    const uint32_t tutorial = LocalSessionIdOf("DATA:Destinations\\Start_Tutorial.Destination");
    m->loader->Add(std::make_unique<sessiontest::TestDestination>(home));
    m->loader->Add(std::make_unique<sessiontest::TestDestination>(tutorial));
    struct Case
    {
        bool tutorialDone;
        uint32_t expected;
    };
    for (const Case& c : {Case{false, tutorial}, Case{true, home}})
    {
        SCOPED_TRACE(c.tutorialDone);
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        ASSERT_TRUE(m->slots().HasCharacter(0));
        if (c.tutorialDone)
        {
            m->slots().UnlockDestinations(0, 1, 0, 1);
        }
        auto* label = dynamic_cast<Label*>(m->frontEnd->FindScreenElement(
            m->frontEnd->GetScreenIndex("CharacterSelect"), "LabelPressA"));
        m->Step();
        EXPECT_EQ(label->GetText(), m->frontEnd->GetString(122));
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame);
        EXPECT_EQ(m->online->GetVoyage().GetDestinationId(), c.expected);
        EXPECT_EQ(m->online->GetVoyage().GetSimulationId(), 1);
        EXPECT_EQ(m->online->GetVoyage().GetSections(), (std::vector<uint32_t>{777}));
        m->InStep([&] { m->frontEnd->ChangeState(2, false); });
        m->Steps(2);
    }
}

TEST_F(LocalSessionTest, OneOfTwoPlayersWithoutACharacterKeepsTheVoyageFromStarting)
{
    EnterLocalSession();
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Steps(2);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    ASSERT_TRUE(m->slots().HasCharacter(0));
    ASSERT_FALSE(m->slots().HasCharacter(1));
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::CharacterSelect);
    auto* label = dynamic_cast<Label*>(m->frontEnd->FindScreenElement(
        m->frontEnd->GetScreenIndex("CharacterSelect"), "LabelPressA"));
    EXPECT_EQ(label->GetText(), m->frontEnd->GetString(121));
}

TEST_F(LocalSessionTest, QuittingThroughTheInGameMenuStoresProgressAndReturnsToTheMainMenu)
{
    EnterLocalSession();
    m->Steps(2);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    ASSERT_TRUE(m->slots().HasCharacter(0));
    m->slots().GetSlot(0)->GetProgress().SetCoins(321);
    m->InStep([&] { m->menu->Show(kKeyboardInputId); });
    ASSERT_TRUE(m->menu->IsShown());
    EXPECT_TRUE(m->online->IsPaused());
    EXPECT_EQ(m->slots().GetInputBlock(), 1);
    auto* quit = dynamic_cast<Button*>(m->frontEnd->FindScreenElement(
        m->frontEnd->GetScreenIndex("InGameMenuOptions"), "ButtonQuit"));
    ASSERT_NE(quit, nullptr);
    UIEvent activated(UIEventType::Activated, quit);
    activated.screenIndex = m->frontEnd->GetScreenIndex("InGameMenuOptions");
    m->InStep([&] { m->menu->HandleUIEvent(activated); });
    ASSERT_TRUE(m->general->IsShown());
    m->InStep([&] { m->general->GetListener()->OnDialogResult(GeneralDialog::kYes); });
    EXPECT_FALSE(m->menu->IsShown());
    EXPECT_EQ(m->slots().GetInputBlock(), 0);
    for (int i = 0; i < 60 && m->CurrentState() != 2; ++i)
    {
        m->Step();
    }
    EXPECT_EQ(m->CurrentState(), 2);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(m->app->services->GetBlob(kKeyboardInputId, ProgressKeyOf(0), stored));
    CharacterProgress record;
    ASSERT_TRUE(record.LoadFromBuffer(stored));
    // Leaving forfeits the voyage's treasures but keeps the coins.
    EXPECT_EQ(record.GetCoins(), 321);
    EXPECT_EQ(m->online->GetNetworkSession(), nullptr);
}

TEST_F(LocalSessionTest, ConnectionSimulationIsAppliedOncePerSessionEntry)
{
    fjtest::LogCapture log;
    for (int entry = 0; entry < 2; ++entry)
    {
        EnterLocalSession();
        m->Steps(5);
        EXPECT_EQ(m->online->GetAppliedConnectionParameters(),
                  (std::array<int32_t, 4>{1024, 0, 0, 0}));
        m->InStep([&] { m->frontEnd->ChangeState(2, false); });
        m->Steps(2);
    }
    const std::string text = log.Text();
    const std::string line =
        "Bad Connection Simulator settings updated: BW:1024 LagMin:0 LagMax:0 PL:0";
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    {
        ++count;
    }
    EXPECT_EQ(count, 2);
}

TEST_F(LocalSessionTest, OnlineMessagesShowTheNewestEightFadeInTheirLastSecondAndGoAfterFive)
{
    EnterLocalSession();
    OnlineState& online = *m->online;
    m->Steps(400); // whatever the session said on its way in has gone
    ASSERT_TRUE(online.GetOnlineMessages().empty());
    std::array<Label*, 8> labels{};
    for (size_t k = 0; k < labels.size(); ++k)
    {
        const std::string name = "LabelOnlineMessage" + std::to_string(k + 1);
        labels[k] =
            dynamic_cast<Label*>(m->frontEnd->FindScreenElement(online.GetScreen(), name.c_str()));
        ASSERT_NE(labels[k], nullptr) << name;
    }
    // Nine at once: the newest eight show, oldest first; the first waits
    // unshown in the list.
    m->InStep(
        [&]
        {
            for (int i = 0; i < 9; ++i)
            {
                online.ShowOnlineMessage("message " + std::to_string(i));
            }
        });
    m->Step();
    EXPECT_EQ(online.GetOnlineMessages().size(), 9u);
    for (size_t k = 0; k < labels.size(); ++k)
    {
        EXPECT_TRUE(labels[k]->IsVisible()) << k;
        EXPECT_EQ(labels[k]->GetText(), "message " + std::to_string(k + 1));
        EXPECT_FLOAT_EQ(labels[k]->GetColour().a, 1.0f);
    }
    // A later one pushes the list on.
    m->Steps(59);
    m->InStep([&] { online.ShowOnlineMessage("late"); });
    m->Step();
    EXPECT_EQ(labels[7]->GetText(), "late");
    EXPECT_EQ(labels[0]->GetText(), "message 2");
    // In its last second a message fades: half a second left, half alpha.
    m->Steps(4 * 60 + 30 - 61);
    EXPECT_NEAR(labels[0]->GetColour().a, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(labels[0]->GetColour().r, 1.0f);
    EXPECT_NEAR(labels[7]->GetColour().a, 1.0f, 0.02f);
    // After five seconds they go; the column keeps the one left at its
    // foot, and the labels above it hide.
    m->Steps(35);
    ASSERT_EQ(online.GetOnlineMessages().size(), 1u);
    EXPECT_EQ(labels[7]->GetText(), "late");
    EXPECT_TRUE(labels[7]->IsVisible());
    for (size_t k = 0; k < 7; ++k)
    {
        EXPECT_FALSE(labels[k]->IsVisible()) << k;
    }
    m->Steps(60);
    EXPECT_TRUE(online.GetOnlineMessages().empty());
    EXPECT_FALSE(labels[7]->IsVisible());
}

TEST_F(LocalSessionTest, PlatformEventsReachInputsPlayersAchievementsAndInvites)
{
    EnterLocalSession();
    m->Steps(2);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    ASSERT_TRUE(m->slots().HasCharacter(0));

    // 15: the keyboard user's data is loaded: the achievements are brought
    // in line with the player's progress, quietly (nothing is reported); a
    // device no local slot holds changes nothing. Achievement 0 follows the
    // highest level.
    CharacterProgress& progress = m->slots().GetSlot(0)->GetProgress();
    const float before = m->achievements->GetPercent(kKeyboardInputId, 0);
    progress.SetUpgradeLevel(0, 5);
    m->achievements->reports.clear();
    m->Platform(PlatformEventType::SaveStoreLoaded, static_cast<uint64_t>(kKeyboardInputId));
    const float synced = m->achievements->GetPercent(kKeyboardInputId, 0);
    EXPECT_GT(synced, before);
    EXPECT_TRUE(m->achievements->reports.empty());
    progress.SetUpgradeLevel(1, 5);
    m->Platform(PlatformEventType::SaveStoreLoaded, 5);
    EXPECT_EQ(m->achievements->GetPercent(kKeyboardInputId, 0), synced);

    // 7: back in focus, no button stays held.
    m->Step({Press(ControllerButton::FaceUp, kKeyboardInputId)});
    ASSERT_TRUE(m->slots().GetInput(0).IsDown(ControllerButton::FaceUp));
    m->Platform(PlatformEventType::FocusGained, 0);
    EXPECT_FALSE(m->slots().GetInput(0).IsDown(ControllerButton::FaceUp));
    m->Step({Release(ControllerButton::FaceUp, kKeyboardInputId)});

    // 12: a pad that joined and is then removed takes its player along.
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Steps(2);
    ASSERT_TRUE(m->slots().IsLocal(1));
    m->Platform(PlatformEventType::UserSignedOut, 0);
    m->Steps(2);
    EXPECT_FALSE(m->slots().IsLocal(1));
    EXPECT_EQ(m->slots().CountLocal(), 1);

    // 13: an invite to a lobby that is not this session's: not for an id
    // that is no lobby, but for a real one the session ends and comes back
    // in for the invite.
    const int32_t kind = m->online->GetRequestedKind();
    m->Platform(PlatformEventType::LobbyJoinRequested, 12345);
    m->Steps(2);
    EXPECT_EQ(m->online->GetRequestedKind(), kind);
    EXPECT_NE(m->online->GetConnectionMode(), ConnectionSettings::kInvite);
    const uint64_t lobby = (uint64_t(1) << 56) | (uint64_t(1) << 52) | (uint64_t(1) << 32) | 42;
    m->Platform(PlatformEventType::LobbyJoinRequested, lobby);
    EXPECT_EQ(m->online->GetRequestedKind(), OnlineState::kInvite);
    for (int i = 0; i < 120 && m->online->GetConnectionMode() != ConnectionSettings::kInvite; ++i)
    {
        m->Step();
    }
    EXPECT_EQ(m->CurrentState(), 3);
    EXPECT_EQ(m->online->GetConnectionMode(), ConnectionSettings::kInvite);
}

TEST_F(LocalSessionTest, ALostConnectionShowsItsErrorInTheShutdownThenLeavesForTheMainMenu)
{
    DummyConnectionManager* manager = nullptr;
    m->online->SetSessionFactory(
        [&](const ConnectionSettings& settings, ClientListener* listener, const std::string&)
        {
            auto made = std::make_unique<DummyConnectionManager>(3);
            manager = made.get();
            return std::make_unique<NetworkSession>(settings, listener, std::move(made));
        });
    EnterLocalSession();
    ASSERT_NE(manager, nullptr);
    // The host is lost: the session leaves through sub-state 7, which names
    // the error in the general dialog.
    manager->SetError(4, 0, 0);
    manager->Disconnect();
    m->Steps(2);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OnlineShutdown);
    ASSERT_TRUE(m->general->IsShown());
    const int32_t dialog = m->frontEnd->GetScreenIndex("GeneralDialog");
    auto* text = dynamic_cast<Label*>(m->frontEnd->FindScreenElement(dialog, "LabelText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), m->frontEnd->GetString(6011));
    // It waits for the player however long the dialog stays.
    m->Steps(120);
    EXPECT_EQ(m->CurrentState(), 3);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OnlineShutdown);
    // OK closes it, and the main menu follows.
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    for (int i = 0; i < 60 && m->CurrentState() != 2; ++i)
    {
        m->Step();
    }
    EXPECT_FALSE(m->general->IsShown());
    EXPECT_EQ(m->CurrentState(), 2);
}

TEST_F(LocalSessionTest, TheHostGoesBackToCharacterSelectWhenNobodyHasACharacter)
{
    m->loader->Add(std::make_unique<sessiontest::TestDestination>(
        LocalSessionIdOf("DATA:Destinations\\Start_Tutorial.Destination")));
    EnterLocalSession();
    m->Steps(2);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame);
    // The only player leaves the session: with no character left anywhere
    // the host's session goes back to the choosing.
    m->InStep([&] { m->session()->RequestRemovePlayer(kKeyboardInputId); });
    m->Steps(3);
    EXPECT_FALSE(m->slots().HasCharacter(0));
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::CharacterSelect);
    EXPECT_EQ(m->CurrentState(), 3);
}

} // namespace
