// The agreement check the multi-machine tests and tours run: lag, however
// long its source keeps changing, is no disagreement; a value nobody else
// takes is one, once both machines have stepped past the tolerance; the
// machine, the fact and the steps are named.
#include "support/AgreementCheck.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using fjtest::AgreementCheck;
using fjtest::Facts;

constexpr int64_t kTolerance = 10;

// Three machines stepping in lock-step from step 1, each frame's facts given
// by `facts` (machine, step).
struct LockStep
{
    AgreementCheck check{{"Astrid", "Bjorn", "Cecilie"}, kTolerance};
    int64_t step = 0;

    // Steps all three `count` times; the step the check first failed at, or
    // -1.
    template <class Make> int64_t Steps(int64_t count, Make facts)
    {
        for (int64_t i = 0; i < count; ++i)
        {
            ++step;
            for (size_t m = 0; m < 3; ++m)
            {
                check.Observe(m, step, facts(m, step));
            }
            if (!check.Evaluate())
            {
                return step;
            }
        }
        return -1;
    }
};

// Two machines whose one fact, the destination, the test sets step by step.
struct TwoMachines
{
    AgreementCheck check{{"Astrid", "Bjorn"}, kTolerance};

    // Machine `m` holds `value` at its step `step`; true while they agree.
    bool At(size_t m, int64_t step, const char* value)
    {
        check.Set(m, step, "destination", value);
        return check.Evaluate();
    }
};

