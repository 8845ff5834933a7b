// One player slot's purchases and rewards, the player panel's pane switches,
// slides, notification and shake timings, the controller-disconnected
// countdown, and the character screen's bounded search.
#include "session/players/PlayerSlot.h"

#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/simulation/SimulationListener.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/panes/PlayerUIPane.h"
#include "session/players/PlayerPanel.h"
#include "ui/elements/UIElement.h"

namespace
{

using sessiontest::LocalSessionTest;

constexpr uint32_t kFlask = 3001;
constexpr uint32_t kHat = 3002;

class PlayerSlotTest : public LocalSessionTest
{
protected:
    PlayerSlotTest()
    {
        auto flask = std::make_unique<ConsumableTemplate>();
        flask->SetFilenameId(kFlask);
        flask->consumableSpare3 = 5;
        flask->maxCount = 99;
        flask->startCount = 0;
        m->loader->Add(std::move(flask));
        auto hat = std::make_unique<EquipmentTemplate>();
        hat->SetFilenameId(kHat);
        hat->itemType = EquipmentItemType::Hat;
        hat->price = 2;
        hat->secondPrice = 30;
        m->loader->Add(std::move(hat));
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        slot = m->slots().GetSlot(0);
    }
    PlayerSlot* slot = nullptr;
};

TEST_F(PlayerSlotTest, PurchasesAndRewardsPayAndRefuseAsTheirChecksSay)
{
    ASSERT_TRUE(slot->HasCharacter());
    CharacterProgress& progress = slot->GetProgress();
    const auto& flask = *static_cast<const ConsumableTemplate*>(m->loader->GetTemplate(11, kFlask));
    const auto& hat = *static_cast<const EquipmentTemplate*>(m->loader->GetTemplate(7, kHat));

    // Consumables: 5 coins at count 98 of 99 buy one; the next is refused.
    progress.SetCoins(5);
    progress.SetConsumableCount(kFlask, 98);
    EXPECT_TRUE(slot->BuyConsumable(flask));
    EXPECT_EQ(progress.GetCoins(), 0);
    EXPECT_EQ(progress.GetConsumableCount(kFlask), 99);
    progress.SetCoins(50);
    EXPECT_FALSE(slot->BuyConsumable(flask));
    EXPECT_EQ(progress.GetCoins(), 50);

    // Upgrades: level 5 to 6 costs 4 treasures; nothing past 15.
    struct Upgrade
    {
        int32_t from;
        int32_t treasures;
        bool bought;
        int32_t treasuresAfter;
    };
    for (const Upgrade& u :
         {Upgrade{0, 1, true, 0}, Upgrade{5, 4, true, 0}, Upgrade{5, 3, false, 3},
          Upgrade{10, 9, true, 1}, Upgrade{15, 99, false, 99}})
    {
        progress.SetUpgradeLevel(1, u.from);
        progress.SetTreasures(u.treasures);
        EXPECT_EQ(slot->BuyUpgrade(1), u.bought) << u.from;
        EXPECT_EQ(progress.GetTreasures(), u.treasuresAfter) << u.from;
        EXPECT_EQ(progress.GetUpgradeLevel(1), u.bought ? u.from + 1 : u.from) << u.from;
    }

    // Equipment: both prices paid once; owning it refuses a second purchase.
    progress.SetTreasures(2);
    progress.SetCoins(29);
    EXPECT_FALSE(slot->BuyEquipment(hat));
    progress.SetCoins(30);
    EXPECT_TRUE(slot->BuyEquipment(hat));
    EXPECT_EQ(progress.GetTreasures(), 0);
    EXPECT_EQ(progress.GetCoins(), 0);
    EXPECT_TRUE(progress.IsOwned(kHat));
    progress.SetTreasures(5);
    progress.SetCoins(500);
    EXPECT_FALSE(slot->BuyEquipment(hat));
    slot->Equip(hat);
    EXPECT_EQ(progress.GetEquipped(1), kHat);

    // Rewards: coins without a bonus stat, treasures clamped, statistics.
    progress.SetCoins(9990);
    EXPECT_EQ(slot->AwardCoins(10), 10);
    EXPECT_EQ(progress.GetCoins(), 9999);
    EXPECT_EQ(progress.GetStatistic(CharacterProgress::Statistic::CoinsCollected, 0), 10);
    progress.SetTreasures(98);
    slot->AddTreasures(5);
    EXPECT_EQ(progress.GetTreasures(), 99);
    EXPECT_TRUE(slot->ExchangeTreasure(7));
    EXPECT_EQ(progress.GetTreasures(), 98);

    // A remote slot never buys and never touches the stores.
    PlayerSlot& remote = *m->slots().GetSlot(1);
    remote.Occupy(PlayerSlot::kRemote, 1, 0, "Bjorn");
    EXPECT_FALSE(remote.BuyConsumable(flask));
    EXPECT_FALSE(remote.BuyUpgrade(0));
}

TEST_F(PlayerSlotTest, PanesSlideOutInTwentySevenStepsAndBackInOne)
{
    PlayerUIPane* pane = m->slots().GetSlot(2)->GetPanel().GetPane(PaneId::PressToJoin);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetRoot(), nullptr);
    pane->SetSlideTarget(0.0f);
    pane->SnapToTarget();
    pane->SetSlideTarget(PlayerUIPane::kOffScreen);
    for (int step = 1; step <= 26; ++step)
    {
        pane->SlideStep();
    }
    EXPECT_TRUE(pane->GetRoot()->IsVisible());
    EXPECT_NEAR(pane->GetRoot()->GetY(), -1189.5f, 0.1f);
    pane->SlideStep();
    EXPECT_FALSE(pane->GetRoot()->IsVisible());
    pane->SetSlideTarget(0.0f);
    pane->SlideStep();
    EXPECT_TRUE(pane->GetRoot()->IsVisible());
}

