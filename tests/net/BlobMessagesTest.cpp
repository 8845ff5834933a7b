// The blob update and acknowledgement messages: what they carry, what they
// refuse, and how the largest blob's delta fits one message record.
#include "net/BlobMessages.h"

#include <gtest/gtest.h>

#include "BlobTestData.h"
#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/MemoryStream.h"
#include "net/BlobsManager.h"
#include "net/MessagePacket.h"

namespace
{

using namespace nettest;

// One figure end to end: the longest delta a sender lets out fits a message
// record, and the largest blob it accepts always has a delta that short, even
// against nothing and even when it cannot be compressed.
TEST(BlobMessagesTest, LargestBlobHasADeltaThatFitsAMessage)
{
    constexpr int32_t kLongest = BlobUpdateMessage::kMaxTravellingDelta;
    for (int32_t length : {kLongest, kLongest + 1})
    {
        PacketBuffer delta = Noise(length, 3);
        const MessagePacket record(
            BlobUpdateMessage(3, delta, SequenceNumber(65535), SequenceNumber(1)));
        EXPECT_EQ(record.IsOversized(), length > kLongest) << length;
    }

    auto deltaLength = [](const PacketBuffer& blob)
    {
        MemoryStream out(2048);
        {
            BitStreamWriter writer(out);
            DeltaEncode(nullptr, 0, blob.data.data(), blob.length, writer);
            writer.Flush();
        }
        return out.GetLength();
    };
    EXPECT_LE(deltaLength(Noise(BlobsManager::kMaxBlobSize, 4)), kLongest);
    EXPECT_GT(deltaLength(Noise(BlobsManager::kMaxBlobSize + 1, 4)), kLongest);
}

TEST(BlobMessagesTest, AckCarriesOnlyMaskedVersionsAndUpdateRefusesLongDelta)
{
    BlobAckMessage ack;
    ack.Add(1, SequenceNumber(5));
    ack.Add(6, SequenceNumber(65535));
    ack.Add(9, SequenceNumber(1)); // ignored
    MemoryStream stream(64);
    {
        BitStreamWriter writer(stream);
        ack.Write(writer);
        writer.Flush();
    }
    EXPECT_EQ(stream.GetLength(), 5);
    stream.SetPosition(0);
    BitStreamReader reader(stream);
    BlobAckMessage read;
    ASSERT_TRUE(read.Read(reader));
    EXPECT_EQ(read.GetMask(), 0x42);
    EXPECT_EQ(read.Get(6)->GetValue(), 65535);
    EXPECT_FALSE(read.Get(2));

    // A delta length of 1204 or more refuses the update.
    MemoryStream bad(64);
    {
        BitStreamWriter writer(bad);
        writer.WriteBits(0, 32);
        writer.WriteBits(3, 3);
        writer.WriteBits(1500, 11);
        writer.Flush();
    }
    bad.SetPosition(0);
    BitStreamReader badReader(bad);
    BlobUpdateMessage update;
    EXPECT_FALSE(update.Read(badReader));
}

} // namespace
