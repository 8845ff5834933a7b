// Hands arbitrary bytes to the ticket check, as a hostile peer would.
//
// Each input is checked twice: as it is, and XORed into a genuine ticket of
// the user it is presented for. Without the hub's key no input may pass,
// except the genuine ticket itself (an all-zero XOR).
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/TicketAuthority.h"
#include "platform/online/TicketService.h"
#include "platform/online/User.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_platform_online_ticket_check
{

namespace
{

constexpr uint64_t kIssuer = 0x0110000100000101ull;
constexpr uint64_t kChecker = 0x0110000100000202ull;

class Verdicts
{
public:
    Verdicts() : m_registration(this, &Verdicts::On, kChecker) {}
    void On(const online::TicketCheckResult& result) { responses.push_back(result.response); }
    std::vector<int32_t> responses;

private:
    online::CallbackRegistration<online::TicketCheckResult, Verdicts> m_registration;
};

// The verdict on `bytes`, or -1 when the check was not taken.
int32_t Judge(online::User& checker, Verdicts& verdicts, const std::vector<uint8_t>& bytes)
{
    verdicts.responses.clear();
    const int32_t begin =
        checker.GetTickets().BeginCheck(bytes.data(), static_cast<uint32_t>(bytes.size()), kIssuer);
    online::Hub::RunCallbacks();
    checker.GetTickets().EndCheck(kIssuer);
    if (begin != online::kCheckAccepted)
    {
        fjtest::FuzzCheck(verdicts.responses.empty());
        return -1;
    }
    fjtest::FuzzCheck(verdicts.responses.size() == 1);
    return verdicts.responses[0];
}

} // namespace

FJ_FUZZ_TARGET(platform_online_ticket_check)
{
    online::Settings settings;
    settings.userId = kIssuer;
    settings.personaName = "Issuer";
    if (!online::Hub::Start(settings))
    {
        return 0;
    }
    online::Hub* hub = online::Hub::Get();
    online::User* checker = hub->AddUser(kChecker, "Checker");
    {
        Verdicts verdicts;
        const std::vector<uint8_t> raw(data, data + size);
        fjtest::FuzzCheck(Judge(*checker, verdicts, raw) != online::kTicketValid);

        std::vector<uint8_t> ticket(online::TicketAuthority::kTicketSize);
        uint32_t length = 0;
        hub->GetLocalUser().GetTickets().IssueTicket(ticket.data(),
                                                     static_cast<uint32_t>(ticket.size()), length);
        fjtest::FuzzCheck(length == ticket.size());
        bool altered = false;
        for (size_t i = 0; i < size && i < ticket.size(); ++i)
        {
            ticket[i] ^= data[i];
            altered = altered || data[i] != 0;
        }
        const int32_t verdict = Judge(*checker, verdicts, ticket);
        // A change that keeps the shape and the seal must be no change at all.
        if (verdict == online::kTicketValid)
        {
            fjtest::FuzzCheck(!altered);
        }
    }
    online::Hub::Stop();
    return 0;
}

} // namespace fjfuzz_platform_online_ticket_check
