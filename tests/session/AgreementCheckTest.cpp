// The agreement check the multi-machine tests and tours run: lag within the
// tolerance, however often its source changes, is no disagreement; a value
// the reference left (or never held) is one once it outlasts the tolerance,
// a missing fact included; a copy stuck while its source flickers back to it
// is one; a difference that begins at the end is judged once the run waits
// the tolerance out, and a machine that leaves is judged on what it held;
// the failure names the machine that differs and its reference.
#include "support/AgreementCheck.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using fjtest::AgreementCheck;
using fjtest::Authority;
using fjtest::Facts;
using fjtest::Held;
using fjtest::Place;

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
    // The end of a run: steps on past the tolerance and while a difference is
    // younger than it, then judges what is open. The step it failed at, or -1.
    template <class Make> int64_t Finish(Make facts)
    {
        int64_t failed = Steps(kTolerance, facts);
        for (int64_t i = 0; failed < 0 && i < 10 * kTolerance && check.Settling(); ++i)
        {
            failed = Steps(1, facts);
        }
        return failed >= 0 ? failed : (check.Finish() ? -1 : step);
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

// Every machine names the voyage, so that each stays in the session whatever
// it does with the fact under test.
Facts InSession(const std::string& fact, const Held& held)
{
    Facts facts;
    facts["voyage"] = "shore";
    if (!held.value.empty())
    {
        facts[fact] = held;
    }
    return facts;
}

TEST(AgreementCheckTest, LagIsNoDisagreementButAValueTheReferenceLeftIsOnceItOutlastsTheTolerance)
{
    struct Case
    {
        const char* what;
        // What machine m holds at step s.
        Held (*value)(size_t m, int64_t s);
        // The step the check fails at; -1 for never in 200 steps.
        int64_t failsAt;
    };
    const Case cases[] = {
        {"all alike", [](size_t, int64_t) { return Held("3"); }, -1},
        // The clients follow the host a few steps behind while it counts up
        // every step: never the same value at once, never a disagreement.
        {"clients lag a counter that moves every step",
         [](size_t m, int64_t s) { return Held(std::to_string(m == 0 ? s : s - 4)); }, -1},
        // Lagging by just under the tolerance, for ever, still agrees.
        {"a lag of the tolerance less one",
         [](size_t m, int64_t s) { return Held(std::to_string(m == 0 ? s / 7 : (s - 9) / 7)); },
         -1},
        // From step 50 the third machine alone holds another value: it
        // differs from the host's from step 50 on and fails once both have
        // stepped the tolerance past the host's step after it.
        {"one machine alters a fact",
         [](size_t m, int64_t s) { return Held(m == 2 && s >= 50 ? "7" : "3"); }, 51 + kTolerance},
        // Altered for less than the tolerance, then back: nothing counts.
        {"a blip shorter than the tolerance",
         [](size_t m, int64_t s)
         { return Held(m == 2 && s >= 50 && s < 50 + kTolerance ? "7" : "3"); },
         -1},
        // The host moves on and a client never follows.
        {"a client that never follows",
         [](size_t m, int64_t s) { return Held(m == 1 || s < 30 ? "old" : "new"); },
         31 + kTolerance},
        // A fact one machine stops naming holds "missing" there.
        {"a fact one machine stops naming",
         [](size_t m, int64_t s) { return Held(m == 2 && s >= 50 ? "" : "boss"); },
         51 + kTolerance},
        // A fact only a client names: the host holds it missing.
        {"a fact only a client names", [](size_t m, int64_t) { return Held(m == 1 ? "boss" : ""); },
         2 + kTolerance},
        // A fact the host's source removes and a client keeps.
        {"a client that keeps what the host removed",
         [](size_t m, int64_t s) { return Held(m == 0 && s >= 60 ? "" : "boss"); },
         61 + kTolerance},
        // A machine that cannot tell agrees with any value.
        {"a machine that cannot tell",
         [](size_t m, int64_t) { return Held(m == 1 ? fjtest::kUnknown : "boss"); }, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LockStep run;
        const int64_t failed =
            run.Steps(200, [&](size_t m, int64_t s) { return InSession("fact", c.value(m, s)); });
        EXPECT_EQ(failed, c.failsAt) << run.check.Failure();
    }
}

// A fact inside a place (a level) a machine is out of is not judged there,
// nor is the place itself; inside a place it is in, a missing fact is.
TEST(AgreementCheckTest, AMachineOutOfAPlaceIsNotJudgedOnWhatItHoldsButAMissingThingInsideItIs)
{
    struct Case
    {
        const char* what;
        // Whether the client is in level 4 at step s, and names its boss.
        bool (*inLevel)(int64_t s);
        bool (*namesBoss)(int64_t s);
        int64_t failsAt;
    };
    const Case cases[] = {
        {"a client still loading the level", [](int64_t s) { return s >= 100; },
         [](int64_t s) { return s >= 100; }, -1},
        {"a client that left the level", [](int64_t s) { return s < 50; },
         [](int64_t s) { return s < 50; }, -1},
        {"a client in the level without its boss", [](int64_t) { return true; },
         [](int64_t s) { return s < 50; }, 51 + kTolerance},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LockStep run;
        const int64_t failed = run.Steps(200,
                                         [&](size_t m, int64_t s)
                                         {
                                             Facts facts;
                                             facts["voyage"] = "shore";
                                             if (m != 1 || c.inLevel(s))
                                             {
                                                 facts["level 4"] = Place("here");
                                             }
                                             if (m != 1 || c.namesBoss(s))
                                             {
                                                 facts["level 4 boss 9 health"] = "511";
                                             }
                                             return facts;
                                         });
        EXPECT_EQ(failed, c.failsAt) << run.check.Failure();
        if (c.failsAt >= 0)
        {
            EXPECT_EQ(run.check.FailedMachine(), 1);
            EXPECT_NE(run.check.Failure().find("\"level 4 boss 9 health\""), std::string::npos)
                << run.check.Failure();
            EXPECT_NE(run.check.Failure().find("Bjorn \"missing\""), std::string::npos)
                << run.check.Failure();
        }
    }
}

// The reference is the machine that holds the authority over the fact, else
// the host: when both clients share a receiving fault the first client is
// named against the host, which holds the right value, never the host; a
// slot's coins are judged against the slot's own machine.
TEST(AgreementCheckTest, TheFailureNamesTheMachineThatDiffersFromTheReference)
{
    {
        LockStep run;
        const int64_t failed = run.Steps(100,
                                         [](size_t m, int64_t s)
                                         {
                                             Facts facts;
                                             facts["level 41 boss 5 health"] =
                                                 m == 0 ? Authority(s >= 40 ? "8" : "9") : "9";
                                             return facts;
                                         });
        ASSERT_EQ(failed, 41 + kTolerance);
        EXPECT_EQ(run.check.FailedMachine(), 1);
        EXPECT_EQ(run.check.Failure(),
                  "Bjorn (machine 1) differs from Astrid (machine 0), which holds the authority "
                  "over \"level 41 boss 5 health\" at its step 51: Astrid holds \"8\", Bjorn "
                  "\"9\"; Cecilie \"9\"; stale since step 40 of Astrid (they differ since its "
                  "step 40, step 40 of Bjorn)");
    }
    {
        // Cecilie's slot: her count is the one the others must copy.
        LockStep run;
        const int64_t failed = run.Steps(100,
                                         [](size_t m, int64_t s)
                                         {
                                             Facts facts;
                                             facts["slot 2 coins"] =
                                                 m == 2 ? Authority(s >= 20 ? "13" : "12") : "12";
                                             return facts;
                                         });
        ASSERT_EQ(failed, 21 + kTolerance);
        EXPECT_EQ(run.check.FailedMachine(), 0);
        EXPECT_EQ(run.check.Failure().rfind("Astrid (machine 0) differs from Cecilie (machine 2), "
                                            "which holds the authority over \"slot 2 coins\"",
                                            0),
                  0u)
            << run.check.Failure();
    }
    {
        // The slot's machine names its coins only after the host did: what
        // it was judged on before it held the authority is over, and it is
        // not judged on it as it leaves.
        LockStep run;
        bool left = false;
        const auto facts = [&](size_t m, int64_t s)
        {
            Facts held;
            held["voyage"] = "shore";
            if (m != 1 || s >= 5)
            {
                held["slot 1 coins"] = m == 1 ? Authority("0") : Held("0");
            }
            if (left && m == 1)
            {
                held.clear();
            }
            return held;
        };
        EXPECT_EQ(run.Steps(100, facts), -1) << run.check.Failure();
        EXPECT_EQ(run.check.OpenDisagreements(), 0u);
        left = true;
        EXPECT_EQ(run.Steps(1, facts), -1) << run.check.Failure();
    }
    {
        // Nobody marks it: the host is the reference.
        LockStep run;
        const int64_t failed = run.Steps(100,
                                         [](size_t m, int64_t s)
                                         {
                                             Facts facts;
                                             facts["voyage progress"] =
                                                 m == 0 && s >= 5 ? "2" : "1";
                                             return facts;
                                         });
        ASSERT_EQ(failed, 6 + kTolerance);
        EXPECT_EQ(run.check.Failure().rfind(
                      "Bjorn (machine 1) differs from Astrid (machine 0), the host, on \"voyage "
                      "progress\"",
                      0),
                  0u)
            << run.check.Failure();
    }
}

// A copy stuck on one value while its source flips away from it and back is
// judged by how long each time away lasts: longer than the tolerance fails
// (the source back on the copy's value within 108 steps no longer covers
// it), a copy that follows the flips within the tolerance agrees, and flips
// faster than the tolerance cannot be told from lag.
TEST(AgreementCheckTest, ACopyStuckWhileItsSourceFlickersIsJudgedByEachTimeAway)
{
    struct Case
    {
        const char* what;
        // Steps the source holds each value; the copy's lag (-1: stuck).
        int64_t flip;
        int64_t lag;
        int64_t failsAt;
    };
    const Case cases[] = {
        {"stuck, the source away for 40 steps at a time", 40, -1, 41 + kTolerance},
        {"following 5 steps behind", 40, 5, -1},
        {"stuck, the source away for less than the tolerance", kTolerance - 2, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LockStep run;
        const auto source = [&](int64_t s) { return (s / c.flip) % 2 == 0 ? "7" : "8"; };
        const int64_t failed =
            run.Steps(600,
                      [&](size_t m, int64_t s)
                      {
                          Facts facts;
                          facts["level 1 boss 2 phase"] =
                              m == 0 ? Held(source(s)) : Held(c.lag < 0 ? "7" : source(s - c.lag));
                          return facts;
                      });
        EXPECT_EQ(failed, c.failsAt) << run.check.Failure();
    }
}

// A difference that begins within the tolerance of a run's last step passes
// the last Evaluate; the run's end waits the tolerance out and judges what is
// still open. A lag that closes meanwhile passes.
TEST(AgreementCheckTest, TheEndOfARunIsJudgedOnceTheToleranceIsWaitedOut)
{
    for (const bool follows : {true, false})
    {
        SCOPED_TRACE(follows ? "the client follows the last change" : "the client never does");
        LockStep run;
        bool changed = false;
        const auto facts = [&](size_t m, int64_t s)
        {
            Facts held;
            // The boss's last step of health, three steps before the end.
            const bool seen = m == 0 || (follows && s >= 99);
            held["level 1 boss 2 health"] = changed && seen ? "0" : "1";
            return held;
        };
        ASSERT_EQ(run.Steps(97, facts), -1);
        changed = true;
        ASSERT_EQ(run.Steps(3, facts), -1) << run.check.Failure();
        EXPECT_EQ(run.check.OpenDisagreements(), follows ? 0u : 2u);
        EXPECT_EQ(run.Finish(facts), follows ? -1 : 99 + kTolerance) << run.check.Failure();
    }
}

// A machine that leaves is judged on what it held last, as it stands when it
// goes: a copy stale past the tolerance as it leaves fails, even in the step
// it leaves in; one a few steps behind, or one that stalled before it left
// (it had no step to take the news in), passes; once gone its facts count no
// more.
TEST(AgreementCheckTest, AMachineThatLeavesIsJudgedOnWhatItHeldLast)
{
    struct Case
    {
        const char* what;
        // Bjorn's last step (he stalls after it), and the step of the host's
        // at which he leaves, right after his last facts; the host's count
        // changes at step 20.
        int64_t lastStep;
        int64_t leavesAt;
        bool fails;
    };
    for (const Case& c : {Case{"leaves a step behind", 21, 21, false},
                          Case{"leaves stale within the tolerance", 30, 30, false},
                          Case{"leaves stale past the tolerance", 31, 31, true},
                          Case{"stalls behind, then leaves", 22, 40, false}})
    {
        SCOPED_TRACE(c.what);
        AgreementCheck check({"Astrid", "Bjorn"}, kTolerance);
        bool failed = false;
        for (int64_t s = 1; s <= 100 && !failed; ++s)
        {
            check.Observe(0, s, InSession("slot 0 coins", s >= 20 ? "5" : "4"));
            if (s <= c.lastStep)
            {
                check.Observe(1, s, InSession("slot 0 coins", "4"));
            }
            if (s == c.leavesAt)
            {
                check.Leave(1);
            }
            failed = !check.Evaluate();
        }
        EXPECT_EQ(failed, c.fails) << check.Failure();
        if (c.fails)
        {
            EXPECT_EQ(check.FailedMachine(), 1);
        }
    }
    // Gone, it holds back no judgement and is judged no more.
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
    EXPECT_EQ(run.Steps(5 * kTolerance, facts), -1) << run.check.Failure();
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
            EXPECT_EQ(judged, kTolerance);
            EXPECT_EQ(two.check.FailedMachine(), 1);
        }
    }
}

// The news may come by way of the host's stall: both clients copy the host's
// count, one has it before the host stalls, the other not. The copy that
// lacks it is judged once the host, which sends it, has stepped on too.
TEST(AgreementCheckTest, ACopyIsJudgedOnlyOnceItsSourceSteppedToo)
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

// A boss's health comes from the host alone. A client that stalls just as
// the host's value falls (a loaded machine descheduled for the crab's four
// seconds) is judged only by the steps it takes once it runs again, however
// far the host and the other client stepped meanwhile; one that runs again
// and keeps its old value past the tolerance is named.
TEST(AgreementCheckTest, AClientThatStallsAsTheHostsHealthFallsIsJudgedByItsOwnStepsOn)
{
    for (const bool follows : {true, false})
    {
        SCOPED_TRACE(follows ? "Bjorn follows once he runs again" : "Bjorn keeps his old value");
        AgreementCheck check({"Astrid", "Bjorn", "Cecilie"}, kTolerance);
        const std::string health = "level 3 boss 16400 health";
        const auto at = [&](size_t m, int64_t step, const char* value)
        {
            check.Set(m, step, health, m == 0 ? Authority(value) : Held(value));
            return check.Evaluate();
        };
        for (size_t m = 0; m < 3; ++m)
        {
            ASSERT_TRUE(at(m, 1, "600"));
        }
        // The host's value falls; Cecilie has it a step later; Bjorn stalls
        // at step 1 while both play on for the crab's four seconds.
        for (int64_t step = 2; step <= 240; ++step)
        {
            ASSERT_TRUE(at(0, step, "512")) << step;
            ASSERT_TRUE(at(2, step, step > 2 ? "512" : "600")) << step;
        }
        // Bjorn runs again, catching up three steps to each of theirs.
        bool agreed = true;
        int64_t judged = -1;
        int64_t bjorn = 1;
        for (int64_t i = 1; agreed && i <= 3 * kTolerance; ++i)
        {
            agreed = at(0, 240 + i, "512") && at(2, 240 + i, "512");
            for (int k = 0; agreed && k < 3; ++k)
            {
                ++bjorn;
                agreed = at(1, bjorn, follows && bjorn > 2 ? "512" : "600");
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

} // namespace
