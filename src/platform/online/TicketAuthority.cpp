#include "platform/online/TicketAuthority.h"

#include <cstring>

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"

namespace online
{

TicketAuthority::TicketAuthority(Hub& hub) : m_hub(hub) {}

void TicketAuthority::QueueCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                                 uint64_t presentedFor)
{
    Check check{checkerId, checkId, presentedFor, {}};
    std::memcpy(check.ticket, ticket, kTicketSize);
    m_checks.push_back(check);
}

void TicketAuthority::Serve()
{
    std::vector<Check> checks;
    checks.swap(m_checks);
    for (const Check& check : checks)
    {
        User* checker = m_hub.GetUser(check.checkerId);
        if (!checker || !checker->GetTickets().IsCheckOpen(check.presentedFor, check.checkId))
        {
            continue;
        }
        uint64_t ownerId = 0;
        const int32_t response = m_book.Judge(
            check.checkerId, check.ticket, check.presentedFor,
            [this](uint64_t issuerId)
            {
                const User* issuer = m_hub.GetUser(issuerId);
                return issuer && issuer->IsLoggedOn();
            },
            ownerId);
        CallbackPump::Instance().PostTo(check.checkerId,
                                        TicketCheckResult{check.presentedFor, response, ownerId});
    }
}

} // namespace online
