// What a peer may report for its player is bounded by what the host saw
// that player could gather: its credited kills and every fall elsewhere,
// the coins it saw paid and the combo rewards the player's steps could
// hold, the voyage's treasures.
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
    // One second in a level for slot 1: at most 30 blows, 3 rewards of 5.
    bounds.SetComboRule(5, 10);
    for (int64_t step = 0; step < ResultBounds::kStepsPerSecond; ++step)
    {
        bounds.CountStep(1);
    }
    // A step more rounds the blows up: one more reward.
    bounds.CountStep(2);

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
        {"coins paid, none taken back, no steps", 0, ResultBounds::kCoinsStatistic, 10},
        {"coins paid and a second's combos", 1, ResultBounds::kCoinsStatistic, 7 + 15},
        {"a step's blows round up to a reward", 2, ResultBounds::kCoinsStatistic, 5},
        {"treasures: the voyage's value", 1, ResultBounds::kTreasuresStatistic, 42},
        {"another statistic", 0, 4, -1},
        {"a slot out of range", 3, ResultBounds::kKillsStatistic, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(bounds.Bound(c.slot, c.statistic, 42), c.bound) << c.what;
    }

    bounds.Reset();
    EXPECT_EQ(bounds.Bound(0, ResultBounds::kKillsStatistic, 0), 0);
    EXPECT_EQ(bounds.Bound(1, ResultBounds::kCoinsStatistic, 0), 0);
}

} // namespace