TEST_F(PlayerSlotTest, PaneRequestsSwitchAtTheNextUpdate)
{
    PlayerPanel& panel = slot->GetPanel();
    PooledRenderBuffer buffer;
    panel.SetPane(PaneId::SelectCharacter);
    panel.Update(buffer);
    ASSERT_EQ(panel.GetCurrentPane(), PaneId::SelectCharacter);
    // The current pane again: left and entered again at the next update.
    panel.SetPane(PaneId::SelectCharacter);
    EXPECT_EQ(panel.GetRequestedPane(), PaneId::SelectCharacter);
    // A later request replaces a pending one.
    panel.SetPane(PaneId::CharacterScreenSelect);
    panel.SetPane(PaneId::PressToJoin);
    panel.Update(buffer);
    EXPECT_EQ(panel.GetCurrentPane(), PaneId::PressToJoin);
    EXPECT_TRUE(panel.IsPane(PaneId::PressToJoin));
    // No pane: the character reads the player's own input.
    panel.SetPane(PaneId::None);
    panel.Update(buffer);
    EXPECT_EQ(panel.GetPane(panel.GetCurrentPane()), nullptr);
    EXPECT_EQ(&panel.GetInput(), &panel.GetOwnInput());
}

TEST_F(PlayerSlotTest, NotificationAndShakeTimings)
{
    PlayerPanel& panel = slot->GetPanel();
    PlayerNotificationPanel& note = panel.GetNotification();
    ControllerInput input;
    note.Show("Hello", 0, 2.0f);
    for (int i = 0; i < 120; ++i)
    {
        EXPECT_TRUE(note.IsActive()) << i;
        note.Update(input);
    }
    EXPECT_FALSE(note.IsActive());

    // A confirmation ignores A for 0.6 s and blocks the character meanwhile.
    panel.SetPane(PaneId::CharacterScreenSelect);
    note.Show("Sure", 1, 0.0f);
    EXPECT_TRUE(note.IsBlocking());
    EXPECT_EQ(&panel.GetInput(), &PlayerPanel::IdleInput());
    ControllerInput pressing;
    pressing.SetButton(ControllerButton::FaceDown, true);
    for (int i = 0; i < 35; ++i)
    {
        note.Update(pressing);
    }
    EXPECT_TRUE(note.IsBlocking());
    pressing.Update();
    pressing.SetButton(ControllerButton::FaceDown, false);
    pressing.Update();
    pressing.SetButton(ControllerButton::FaceDown, true);
    note.Update(pressing);
    EXPECT_FALSE(note.IsBlocking());

    PooledRenderBuffer buffer;
    panel.StartShake();
    for (int i = 0; i < 29; ++i)
    {
        panel.Update(buffer);
    }
    EXPECT_GT(panel.GetShakeRemaining(), 0.0f);
    panel.Update(buffer);
    EXPECT_EQ(panel.GetShakeRemaining(), 0.0f);
    panel.Update(buffer);
    EXPECT_EQ(panel.GetElement()->GetX(), 0.0f);
    EXPECT_EQ(panel.GetElement()->GetY(), 0.0f);
}

