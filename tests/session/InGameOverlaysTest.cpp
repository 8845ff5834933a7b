// The level's award and boss-intro overlays on a local session: what is
// queued, when an award opens, the first second in which confirm does
// nothing, the close after about 11 seconds, the boss intro's priority, and
// the input block each holds.
#include <gtest/gtest.h>

#include "InGameTestKit.h"
#include "app/loc/Localization.h"
#include "game/objects/HashedNames.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "ui/widgets/Label.h"

namespace
{

using sessiontest::LoadItem;
using sessiontest::LoadTreasure;
using sessiontest::OverlayStage;
using sessiontest::TreasureShape;

constexpr uint16_t kEntity = 7;
// Steps of the award's first second, and of its whole life.
constexpr int kConfirmSteps = 60;
constexpr int kLifeSteps = 660;

class InGameOverlaysTest : public sessiontest::LocalSessionTest
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<OverlayStage>(m->online);
        stage = owned.get();
        m->online->AddSubState(OverlayStage::kId, std::move(owned));
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        ASSERT_TRUE(m->slots().HasCharacter(0));
        m->InStep([&] { m->online->ChangeSubState(OverlayStage::kId); });
        m->Steps(2);
        ASSERT_EQ(m->online->GetCurrentSubStateId(), OverlayStage::kId);
        baseBlock = m->slots().GetInputBlock();
        sword = LoadItem(*m->loader, "DATA:Equipment\\Sword.equipment", 4001, 4002);
        helm = LoadItem(*m->loader, "DATA:Equipment\\Helm.equipment", 4003, 4004);
    }

    // The player's entity exists: the slot has been in play.
    void Spawn() { m->slots().SetEntityId(0, kEntity); }
    void Confirm()
    {
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    }
    int Cheers() const
    {
        int count = 0;
        for (const auto& [entity, animation] : stage->played)
        {
            count += entity == kEntity && animation == kAnimCheerBlend ? 1 : 0;
        }
        return count;
    }

    OverlayStage* stage = nullptr;
    int32_t baseBlock = 0;
    EquipmentTemplate* sword = nullptr;
    EquipmentTemplate* helm = nullptr;
};

TEST_F(InGameOverlaysTest, ItemsAreGivenAndQueuedOnlyForPlayersInPlayWhoLackThem)
{
    // Nobody in play yet: nothing given, nothing queued.
    EXPECT_FALSE(stage->item.AwardItem(sword));
    EXPECT_FALSE(m->slots().OwnsItem(0, sword));
    stage->item.AwardItemToSlot(sword, 0);
    EXPECT_TRUE(stage->item.GetQueue().empty());
    Spawn();
    EXPECT_FALSE(stage->item.AwardItem(nullptr));
    const uint32_t pending = m->online->GetPendingAchievements(0);
    EXPECT_TRUE(stage->item.AwardItem(sword));
    EXPECT_TRUE(m->slots().OwnsItem(0, sword));
    // A new item asks for the collector's check; only the hard-mode helm's
    // blueprint asks for its own check too.
    EXPECT_EQ(m->online->GetPendingAchievements(0) & ~pending, 1u << 2);
    // Owned by every local player: not queued again.
    EXPECT_FALSE(stage->item.AwardItem(sword));
    // To one slot: given once, queued once; other slots and bad indices do
    // nothing.
    for (int32_t slot : {1, 2, 3, -1, 1000})
    {
        stage->item.AwardItemToSlot(helm, slot);
    }
    EXPECT_FALSE(m->slots().OwnsItem(0, helm));
    stage->item.AwardItemToSlot(helm, 0);
    stage->item.AwardItemToSlot(helm, 0);
    EXPECT_TRUE(m->slots().OwnsItem(0, helm));
    EXPECT_EQ(stage->item.GetQueue(), (std::deque<const EquipmentTemplate*>{sword, helm}));
    stage->item.AwardItemToSlot(nullptr, 0);
    EXPECT_EQ(stage->item.GetQueue().size(), 2u);
    const EquipmentTemplate* hardMode =
        LoadItem(*m->loader, AwardItemOverlay::kHardModeHelm, 4005, 4006);
    EXPECT_TRUE(stage->item.AwardItem(hardMode));
    EXPECT_EQ(m->online->GetPendingAchievements(0) & ~pending, (1u << 2) | (1u << 1));
}

