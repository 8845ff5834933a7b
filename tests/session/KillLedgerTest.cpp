// A kill credit counts only for a fall this machine saw of a foe the
// crediting peer held near the credited player, once per fall, whichever of
// the credit and the fall comes first.
#include "session/ingame/KillLedger.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The cases below pin the limit from both sides: a gap of exactly kWait steps between fall and
// credit still counts, one step more is refused.
constexpr uint32_t kWait = KillLedger::kWaitSteps;

// One scripted call on the ledger; `fall` decides whether it becomes AddFall or AddCredit, and so
// how the last two fields are read.
struct Event
{
    bool fall;
    uint32_t step;
    // A fall: its holder and the slots in reach. A credit: its sender and
    // slot.
    uint8_t peer;
    // For a fall this is a bit mask, bit i standing for slot i, so 0b101 puts slots 0 and 2 in
    // reach; for a credit it is a plain slot number.
    uint32_t slotOrReach;
};

Event Fall(uint32_t step, uint8_t holder, uint8_t inReach)
{
    return Event{true, step, holder, inReach};
}
Event Credit(uint32_t step, uint8_t sender, uint32_t slot)
{
    return Event{false, step, sender, slot};
}

TEST(KillLedgerTest, ACreditCountsOnlyForAFallOfTheSendersFoeNearThePlayerOncePerFall)
{
    struct Case
    {
        // Events must be listed in rising step order, since the replay loop never goes back for an
        // earlier one.
        const char* what;
        std::vector<Event> events;
        // Indexed by the credited slot, while `refused` is indexed by the peer that sent the
        // credit: Credit(10, 2, 1) with no fall gives refused {0, 0, 1}. A credit for slot 3
        // appears in neither.
        std::array<int32_t, 3> kills;
        std::array<int32_t, 3> refused;
    };
    const Case cases[] = {
        {"a credit for a fall seen first", {Fall(10, 0, 0b010), Credit(12, 0, 1)}, {0, 1, 0}, {}},
        {"a credit before its fall", {Credit(10, 0, 1), Fall(40, 0, 0b010)}, {0, 1, 0}, {}},
        {"a credit with no fall", {Credit(10, 2, 1)}, {}, {0, 0, 1}},
        {"two credits for one fall",
         {Fall(10, 0, 0b010), Credit(11, 0, 1), Credit(11, 0, 1)},
         {0, 1, 0},
         {1, 0, 0}},
        {"a fall of a foe another peer held",
         {Fall(10, 0, 0b010), Credit(11, 2, 1)},
         {},
         {0, 0, 1}},
        {"a fall far from the player", {Fall(10, 0, 0b001), Credit(11, 0, 1)}, {}, {1, 0, 0}},
        {"a credit exactly the wait after its fall",
         {Fall(10, 0, 0b010), Credit(10 + kWait, 0, 1)},
         {0, 1, 0},
         {}},
        {"a fall exactly the wait after its credit",
         {Credit(10, 0, 1), Fall(10 + kWait, 0, 0b010)},
         {0, 1, 0},
         {}},
        {"a fall long before the credit",
         {Fall(10, 0, 0b010), Credit(10 + kWait + 1, 0, 1)},
         {},
         {1, 0, 0}},
        {"a fall that comes too late",
         {Credit(10, 0, 1), Fall(10 + kWait + 1, 0, 0b010)},
         {},
         {1, 0, 0}},
        {"two falls, two credits, two players",
         {Fall(10, 1, 0b101), Fall(10, 1, 0b101), Credit(12, 1, 0), Credit(12, 1, 2)},
         {1, 0, 1},
         {}},
        {"a slot out of range", {Fall(10, 0, 0b111), Credit(11, 0, 3)}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KillLedger ledger;
        std::array<int32_t, 3> kills{};
        std::array<int32_t, 3> refused{};
        size_t next = 0;
        // Runs well past the last event, at most step 10 + kWait + 1, so that a credit still
        // unmatched has expired and been reported before the totals are compared.
        for (uint32_t step = 0; step < 20 + 3 * kWait; ++step)
        {
            for (; next < c.events.size() && c.events[next].step == step; ++next)
            {
                const Event& e = c.events[next];
                if (e.fall)
                {
                    // The index makes each fall's id distinct, so two falls in one step are two
                    // foes.
                    ledger.AddFall(static_cast<uint16_t>(100 + next), e.peer,
                                   static_cast<uint8_t>(e.slotOrReach), step);
                }
                else
                {
                    ledger.AddCredit(e.peer, e.slotOrReach, step);
                }
            }
            // Match runs after the step's events, and its results are summed because each call
            // reports only its own step.
            std::array<int32_t, 3> dropped{};
            const std::array<int32_t, 3> counted = ledger.Match(step, dropped);
            for (size_t i = 0; i < 3; ++i)
            {
                kills[i] += counted[i];
                refused[i] += dropped[i];
            }
        }
        EXPECT_EQ(kills, c.kills);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(ledger.GetWaitingCredits(), 0u);
    }
}

// A flood of credits is held within a fixed room, the oldest dropped first
// and counted as refused; none of it counts.
TEST(KillLedgerTest, AFloodIsHeldInAFixedRoom)
{
    KillLedger ledger;
    for (int i = 0; i < 12'000; ++i)
    {
        ledger.AddCredit(1, 0, 5);
    }
    EXPECT_EQ(ledger.GetWaitingCredits(), KillLedger::kMaxWaitingCredits);
    std::array<int32_t, 3> refused{};
    EXPECT_EQ(ledger.Match(6, refused), (std::array<int32_t, 3>{}));
    // Credits pushed out by the flood are reported by the next Match, under sender 1.
    EXPECT_EQ(refused[1], 12'000 - static_cast<int32_t>(KillLedger::kMaxWaitingCredits));
    // The credits date from step 5, so they are now kWait + 2 steps old and expire. The same array
    // is passed again: the count expected next is this call's alone, not added to the earlier one.
    EXPECT_EQ(ledger.Match(6 + kWait + 1, refused), (std::array<int32_t, 3>{}));
    EXPECT_EQ(refused[1], static_cast<int32_t>(KillLedger::kMaxWaitingCredits));
    EXPECT_EQ(ledger.GetWaitingCredits(), 0u);
}

} // namespace
