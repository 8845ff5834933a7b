// The in-process transport's faults: duplication and jitter (which reorders)
// beside loss and lag, all repeatable for one seed.
#include "platform/online/InProcessTransport.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestClock.h"

namespace
{
using namespace online;

constexpr uint64_t kFrom = 1;
constexpr uint64_t kTo = 2;

class InProcessTransportTest : public ::testing::Test
{
protected:
    // Only the receiver is attached; the tests don't collect anything for the sender.
    InProcessTransportTest() { transport.Attach(kTo); }

    void Send(uint32_t number)
    {
        // The payload is the number's own bytes in memory order, which Take copies back into a
        // number of the same size.
        transport.Send(kFrom, kTo, reinterpret_cast<const uint8_t*>(&number), sizeof(number));
    }
    // Numbers that have arrived by now, in arrival order.
    std::vector<uint32_t> Take()
    {
        std::vector<PeerTransport::Datagram> arrived;
        // Datagrams handed out here don't come back at the next call. Run depends on this, as it
        // takes every millisecond and counts copies.
        transport.TakeArrived(kTo, arrived);
        std::vector<uint32_t> numbers;
        for (const auto& datagram : arrived)
        {
            uint32_t number = 0;
            EXPECT_EQ(datagram.bytes.size(), sizeof(number));
            std::copy(datagram.bytes.begin(), datagram.bytes.end(),
                      reinterpret_cast<uint8_t*>(&number));
            numbers.push_back(number);
        }
        return numbers;
    }

    // Sends `count` numbered datagrams one millisecond apart and collects
    // every arrival, with the time it was taken.
    struct Arrival
    {
        uint32_t number;
        uint64_t sentAt;
        uint64_t takenAt;
    };
    // Can be called repeatedly on one transport: numbering restarts at 0 and the closing wait
    // leaves nothing under way for the next run.
    std::vector<Arrival> Run(const PacketFaults& faults, uint32_t count)
    {
        // Setting the faults also restarts the random sequence from the seed, which the repeat
        // check below needs.
        transport.SetFaults(faults);
        const uint64_t start = clock.Now();
        std::vector<Arrival> arrivals;
        auto collect = [&]
        {
            for (uint32_t number : Take())
            {
                // The send time follows from the number, because the clock moves 1000 microseconds
                // after each send: number 3 left at start + 3000.
                arrivals.push_back({number, start + number * 1000, clock.Now()});
            }
        };
        for (uint32_t i = 0; i < count; ++i)
        {
            Send(i);
            collect();
            clock.Advance(1000);
        }
        // Two more seconds of clock time let the last datagrams arrive; the longest delay used
        // with this helper is 250 + 100 ms.
        for (int i = 0; i < 2000; ++i)
        {
            collect();
            clock.Advance(1000);
        }
        return arrivals;
    }

    // Declared before the transport, so it is built first and destroyed last.
    fjtest::TestClock clock;
    InProcessTransport transport;
};

TEST_F(InProcessTransportTest, DuplicationJitterAndLossAreBoundedAndRepeatable)
{
    PacketFaults faults;
    faults.lossRate = 0.25f;
    faults.duplicateRate = 0.25f;
    faults.lagMicroseconds = 250'000;
    faults.jitterMicroseconds = 100'000;
    faults.seed = 9;
    constexpr uint32_t kCount = 2000;
    const std::vector<Arrival> arrivals = Run(faults, kCount);

    std::map<uint32_t, int> copies;
    bool reordered = false;
    for (size_t i = 0; i < arrivals.size(); ++i)
    {
        const Arrival& a = arrivals[i];
        ++copies[a.number];
        // Never before the lag, never after lag + jitter (taken each 1 ms).
        EXPECT_GE(a.takenAt, a.sentAt + faults.lagMicroseconds);
        EXPECT_LE(a.takenAt, a.sentAt + faults.lagMicroseconds + faults.jitterMicroseconds + 1000);
        // A second copy right behind the first has an equal number and doesn't count as
        // reordering.
        reordered = reordered || (i > 0 && a.number < arrivals[i - 1].number);
    }
    EXPECT_TRUE(reordered);
    size_t twice = 0;
    for (const auto& [number, count] : copies)
    {
        EXPECT_LE(count, 2);
        twice += count == 2;
    }
    // About three in four arrive, and about a quarter of those twice.
    EXPECT_GT(copies.size(), kCount * 65 / 100);
    // Of 2000 sent, about 1500 should arrive; the bounds allow 1301 to 1699, leaving room for
    // chance.
    EXPECT_LT(copies.size(), kCount * 85 / 100);
    EXPECT_GT(twice, copies.size() * 18 / 100);
    EXPECT_LT(twice, copies.size() * 32 / 100);
    EXPECT_EQ(transport.GetSentCount(), kCount);
    // Loss is counted per datagram, not per copy, so sent minus lost gives the distinct numbers
    // that arrived.
    EXPECT_EQ(transport.GetSentCount() - transport.GetLostCount(), copies.size());
    EXPECT_EQ(transport.GetDuplicatedCount(), twice);
    EXPECT_EQ(arrivals.size(), copies.size() + twice);

    // The same seed gives the same arrivals; another seed other ones.
    auto numbers = [](const std::vector<Arrival>& list)
    {
        // Only the numbers are compared, because the clock has moved on and the times differ
        // between runs.
        std::vector<uint32_t> out;
        for (const Arrival& a : list)
        {
            out.push_back(a.number);
        }
        return out;
    };
    EXPECT_EQ(numbers(Run(faults, kCount)), numbers(arrivals));
    faults.seed = 10;
    EXPECT_NE(numbers(Run(faults, kCount)), numbers(arrivals));
}

TEST_F(InProcessTransportTest, WithoutJitterTheOrderSentHoldsEvenWhenTheLagShrinks)
{
    transport.SetFaults(PacketFaults{0.0f, 50'000, 1});
    Send(1);
    transport.SetFaults(PacketFaults{0.0f, 10'000, 1});
    Send(2);
    clock.Advance(10'000);
    // The second datagram's own 10 ms are over, but it waits behind the first, which is due at 50
    // ms.
    EXPECT_TRUE(Take().empty());
    clock.Advance(40'000);
    EXPECT_EQ(Take(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(InProcessTransportTest, OutOfRangeSettingsAreCut)
{
    PacketFaults faults;
    faults.lossRate = -1.0f;
    faults.duplicateRate = 7.0f; // every datagram twice
    // Cut to the largest jitter allowed, so advancing the clock by that much brings in both
    // copies.
    faults.jitterMicroseconds = UINT64_MAX;
    transport.SetFaults(faults);
    Send(5);
    clock.Advance(InProcessTransport::kMaxJitterMicroseconds);
    EXPECT_EQ(Take(), (std::vector<uint32_t>{5, 5}));
    // The negative loss rate acts as zero.
    EXPECT_EQ(transport.GetLostCount(), 0u);
}

} // namespace