TEST_F(InGameOverlaysTest, AnAwardOpensAloneIgnoresConfirmForASecondAndClosesAfterElevenSeconds)
{
    Spawn();
    ASSERT_TRUE(stage->item.AwardItem(sword));
    ASSERT_TRUE(stage->item.AwardItem(helm));
    m->Step();
    ASSERT_TRUE(stage->item.IsShowing());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock + 1);
    EXPECT_EQ(Cheers(), 1);
    auto* label = dynamic_cast<Label*>(
        m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex("GameAwardItem"), "LabelItem"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), std::string(FormatTextInsert(m->frontEnd->GetString(4002),
                                                             m->frontEnd->GetString(4001))));
    // One at a time: the second waits.
    EXPECT_EQ(stage->item.GetQueue().size(), 1u);
    // The loop cue starts with the award and plays once.
    m->Steps(3);
    EXPECT_TRUE(stage->item.GetLoopCue().IsValid());
    // Confirm inside the first second leaves it open.
    m->Steps(kConfirmSteps - 10);
    Confirm();
    EXPECT_TRUE(stage->item.IsShowing());
    // After it, confirm closes it and releases the block; the next opens at
    // the following step.
    m->Steps(10);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    EXPECT_FALSE(stage->item.IsShowing());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock);
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    ASSERT_TRUE(stage->item.IsShowing());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock + 1);
    EXPECT_TRUE(stage->item.GetQueue().empty());
    // Left alone it stays open past 10 seconds and closes by itself by 11.
    m->Steps(kLifeSteps - 20);
    EXPECT_TRUE(stage->item.IsShowing());
    m->Steps(25);
    EXPECT_FALSE(stage->item.IsShowing());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock);
    m->Step();
    EXPECT_FALSE(stage->item.GetLoopCue().IsValid());
}

TEST_F(InGameOverlaysTest, TheBossIntroClosesAShowingAwardAndHoldsTheQueuesBack)
{
    Spawn();
    ASSERT_TRUE(stage->item.AwardItem(sword));
    ASSERT_TRUE(stage->item.AwardItem(helm));
    m->Step();
    ASSERT_TRUE(stage->item.IsShowing());
    m->InStep(
        [&] {
            stage->boss.Show(sessiontest::PathId("DATA:Puppets\\UI\\BossIntro_Crab.puppet"), 4010,
                             2.0f);
        });
    m->Step();
    EXPECT_FALSE(stage->item.IsShowing());
    EXPECT_TRUE(stage->boss.IsShowing());
    // Only the boss intro's block is held.
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock + 1);
    m->Steps(100);
    EXPECT_FALSE(stage->item.IsShowing());
    EXPECT_EQ(stage->item.GetQueue().size(), 1u);
    // Two seconds on the boss is gone and the queued award opens.
    m->Steps(30);
    EXPECT_FALSE(stage->boss.IsShowing());
    EXPECT_TRUE(stage->item.IsShowing());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock + 1);
}

TEST_F(InGameOverlaysTest, ABossIntroOfNoTimeClosesAtItsFirstUpdateAndHidesAMissingName)
{
    auto* name = m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex("GameBossIntro"),
                                                "LabelBossName");
    ASSERT_NE(name, nullptr);
    m->InStep([&] { stage->boss.Show(0, BossIntroOverlay::kNoName, 0.0f); });
    EXPECT_FALSE(name->IsVisible());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock + 1);
    m->Step();
    EXPECT_FALSE(stage->boss.IsShowing());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock);
    // Shown twice in a row it still holds a single block.
    m->InStep(
        [&]
        {
            stage->boss.Show(0, 4010, 1.0f);
            stage->boss.Show(0, 4010, 1.0f);
        });
    EXPECT_TRUE(name->IsVisible());
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock + 1);
    m->Steps(70);
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock);
}

