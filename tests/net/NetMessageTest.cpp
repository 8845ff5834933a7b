/*
 * Checks the table that leads from a type id to a message class and a name, and the rule for who
 * may send which message. CreateNetMessage makes a default message for an id, ReadNetMessage takes
 * the id from the stream and lets the new message read the rest, and both give null when that
 * fails. The table is shared by the whole process, so a test that registers a type has to put
 * things back before it ends.
 */
#include "net/NetMessage.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "net/GameMessages.h"
#include "net/NetProtocol.h"

namespace
{

// Decodes raw bytes as a received record would be: the first byte is the type id and the rest are
// the message's own fields.
std::shared_ptr<NetMessage> ReadFromBytes(std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> data(bytes);
    MemoryStream stream(data.data(), static_cast<int32_t>(data.size()));
    BitStreamReader reader(stream);
    return ReadNetMessage(reader);
}

TEST(NetMessageTest, UnknownTypeIdsGiveNoMessage)
{
    for (uint8_t id : {0, 1, 30, 34, 45, 47, 60, 249})
    {
        SCOPED_TRACE(static_cast<int>(id));
        EXPECT_EQ(CreateNetMessage(id), nullptr);
        // The two extra bytes are there so that null comes from the unknown id and not from a lack
        // of data.
        EXPECT_EQ(ReadFromBytes({id, 0xFF, 0xFF}), nullptr);
    }
}

TEST(NetMessageTest, EveryGameMessageIsRegisteredWithItsName)
{
    EXPECT_EQ(GetGameMessageTypes().size(), 16u);
    for (const GameMessageType& type : GetGameMessageTypes())
    {
        SCOPED_TRACE(type.name);
        std::shared_ptr<NetMessage> message = CreateNetMessage(type.typeId);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetType(), type.typeId);
        EXPECT_EQ(message->GetChannel(), netprotocol::kNoChannel);
        EXPECT_STREQ(NetMessageTypeName(type.typeId), type.name);
    }
    EXPECT_STREQ(NetMessageTypeName(31), "ClientCharacterSelect");
    EXPECT_STREQ(NetMessageTypeName(59), "HostSimulationUseKey");
    // The ids are passed as 32-bit numbers because values outside a byte need an answer too:
    // narrowed to a byte, 256 and -1 would turn into 0 and 255.
    for (int32_t id : {0, 34, 250, 255, 256, -1})
    {
        EXPECT_STREQ(NetMessageTypeName(id), "Unknown!");
    }
}

TEST(NetMessageTest, SecondRegistrationReplacesTheFirst)
{
    struct Marked : NetMessage
    {
        Marked() : NetMessage(31) {}
    };
    RegisterNetMessageType(31, [] { return std::make_shared<Marked>(); });
    EXPECT_NE(dynamic_cast<Marked*>(CreateNetMessage(31).get()), nullptr);
    // Puts the real class back; otherwise later tests in this process would get a Marked for id
    // 31.
    RegisterNetMessageType(31, [] { return std::make_shared<ClientCharacterSelect>(); });
    EXPECT_NE(dynamic_cast<ClientCharacterSelect*>(CreateNetMessage(31).get()), nullptr);
}

// A message may refuse a record it cannot represent; the read then gives none.
TEST(NetMessageTest, RefusedRecordGivesNoMessage)
{
    struct Refusing : NetMessage
    {
        Refusing() : NetMessage(200) {}
        bool Read(BitStreamReader& reader) override { return reader.ReadBool(); }
    };
    RegisterNetMessageType(200, [] { return std::make_shared<Refusing>(); });
    // Bits are read from the top of the byte, so 0x00 gives false and the message refuses, while
    // 0x80 gives true and it is accepted.
    EXPECT_EQ(ReadFromBytes({200, 0x00}), nullptr);
    EXPECT_NE(ReadFromBytes({200, 0x80}), nullptr);
    // Registering a null factory takes the id out of use again, which leaves the table as the test
    // found it.
    RegisterNetMessageType(200, nullptr);
    EXPECT_EQ(CreateNetMessage(200), nullptr);
}

TEST(NetMessageTest, HostOnlyMessagesAreAcceptedOnlyFromClientZero)
{
    // The rows are written by hand, so a new message type is covered only once it has a row here.
    const struct
    {
        std::shared_ptr<NetMessage> message;
        bool hostOnly;
    } cases[] = {
        {std::make_shared<ClientCharacterSelect>(), false},
        {std::make_shared<HostMarkAsCompleted>(), true},
        {std::make_shared<HostUnlockDoor>(), true},
        {std::make_shared<ClientGameResults>(), false},
        {std::make_shared<HostGameResults>(), true},
        {std::make_shared<ClientGameResultsReady>(), false},
        {std::make_shared<HostGameCollectTreasure>(), true},
        {std::make_shared<HostOverworldUpdate>(), true},
        {std::make_shared<HostSimulationShowBossIntro>(), true},
        {std::make_shared<HostSimulationRemoveSharedEntity>(), true},
        {std::make_shared<HostSimulationPickedUp>(), true},
        {std::make_shared<ClientAwardKill>(), false},
        {std::make_shared<ClientSimulationContextActivate>(), false},
        {std::make_shared<HostSimulationContextActivate>(), true},
        {std::make_shared<ClientSimulationContextUnlock>(), false},
        {std::make_shared<HostSimulationUseKey>(), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NetMessageTypeName(c.message->GetType()));
        EXPECT_TRUE(IsNetMessageAcceptedFrom(*c.message, 0));
        // Client 0 is the host and passes for every row. 255 is the client id of an event that
        // names no client, and it must gain no host rights either.
        for (uint8_t sender : {1, 2, 255})
        {
            EXPECT_EQ(IsNetMessageAcceptedFrom(*c.message, sender), !c.hostOnly);
        }
    }
}

} // namespace