// The press that answers a message is the message's: the character never
// sees it (no jump as the message closes), while what the player holds
// through the message (the stick, a key's direction, another button) is
// still held once it closes, so a walking player walks on.
TEST_F(PlayerSlotTest, AConfirmedMessageSwallowsThePressAndKeepsTheHeldStick)
{
    PlayerPanel& panel = slot->GetPanel();
    PlayerNotificationPanel& note = panel.GetNotification();
    ControllerInput& input = panel.GetOwnInput();
    input.SetStick({0.9f, 0.0f});
    input.SetButton(ControllerButton::DPadRight, true);
    input.SetButton(ControllerButton::FaceLeft, true);
    input.Update();
    note.Show("Mind the lava", 1, 0.0f);
    for (int i = 0; i < 40; ++i)
    {
        note.Update(input);
        input.Update();
    }
    ASSERT_TRUE(note.IsBlocking());
    input.SetButton(ControllerButton::FaceDown, true);
    note.Update(input);
    EXPECT_FALSE(note.IsBlocking());
    EXPECT_EQ(&panel.GetInput(), &input);
    EXPECT_FALSE(input.IsDown(ControllerButton::FaceDown));
    EXPECT_FALSE(input.IsPressedEdge(ControllerButton::FaceDown));
    EXPECT_FALSE(input.WasPressed(ControllerButton::FaceDown));
    EXPECT_FLOAT_EQ(input.GetLeftStick().x, 0.9f);
    EXPECT_TRUE(input.IsDown(ControllerButton::DPadRight));
    EXPECT_TRUE(input.IsDown(ControllerButton::FaceLeft));
    input.Update();
    EXPECT_FLOAT_EQ(input.GetMoveVector(true).x, 1.0f);
    // Letting go of the answering press is no event for the character; the
    // next press is an ordinary one.
    input.SetButton(ControllerButton::FaceDown, false);
    EXPECT_FALSE(input.WasReleased(ControllerButton::FaceDown));
    input.Update();
    input.SetButton(ControllerButton::FaceDown, true);
    EXPECT_TRUE(input.IsPressedEdge(ControllerButton::FaceDown));
}