TEST_F(InGameOverlaysTest, AnAwardWaitsWhileADialogOrAStorePaneIsOpen)
{
    Spawn();
    m->InStep(
        [&]
        {
            m->general->Open(GeneralDialog::kOk, GeneralDialog::kOk, "x", nullptr,
                             GeneralDialog::kNoTimeout);
        });
    ASSERT_TRUE(stage->item.AwardItem(sword));
    m->Steps(5);
    EXPECT_FALSE(stage->item.IsShowing());
    m->InStep([&] { m->general->Close(); });
    m->Steps(2);
    EXPECT_TRUE(stage->item.IsShowing());
    Confirm();
    m->Steps(kConfirmSteps);
    Confirm();
    ASSERT_FALSE(stage->item.IsShowing());
    // A player at the upgrade stall holds the next award back until they
    // leave it.
    m->InStep([&] { ASSERT_TRUE(m->slots().OpenUpgrades(0, kEntity)); });
    m->Steps(2);
    ASSERT_TRUE(m->slots().IsAnyLocalReady());
    ASSERT_TRUE(stage->item.AwardItem(helm));
    m->Steps(5);
    EXPECT_FALSE(stage->item.IsShowing());
    m->InStep([&] { m->slots().GetSlot(0)->GetPanel().SetPane(PaneId::HealthBar); });
    m->Steps(2);
    EXPECT_TRUE(stage->item.IsShowing());
}

TEST_F(InGameOverlaysTest, TreasuresWithoutAwardOrVisualsAreNeverShown)
{
    Spawn();
    auto& loader = *m->loader;
    TreasureShape plain;
    plain.visuals = false;
    TreasureShape quiet;
    quiet.showAward = false;
    TreasureShape pickupOnly;
    pickupOnly.info = false;
    pickupOnly.pickupValue = 3;
    TreasureShape shown;
    shown.value = 12;
    shown.name = 4020;
    for (const TreasureShape* refused : {&plain, &quiet, &pickupOnly})
    {
        const EntityTemplate* treasure =
            LoadTreasure(loader,
                         "DATA:Entities\\Refused" + std::to_string(refused->value) +
                             (refused->visuals ? "v" : "") + (refused->info ? "i" : "") +
                             (refused->showAward ? "s" : "") + ".entity",
                         *refused);
        EXPECT_FALSE(stage->treasure.QueueTreasure(treasure));
    }
    EXPECT_FALSE(stage->treasure.QueueTreasure(nullptr));
    EXPECT_TRUE(stage->treasure.GetQueue().empty());
    const EntityTemplate* idol = LoadTreasure(loader, "DATA:Entities\\Idol.entity", shown);
    EXPECT_FALSE(stage->treasure.QueueTreasure(idol));
    ASSERT_EQ(stage->treasure.GetQueue().size(), 1u);
    m->Step();
    ASSERT_TRUE(stage->treasure.IsShowing());
    const int32_t screen = m->frontEnd->GetScreenIndex("GameAwardTreasure");
    auto* name = dynamic_cast<Label*>(m->frontEnd->FindScreenElement(screen, "LabelTreasureName"));
    auto* line =
        dynamic_cast<Label*>(m->frontEnd->FindScreenElement(screen, "LabelTreasureDescription"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(name->GetText(), m->frontEnd->GetString(4020));
    EXPECT_EQ(line->GetText(), std::string(FormatNumbers(
                                   m->frontEnd->GetString(AwardTreasureOverlay::kTextValue), 12)));
    EXPECT_EQ(Cheers(), 1);
    // The treasure award and the item award never show together.
    ASSERT_TRUE(stage->item.AwardItem(sword));
    m->Steps(5);
    EXPECT_FALSE(stage->item.IsShowing());
}

TEST_F(InGameOverlaysTest, LeavingTheLevelReleasesTheBlocksAndEmptiesTheQueues)
{
    Spawn();
    ASSERT_TRUE(stage->item.AwardItem(sword));
    ASSERT_TRUE(stage->item.AwardItem(helm));
    m->Steps(3);
    ASSERT_TRUE(stage->item.IsShowing());
    m->InStep([&] { stage->boss.Show(0, 4010, 5.0f); });
    ASSERT_TRUE(stage->boss.IsShowing());
    // The award has not stepped since: both hold a block, and leaving
    // releases both and stops the award's loop.
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock + 2);
    const auto sent = m->InStep([&] { stage->OnExit(*m->frontEnd->GetRenderBuffer()); });
    EXPECT_EQ(m->slots().GetInputBlock(), baseBlock);
    EXPECT_EQ(sent.Count("Remove2DCueMessage"), 1) << sent.Sequence();
    // Entering again starts with empty queues and nothing showing.
    m->InStep([&] { stage->OnEnter(*m->frontEnd->GetRenderBuffer()); });
    EXPECT_TRUE(stage->item.GetQueue().empty());
    EXPECT_FALSE(stage->item.IsShowing());
    EXPECT_FALSE(stage->boss.IsShowing());
}

} // namespace
