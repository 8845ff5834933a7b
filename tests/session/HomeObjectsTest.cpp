// Home's own objects over the sample data, in a local session that has come
// home: the upgrade statue, the trophy wall and the treasure-o-matic stand
// where the bay places them, and each does its main thing once for the
// keyboard's warrior. The statue opens the upgrade pane, where A buys a
// level for a treasure; the wall opens the achievements with a completed
// one's trophy on show; the machine trades a treasure for coins.
#include <algorithm>

#include <gtest/gtest.h>

#include "InGameLevelKit.h"
#include "game/objects/EntityEvent.h"
#include "session/panes/AchievementPane.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerPanel.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

using namespace ingametest;
namespace sample = tools::sample;

class HomeObjectsTest : public OneMachineTest
{
protected:
    // A local session for the keyboard, its first fighter, the tutorial,
    // then home as the next destination.
    void EnterHome()
    {
        EnterLevelOnTheKeyboard();
        if (HasFatalFailure())
        {
            return;
        }
        m->InStep(
            [&] {
                m->online->SetNextDestination(
                    p->loader->GetTemplate(TemplateType::Destination, IdOf(kHome)));
            });
        m->InStep([&] { m->online->ChangeSubState(SessionSubState::InGame); });
        m->Steps(3);
        ASSERT_EQ(m->online->GetCurrentDestination(),
                  p->loader->GetTemplate(TemplateType::Destination, IdOf(kHome)));
        ASSERT_NE(p->PlayerEntity(0), nullptr);
    }
    void Tap(int32_t button)
    {
        m->Step({Press(button, kKeyboardInputId)});
        m->Step({Release(button, kKeyboardInputId)});
    }
    // The placed objects of that template about the camera.
    int32_t CountOf(const char* path)
    {
        std::vector<Entity*> all;
        p->Sim().FindEntitiesInRange(-1000.0f, 1000.0f, all);
        return static_cast<int32_t>(
            std::count_if(all.begin(), all.end(),
                          [&](const Entity* entity)
                          {
                              return entity->GetTemplate() != nullptr &&
                                     entity->GetTemplate()->GetFilenameId() == IdOf(path);
                          }));
    }
    // The warrior walks right until the object of that template has come
    // into the camera's reach, as a player walks along the bay.
    void WalkUntilSeen(const char* path)
    {
        m->Step({Press(ControllerButton::DPadRight, kKeyboardInputId)});
        for (int i = 0; i < 20 * 60 && CountOf(path) == 0; ++i)
        {
            m->Step();
        }
        m->Step({Release(ControllerButton::DPadRight, kKeyboardInputId)});
        m->Steps(2);
    }
    // The placed object of that template; null (with a failure) when home
    // holds none or more than one.
    Entity* Placed(const char* path)
    {
        std::vector<Entity*> all;
        p->Sim().FindEntitiesInRange(-1000.0f, 1000.0f, all);
        Entity* found = nullptr;
        int count = 0;
        for (Entity* entity : all)
        {
            if (entity->GetTemplate() != nullptr &&
                entity->GetTemplate()->GetFilenameId() == IdOf(path))
            {
                found = entity;
                ++count;
            }
        }
        EXPECT_EQ(count, 1) << path;
        return count == 1 ? found : nullptr;
    }
    // The keyboard's warrior uses the object, as its context action does.
    void Use(Entity& object)
    {
        m->InStep([&] { object.HandleEvent(EntityEventActivate(m->slots().GetEntityId(0))); });
        m->Steps(2);
    }
    PlayerPanel& Panel() { return m->slots().GetSlot(0)->GetPanel(); }
    CharacterProgress& Progress() { return m->slots().GetSlot(0)->GetProgress(); }
};

TEST_F(HomeObjectsTest, TheStatueSellsAnUpgradeTheWallShowsATrophyTheMachineTradesATreasure)
{
    EnterHome();
    ASSERT_FALSE(HasFatalFailure());

    // The wall: the achievements, the completed first one showing its
    // trophy rather than its socket.
    Entity* wall = Placed(sample::TrophyWallPath());
    ASSERT_NE(wall, nullptr);
    // A deed of the wall's own, done, with its socket and its trophy.
    const uint32_t socket = IdOf("DATA:UI\\Textures\\achievement_socket.png");
    const uint32_t trophy = IdOf("DATA:UI\\Textures\\achievement_happybirth.png");
    const int32_t index = m->achievements->GetCount();
    m->achievements->Register(99, "ACH_WALL", nullptr, 1, 9299, 9299, 9299, socket, trophy);
    m->achievements->SetProgress(m->slots().GetSlot(0)->GetController(), 99, 1, false);
    Use(*wall);
    EXPECT_EQ(Panel().GetCurrentPane(), PaneId::Achievement);
    auto* pane = dynamic_cast<AchievementPane*>(Panel().GetPane(PaneId::Achievement));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetEntity(), wall->GetId());
    m->Steps(2);
    UIElement* cell = pane->GetGrid()->GetCellElement(index % AchievementPane::kColumns,
                                                      index / AchievementPane::kColumns);
    ASSERT_NE(cell, nullptr);
    auto* art = dynamic_cast<StaticArt*>(cell->FindChild("StaticArtAchievement"));
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->GetTexture(), trophy);
    Tap(ControllerButton::FaceRight);
    m->Steps(2);
    EXPECT_EQ(Panel().GetCurrentPane(), PaneId::HealthBar);

    // The statue: its pane opens, and A buys the first level of the
    // selected track for the one treasure the warrior holds.
    WalkUntilSeen(sample::UpgradeStatuePath());
    Entity* statue = Placed(sample::UpgradeStatuePath());
    ASSERT_NE(statue, nullptr);
    m->InStep([&] { Progress().SetTreasures(1); });
    const int32_t before = Progress().GetUpgradeLevel(0);
    Use(*statue);
    EXPECT_EQ(Panel().GetCurrentPane(), PaneId::Upgrade);
    Tap(ControllerButton::FaceDown);
    m->Steps(2);
    EXPECT_EQ(Progress().GetUpgradeLevel(0), before + 1);
    EXPECT_EQ(Progress().GetTreasures(), 0);

    // The machine: a treasure goes in, coins come out; with none left it
    // refuses.
    WalkUntilSeen(sample::TreasureOMaticPath());
    Entity* machine = Placed(sample::TreasureOMaticPath());
    ASSERT_NE(machine, nullptr);
    m->InStep([&] { Progress().SetTreasures(1); });
    const int32_t coins = Progress().GetCoins();
    Use(*machine);
    EXPECT_EQ(Progress().GetTreasures(), 0);
    const int32_t paid = Progress().GetCoins();
    EXPECT_GT(paid, coins);
    // Past its rest, with no treasure: nothing.
    m->Steps(90);
    Use(*machine);
    EXPECT_EQ(Progress().GetCoins(), paid);
}

} // namespace
