#pragma once
// The hub's side of authentication tickets: it issues them, seals them with
// a key of its own, remembers which are cancelled or used, and serves the
// queued checks (Hub::Serve).
//
// A ticket (kTicketSize bytes, little-endian):
//   0   4 bytes   'F' 'J' 'T' and the layout version 1
//   4   8 bytes   the issuing user's id
//   12  4 bytes   the ticket's handle, unique within the hub
//   16  8 bytes   a random nonce
//   24  16 bytes  seal: two SipHash-2-4 values of bytes 0-23 under the two
//                 halves of the hub's 256-bit key
// The key is drawn from the system's random source when the hub starts and
// never leaves this object; nothing here logs a ticket or the key.
//
// Bounds: a user holds at most kMaxLiveTickets tickets that are not
// cancelled; the records of the most recent kKeptCancelled cancelled tickets
// are kept so that a late check still hears "cancelled" (older ones are
// refused as unknown).
//
// Main thread only.
#include "platform/online/TicketService.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace online
{

class Hub;

// SipHash-2-4 of `bytes` under the 128-bit key (k0, k1).
uint64_t SipHash24(uint64_t k0, uint64_t k1, const uint8_t* bytes, size_t size);

class TicketAuthority
{
public:
    static constexpr uint32_t kTicketSize = 40;
    static constexpr size_t kMaxLiveTickets = 64;
    static constexpr size_t kKeptCancelled = 1024;

    explicit TicketAuthority(Hub& hub);

    // Writes a ticket for `userId` into `out` (kTicketSize bytes); kNoTicket
    // when the user holds too many live tickets.
    TicketHandle Issue(uint64_t userId, uint8_t* out);
    void Cancel(uint64_t userId, TicketHandle handle);

    // Whether the bytes have a ticket's size and header.
    static bool HasTicketShape(const uint8_t* bytes, uint32_t size);

    // Queues a check; the verdict goes to `checkerId` in Serve, unless the
    // checker has closed check `checkId` by then.
    void QueueCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                    uint64_t presentedFor);
    void Serve();

private:
    struct Issued
    {
        uint64_t issuerId = 0;
        bool cancelled = false;
        // The first user who checked it; 0 while unchecked.
        uint64_t checkerId = 0;
    };
    struct Check
    {
        uint64_t checkerId;
        uint64_t checkId;
        uint64_t presentedFor;
        uint8_t ticket[kTicketSize];
    };

    void Seal(const uint8_t* body, uint8_t* seal) const;
    int32_t Judge(const Check& check, uint64_t& ownerId);

    Hub& m_hub;
    uint64_t m_key[4];
    TicketHandle m_nextHandle = 1;
    std::map<TicketHandle, Issued> m_issued;
    std::deque<TicketHandle> m_cancelled;
    std::vector<Check> m_checks;
};

} // namespace online
