#pragma once
// The in-process hub's side of authentication tickets: a TicketBook (which
// seals, records and judges them; see TicketBook.h for the layout and
// bounds) and the queue of checks the hub serves (Hub::Serve).
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/online/TicketBook.h"

namespace online
{

class Hub;

class TicketAuthority
{
public:
    static constexpr uint32_t kTicketSize = TicketBook::kTicketSize;
    static constexpr size_t kMaxLiveTickets = TicketBook::kMaxLiveTickets;
    static constexpr size_t kKeptCancelled = TicketBook::kKeptCancelled;

    explicit TicketAuthority(Hub& hub);

    TicketBook& GetBook() { return m_book; }
    static bool HasTicketShape(const uint8_t* bytes, uint32_t size)
    {
        return TicketBook::HasTicketShape(bytes, size);
    }

    // Queues a check; the verdict goes to `checkerId` in Serve, unless the
    // checker has closed check `checkId` by then.
    void QueueCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                    uint64_t presentedFor);
    void Serve();

private:
    struct Check
    {
        uint64_t checkerId;
        uint64_t checkId;
        uint64_t presentedFor;
        uint8_t ticket[kTicketSize];
    };

    Hub& m_hub;
    TicketBook m_book;
    std::vector<Check> m_checks;
};

} // namespace online