// A lesson stays however long the player stands and reads (a newcomer
// reads slowly) and goes once the player has used every control it asks
// for: here the stick and the bottom face button, in either order, a
// button that answers nothing changing nothing. It blocks nothing
// meanwhile, and leaving the level takes it down.
TEST_F(PlayerSlotTest, ALessonStaysUntilItsControlsAreUsedAndEndsWithTheLevel)
{
    PlayerPanel& panel = slot->GetPanel();
    PlayerNotificationPanel& note = panel.GetNotification();
    const uint32_t answer = NoticeAnswer::kWalk | NoticeAnswer::Button(ControllerButton::FaceDown);
    ControllerInput input;
    const auto run = [&](int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            note.Update(input);
            input.Update();
        }
    };
    note.Show("Walk, then jump", PlayerNotificationPanel::kUntilAnswered, 0.0f, answer);
    EXPECT_TRUE(note.IsLesson());
    EXPECT_FALSE(note.IsBlocking());
    run(30 * 60);
    EXPECT_TRUE(note.IsActive()) << "gone though the player did nothing";
    input.SetButton(ControllerButton::FaceLeft, true);
    run(10);
    input.SetButton(ControllerButton::FaceLeft, false);
    input.SetButton(ControllerButton::FaceDown, true);
    run(10);
    input.SetButton(ControllerButton::FaceDown, false);
    run(10);
    EXPECT_TRUE(note.IsActive()) << "gone before the player walked";
    input.SetStick({0.2f, 0.0f});
    run(10);
    EXPECT_TRUE(note.IsActive()) << "a stick barely touched is no walk";
    input.SetStick({-0.9f, 0.0f});
    run(1);
    EXPECT_FALSE(note.IsActive());

    // Shown again and left unanswered, the level's end takes it down.
    note.Show("Walk, then jump", PlayerNotificationPanel::kUntilAnswered, 0.0f, answer);
    ASSERT_TRUE(note.IsActive());
    m->slots().EndLessons();
    EXPECT_FALSE(note.IsActive());
}

TEST_F(PlayerSlotTest, AnUnpluggedLocalControllerCountsDownTwentySecondsThenLeaves)
{
    PlayerPanel& panel = slot->GetPanel();
    m->Step({InputEvent(InputEventType::DeviceRemoved, kKeyboardInputId,
                        ControllerButton::ButtonNone)});
    m->Step();
    ControllerDisconnectedPanel& overlay = panel.GetDisconnected();
    ASSERT_TRUE(overlay.IsShowing());
    EXPECT_EQ(overlay.GetMessage(), ControllerDisconnectedPanel::kTextDisconnected);
    EXPECT_EQ(&panel.GetInput(), &PlayerPanel::IdleInput());
    // Back within 20 s: hidden at once, and the countdown starts afresh.
    m->Steps(300);
    m->Step(
        {InputEvent(InputEventType::DeviceAdded, kKeyboardInputId, ControllerButton::ButtonNone)});
    EXPECT_FALSE(overlay.IsShowing());
    m->Step({InputEvent(InputEventType::DeviceRemoved, kKeyboardInputId,
                        ControllerButton::ButtonNone)});
    m->Step();
    EXPECT_LT(overlay.GetTimer(), 0.05f);
    // A remote slot never shows it.
    PlayerSlot& remote = *m->slots().GetSlot(2);
    remote.Occupy(PlayerSlot::kRemote, 1, kKeyboardInputId, "Cecilie");
    m->Steps(1250);
    EXPECT_FALSE(remote.GetPanel().GetDisconnected().IsShowing());
    // After 20 s the local player is removed from the session.
    EXPECT_FALSE(m->slots().IsOccupied(0));
}

TEST_F(PlayerSlotTest, TheCharacterScreenSearchStopsAfterFourTries)
{
    m->slots().SetReservations({1, 2, 3});
    auto* pane = dynamic_cast<CharacterScreenSelectPane*>(
        m->slots().GetSlot(1)->GetPanel().GetPane(PaneId::CharacterScreenSelect));
    ASSERT_NE(pane, nullptr);
    PlayerSlot& other = *m->slots().GetSlot(1);
    other.Occupy(PlayerSlot::kLocal, 0, 0, "Pad");
    m->slots().SetReservations({0, 1, 2});
    other.LoadProgress(3);
    pane->Next(1);
    EXPECT_EQ(other.GetDisplayedCharacter(), 3);
    // Every class taken (reservations a peer could forge): the search ends.
    m->slots().SetReservations({0, 1, 2});
    m->slots().GetSlot(2)->Occupy(PlayerSlot::kRemote, 1, 0, "x");
    std::array<int32_t, 3> all{3, 1, 2};
    m->slots().SetReservations(all);
    other.LoadProgress(0);
    pane->Next(1);
    EXPECT_EQ(other.GetDisplayedCharacter(), 0);
}

} // namespace
