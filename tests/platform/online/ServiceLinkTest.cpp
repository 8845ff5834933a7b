// One user's link to a lobby service running on a thread of this process:
// requests posted without waiting have their answers handed over as they
// come, in order, ahead of the answer a later call waits for.
#include "platform/online/ServiceLink.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/LobbyServer.h"
#include "platform/online/Settings.h"
#include "platform/online/WireCrypto.h"
#include "platform/online/WireFormat.h"

namespace
{
using namespace online;

constexpr uint64_t kUser = 0x0110000100000101ull;
constexpr uint64_t kStrangerBase = 0x0110000100200000ull;

class ServiceLinkTest : public testing::Test
{
protected:
    ServiceLinkTest()
    {
        EXPECT_TRUE(service.Listen("127.0.0.1", 0));
        service.StartThread();
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_TRUE(ParseServiceAddress(service.GetEndpoint(), address, port));
        wire::InitCrypto();
        wire::KeyPair peerKeys;
        wire::NewKeyPair(peerKeys);
        uint8_t refusal = 0;
        uint16_t datagramPort = 0;
        EXPECT_TRUE(link.Open(address, port, kUser, true, "Astrid", peerKeys.publicKey, refusal,
                              datagramPort));
    }
    ~ServiceLinkTest() override
    {
        link.Close();
        service.StopThread();
    }

    // Posts a look-up of `user`, noting in `answered` whom each answer named.
    bool PostLookUp(uint64_t user)
    {
        std::vector<uint8_t> body;
        wire::Writer writer(body);
        writer.U64(user);
        return link.Post(wire::kLookUp, body, wire::kPeerEntry,
                         [this](wire::Reader& reader)
                         {
                             answered.push_back(reader.U64());
                             return true;
                         });
    }
    bool Sync()
    {
        std::vector<uint8_t> answer;
        return link.Call(wire::kSync, {}, wire::kSyncDone, answer);
    }

    LobbyServer service;
    ServiceLink link;
    std::vector<uint64_t> answered;
};

TEST_F(ServiceLinkTest, PostedRequestsAreAnsweredLaterInOrder)
{
    for (uint64_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(PostLookUp(kStrangerBase + i));
    }
    // Nothing was waited for.
    EXPECT_EQ(link.GetPostedCount(), 3u);
    EXPECT_TRUE(answered.empty());
    // A call's answer comes after theirs: they are handed over first.
    EXPECT_TRUE(Sync());
    EXPECT_EQ(answered,
              (std::vector<uint64_t>{kStrangerBase, kStrangerBase + 1, kStrangerBase + 2}));
    EXPECT_EQ(link.GetPostedCount(), 0u);
    EXPECT_TRUE(link.IsOpen());
}

TEST_F(ServiceLinkTest, PostingIsBounded)
{
    for (size_t i = 0; i < ServiceLink::kMaxPosted; ++i)
    {
        ASSERT_TRUE(PostLookUp(kStrangerBase + i));
    }
    EXPECT_FALSE(PostLookUp(kStrangerBase + ServiceLink::kMaxPosted));
    EXPECT_TRUE(Sync());
    EXPECT_EQ(answered.size(), ServiceLink::kMaxPosted);
    EXPECT_TRUE(PostLookUp(kStrangerBase));
    EXPECT_TRUE(Sync());
}

TEST_F(ServiceLinkTest, AnAnswerOfAnotherKindEndsTheLink)
{
    std::vector<uint8_t> body;
    wire::Writer writer(body);
    writer.U64(kStrangerBase);
    ASSERT_TRUE(link.Post(wire::kLookUp, body, wire::kSyncDone, nullptr));
    EXPECT_FALSE(Sync());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.GetPostedCount(), 0u);
    EXPECT_FALSE(PostLookUp(kStrangerBase));
}

} // namespace
