#pragma once
// One user's authentication tickets: issue one to hand to a peer, check the
// one a peer handed over.
//
// A ticket is opaque bytes (at most kMaxTicketSize) bound to the user who
// issued it and sealed with a key drawn at random by whoever keeps the
// tickets (the hub, or in remote mode the lobby service), so a ticket cannot
// be made or altered without it, and is checked for any process that uses
// the same keeper. Checking is
// asynchronous: BeginCheck only looks at the ticket's shape and queues the
// check; the verdict arrives as TicketCheckResult, addressed to the checking
// user, in the next pump run. A ticket is refused when
//   - it is forged or damaged, or presented for a user other than its
//     issuer (kTicketInvalid);
//   - its issuer cancelled it before the check (kTicketCancelled);
//   - another user already checked it: a ticket is good for one checker,
//     which may check it again (kTicketAlreadyUsed);
//   - its issuer is no longer on the hub (or the service) or not logged on
//     (kTicketIssuerOffline).
//
// Tickets and the key are never logged.
//
// Main thread only.
#include <cstdint>
#include <map>

namespace online
{

class Hub;
class User;

// Names an issued ticket for CancelTicket; 0 is none.
using TicketHandle = uint32_t;
constexpr TicketHandle kNoTicket = 0;

class TicketService
{
public:
    static constexpr uint32_t kMaxTicketSize = 1024;

    TicketService(Hub& hub, User& user);

    // Writes a new ticket into `buffer` and its length into `length`.
    // kNoTicket (length 0) when not logged on, `capacity` is too small, or
    // the user already holds TicketBook::kMaxLiveTickets live tickets.
    TicketHandle IssueTicket(void* buffer, uint32_t capacity, uint32_t& length);
    // Withdraws a ticket of this user; checks not yet answered will refuse it.
    void CancelTicket(TicketHandle handle);

    // Starts checking a ticket presented for `userId`: kCheckAccepted and a
    // verdict to come, kCheckMalformed (not a ticket; no verdict) or
    // kCheckDuplicate (a check for `userId` is open; no verdict).
    int32_t BeginCheck(const void* ticket, uint32_t length, uint64_t userId);
    // Closes the check for `userId`, so that a new one may begin.
    void EndCheck(uint64_t userId);

    bool IsChecking(uint64_t userId) const { return m_checking.count(userId) != 0; }
    // Whether check `checkId` for `userId` is still the open one, so that
    // the verdict of a check closed early is not delivered (the backend).
    bool IsCheckOpen(uint64_t userId, uint64_t checkId) const;

private:
    Hub& m_hub;
    User& m_user;
    // Open checks: user presented for -> check number.
    std::map<uint64_t, uint64_t> m_checking;
    uint64_t m_nextCheckId = 1;
};

} // namespace online
