/*
 * Checks that game messages survive being written as packed bits and read back. One helper turns a
 * message into bytes that start with its type id; another pads those bytes, reads them and casts
 * the result to the class that was sent. A shared list pairs filled-in sample messages with their
 * expected bit counts: one test takes the list through a full round trip, another cuts each sample
 * short inside a message record. The remaining tests look at single fields, for narrow widths,
 * signs, rounding and index checks.
 */
#include "net/GameMessages.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "net/MessagePacket.h"
#include "net/NetProtocol.h"

namespace
{

std::vector<uint8_t> Serialise(const NetMessage& message)
{
    MemoryStream stream;
    {
        // The inner scope destroys the writer before the buffer is read, so a last partial byte it
        // might still hold is not missed.
        BitStreamWriter writer(stream);
        WriteNetMessage(message, writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// Reads a message back from its bytes followed by zero padding, as the
// receive path does, and checks it is of the same class.
template <class T> std::shared_ptr<T> RoundTrip(const T& message)
{
    std::vector<uint8_t> bytes = Serialise(message);
    bytes.resize(bytes.size() + 16, 0);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(stream);
    std::shared_ptr<NetMessage> read = ReadNetMessage(reader);
    // The cast gives null both when nothing could be read and when another class came back, so one
    // check covers both failures.
    auto typed = std::dynamic_pointer_cast<T>(read);
    EXPECT_NE(typed, nullptr);
    if (typed)
    {
        // The channel is not among the message's own bytes, so a message read directly from them
        // has none set.
        EXPECT_EQ(typed->GetChannel(), netprotocol::kNoChannel);
    }
    return typed;
}

// A sample message and the number of bits its fields take, without the type id.
struct MessageCase
{
    std::shared_ptr<NetMessage> message;
    int32_t bits;
};

// Every message, with values in every field, and the bits of its layout
// after the 8-bit type id.
std::vector<MessageCase> EveryMessage()
{
    ClientGameResults clientResults(2);
    HostGameResults hostResults;
    for (int32_t v = 1; v < 6; ++v)
    {
        clientResults.SetValue(v, v * 1000 - 7000);
        for (int32_t p = 0; p < 3; ++p)
        {
            // The alternating sign keeps all fifteen values distinct, so swapped players or values
            // would show: for v = 3 the three players get 100003, 199997 and 300003. Index 0 is
            // left out because that value is not sent.
            hostResults.SetValue(p, v, (p + 1) * 100000 + v * (p % 2 ? -1 : 1));
        }
    }
    // The bit counts are sums of field widths. ClientGameResults has a 2-bit player index and five
    // 24-bit values, 122 in all; HostGameResults has three players with five such values, 360;
    // HostOverworldUpdate has 64 bits of flags and a 5-bit node index, 69. Changing a field's
    // width means changing the count here.
    return {
        {std::make_shared<ClientCharacterSelect>(2, 5), 5},
        {std::make_shared<HostMarkAsCompleted>(0xDEADBEEFu, true), 33},
        {std::make_shared<HostUnlockDoor>(0x8000000000000001ull), 64},
        {std::make_shared<ClientGameResults>(clientResults), 122},
        {std::make_shared<HostGameResults>(hostResults), 360},
        {std::make_shared<ClientGameResultsReady>(1), 2},
        {std::make_shared<HostGameCollectTreasure>(0x12345678u), 32},
        {std::make_shared<HostOverworldUpdate>(0xF0F0F0F0F0F0F0F0ull, 17), 69},
        {std::make_shared<HostSimulationShowBossIntro>(0xABCDEF01u, 4242, 5.0f), 56},
        {std::make_shared<HostSimulationRemoveSharedEntity>(0x1111, 0xFFFF), 32},
        {std::make_shared<HostSimulationPickedUp>(7, 8, 0x99887766u, 9), 80},
        {std::make_shared<ClientAwardKill>(2), 2},
        {std::make_shared<ClientSimulationContextActivate>(1, 2, 3), 48},
        {std::make_shared<HostSimulationContextActivate>(0xFFFF, 0x8000, 1), 48},
        {std::make_shared<ClientSimulationContextUnlock>(4, 5, 6), 48},
        {std::make_shared<HostSimulationUseKey>(0xBEEF), 16},
    };
}

// Every message, with values in every field, goes out and comes back bit for
// bit: the read copy serialises to the same bytes, in the documented number
// of bits after the 8-bit type id.
TEST(GameMessagesTest, EveryMessageRoundTripsBitForBit)
{
    for (const MessageCase& c : EveryMessage())
    {
        SCOPED_TRACE(NetMessageTypeName(c.message->GetType()));
        const std::vector<uint8_t> bytes = Serialise(*c.message);
        // Rounds up to whole bytes: ClientCharacterSelect has 8 + 5 = 13 bits and takes 2 bytes,
        // and the 122 bits of ClientGameResults make 130 with the type id and take 17.
        EXPECT_EQ(bytes.size(), static_cast<size_t>((8 + c.bits + 7) / 8));
        EXPECT_EQ(bytes[0], c.message->GetType());

        std::vector<uint8_t> padded = bytes;
        padded.resize(padded.size() + 16, 0);
        MemoryStream stream(padded.data(), static_cast<int32_t>(padded.size()));
        BitStreamReader reader(stream);
        std::shared_ptr<NetMessage> read = ReadNetMessage(reader);
        ASSERT_NE(read, nullptr);
        // Applied to a reference to a polymorphic class, typeid gives the class of the actual
        // object, so this compares the concrete message types.
        const NetMessage& readRef = *read;
        const NetMessage& sentRef = *c.message;
        EXPECT_EQ(typeid(readRef), typeid(sentRef));
        // Serialising the copy again compares the fields without needing an accessor for each. It
        // cannot tell whether two fields were swapped in both writing and reading; the next test
        // checks the values by name.
        EXPECT_EQ(Serialise(*read), bytes);
    }
}

TEST(GameMessagesTest, FieldsComeBack)
{
    auto select = RoundTrip(ClientCharacterSelect(2, 5));
    EXPECT_EQ(select->GetPlayerIndex(), 2);
    EXPECT_EQ(select->GetCharacter(), 5);
    // Fields are packed from the highest bit down: player 2 is 10 and character 5 is 101, giving
    // 10101 and three zero bits of padding, 0xA8. The 31 is the type id.
    EXPECT_EQ(Serialise(ClientCharacterSelect(2, 5)), (std::vector<uint8_t>{31, 0xA8}));

    auto completed = RoundTrip(HostMarkAsCompleted(0xDEADBEEFu, true));
    EXPECT_EQ(completed->GetDestinationId(), 0xDEADBEEFu);
    EXPECT_TRUE(completed->GetFlag());

    // All 64 bits, the sign bit included.
    auto door = RoundTrip(HostUnlockDoor(0x8000000000000001ull));
    EXPECT_EQ(door->GetUnlockFlags(), 0x8000000000000001ull);
    auto overworld = RoundTrip(HostOverworldUpdate(0xFFFFFFFFFFFFFFFFull, 31));
    EXPECT_EQ(overworld->GetProgressFlags(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(overworld->GetMapNodeIndex(), 31);

    ClientGameResults results(1);
    results.SetValue(1, -8388608); // the most negative 24-bit value
    results.SetValue(5, 8388607);
    results.SetValue(0, 99); // value 0 never travels
    auto readResults = RoundTrip(results);
    EXPECT_EQ(readResults->GetPlayerIndex(), 1);
    // The sender had 99 here, but the receiver keeps its initial 0 because the value is not part
    // of the layout.
    EXPECT_EQ(readResults->GetValue(0), 0);
    EXPECT_EQ(readResults->GetValue(1), -8388608);
    EXPECT_EQ(readResults->GetValue(5), 8388607);

    HostGameResults all;
    all.SetValue(2, 2, -5);
    all.SetValue(0, 1, 12);
    auto readAll = RoundTrip(all);
    EXPECT_EQ(readAll->GetValue(2, 2), -5);
    EXPECT_EQ(readAll->GetValue(0, 1), 12);

    auto picked = RoundTrip(HostSimulationPickedUp(7, 8, 0x99887766u, 9));
    EXPECT_EQ(picked->GetContextId(), 7);
    EXPECT_EQ(picked->GetPickerEntityId(), 8);
    EXPECT_EQ(picked->GetItemTemplateId(), 0x99887766u);
    EXPECT_EQ(picked->GetPickupEntityId(), 9);

    auto unlock = RoundTrip(ClientSimulationContextUnlock(4, 5, 6));
    EXPECT_EQ(unlock->GetContextId(), 4);
    EXPECT_EQ(unlock->GetTargetEntityId(), 5);
    EXPECT_EQ(unlock->GetKeyEntityId(), 6);
    auto activate = RoundTrip(HostSimulationContextActivate(1, 2, 3));
    EXPECT_EQ(activate->GetActivatorEntityId(), 3);
    EXPECT_EQ(RoundTrip(HostSimulationRemoveSharedEntity(3, 4))->GetEntityId(), 4);
    EXPECT_EQ(RoundTrip(HostSimulationUseKey(0xBEEF))->GetKeyEntityId(), 0xBEEF);
    EXPECT_EQ(RoundTrip(HostGameCollectTreasure(77))->GetTreasureTemplateId(), 77u);
    EXPECT_EQ(RoundTrip(ClientGameResultsReady(2))->GetPlayerIndex(), 2);
    EXPECT_EQ(RoundTrip(ClientAwardKill(0))->GetPlayerIndex(), 0);
}

TEST(GameMessagesTest, DefaultsAndNarrowFields)
{
    auto select = RoundTrip(ClientCharacterSelect());
    // The defaults arrive as all ones in their fields, 3 in two bits and 7 in three, so an unset
    // index does not come back as -1.
    EXPECT_EQ(select->GetPlayerIndex(), 3);
    EXPECT_EQ(select->GetCharacter(), 7);
    EXPECT_EQ(RoundTrip(ClientAwardKill(-1))->GetPlayerIndex(), 3);
    // Only the low five bits of the node index are sent: 33 is 100001 in binary and arrives as
    // 00001. The largest index that survives is 31.
    EXPECT_EQ(RoundTrip(HostOverworldUpdate(0, 33))->GetMapNodeIndex(), 1);

    // Player index -1 arrives as 3: the five values are not read and stay 0,
    // even though the sender wrote them.
    ClientGameResults noPlayer;
    for (int32_t v = 1; v < 6; ++v)
    {
        // The largest positive 24-bit value, so that a value read by mistake could not pass for
        // the expected 0.
        noPlayer.SetValue(v, 0x7FFFFF);
    }
    auto read = RoundTrip(noPlayer);
    EXPECT_EQ(read->GetPlayerIndex(), 3);
    for (int32_t v = 0; v < 6; ++v)
    {
        EXPECT_EQ(read->GetValue(v), 0);
    }
}

TEST(GameMessagesTest, ResultAccessorsIgnoreIndexesOutOfRange)
{
    HostGameResults results;
    // There are three players with six values each. Writes outside that range are dropped and
    // reads outside it give 0. The loop below then checks that no valid cell was touched, since
    // value 6 of player 0 could otherwise land on value 0 of player 1.
    results.SetValue(0, 6, 5);
    results.SetValue(3, 1, 5);
    results.SetValue(-1, 1, 5);
    EXPECT_EQ(results.GetValue(3, 1), 0);
    EXPECT_EQ(results.GetValue(0, 6), 0);
    EXPECT_EQ(results.GetValue(-1, 0), 0);
    for (int32_t p = 0; p < 3; ++p)
    {
        for (int32_t v = 0; v < 6; ++v)
        {
            EXPECT_EQ(results.GetValue(p, v), 0);
        }
    }

    ClientGameResults client(0);
    client.SetValue(6, 1);
    client.SetValue(-1, 1);
    EXPECT_EQ(client.GetValue(6), 0);
    EXPECT_EQ(client.GetValue(-1), 0);
}

TEST(GameMessagesTest, BossIntroTextAndDuration)
{
    // The duration travels as one byte over the range 0 to 5 seconds: 2.5 scales to 127.5, is cut
    // to 127 and comes back as about 2.49. Values outside the range are clamped, 7 to 5 and -1 to
    // 0. A text id of -1 must come back as -1 while 65534 stays positive, which a plain signed
    // 16-bit read would turn into -2.
    const struct
    {
        int32_t textId;
        float duration;
        int32_t textRead;
        float durationRead;
    } cases[] = {
        {-1, 5.0f, -1, 5.0f},
        {7, 2.5f, 7, 127.0f / 255.0f * 5.0f},
        {65534, 7.0f, 65534, 5.0f},
        {0, -1.0f, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.duration);
        auto read = RoundTrip(HostSimulationShowBossIntro(99, c.textId, c.duration));
        EXPECT_EQ(read->GetImageId(), 99u);
        EXPECT_EQ(read->GetTextId(), c.textRead);
        EXPECT_FLOAT_EQ(read->GetDuration(), c.durationRead);
    }
    // Repeats the 2.5 case against a literal, so the expected value does not rest on the same
    // formula as the table.
    EXPECT_NEAR(RoundTrip(HostSimulationShowBossIntro(1, 1, 2.5f))->GetDuration(), 2.4901961f,
                1e-6f);
    const HostSimulationShowBossIntro none;
    EXPECT_EQ(none.GetTextId(), -1);
}

// A message record cut short anywhere, down to its type id alone, is refused
// whole rather than read with zeros for what is missing; whole, it reads.
TEST(GameMessagesTest, AShortRecordIsRefusedWhole)
{
    for (const MessageCase& c : EveryMessage())
    {
        SCOPED_TRACE(NetMessageTypeName(c.message->GetType()));
        const std::vector<uint8_t> bytes = Serialise(*c.message);
        // Tries each possible cut, from the type id alone up to the whole message; the last pass
        // is the one that must succeed.
        for (size_t length = 1; length <= bytes.size(); ++length)
        {
            // A message record as a data packet carries it: sequence 1, the
            // channel-and-length field, the bytes.
            std::vector<uint8_t> wire = {0x01, 0x00, static_cast<uint8_t>(length),
                                         static_cast<uint8_t>(length >> 8)};
            wire.insert(wire.end(), bytes.begin(), bytes.begin() + static_cast<long>(length));
            MemoryStream stream(wire.data(), static_cast<int32_t>(wire.size()));
            BinaryReader reader(stream);
            auto record = MessagePacket::Read(reader, static_cast<int32_t>(wire.size()));
            // The record itself is well formed at any cut, because its length field matches the
            // bytes that follow. The shortage only shows when the record is turned into a message.
            ASSERT_NE(record, nullptr);
            // Both sides are booleans: a message is expected exactly when all bytes are present.
            // ClientCharacterSelect, at 2 bytes, must be refused at length 1 and read at length 2.
            EXPECT_EQ(record->ToNetMessage(0) != nullptr, length == bytes.size())
                << length << " of " << bytes.size() << " bytes";
        }
    }
}

} // namespace
