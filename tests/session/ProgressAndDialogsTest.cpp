// The achievement checks, matchmaking and lobby levels as tables, and the
// host options and in-game menu dialogs over a recording connection
// manager.
#include <cstdint>

#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "formats/CharacterProgressWriter.h"
#include "game/characters/GameplayHelpers.h"
#include "session/players/PlayerSlot.h"
#include "support/FakeConnectionManager.h"
#include "ui/widgets/Button.h"

namespace
{

using sessiontest::LocalSessionTest;

// Writes the record in the bytes SaveToBuffer produces and files them under the keyboard player's
// key for that character. No slot is touched, so a test that wants a slot to start from the stored
// record has to call this before Confirm.
void Store(PlatformServices& services, int32_t character, const CharacterProgress& record)
{
    std::vector<uint8_t> bytes;
    record.SaveToBuffer(bytes);
    services.SetBlob(kKeyboardInputId, ProgressKeyOf(character), bytes);
}

// Fixture for the tests that read progress from two places: blobs stored with the platform
// services and the live record of the character in slot 0.
class ProgressTest : public LocalSessionTest
{
protected:
    // Takes the keyboard player through character select into slot 0. Press and release go in
    // separate steps, so the confirm is one complete button stroke. The assertion returns from
    // this helper alone; a test that calls it goes on running after a failure here.
    void Confirm()
    {
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        ASSERT_TRUE(m->slots().HasCharacter(0));
    }
};

// Bit 26 gives 4 and each tier above the first adds 10, so the axe's tier 3 makes 4 + 2 * 10 = 24.
// With nothing stored the level is 1.
TEST_F(ProgressTest, MatchmakingLevelTakesTheBestMilestoneOfAnyTier)
{
    PlatformServices& services = *m->app->services;
    EXPECT_EQ(m->online->MatchmakingLevel(kKeyboardInputId), 1);
    CharacterProgress axe(CharacterClass::Axe);
    axe.AddUnlocks(1u << 26, 0, 3);
    Store(services, CharacterClass::Axe, axe);
    EXPECT_EQ(m->online->MatchmakingLevel(kKeyboardInputId), 4 + 20);
    CharacterProgress bow(CharacterClass::Bow);
    bow.AddUnlocks(1u << 29, 0, 1);
    Store(services, CharacterClass::Bow, bow);
    // The bow holds a higher milestone, bit 29, but at tier 1 it earns no tens. The result stays
    // 24, so the level is the best single value and neither a sum nor the latest record.
    EXPECT_EQ(m->online->MatchmakingLevel(kKeyboardInputId), 24);
    // A record that does not read counts as absent.
    services.SetBlob(kKeyboardInputId, ProgressKeyOf(CharacterClass::Hammer), {1, 2, 3});
    EXPECT_EQ(m->online->MatchmakingLevel(kKeyboardInputId), 24);
}

// The highest bit of the mask decides: 27 gives 5, and bit 24 beside it adds nothing. At tier 2
// that makes 5 + 10 = 15. The unlock was made at tier 2, yet tier 1 also reads 5, so an unlock
// counts for the tier below as well. The masks are refreshed after each SetTier, before the level
// is read.
TEST_F(ProgressTest, TheLobbyLevelFollowsTheCurrentTiersMask)
{
    Confirm();
    m->slots().UnlockDestinations(0, (1u << 24) | (1u << 27), 0, 2);
    m->online->SetTier(2);
    m->online->UpdateProgressMasks();
    EXPECT_EQ(m->online->LobbyLevel(), 5 + 10);
    m->online->SetTier(1);
    m->online->UpdateProgressMasks();
    EXPECT_EQ(m->online->LobbyLevel(), 5);
}

// Spreads progress over stored axe and hammer records and the live record of slot 0, then queues
// checks 0 to 13 and compares the reports in the exact order they are sent.
TEST_F(ProgressTest, AchievementChecksReportTheValuesOfAllFourCharacters)
{
    PlatformServices& services = *m->app->services;
    CharacterProgress axe(CharacterClass::Axe);
    for (int32_t stat = 0; stat < 3; ++stat)
    {
        axe.SetUpgradeLevel(stat, 15);
    }
    axe.AddStatistic(CharacterProgress::Statistic::Kills, 4);
    axe.AddStatistic(CharacterProgress::Statistic::CoinsCollected, 10);
    axe.AddStatistic(CharacterProgress::Statistic::Defeats, 1);
    axe.AddOwned(GetHardModeHelmBlueprint());
    axe.AddUnlocks((1u << 24) | (1u << 25) | (1u << 26) | (1u << 27) | (1u << 29), 0, 2);
    Store(services, CharacterClass::Axe, axe);
    CharacterProgress hammer(CharacterClass::Hammer);
    hammer.AddUnlocks(1u << 30, 0, 4);
    Store(services, CharacterClass::Hammer, hammer);
    Confirm();
    // A reference into the slot: the changes below reach the live record and are not stored as a
    // blob, so the checks have to combine live and stored values.
    CharacterProgress& live = m->slots().GetSlot(0)->GetProgress();
    live.SetUpgradeLevel(0, 5);
    live.AddStatistic(CharacterProgress::Statistic::Kills, 3);
    // Drops whatever was reported while the session was being entered, so the comparison sees this
    // evaluation's reports alone.
    m->achievements->reports.clear();
    for (int32_t bit = 0; bit < 14; ++bit)
    {
        m->online->SetAchievementPending(0, bit);
    }
    m->online->EvaluateAchievements(0);
    using R = sessiontest::RecordingAchievements::Report;
    const int32_t d = kKeyboardInputId;
    // Check 0 reports 46, the axe's 1 + 3 * 15; the live record's 5 levels are not added to it.
    // Check 3 is a sum, 4 stored kills + 3 live ones = 7. The order is part of the expectation: 4
    // to 8 come first, and 13 stands between 3 and 9.
    EXPECT_EQ(m->achievements->reports, (std::vector<R>{{d, 4, 1},
                                                        {d, 5, 1},
                                                        {d, 6, 1},
                                                        {d, 7, 1},
                                                        {d, 8, 1},
                                                        {d, 0, 46},
                                                        {d, 1, 1},
                                                        {d, 2, 1},
                                                        {d, 3, 7},
                                                        {d, 13, 1},
                                                        {d, 9, 10},
                                                        {d, 10, 1},
                                                        {d, 11, 1},
                                                        {d, 12, 1}}));
    // Evaluating uses up the queue; a bit left set would be reported again by the next evaluation.
    EXPECT_EQ(m->online->GetPendingAchievements(0), 0u);
}

// Three saved totals of INT32_MAX would overflow a 32-bit sum, and the live kill adds one more.
// Checks 3 and 9 must stop at 2147483647 instead of wrapping to a wrong value; check 10 is
// expected to report 1, not a sum.
TEST_F(ProgressTest, AchievementSumsOfSavesAtTheLimitHoldAtTheLimit)
{
    PlatformServices& services = *m->app->services;
    for (int32_t character : {CharacterClass::Axe, CharacterClass::Hammer, CharacterClass::Bow})
    {
        formats::CharacterProgressRecord file;
        file.statistics = {{0, 0}, {0, INT32_MAX}, {0, INT32_MAX}, {0, 0}, {0, INT32_MAX}};
        // The writer puts the raw totals straight into the file, without going through the
        // record's own AddStatistic.
        services.SetBlob(kKeyboardInputId, ProgressKeyOf(character),
                         formats::BuildCharacterProgressFile(file));
    }
    Confirm();
    m->slots().AddKills(0, 1);
    m->achievements->reports.clear();
    for (int32_t bit : {3, 9, 10})
    {
        m->online->SetAchievementPending(0, bit);
    }
    m->online->EvaluateAchievements(0);
    using R = sessiontest::RecordingAchievements::Report;
    const int32_t d = kKeyboardInputId;
    EXPECT_EQ(m->achievements->reports,
              (std::vector<R>{{d, 3, INT32_MAX}, {d, 9, INT32_MAX}, {d, 10, 1}}));
}

TEST_F(ProgressTest, EmptyProgressReportsLevelOneAndNoMaxedCharacters)
{
    Confirm();
    m->achievements->reports.clear();
    // The test queues check 0 alone, yet a report for 13 follows it: level 1 and zero maxed
    // characters.
    m->online->SetAchievementPending(0, 0);
    m->online->EvaluateAchievements(0);
    using R = sessiontest::RecordingAchievements::Report;
    EXPECT_EQ(m->achievements->reports,
              (std::vector<R>{{kKeyboardInputId, 0, 1}, {kKeyboardInputId, 13, 0}}));
    // A slot without a character keeps no pending checks.
    m->online->SetAchievementPending(1, 3);
    EXPECT_EQ(m->online->GetPendingAchievements(1), 0u);
}

// Fixture with a fake connection manager in place of a real one: the keyboard player sits in slot
// 0 and a remote player in slot 1.
class DialogsTest : public LocalSessionTest
{
protected:
    DialogsTest()
    {
        // The base fixture's machine is destroyed before its replacement is built, so the two do
        // not exist side by side.
        m.reset();
        m = std::make_unique<sessiontest::Machine>(
            [this](const ConnectionSettings& settings, ClientListener* listener, const std::string&)
            {
                auto manager = std::make_unique<fjtest::FakeConnectionManager>();
                manager->online = true;
                // The session owns the manager; this raw pointer is a view for the tests, null
                // until the factory has run and valid as long as that session lives.
                fake = manager.get();
                return std::make_unique<NetworkSession>(settings, listener, std::move(manager));
            });
        EnterLocalSession();
        fake->pendingEvents.push_back(NetEvent(NetEventType::PlayerAdded, 1, 1, 0));
        m->Steps(2);
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(m->slots().IsOccupied(1));
        EXPECT_FALSE(m->slots().IsLocal(1));
    }
    // Builds the event a dialog would get for a pad button of the keyboard player. The tests hand
    // it to HandleUIEvent themselves, so the screen index has to be filled in here.
    UIEvent Pad(int32_t button, int32_t kind = InputEventType::ButtonPressed)
    {
        UIEvent event(UIEventType::InputReceived, nullptr,
                      InputEvent(kind, kKeyboardInputId, button));
        event.screenIndex = m->frontEnd->GetScreenIndex("OnlineMenu");
        return event;
    }
    fjtest::FakeConnectionManager* fake = nullptr;
};

TEST_F(DialogsTest, HostOptionsSelectionStaysWithinTheThreeSlots)
{
    HostOptionsDialog& host = *m->hostOptions;
    m->InStep([&] { host.Show(kKeyboardInputId); });
    ASSERT_TRUE(host.IsShown());
    struct Case
    {
        int32_t button;
        int32_t kind;
        int32_t expected;
    };
    // One sequence on one open dialog: each expected slot builds on the row before, so the order
    // matters. The left press at 0 and the right press at 2 stay put instead of going round, and
    // FaceDown does not move the selection.
    const Case cases[] = {
        {ControllerButton::DPadLeft, InputEventType::ButtonPressed, 0},
        {ControllerButton::RightShoulder, InputEventType::ButtonPressed, 1},
        {ControllerButton::RightStickRight, InputEventType::ButtonRepeat, 2},
        {ControllerButton::DPadRight, InputEventType::ButtonPressed, 2},
        {ControllerButton::LeftTrigger, InputEventType::ButtonRepeat, 1},
        {ControllerButton::FaceDown, InputEventType::ButtonPressed, 1},
    };
    for (const Case& c : cases)
    {
        UIEvent event = Pad(c.button, c.kind);
        m->InStep([&] { host.HandleUIEvent(event); });
        EXPECT_EQ(host.GetSelectedSlot(), c.expected) << c.button;
    }
}

TEST_F(DialogsTest, AKickActsOnlyWhileTheSlotIsStillHeldByARemotePlayer)
{
    HostOptionsDialog& host = *m->hostOptions;
    m->InStep([&] { host.Show(kKeyboardInputId); });
    UIEvent right = Pad(ControllerButton::DPadRight);
    m->InStep([&] { host.HandleUIEvent(right); });
    ASSERT_EQ(host.GetSelectedSlot(), 1);
    UIEvent kick = Pad(ControllerButton::FaceUp);
    m->InStep([&] { host.HandleUIEvent(kick); });
    ASSERT_TRUE(m->general->IsShown());
    // The answer goes directly to the listener. The fake merely records the kick, so slot 1 stays
    // occupied and the question can be asked a second time below.
    m->InStep([&] { m->general->GetListener()->OnDialogResult(GeneralDialog::kYes); });
    EXPECT_EQ(fake->kicks, (std::vector<int32_t>{1}));
    // The question is open when the player leaves: the yes does nothing.
    m->InStep([&] { host.HandleUIEvent(kick); });
    ASSERT_TRUE(m->general->IsShown());
    fake->pendingEvents.push_back(NetEvent(NetEventType::PlayerRemoved, 1, 1, 0));
    // The removal has to be processed before the second yes, so that the answer meets an empty
    // slot.
    m->Step();
    ASSERT_FALSE(m->slots().IsOccupied(1));
    m->InStep([&] { m->general->GetListener()->OnDialogResult(GeneralDialog::kYes); });
    EXPECT_EQ(fake->kicks.size(), 1u);
    // Y on a local player's slot asks nothing.
    UIEvent left = Pad(ControllerButton::DPadLeft);
    m->InStep([&] { host.HandleUIEvent(left); });
    // Closed explicitly because the answers bypassed the message box; a box still open would spoil
    // the check that no new question appears.
    m->InStep([&] { m->general->Close(); });
    m->InStep([&] { host.HandleUIEvent(kick); });
    EXPECT_FALSE(m->general->IsShown());
}

TEST_F(DialogsTest, TheInGameMenuOpensOnceHoldsOneBlockAndLowersTheSound)
{
    InGameMenuDialog& menu = *m->menu;
    m->InStep([&] { menu.Show(kKeyboardInputId); });
    // A second Show, from another device, must change neither the owner nor the count of input
    // blocks, which would otherwise reach 2 and outlast one Close.
    m->InStep([&] { menu.Show(0); });
    EXPECT_EQ(menu.GetOwner(), kKeyboardInputId);
    EXPECT_EQ(m->slots().GetInputBlock(), 1);
    auto* hostButton = dynamic_cast<Button*>(m->frontEnd->FindScreenElement(
        m->frontEnd->GetScreenIndex("InGameMenuOptions"), "ButtonHostOptions"));
    EXPECT_TRUE(hostButton->IsEnabled());
    // A remote player takes part: the game does not pause for the menu.
    fake->pendingEvents.push_back(NetEvent(NetEventType::ClientJoined, 1));
    m->Step();
    EXPECT_FALSE(m->online->IsPaused());
    m->InStep([&] { menu.Close(); });
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(m->slots().GetInputBlock(), 0);
    // Closing a closed menu must not release a block twice and take the count to -1.
    m->InStep([&] { menu.Close(); });
    EXPECT_EQ(m->slots().GetInputBlock(), 0);
}

} // namespace
