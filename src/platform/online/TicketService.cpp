#include "platform/online/TicketService.h"

#include "platform/online/Backend.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/TicketBook.h"
#include "platform/online/User.h"

namespace online
{

TicketService::TicketService(Hub& hub, User& user) : m_hub(hub), m_user(user) {}

TicketHandle TicketService::IssueTicket(void* buffer, uint32_t capacity, uint32_t& length)
{
    length = 0;
    if (!buffer || capacity < TicketBook::kTicketSize || !m_user.IsLoggedOn())
    {
        return kNoTicket;
    }
    const TicketHandle handle =
        m_hub.GetBackend().IssueTicket(m_user.GetId(), static_cast<uint8_t*>(buffer));
    if (handle != kNoTicket)
    {
        length = TicketBook::kTicketSize;
    }
    return handle;
}

void TicketService::CancelTicket(TicketHandle handle)
{
    m_hub.GetBackend().CancelTicket(m_user.GetId(), handle);
}

int32_t TicketService::BeginCheck(const void* ticket, uint32_t length, uint64_t userId)
{
    const auto* bytes = static_cast<const uint8_t*>(ticket);
    if (userId == 0 || !TicketBook::HasTicketShape(bytes, length))
    {
        return kCheckMalformed;
    }
    if (m_checking.count(userId) != 0)
    {
        return kCheckDuplicate;
    }
    const uint64_t checkId = m_nextCheckId++;
    m_checking[userId] = checkId;
    m_hub.GetBackend().QueueTicketCheck(m_user.GetId(), checkId, bytes, userId);
    return kCheckAccepted;
}

void TicketService::EndCheck(uint64_t userId)
{
    m_checking.erase(userId);
}

bool TicketService::IsCheckOpen(uint64_t userId, uint64_t checkId) const
{
    auto it = m_checking.find(userId);
    return it != m_checking.end() && it->second == checkId;
}

} // namespace online
