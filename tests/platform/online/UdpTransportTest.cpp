// Peer datagrams between two users' UDP sockets on loopback: sealed,
// counted against replays, and refused when forged; with the seeded faults.
#include "platform/online/UdpTransport.h"

#include <algorithm>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Timer.h"
#include "platform/online/WireFormat.h"

namespace
{
using namespace online;

constexpr uint64_t kA = 0x0110000100000101ull;
constexpr uint64_t kB = 0x0110000100000202ull;
constexpr uint64_t kUdpTransportC = 0x0110000100000303ull;
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A plain UDP socket on loopback: the attacker's, or a tap.
class RawSocket
{
public:
    RawSocket()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = kLoopback;
        socklen_t length = sizeof(where);
        bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof(where));
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&where), &length);
        port = ntohs(where.sin_port);
        timeval wait{2, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~RawSocket() { close(m_socket); }
    void SendTo(uint16_t to, const std::vector<uint8_t>& bytes)
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = kLoopback;
        where.sin_port = htons(to);
        sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&where),
               sizeof(where));
    }
    std::vector<uint8_t> Receive()
    {
        std::vector<uint8_t> bytes(9000);
        const ssize_t got = recv(m_socket, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return bytes;
    }
    uint16_t port = 0;

private:
    int m_socket = -1;
};

class UdpTransportTest : public testing::Test
{
protected:
    UdpTransportTest()
    {
        SetClockForTesting(m_now, 1'000'000);
        wire::InitCrypto();
        wire::NewKeyPair(keysA);
        wire::NewKeyPair(keysB);
        EXPECT_TRUE(transport.Open(kA, kLoopback, keysA));
        EXPECT_TRUE(transport.Open(kB, kLoopback, keysB));
    }
    ~UdpTransportTest() override { ResetClockForTesting(); }

    // What the directory would hand each side.
    void Introduce()
    {
        transport.SetPeer(kA, kB, kLoopback, transport.GetPort(kB), keysB.publicKey);
        transport.SetPeer(kB, kA, kLoopback, transport.GetPort(kA), keysA.publicKey);
    }
    bool Send(uint64_t from, uint64_t to, const std::string& text)
    {
        return transport.Send(from, to, reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint32_t>(text.size()));
    }
    // Everything `to` has taken once the sockets had a moment.
    std::vector<std::string> Take(uint64_t to)
    {
        std::vector<std::string> texts;
        transport.Wait(to, 200);
        std::vector<PeerTransport::Datagram> arrived;
        transport.TakeArrived(to, arrived);
        for (const auto& datagram : arrived)
        {
            texts.push_back(std::string(datagram.bytes.begin(), datagram.bytes.end()));
        }
        return texts;
    }
    void Advance(uint64_t microseconds)
    {
        m_now += microseconds;
        SetClockForTesting(m_now, 1'000'000);
    }

    wire::KeyPair keysA;
    wire::KeyPair keysB;
    UdpTransport transport;

private:
    uint64_t m_now = 5'000'000;
};

TEST_F(UdpTransportTest, StrangersAreLookedUpBeforeAnythingIsSent)
{
    EXPECT_TRUE(Send(kA, kB, "early")); // dropped: the address is not known yet
    std::vector<std::pair<uint64_t, uint64_t>> lookups;
    transport.TakeLookups(lookups);
    EXPECT_EQ(lookups, (std::vector<std::pair<uint64_t, uint64_t>>{{kA, kB}}));
    transport.SetMissing(kA, kB);
    EXPECT_FALSE(Send(kA, kB, "nobody")); // unreachable until the retry
    Advance(UdpTransport::kRetryMicroseconds);
    EXPECT_TRUE(Send(kA, kB, "again"));
    transport.TakeLookups(lookups);
    EXPECT_EQ(lookups.size(), 1u);

    Introduce();
    EXPECT_TRUE(Send(kA, kB, "hello"));
    EXPECT_TRUE(Send(kB, kA, "back"));
    EXPECT_EQ(Take(kB), std::vector<std::string>{"hello"});
    EXPECT_EQ(Take(kA), std::vector<std::string>{"back"});

    // Gone from the service: unreachable again.
    transport.Forget(kA, kB);
    EXPECT_FALSE(Send(kA, kB, "after"));
}

