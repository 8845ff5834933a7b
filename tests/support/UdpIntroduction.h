#pragma once
// Two users of remote mode meet through the lobby service's directory: one
// sends to the other until a datagram is taken straight from the transport.
//
// The service's answers about a peer come in whichever later pump they
// arrive, not in the one that asked, so the attempts are bounded by real
// time, never by their number: on a loaded machine, or with a slow service,
// many pumps may pass before the answer is in, and a datagram sent to a peer
// already known arrives at once, so counted attempts can all be spent within
// a millisecond.
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/online/Hub.h"
#include "platform/online/UdpTransport.h"

namespace fjtest
{

// Sends from `from` to `to` until `taker` (the receiver, or the sender when
// an echo answers) takes a datagram directly from the transport; false when
// none came within `limit`. Each datagram has `resend` to come through
// before the next goes; meanwhile the hub's pump runs, which lets the
// directory learn both ends (its peer services may take a datagram that
// arrives during it: the next one makes up for it).
inline bool IntroduceOverUdp(online::UdpTransport& transport, uint64_t from, uint64_t to,
                             uint64_t taker, std::chrono::milliseconds limit,
                             std::chrono::milliseconds resend = std::chrono::milliseconds(20))
{
    using Clock = std::chrono::steady_clock;
    const uint8_t hello[64] = {};
    std::vector<online::PeerTransport::Datagram> arrived;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        transport.Send(from, to, hello, sizeof(hello));
        const auto next = Clock::now() + resend;
        do
        {
            transport.Wait(taker, 5);
            arrived.clear();
            transport.TakeArrived(taker, arrived);
            if (!arrived.empty())
            {
                return true;
            }
            online::Hub::RunCallbacks();
        } while (Clock::now() < next);
    }
    return false;
}

} // namespace fjtest
