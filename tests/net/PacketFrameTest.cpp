/*
 * Checks that BuildFrame wraps a payload with four extra bytes and that OpenFrame gives the
 * payload back or names the reason for refusing it.
 */
#include "net/PacketFrame.h"

#include <gtest/gtest.h>

using namespace packetframe;

TEST(PacketFrameTest, BuildsAndOpensFramesAndRefusesDamage)
{
    PacketBuffer payload;
    payload.data[0] = kConnectRequest;
    payload.length = 1;
    PacketBuffer frame;
    ASSERT_TRUE(BuildFrame(payload, frame));
    EXPECT_EQ(frame.length, 5);
    PacketBuffer opened;
    EXPECT_EQ(OpenFrame(frame, opened), OpenResult::kOk);
    EXPECT_EQ(opened.length, 1);
    EXPECT_EQ(opened.data[0], kConnectRequest);

    // Flips one bit in the first and then in the last byte of the five-byte frame; damage at
    // either end must be noticed.
    for (int32_t byte : {0, 4})
    {
        PacketBuffer damaged = frame;
        damaged.data[byte] ^= 0x10;
        EXPECT_EQ(OpenFrame(damaged, opened), OpenResult::kCrcMismatch) << byte;
    }
    // Four bytes leave no room for a payload, and the length is reported in preference to a
    // checksum mismatch.
    PacketBuffer shortFrame = frame;
    shortFrame.length = 4;
    EXPECT_EQ(OpenFrame(shortFrame, opened), OpenResult::kTooShort);
}

TEST(PacketFrameTest, PayloadSizeLimits)
{
    PacketBuffer payload;
    PacketBuffer frame;
    // 1200 is the largest payload accepted, giving 1200 + 4 = 1204; an empty payload is refused
    // like an oversized one.
    payload.length = 1200;
    ASSERT_TRUE(BuildFrame(payload, frame));
    EXPECT_EQ(frame.length, 1204);
    payload.length = 1201;
    EXPECT_FALSE(BuildFrame(payload, frame));
    payload.length = 0;
    EXPECT_FALSE(BuildFrame(payload, frame));
}