TEST(AgreementCheckTest, LagIsNoDisagreementButAValueNobodyElseTakesIsOnceItOutlastsTheTolerance)
{
    struct Case
    {
        const char* what;
        // The value machine m holds at step s.
        std::string (*value)(size_t m, int64_t s);
        // The step the check fails at; -1 for never in 200 steps.
        int64_t failsAt;
    };
    const Case cases[] = {
        {"all alike", [](size_t, int64_t) { return std::string("3"); }, -1},
        // The clients follow the host a few steps behind while it counts up
        // every step: never the same value at once, never a disagreement.
        {"clients lag a counter that moves every step",
         [](size_t m, int64_t s) { return std::to_string(m == 0 ? s : s - 4); }, -1},
        // Lagging by just under the tolerance, for ever, still agrees.
        {"a lag of the tolerance less one",
         [](size_t m, int64_t s) { return std::to_string(m == 0 ? s / 7 : (s - 9) / 7); }, -1},
        // From step 50 the third machine alone holds another value: it
        // differs from step 50 on and counts once both have stepped the
        // tolerance past it.
        {"one machine alters a fact",
         [](size_t m, int64_t s) { return std::string(m == 2 && s >= 50 ? "7" : "3"); },
         50 + kTolerance},
        // Altered for less than the tolerance, then back: nothing counts.
        {"a blip shorter than the tolerance",
         [](size_t m, int64_t s)
         { return std::string(m == 2 && s >= 50 && s < 50 + kTolerance - 1 ? "7" : "3"); },
         -1},
        // The host moves on and a client never follows.
        {"a client that never follows",
         [](size_t m, int64_t s) { return std::string(m == 1 || s < 30 ? "old" : "new"); },
         30 + kTolerance},
        // A fact that one machine does not name is compared with no one.
        {"a fact one machine does not name",
         [](size_t m, int64_t) { return std::string(m == 1 ? "" : "level"); }, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LockStep run;
        const int64_t failed = run.Steps(200,
                                         [&](size_t m, int64_t s)
                                         {
                                             Facts facts;
                                             facts["fact"] = c.value(m, s);
                                             return facts;
                                         });
        EXPECT_EQ(failed, c.failsAt) << run.check.Failure();
    }
}

TEST(AgreementCheckTest, TheFailureNamesTheOddMachineTheFactBothValuesAndTheSteps)
{
    LockStep run;
    const int64_t failed = run.Steps(100,
                                     [](size_t m, int64_t s)
                                     {
                                         Facts facts;
                                         facts["level 4 slot 1 life"] =
                                             m == 2 && s >= 40 ? "missing" : "alive";
                                         facts["slot 0 coins"] = "12";
                                         return facts;
                                     });
    ASSERT_EQ(failed, 40 + kTolerance);
    EXPECT_EQ(run.check.FailedMachine(), 2);
    EXPECT_EQ(run.check.Failure(),
              "Cecilie (machine 2) disagrees on \"level 4 slot 1 life\" at its step 50: Astrid "
              "holds \"alive\"; Bjorn holds \"alive\"; Cecilie holds \"missing\"; they differ "
              "since step 40 of Cecilie (step 40 of Astrid)");
}

// A machine that stalls (a loaded machine, a level loading) takes no steps
// and so cannot have heard the news: the tolerance runs on each machine's
// own steps, and a stalled copy is judged only once it has stepped on.
TEST(AgreementCheckTest, AMachineThatStallsIsJudgedByItsOwnSteps)
{
    TwoMachines two;
    ASSERT_TRUE(two.At(0, 1, "shore"));
    ASSERT_TRUE(two.At(1, 1, "shore"));
    // The host sails on and plays a hundred steps while Bjorn stalls.
    for (int64_t step = 2; step <= 100; ++step)
    {
        ASSERT_TRUE(two.At(0, step, "ruin")) << step;
    }
    // Bjorn steps again and hears of it within the tolerance.
    for (int64_t step = 2; step < 2 + kTolerance - 1; ++step)
    {
        ASSERT_TRUE(two.At(1, step, "shore")) << step;
    }
    EXPECT_TRUE(two.At(1, 2 + kTolerance, "ruin"));
    EXPECT_EQ(two.check.OpenDisagreements(), 0u);
    // Had it not, it would have counted once it had stepped the tolerance.
    for (int64_t step = 101; step < 200; ++step)
    {
        ASSERT_TRUE(two.At(0, step, "home")) << step;
    }
    bool agreed = true;
    for (int64_t step = 2 + kTolerance; agreed && step < 2 + 3 * kTolerance; ++step)
    {
        agreed = two.At(1, step, "ruin");
    }
    EXPECT_FALSE(agreed);
    EXPECT_EQ(two.check.FailedMachine(), 1);
}

// The news of a change leaves its machine only with that machine's next
// step: a source that stalls just after its change (a loaded machine) has
// its peer judged only by the steps the peer took once the source stepped
// on, however many it took meanwhile, and however fast the source then
// catches up.
TEST(AgreementCheckTest, APeerIsJudgedFromTheStepAfterTheSourcesChangeOn)
{
    struct Case
    {
        const char* what;
        // Bjorn's own steps, once Astrid steps on, before he follows; -1:
        // never.
        int64_t follows;
        bool fails;
    };
    for (const Case& c : {Case{"follows at once", 1, false},
                          Case{"follows within the tolerance", kTolerance / 2, false},
                          Case{"never follows", -1, true}})
    {
        SCOPED_TRACE(c.what);
        TwoMachines two;
        ASSERT_TRUE(two.At(0, 1, "ruin"));
        ASSERT_TRUE(two.At(1, 1, "ruin"));
        // Astrid sails home and stalls at once; Bjorn plays on for ten times
        // the tolerance, while nothing could have left Astrid.
        ASSERT_TRUE(two.At(0, 2, "home"));
        for (int64_t step = 2; step <= 10 * kTolerance; ++step)
        {
            ASSERT_TRUE(two.At(1, step, "ruin")) << step;
        }
        // Astrid steps on, catching up three steps to each of Bjorn's.
        bool agreed = true;
        int64_t judged = -1;
        int64_t astrid = 2;
        for (int64_t i = 1; agreed && i <= 3 * kTolerance; ++i)
        {
            for (int k = 0; agreed && k < 3; ++k)
            {
                agreed = two.At(0, ++astrid, "home");
            }
            agreed = agreed && two.At(1, 10 * kTolerance + i,
                                      c.follows >= 0 && i >= c.follows ? "home" : "ruin");
            judged = agreed ? judged : i;
        }
        EXPECT_EQ(agreed, !c.fails) << two.check.Failure();
        if (c.fails)
        {
            EXPECT_EQ(judged, kTolerance - 1);
            EXPECT_EQ(two.check.FailedMachine(), 1);
        }
    }
}

// The news may come from a third machine: both clients copy the host's
// count, and one client's copy is no news the other could have had while the
// host, which sends it, stalled. A pair is judged once every machine in the
// session has stepped the tolerance since they began to differ.
TEST(AgreementCheckTest, TwoCopiesAreJudgedOnlyOnceTheirSourceSteppedToo)
{
    for (const bool follows : {true, false})
    {
        SCOPED_TRACE(follows ? "Bjorn follows once the host steps on" : "Bjorn never follows");
        AgreementCheck check({"Astrid", "Bjorn", "Cecilie"}, kTolerance);
        const auto at = [&](size_t m, int64_t step, const char* value)
        {
            check.Set(m, step, "slot 0 coins", value);
            return check.Evaluate();
        };
        for (size_t m = 0; m < 3; ++m)
        {
            ASSERT_TRUE(at(m, 1, "2"));
        }
        // The host counts a coin and stalls; Cecilie has the news, Bjorn,
        // whose copy of it was lost, plays on with her for ten times the
        // tolerance.
        ASSERT_TRUE(at(0, 2, "3"));
        ASSERT_TRUE(at(2, 2, "3"));
        for (int64_t step = 2; step <= 10 * kTolerance; ++step)
        {
            ASSERT_TRUE(at(1, step, "2")) << step;
            ASSERT_TRUE(at(2, step + 1, "3")) << step;
        }
        // The host steps on with them.
        bool agreed = true;
        int64_t judged = -1;
        for (int64_t i = 1; agreed && i <= 3 * kTolerance; ++i)
        {
            agreed = at(0, 2 + i, "3") && at(2, 10 * kTolerance + 1 + i, "3") &&
                     at(1, 10 * kTolerance + i, follows && i >= kTolerance / 2 ? "3" : "2");
            judged = agreed ? judged : i;
        }
        EXPECT_EQ(agreed, follows) << check.Failure();
        if (!follows)
        {
            EXPECT_EQ(judged, kTolerance);
            EXPECT_EQ(check.FailedMachine(), 1);
        }
    }
}

// A boss's health band comes from the host alone. A client that stalls just
// as the host's band falls (a loaded machine descheduled for the crab's four
// seconds) is judged only by the steps it takes once it runs again, however
// far the host and the other client stepped meanwhile; one that runs again
// and keeps its old band past the tolerance is named.
TEST(AgreementCheckTest, AClientThatStallsAsTheHostsBandFallsIsJudgedByItsOwnStepsOn)
{
    for (const bool follows : {true, false})
    {
        SCOPED_TRACE(follows ? "Bjorn follows once he runs again" : "Bjorn keeps his old band");
        AgreementCheck check({"Astrid", "Bjorn", "Cecilie"}, kTolerance);
        const std::string band = "level 3 boss 16400 health";
        const auto at = [&](size_t m, int64_t step, const char* value)
        {
            check.Set(m, step, band, value);
            return check.Evaluate();
        };
        for (size_t m = 0; m < 3; ++m)
        {
            ASSERT_TRUE(at(m, 1, "6"));
        }
        // The host's band falls; Cecilie has it a step later; Bjorn stalls
        // at step 1 while both play on for the crab's four seconds.
        for (int64_t step = 2; step <= 240; ++step)
        {
            ASSERT_TRUE(at(0, step, "5")) << step;
            ASSERT_TRUE(at(2, step, step > 2 ? "5" : "6")) << step;
        }
        // Bjorn runs again, catching up three steps to each of theirs.
        bool agreed = true;
        int64_t judged = -1;
        int64_t bjorn = 1;
        for (int64_t i = 1; agreed && i <= 3 * kTolerance; ++i)
        {
            agreed = at(0, 240 + i, "5") && at(2, 240 + i, "5");
            for (int k = 0; agreed && k < 3; ++k)
            {
                ++bjorn;
                agreed = at(1, bjorn, follows && bjorn > 2 ? "5" : "6");
                judged = agreed ? judged : bjorn;
            }
        }
        EXPECT_EQ(agreed, follows) << check.Failure();
        if (!follows)
        {
            EXPECT_EQ(judged, 1 + kTolerance);
            EXPECT_EQ(check.FailedMachine(), 1);
        }
    }
}

// A machine that leaves the session takes its facts with it.
TEST(AgreementCheckTest, AMachineThatLeavesIsComparedNoMore)
{
    LockStep run;
    bool left = false;
    const auto facts = [&](size_t m, int64_t)
    {
        Facts held;
        if (!(left && m == 1))
        {
            held["slot 1 coins"] = m == 1 ? "99" : "4";
        }
        return held;
    };
    ASSERT_EQ(run.Steps(kTolerance - 2, facts), -1);
    left = true;
    run.check.Forget(1);
    EXPECT_EQ(run.Steps(5 * kTolerance, facts), -1) << run.check.Failure();
}

} // namespace
