#pragma once
// What carries peer packets between users: the seam below PeerService.
//
// Sessions, queue bounds and callbacks are PeerService's business; a
// transport only moves datagrams, unreliably. The in-process hub uses
// InProcessTransport.h, which hands packets from one user's service to
// another's within the process; in remote mode UdpTransport.h carries them
// between processes.
//
// Every call is safe from any thread.
#include <cstdint>
#include <vector>

namespace online
{

class PeerTransport
{
public:
    struct Datagram
    {
        uint64_t senderId = 0;
        std::vector<uint8_t> bytes;
    };

    virtual ~PeerTransport() = default;

    // Starts and stops carrying packets to a user. Detaching drops what is
    // on its way to the user.
    virtual void Attach(uint64_t userId) = 0;
    virtual void Detach(uint64_t userId) = 0;

    // Sends one datagram. False when `receiverId` cannot be reached; true
    // when it went out, which does not promise that it arrives.
    virtual bool Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes,
                      uint32_t size) = 0;
    // Appends the datagrams that have arrived for `receiverId` by now, in
    // arrival order, and forgets them.
    virtual void TakeArrived(uint64_t receiverId, std::vector<Datagram>& out) = 0;
};

} // namespace online
