#include "net/PeerId.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"

namespace
{

// High half: universe in bits 24-31, account type 20-23, instance 0-19.
PeerId Make(uint32_t account, uint32_t instance, uint32_t type, uint32_t universe)
{
    return PeerId(account, (universe << 24) | (type << 20) | instance);
}

TEST(PeerIdTest, Validity)
{
    const struct
    {
        PeerId id;
        bool valid;
    } cases[] = {
        {PeerId(), false},
        {Make(1234, 1, 1, 1), true},
        {Make(1234, 4, 1, 1), true},
        {Make(1234, 5, 1, 1), false}, // individual: instance at most 4
        {Make(0, 1, 1, 1), false},    // individual: account needed
        {Make(1234, 0, 7, 1), true},
        {Make(1234, 1, 7, 1), false}, // clan: instance 0
        {Make(0, 0, 7, 1), false},
        {Make(0, 9, 3, 4), false}, // multiseat: account needed
        {Make(5, 9, 3, 4), true},
        {Make(0, 77, 4, 2), true},    // other types: only type and universe count
        {Make(1234, 1, 0, 1), false}, // type 0
        {Make(1234, 1, 11, 1), false},
        {Make(1234, 1, 1, 0), false}, // universe 0
        {Make(1234, 1, 1, 5), false},
        {Make(1234, 1, 1, 0xFF), false}, // universe -1 as a signed byte
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].id.IsValid(), cases[i].valid);
    }
}

TEST(PeerIdTest, ValueComparisonAndBitStream)
{
    const PeerId id(0x89ABCDEFu, 0x01234567u);
    EXPECT_EQ(id.GetValue(), 0x0123456789ABCDEFull);
    EXPECT_EQ(id, PeerId(0x89ABCDEFu, 0x01234567u));
    EXPECT_NE(id, PeerId(0x89ABCDEFu, 0));

    MemoryStream stream;
    {
        BitStreamWriter writer(stream);
        id.Write(writer);
    }
    ASSERT_EQ(stream.GetLength(), 8);
    EXPECT_EQ(stream.GetBuffer()[0], 0x01); // one 64-bit field, most significant first
    stream.SetPosition(0);
    BitStreamReader reader(stream);
    PeerId read;
    read.Read(reader);
    EXPECT_EQ(read, id);

    read.Clear();
    EXPECT_EQ(read.GetValue(), 0u);
}

} // namespace