TEST_F(UdpTransportTest, ForgedReplayedAndStrayDatagramsAreRefused)
{
    Introduce();
    // A genuine datagram from A to B, caught on its way by a tap.
    RawSocket tap;
    transport.SetPeer(kA, kB, kLoopback, tap.port, keysB.publicKey);
    ASSERT_TRUE(Send(kA, kB, "genuine"));
    const std::vector<uint8_t> caught = tap.Receive();
    ASSERT_EQ(caught.size(), wire::kPeerOverhead + 7);
    transport.SetPeer(kA, kB, kLoopback, transport.GetPort(kB), keysB.publicKey);

    RawSocket attacker;
    const uint16_t portB = transport.GetPort(kB);
    attacker.SendTo(portB, caught);
    EXPECT_EQ(Take(kB), std::vector<std::string>{"genuine"});

    auto altered = [&](size_t at, uint8_t flip)
    {
        std::vector<uint8_t> bytes = caught;
        bytes[at] ^= flip;
        return bytes;
    };
    std::vector<uint8_t> asC = caught; // another user's id, A's seal
    for (int i = 0; i < 8; ++i)
    {
        asC[2 + i] = static_cast<uint8_t>(kUdpTransportC >> (8 * i));
    }
    const std::vector<std::vector<uint8_t>> hostile = {
        caught,                         // replayed
        altered(wire::kPeerHeader, 1),  // payload changed
        altered(caught.size() - 1, 1),  // seal changed
        altered(18, 1),                 // counter changed
        altered(10, 1),                 // for someone else
        altered(1, 1),                  // another version
        asC,                            // a stranger
        std::vector<uint8_t>(10, 0xAB), // garbage
        std::vector<uint8_t>(),         // nothing
    };
    for (const auto& bytes : hostile)
    {
        attacker.SendTo(portB, bytes);
    }
    EXPECT_TRUE(Take(kB).empty());
    EXPECT_EQ(transport.GetRefusedCount(), hostile.size());
    // The stranger is asked about, never entered.
    std::vector<std::pair<uint64_t, uint64_t>> lookups;
    transport.TakeLookups(lookups);
    EXPECT_EQ(lookups, (std::vector<std::pair<uint64_t, uint64_t>>{{kB, kUdpTransportC}}));

    // The real link still works, in both directions.
    EXPECT_TRUE(Send(kA, kB, "still"));
    EXPECT_TRUE(Send(kB, kA, "here"));
    EXPECT_EQ(Take(kB), std::vector<std::string>{"still"});
    EXPECT_EQ(Take(kA), std::vector<std::string>{"here"});
}

// A flood of datagrams from forged senders costs the receiver at most its
// allowance of look-ups a second; the rest are refused unasked.
TEST_F(UdpTransportTest, StrangersAreLookedUpWithinAnAllowance)
{
    RawSocket attacker;
    uint64_t next = 0x0110000100100000ull;
    auto flood = [&](int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            std::vector<uint8_t> bytes(wire::kPeerOverhead + 4, 0);
            bytes[0] = wire::kDatagramPeer;
            bytes[1] = wire::kVersion;
            const uint64_t sender = next++;
            for (int b = 0; b < 8; ++b)
            {
                bytes[2 + b] = static_cast<uint8_t>(sender >> (8 * b));
                bytes[10 + b] = static_cast<uint8_t>(kB >> (8 * b));
            }
            bytes[18] = 1;
            attacker.SendTo(transport.GetPort(kB), bytes);
        }
    };
    const size_t allowance = static_cast<size_t>(UdpTransport::kStrangerLookupsPerSecond);
    std::vector<std::pair<uint64_t, uint64_t>> lookups;
    size_t asked = 0;
    for (int32_t second = 0; second < 3; ++second)
    {
        flood(50);
        EXPECT_TRUE(Take(kB).empty());
        transport.TakeLookups(lookups);
        EXPECT_EQ(lookups.size(), allowance) << "second " << second;
        asked += lookups.size();
        Advance(1'000'000);
    }
    EXPECT_EQ(transport.GetStrangerLookupCount(), asked);
    EXPECT_EQ(transport.GetUnaskedStrangerCount(), 150u - asked);
    // Sending to a peer is never held back by the strangers' allowance.
    flood(50);
    EXPECT_TRUE(Send(kB, kA, "out"));
    transport.TakeLookups(lookups);
    EXPECT_NE(std::find(lookups.begin(), lookups.end(), std::make_pair(kB, kA)), lookups.end());
}

TEST_F(UdpTransportTest, FaultsDelayLoseAndDuplicateWhatIsSent)
{
    Introduce();
    PacketFaults faults;
    faults.lagMicroseconds = 50'000;
    faults.duplicateRate = 1.0f;
    transport.SetFaults(faults);
    EXPECT_TRUE(Send(kA, kB, "late"));
    EXPECT_TRUE(Take(kB).empty()); // held until its time
    Advance(50'000);
    // Both copies are sealed anew, so neither is taken for a replay.
    EXPECT_EQ(Take(kB), (std::vector<std::string>{"late", "late"}));
    EXPECT_EQ(transport.GetDuplicatedCount(), 1u);

    faults = PacketFaults();
    faults.lossRate = 1.0f;
    transport.SetFaults(faults);
    EXPECT_TRUE(Send(kA, kB, "lost"));
    EXPECT_TRUE(Take(kB).empty());
    EXPECT_EQ(transport.GetLostCount(), 1u);
}

} // namespace
