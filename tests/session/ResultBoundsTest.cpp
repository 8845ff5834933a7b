// What a peer may report for its player is bounded by what the host saw
// that player could gather: its credited kills and every fall elsewhere,
// the coins it saw paid and the combo rewards of the blows it saw, the
// voyage's treasures, the party's wipes, and the host's own steps with the
// player seated (twice over and ten seconds more).
#include "session/states/ResultBounds.h"

#include <gtest/gtest.h>

namespace
{

TEST(ResultBoundsTest, EachStatisticIsBoundByWhatThePlayerCouldHaveGathered)
{
    ResultBounds bounds;
    bounds.CountKill(0);
    bounds.CountKill(0);
    bounds.CountKill(1);
    for (int i = 0; i < 3; ++i)
    {
        bounds.CountFallElsewhere();
    }
    bounds.CountCoins(0, 10);
    bounds.CountCoins(0, -4);
    bounds.CountCoins(1, 7);
    // 5 coins for every 10 blows of a combo: slot 1's 29 blows could pay
    // two rewards, slot 2's 9 none.
    bounds.SetComboRule(5, 10);
    bounds.CountBlows(1, 20);
    bounds.CountBlows(1, 9);
    bounds.CountBlows(1, -5);
    bounds.CountBlows(2, 9);
    // Steps: a second in a level for slot 1 and none for slot 2, however
    // many steps pass with nobody seated.
    for (int64_t step = 0; step < ResultBounds::kStepsPerSecond; ++step)
    {
        bounds.CountStep(1);
    }
    bounds.CountDefeat();
    bounds.CountDefeat();

    struct Case
    {
        const char* what;
        uint32_t slot;
        int32_t statistic;
        int32_t bound;
    };
    const Case cases[] = {
        {"kills credited and falls elsewhere", 0, ResultBounds::kKillsStatistic, 5},
        {"falls elsewhere only", 2, ResultBounds::kKillsStatistic, 3},
        {"coins paid, none taken back, no blows", 0, ResultBounds::kCoinsStatistic, 10},
        {"coins paid and the rewards of the blows seen", 1, ResultBounds::kCoinsStatistic,
         7 + 2 * 5},
        {"blows short of a reward", 2, ResultBounds::kCoinsStatistic, 0},
        {"treasures: the voyage's value", 1, ResultBounds::kTreasuresStatistic, 42},
        {"defeats: the party's wipes", 0, ResultBounds::kDefeatsStatistic, 2},
        {"steps: twice the host's and ten seconds", 1, ResultBounds::kStepsStatistic, 2 * 60 + 600},
        {"steps of a slot never seated", 2, ResultBounds::kStepsStatistic, 600},
        {"another statistic", 0, 6, -1},
        {"no statistic", 0, 0, -1},
        {"a slot out of range", 3, ResultBounds::kKillsStatistic, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(bounds.Bound(c.slot, c.statistic, 42), c.bound) << c.what;
    }

    bounds.Reset();
    for (int32_t statistic = ResultBounds::kKillsStatistic;
         statistic <= ResultBounds::kDefeatsStatistic; ++statistic)
    {
        EXPECT_EQ(bounds.Bound(1, statistic, 0), 0) << statistic;
    }
    EXPECT_EQ(bounds.Bound(1, ResultBounds::kStepsStatistic, 0), 600);
}

} // namespace
