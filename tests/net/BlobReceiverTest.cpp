// BlobReceiver: deltas it cannot apply are refused, and its history stays
// bounded whatever the peer names as a base.
#include "net/BlobReceiver.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/MemoryStream.h"
#include "net/BlobHistory.h"

namespace
{

TEST(BlobReceiverTest, BaseNotHeldAndTamperedDeltasAreRejected)
{
    BlobReceiver receiver;
    // A delta against version 3, which the receiver never held.
    PacketBuffer delta;
    MemoryStream empty(delta.data.data(), 0);
    BitStreamReader emptyReader(empty);
    EXPECT_EQ(receiver.Apply(SequenceNumber(3), SequenceNumber(8), emptyReader),
              BlobReceiver::kRejected);
    EXPECT_EQ(receiver.GetVersion().GetValue(), 0);
    EXPECT_TRUE(receiver.GotUpdate());

    // A delta that would write past 1204 bytes: 20 literal records of 63
    // bytes (1260) and the end record.
    uint8_t bytes[1400] = {};
    MemoryStream out(1400);
    {
        BitStreamWriter writer(out);
        uint8_t run[63] = {};
        for (int i = 0; i < 20; ++i)
        {
            DeltaWriteLiterals(writer, run, 0, 63);
        }
        writer.WriteBits(1, 1);
        writer.WriteBits(0, 6);
        writer.Flush();
    }
    std::copy(out.GetBuffer(), out.GetBuffer() + out.GetLength(), bytes);
    MemoryStream in(static_cast<const uint8_t*>(bytes), out.GetLength());
    BitStreamReader reader(in);
    EXPECT_EQ(receiver.Apply(SequenceNumber(0), SequenceNumber(1), reader),
              BlobReceiver::kRejected);
    EXPECT_EQ(receiver.GetVersion().GetValue(), 0);
    EXPECT_EQ(receiver.GetData().length, 0);
}

// A peer that keeps naming no base gives the receiver nothing to prune by.
TEST(BlobReceiverTest, HistoryStaysBoundedUnderDeltasAgainstNothing)
{
    BlobReceiver receiver;
    size_t largest = 0;
    for (uint16_t target = 1; target <= 1000; ++target)
    {
        MemoryStream out(64);
        {
            BitStreamWriter writer(out);
            DeltaEncode(nullptr, 0, reinterpret_cast<const uint8_t*>(&target), 2, writer);
            writer.Flush();
        }
        MemoryStream in(out.GetBuffer(), out.GetLength());
        BitStreamReader reader(in);
        ASSERT_EQ(receiver.Apply(SequenceNumber(0), SequenceNumber(target), reader),
                  BlobReceiver::kApplied);
        largest = std::max(largest, receiver.GetHistory().GetCount());
    }
    EXPECT_LE(largest, static_cast<size_t>(BlobHistory::kMaxBlobHistory));
    // The newest versions are the ones kept.
    const PacketBuffer* newest = receiver.GetHistory().Find(SequenceNumber(1000));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->length, 2);
    EXPECT_TRUE(
        receiver.GetHistory().Find(SequenceNumber(1000 - BlobHistory::kMaxBlobHistory + 1)));
}

} // namespace
