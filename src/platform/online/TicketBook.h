#pragma once
// Authentication tickets apart from who asks: the key that seals them, the
// record of every ticket issued, cancelled or used, and the verdict on one
// presented. The in-process hub (TicketAuthority) and the lobby service of
// another process (ServiceCore) each keep one, so a ticket issued through a
// service is checked by that service for any process.
//
// A ticket (kTicketSize bytes, little-endian):
//   0   4 bytes   'F' 'J' 'T' and the layout version 1
//   4   8 bytes   the issuing user's id
//   12  4 bytes   the ticket's handle, unique within the book
//   16  8 bytes   a random nonce
//   24  16 bytes  seal: two SipHash-2-4 values of bytes 0-23 under the two
//                 halves of the book's 256-bit key
// The key is drawn from the system's random source when the book is made
// and never leaves it; nothing here logs a ticket or the key.
//
// Bounds: a user holds at most kMaxLiveTickets tickets that are not
// cancelled; the records of the most recent kKeptCancelled tickets that
// were cancelled or whose issuer went away are kept, so that a late check
// still hears why (older ones are refused as unknown).
//
// One thread at a time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

#include "platform/online/Callbacks.h"
#include "platform/online/TicketService.h"

namespace online
{

// SipHash-2-4 of `bytes` under the 128-bit key (k0, k1).
uint64_t SipHash24(uint64_t k0, uint64_t k1, const uint8_t* bytes, size_t size);

class TicketBook
{
public:
    static constexpr uint32_t kTicketSize = 40;
    static constexpr size_t kMaxLiveTickets = 64;
    static constexpr size_t kKeptCancelled = 1024;

    TicketBook();

    // Writes a ticket for `userId` into `out` (kTicketSize bytes); kNoTicket
    // when the user holds too many live tickets.
    TicketHandle Issue(uint64_t userId, uint8_t* out);
    void Cancel(uint64_t userId, TicketHandle handle);
    // The issuer went away: its tickets now hear kTicketIssuerOffline while
    // their records are kept.
    void Retire(uint64_t userId);

    // Whether the bytes have a ticket's size and header.
    static bool HasTicketShape(const uint8_t* bytes, uint32_t size);

    // The verdict (kTicket*) on kTicketSize bytes that `checkerId` was shown
    // as the ticket of `presentedFor`; `ownerId` is the issuer of a genuine
    // ticket, else 0. `issuerOnline` tells whether the issuer is there and
    // logged on. A valid verdict binds the ticket to the checker.
    template <typename IssuerOnline>
    int32_t Judge(uint64_t checkerId, const uint8_t* ticket, uint64_t presentedFor,
                  IssuerOnline issuerOnline, uint64_t& ownerId)
    {
        Issued* issued = nullptr;
        const int32_t early = Inspect(checkerId, ticket, presentedFor, issued, ownerId);
        if (early >= 0)
        {
            return early;
        }
        if (!issuerOnline(ownerId))
        {
            return kTicketIssuerOffline;
        }
        issued->checkerId = checkerId;
        return kTicketValid;
    }

    size_t GetRecordCount() const { return m_issued.size(); }

private:
    struct Issued
    {
        uint64_t issuerId = 0;
        bool cancelled = false;
        bool retired = false;
        // The first user who checked it; 0 while unchecked.
        uint64_t checkerId = 0;
    };

    void Seal(const uint8_t* body, uint8_t* seal) const;
    // Every test but the issuer's presence: a verdict, or -1 with the record.
    int32_t Inspect(uint64_t checkerId, const uint8_t* ticket, uint64_t presentedFor,
                    Issued*& issued, uint64_t& ownerId);
    // Keeps the record of a ticket that can no longer be valid, within
    // kKeptCancelled.
    void Keep(TicketHandle handle);

    uint64_t m_key[4];
    TicketHandle m_nextHandle = 1;
    std::map<TicketHandle, Issued> m_issued;
    std::map<uint64_t, size_t> m_live;
    std::deque<TicketHandle> m_kept;
};

} // namespace online
