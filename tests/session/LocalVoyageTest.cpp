// A whole local voyage on one machine over the sample data: the keyboard
// player picks a fighter on the character screen, plays the tutorial, skips
// the voyage's cut scene, confirms its results, leaves home for the
// overworld map, picks the shore there, sails in after the announce, clears
// it, confirms the voyage end's results and lands home again. Everything is
// driven by the player's buttons and the level's own end, except where a
// comment says otherwise.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "InGameLevelKit.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/CharacterProgress.h"

namespace
{

using namespace ingametest;

class LocalVoyageTest : public OneMachineTest
{
protected:
    // One frame; notes each session sub-state the frame ends in (once per
    // change) and the destination of every entry into the level.
    void Step(const std::vector<InputEvent>& inputs = {})
    {
        m->Step(inputs);
        Note();
    }
    void Note()
    {
        const int32_t now = m->online->GetCurrentSubStateId();
        if (seen.empty() || seen.back() != now)
        {
            seen.push_back(now);
            if (now == SessionSubState::InGame)
            {
                entered.push_back(m->online->GetCurrentDestination());
            }
        }
    }
    void Confirm(int32_t device = kKeyboardInputId)
    {
        Step({Press(ControllerButton::FaceDown, device)});
        Step({Release(ControllerButton::FaceDown, device)});
    }
    bool StepUntil(int32_t subState, int frames)
    {
        for (int i = 0; i < frames && m->online->GetCurrentSubStateId() != subState; ++i)
        {
            Step();
        }
        return m->online->GetCurrentSubStateId() == subState;
    }
    const GameTemplate* Destination(const char* path)
    {
        return p->loader->GetTemplate(TemplateType::Destination, IdOf(path));
    }
    // At the voyage end: the results are gathered from this machine's
    // slots; the players' presses hurry the piles until the end waits for
    // their confirm, which it takes only after the first half second of its
    // wait. `atTheWait` looks at the results then; both players confirm.
    void ConfirmTheResults(const std::function<void()>& atTheWait = nullptr)
    {
        auto* end = dynamic_cast<VoyageEndState*>(
            m->online->GetSubStates().GetState(SessionSubState::VoyageEnd));
        ASSERT_NE(end, nullptr);
        for (int i = 0; i < 30 * 60 && end->GetPhase() != 12 &&
                        m->online->GetCurrentSubStateId() == SessionSubState::VoyageEnd;
             ++i)
        {
            Step();
        }
        ASSERT_EQ(end->GetPhase(), 12);
        Confirm();
        EXPECT_FALSE(end->IsReadySent(0));
        for (int i = 0; i < 60 / 2; ++i)
        {
            Step();
        }
        if (atTheWait)
        {
            atTheWait();
        }
        // Both players confirm: on, long before the 10 s fallback.
        Confirm();
        Confirm(0);
    }
    // The level in play reaches its end the way its end node reaches it.
    // Fighting through the sample's chunks to that node takes far more
    // than a short test, so the test completes the level directly.
    void CompleteLevel()
    {
        auto* level = dynamic_cast<::Destination*>(p->Sim().FindDestination());
        ASSERT_NE(level, nullptr);
        level->SetCompleted();
    }

    std::vector<int32_t> seen;
    std::vector<const GameTemplate*> entered;
};

TEST_F(LocalVoyageTest,
       CharacterSelectThroughTheVoyageStartHomeAndTheShoreToTheVoyageEndAndHomeAgain)
{
    constexpr int kSecond = 60;
    const GameTemplate* tutorial = Destination(kTutorial);
    const GameTemplate* shore = Destination(kShore);
    const GameTemplate* home = Destination(kHome);
    ASSERT_NE(tutorial, nullptr);
    ASSERT_NE(shore, nullptr);
    ASSERT_NE(home, nullptr);

    // The main menu opens a local session for the keyboard (the menu's own
    // screens are covered by the front end's tests).
    m->OpenLocalSession(kKeyboardInputId);
    ASSERT_TRUE(StepUntil(SessionSubState::CharacterSelect, 10));
    const int storesBefore = m->app->progressStores;

    // The keyboard player takes the first fighter; a pad joins beside it
    // and takes its own.
    p->ChooseCharacter(kKeyboardInputId);
    Note();
    ASSERT_TRUE(m->slots().HasCharacter(0));
    Confirm(0);
    Step();
    ASSERT_TRUE(m->slots().IsLocal(1));
    p->ChooseCharacter(0);
    Note();
    ASSERT_TRUE(m->slots().HasCharacter(1));

    // The host's confirm starts the voyage at the tutorial.
    Confirm();
    ASSERT_TRUE(StepUntil(SessionSubState::InGame, 5 * kSecond));
    ASSERT_EQ(m->online->GetCurrentDestination(), tutorial);
    ASSERT_NE(p->PlayerEntity(0), nullptr);
    ASSERT_NE(p->PlayerEntity(1), nullptr);

    // The tutorial ends and starts the voyage: its cut scene, which the
    // host's player skips by holding A for a second, then the results,
    // which both players confirm, and home.
    Step();
    CompleteLevel();
    ASSERT_TRUE(StepUntil(SessionSubState::VoyageStart, 5 * kSecond));
    Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    ASSERT_TRUE(StepUntil(SessionSubState::VoyageEnd, 2 * kSecond));
    Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    ASSERT_NO_FATAL_FAILURE(ConfirmTheResults());
    ASSERT_TRUE(StepUntil(SessionSubState::InGame, kSecond));
    EXPECT_EQ(m->online->GetCurrentDestination(), home);
    Step();
    ASSERT_NE(p->PlayerEntity(0), nullptr);
    ASSERT_NE(p->PlayerEntity(1), nullptr);

    // Home ends on its landing; with no door chosen it leads to the map.
    CompleteLevel();
    ASSERT_TRUE(StepUntil(SessionSubState::OverworldMap, 5 * kSecond));
    // The map ignores confirm in its first second; then the host's confirm
    // takes the highlighted shore, whose name is announced.
    Step();
    Confirm();
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OverworldMap);
    for (int i = 0; i < kSecond; ++i)
    {
        Step();
    }
    // The tutorial's completion opened the shore for both players.
    EXPECT_NE(m->slots().GetUnlockMask(0, 1), 0u);
    EXPECT_NE(m->slots().GetUnlockMask(1, 1), 0u);
    Confirm();
    ASSERT_TRUE(StepUntil(SessionSubState::InGame, 10 * kSecond));
    ASSERT_EQ(m->online->GetCurrentDestination(), shore);
    ASSERT_NE(p->PlayerEntity(0), nullptr);

