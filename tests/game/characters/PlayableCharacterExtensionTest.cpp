// The player's hit combo paid out in coins, the timed super state, the coin
// text, the ground marker and the replicated flags.
#include "game/characters/PlayableCharacterExtension.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"
#include "support/HealthTestKit.h"

namespace
{

using namespace fjtest;

class PlayableCharacterTest : public HealthFixture
{
protected:
    // The global settings the combo reads, changed for one case.
    GlobalSettingsTemplate& Settings()
    {
        return const_cast<GlobalSettingsTemplate&>(*kit.kit.Settings());
    }
};

TEST_F(PlayableCharacterTest, AComboPaysItsRewardWhenTheWindowCloses)
{
    struct Case
    {
        int32_t hits;
        int32_t minimum;
        int32_t step;
        int32_t reward;
        int32_t shown; // GetComboCount during the run
        int32_t paid;  // -1: no call
    };
    const Case cases[] = {
        {4, 5, 10, 2, 0, -1}, // too short: nothing
        {5, 5, 10, 2, 5, 0},  // long enough, below one step: paid 0
        {12, 5, 5, 3, 12, 6}, // two steps of 3
        {6, 5, 0, 3, 6, 0},   // a step of 0 pays nothing instead of dividing by it
        {6, 5, -2, 3, 6, 0},  // nor does a negative one take coins away
    };
    const GlobalSettingsTemplate saved = Settings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hits);
        Settings().comboMinimumHits = c.minimum;
        Settings().comboRewardStep = c.step;
        Settings().comboReward = c.reward;
        Settings().comboHitTime = 0.5f;
        Entity& hero = Standing(kHero, 20.0f);
        PlayableCharacterExtension* player = PlayableOf(hero);
        ASSERT_NE(player, nullptr);
        sim.listener.coinAwards.clear();
        for (int32_t i = 0; i < c.hits; ++i)
        {
            player->AddComboHit();
            sim.Step(5);
        }
        EXPECT_EQ(player->GetComboCount(), c.shown);
        // Each hit restarted the half-second window: 25 steps after the last
        // one it is still open.
        sim.Step(20);
        EXPECT_TRUE(sim.listener.coinAwards.empty());
        sim.Step(10);
        if (c.paid < 0)
        {
            EXPECT_TRUE(sim.listener.coinAwards.empty());
        }
        else
        {
            ASSERT_EQ(sim.listener.coinAwards.size(), 1u);
            EXPECT_EQ(sim.listener.coinAwards[0].first, hero.GetId());
            EXPECT_EQ(sim.listener.coinAwards[0].second, c.paid);
        }
        EXPECT_EQ(player->GetRawComboCount(), 0);
        Clear();
    }
    Settings().comboMinimumHits = saved.comboMinimumHits;
    Settings().comboRewardStep = saved.comboRewardStep;
    Settings().comboReward = saved.comboReward;
    Settings().comboHitTime = saved.comboHitTime;
}

TEST_F(PlayableCharacterTest, ThreeSecondsOfSuperModeWithItsHeadSkin)
{
    Entity& hero = Standing(kHero, 20.0f);
    PlayableCharacterExtension* player = PlayableOf(hero);
    VisualsExtension* visuals = VisualsOf(hero);
    hero.GetPools().Set(PoolId::TimedEffect, 3.0f);
    sim.Step();
    EXPECT_TRUE(player->IsSuperModeActive());
    EXPECT_TRUE(player->IsSuperEffectRunning());
    EXPECT_EQ(visuals->GetCurrentSkins().at(kSkinSelectorHead), kSkinBerserk);
    sim.Step(178);
    EXPECT_TRUE(player->IsSuperModeActive());
    sim.Step(3);
    EXPECT_FALSE(player->IsSuperModeActive());
    EXPECT_FALSE(player->IsSuperEffectRunning());
    EXPECT_EQ(visuals->GetCurrentSkins().at(kSkinSelectorHead), kSkinNormal);
    EXPECT_EQ(hero.GetPools().Get(PoolId::TimedEffect, -1.0f), 0.0f);
}

TEST_F(PlayableCharacterTest, CoinChangesShowTheirDifferenceButNotTheFirstCount)
{
    Entity& hero = Standing(kHero, 20.0f);
    sim.listener.coins = 10;
    sim.Step();
    sim.buffer.Clear();
    sim.Step(2);
    EXPECT_EQ(sim.buffer.Count("SpawnText3DMessage"), 0);
    sim.listener.coins = 13;
    sim.Step(2);
    EXPECT_EQ(sim.buffer.Count("SpawnText3DMessage"), 1);
    EXPECT_EQ(PlayableOf(hero)->GetShownCoins(), 13);
}

TEST_F(PlayableCharacterTest, TheGroundMarkerFollowsTheSetting)
{
    Entity& hero = Standing(kHero, 20.0f);
    // The fixture record names no marker sprite: none is spawned.
    EXPECT_FALSE(PlayableOf(hero)->GetMarkerSprite().IsValid());
    sim->SetShowPlayerMarkers(false);
    sim.Step();
    EXPECT_EQ(sim.buffer.Count("SpawnSprite3DMessage"), 0);
}

TEST_F(PlayableCharacterTest, CarryingAndSuperTravelAsTwoBits)
{
    Entity& hero = Standing(kHero, 20.0f);
    hero.GetPools().Set(PoolId::TimedEffect, 1.0f);
    sim.Step();
    MemoryStream stream(16);
    BitStreamWriter writer(stream);
    PlayableOf(hero)->WriteNetState(writer);
    writer.Flush();
    Entity& other = Standing(kHero, 23.0f);
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BitStreamReader reader(in);
    PlayableOf(other)->ReadNetState(reader);
    EXPECT_TRUE(PlayableOf(other)->IsSuperModeActive());
    EXPECT_FALSE(PlayableOf(other)->IsCarrying());
}

} // namespace
