// Hands arbitrary datagrams to a user's UDP socket of remote mode, as a
// hostile host on the network would. Nothing may be taken unless it is the
// genuine datagram of a known peer; the input is sent as it is, and XORed
// into a genuine datagram caught on its way.
#include <cstdint>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FuzzTarget.h"
#include "platform/online/UdpTransport.h"
#include "platform/online/WireFormat.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_platform_online_peer_datagram
{

namespace
{
constexpr uint64_t kA = 0x0110000100000101ull;
constexpr uint64_t kB = 0x0110000100000202ull;

struct World
{
    World()
    {
        online::wire::InitCrypto();
        online::wire::NewKeyPair(keysA);
        online::wire::NewKeyPair(keysB);
        const uint32_t loopback = htonl(INADDR_LOOPBACK);
        fjtest::FuzzCheck(transport.Open(kA, loopback, keysA) &&
                          transport.Open(kB, loopback, keysB));
        raw = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = loopback;
        socklen_t length = sizeof(where);
        bind(raw, reinterpret_cast<sockaddr*>(&where), sizeof(where));
        getsockname(raw, reinterpret_cast<sockaddr*>(&where), &length);
        timeval wait{1, 0};
        setsockopt(raw, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        // A's datagrams to B pass through the raw socket, which catches one.
        transport.SetPeer(kA, kB, loopback, ntohs(where.sin_port), keysB.publicKey);
        transport.SetPeer(kB, kA, loopback, transport.GetPort(kA), keysA.publicKey);
        const uint8_t text[] = "genuine";
        transport.Send(kA, kB, text, sizeof(text));
        genuine.resize(9000);
        const ssize_t got = recv(raw, genuine.data(), genuine.size(), 0);
        fjtest::FuzzCheck(got > 0);
        genuine.resize(static_cast<size_t>(got));
        portB = transport.GetPort(kB);
    }

    void SendToB(const std::vector<uint8_t>& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(portB);
        sendto(raw, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }

    online::wire::KeyPair keysA;
    online::wire::KeyPair keysB;
    online::UdpTransport transport;
    int raw = -1;
    uint16_t portB = 0;
    std::vector<uint8_t> genuine;
    bool genuineTaken = false;
};
} // namespace

FJ_FUZZ_TARGET(platform_online_peer_datagram)
{
    static World world;
    std::vector<uint8_t> altered = world.genuine;
    for (size_t i = 0; i < size && i < altered.size(); ++i)
    {
        altered[i] ^= data[i];
    }
    world.SendToB(std::vector<uint8_t>(data, data + size));
    world.SendToB(altered);
    world.transport.Wait(kB, 100);
    std::vector<online::PeerTransport::Datagram> arrived;
    world.transport.TakeArrived(kB, arrived);
    for (const auto& datagram : arrived)
    {
        // Only the genuine datagram, once ever, from A.
        fjtest::FuzzCheck(datagram.senderId == kA && !world.genuineTaken);
        fjtest::FuzzCheck(datagram.bytes.size() == 8);
        world.genuineTaken = true;
    }
    std::vector<std::pair<uint64_t, uint64_t>> lookups;
    world.transport.TakeLookups(lookups);
    return 0;
}

} // namespace fjfuzz_platform_online_peer_datagram