    // Coins picked up in the level reach the slot's progress through the
    // simulation's listener, as a coin pickup reports them.
    InGameState& state = p->State();
    constexpr int32_t kLifetime = CharacterProgress::kLifetimeRow;
    const int32_t lifetime0 = m->slots().GetStat(0, VoyageEndState::kCoinsStatistic, kLifetime);
    const int32_t lifetime1 = m->slots().GetStat(1, VoyageEndState::kCoinsStatistic, kLifetime);
    state.AddCoins(m->slots().GetEntityId(0), 25);
    state.AddCoins(m->slots().GetEntityId(1), 7);
    const int32_t coins0 = m->slots().GetStat(0, VoyageEndState::kCoinsStatistic, 0);
    const int32_t coins1 = m->slots().GetStat(1, VoyageEndState::kCoinsStatistic, 0);
    EXPECT_GE(coins0, 25);
    EXPECT_GE(coins1, 7);

    // The shore ends the voyage.
    Step();
    CompleteLevel();
    ASSERT_TRUE(StepUntil(SessionSubState::VoyageEnd, 5 * kSecond));
    auto* end = dynamic_cast<VoyageEndState*>(
        m->online->GetSubStates().GetState(SessionSubState::VoyageEnd));
    ASSERT_NE(end, nullptr);
    ASSERT_NO_FATAL_FAILURE(ConfirmTheResults(
        [&]
        {
            EXPECT_EQ(end->GetResult(0, VoyageEndState::kCoinsStatistic), coins0);
            EXPECT_EQ(end->GetResult(1, VoyageEndState::kCoinsStatistic), coins1);
            EXPECT_EQ(end->GetPlayerPanels()[0].coins, coins0);
            EXPECT_EQ(end->GetPlayerPanels()[1].coins, coins1);
        }));
    ASSERT_TRUE(StepUntil(SessionSubState::InGame, kSecond));
    EXPECT_EQ(m->online->GetCurrentDestination(), home);
    EXPECT_TRUE(m->online->GetCollectedTreasures().empty());
    Step();
    EXPECT_NE(p->PlayerEntity(0), nullptr);
    EXPECT_NE(p->PlayerEntity(1), nullptr);

    const std::vector<int32_t> expected{
        SessionSubState::Connect,      SessionSubState::CharacterSelect,
        SessionSubState::InGame,       SessionSubState::VoyageStart,
        SessionSubState::VoyageEnd,    SessionSubState::InGame,
        SessionSubState::OverworldMap, SessionSubState::DestinationAnnounce,
        SessionSubState::InGame,       SessionSubState::VoyageEnd,
        SessionSubState::InGame,
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(entered, (std::vector<const GameTemplate*>{tutorial, home, shore, home}));
    // The progress was stored on the way (the map and the return home
    // save); home starts a new play, while the lifetime totals keep the
    // voyage's coins.
    EXPECT_GT(m->app->progressStores, storesBefore);
    EXPECT_EQ(m->slots().GetStat(0, VoyageEndState::kCoinsStatistic, kLifetime), lifetime0 + 25);
    EXPECT_EQ(m->slots().GetStat(1, VoyageEndState::kCoinsStatistic, kLifetime), lifetime1 + 7);
    EXPECT_EQ(m->slots().GetStat(0, VoyageEndState::kCoinsStatistic, 0), 0);
    EXPECT_EQ(m->slots().GetStat(1, VoyageEndState::kCoinsStatistic, 0), 0);
}

} // namespace
