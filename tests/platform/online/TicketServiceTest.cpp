/*
 * Tests how one user issues a ticket and another has it checked. BeginCheck answers at once
 * whether the bytes are shaped like a ticket; the verdict on them reaches the checker's inbox
 * during a later Pump, and EndCheck closes the check so that the same user can be checked again.
 * The fixture's helpers wrap these steps, and tests that need something to happen between them
 * call them singly. A separate test holds SipHash24 to its published vectors.
 */
#include "platform/online/TicketService.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "HubFixture.h"
#include "platform/online/TicketAuthority.h"

namespace
{
using namespace online;

// Every test runs twice: tickets sealed in process, and by a lobby service.
class TicketServiceTest : public testing::WithParamInterface<fjtest::Backend>,
                          public fjtest::HubFixture
{
protected:
    // gtest sets the parameter before it builds the fixture, so GetParam() can already be passed
    // to the base here.
    TicketServiceTest() : HubFixture(GetParam()) {}

    // The issuer keeps the handle to cancel the ticket; the bytes are what a checker is shown.
    struct Ticket
    {
        TicketHandle handle = kNoTicket;
        std::vector<uint8_t> bytes;
    };
    // The buffer has room to spare and is cut to the reported length, so bytes.size() is the size
    // of the ticket itself.
    static Ticket Issue(User& user)
    {
        Ticket ticket;
        std::vector<uint8_t> buffer(1204);
        uint32_t length = 0;
        ticket.handle = user.GetTickets().IssueTicket(buffer.data(), 1204, length);
        buffer.resize(length);
        ticket.bytes = buffer;
        return ticket;
    }
    static int32_t Begin(User& checker, const std::vector<uint8_t>& bytes, uint64_t presentedFor)
    {
        return checker.GetTickets().BeginCheck(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                               presentedFor);
    }
    // Checks `bytes` as `checker` and answers the verdict (-1 when none came).
    int32_t Verdict(User& checker, fjtest::Inbox& inbox, const std::vector<uint8_t>& bytes,
                    uint64_t presentedFor)
    {
        // Verdicts pile up in the inbox, so older ones are cleared before counting.
        inbox.verdicts.clear();
        EXPECT_EQ(Begin(checker, bytes, presentedFor), kCheckAccepted);
        Pump();
        // Without this the next check for the same user would be answered kCheckDuplicate.
        checker.GetTickets().EndCheck(presentedFor);
        EXPECT_LE(inbox.verdicts.size(), 1u);
        if (inbox.verdicts.empty())
        {
            return -1;
        }
        EXPECT_EQ(inbox.verdicts[0].userId, presentedFor);
        return inbox.verdicts[0].response;
    }
};

TEST_P(TicketServiceTest, AGoodTicketIsJudgedInsideThePumpForTheCheckerOnly)
{
    const Ticket ticket = Issue(*a);
    ASSERT_NE(ticket.handle, kNoTicket);
    EXPECT_EQ(ticket.bytes.size(), TicketAuthority::kTicketSize);
    EXPECT_LE(ticket.bytes.size(), TicketService::kMaxTicketSize);

    EXPECT_EQ(Begin(*b, ticket.bytes, kA), kCheckAccepted);
    EXPECT_TRUE(b->GetTickets().IsChecking(kA));
    // BeginCheck only queues the check; no verdict may arrive before the pump.
    EXPECT_TRUE(inboxB->verdicts.empty());
    Pump();
    ASSERT_EQ(inboxB->verdicts.size(), 1u);
    EXPECT_EQ(inboxB->verdicts[0].userId, kA);
    EXPECT_EQ(inboxB->verdicts[0].response, kTicketValid);
    EXPECT_EQ(inboxB->verdicts[0].ownerId, kA);
    EXPECT_EQ(inboxA->Count() + inboxC->Count(), 0u);

    // The same checker may look again; two tickets never share bytes.
    b->GetTickets().EndCheck(kA);
    EXPECT_EQ(Verdict(*b, *inboxB, ticket.bytes, kA), kTicketValid);
    EXPECT_NE(Issue(*a).bytes, ticket.bytes);
}

TEST_P(TicketServiceTest, ForgedMisusedCancelledAndStaleTicketsAreRefused)
{
    const Ticket ticket = Issue(*a);
    struct Case
    {
        const char* name;
        size_t flip; // byte to alter, or SIZE_MAX for none
        uint64_t presentedFor;
        int32_t expected;
    };
    // The altered bytes all lie beyond byte 3, the one whose change makes BeginCheck answer
    // kCheckMalformed in a later test. These copies pass as ticket-shaped, and it is the verdict
    // that refuses them.
    const Case cases[] = {
        {"issuer altered", 4, kA, kTicketInvalid},
        {"handle altered", 12, kA, kTicketInvalid},
        {"nonce altered", 20, kA, kTicketInvalid},
        {"seal altered", 39, kA, kTicketInvalid},
        {"presented for someone else", SIZE_MAX, kC, kTicketInvalid},
    };
    for (const Case& test : cases)
    {
        std::vector<uint8_t> bytes = ticket.bytes;
        if (test.flip != SIZE_MAX)
        {
            bytes[test.flip] ^= 0x01;
        }
        EXPECT_EQ(Verdict(*b, *inboxB, bytes, test.presentedFor), test.expected) << test.name;
    }

    // Good for one checker: B checks first, C's later check is refused.
    EXPECT_EQ(Verdict(*b, *inboxB, ticket.bytes, kA), kTicketValid);
    // The refused attempts above did not use the ticket up, since B still got kTicketValid for it.
    EXPECT_EQ(Verdict(*c, *inboxC, ticket.bytes, kA), kTicketAlreadyUsed);

    // Cancelled before the check.
    const Ticket cancelled = Issue(*a);
    a->GetTickets().CancelTicket(cancelled.handle);
    EXPECT_EQ(Verdict(*b, *inboxB, cancelled.bytes, kA), kTicketCancelled);
    // Cancelled after the check began but before it was served.
    const Ticket late = Issue(*a);
    // Verdict() would pump straight away, so the steps are spelled out to fit the cancellation
    // between BeginCheck and Pump.
    EXPECT_EQ(Begin(*b, late.bytes, kA), kCheckAccepted);
    a->GetTickets().CancelTicket(late.handle);
    inboxB->verdicts.clear();
    Pump();
    b->GetTickets().EndCheck(kA);
    ASSERT_EQ(inboxB->verdicts.size(), 1u);
    EXPECT_EQ(inboxB->verdicts[0].response, kTicketCancelled);
    // Only the issuer can cancel.
    const Ticket kept = Issue(*a);
    // B passes A's handle to its own ticket service, which must leave A's ticket valid.
    b->GetTickets().CancelTicket(kept.handle);
    EXPECT_EQ(Verdict(*b, *inboxB, kept.bytes, kA), kTicketValid);

    // The issuer has left the hub.
    const Ticket orphan = Issue(*c);
    inboxC.reset();
    ASSERT_TRUE(hub->RemoveUser(kC));
    // The ticket was neither altered nor cancelled; the issuer's absence alone decides the
    // verdict.
    EXPECT_EQ(Verdict(*b, *inboxB, orphan.bytes, kC), kTicketIssuerOffline);
}

TEST_P(TicketServiceTest, ATicketSealedByAnEarlierKeeperIsRefused)
{
    const Ticket ticket = Issue(*a);
    inboxA.reset();
    inboxB.reset();
    inboxC.reset();
    online::Settings settings;
    settings.userId = kA;
    // Set only when a lobby service seals the tickets; in process, the new hub started below is
    // enough to change the key.
    if (service)
    {
        // A new service draws a new key.
        Hub::Stop();
        service = std::make_unique<online::LobbyServer>();
        // Port 0 lets the system choose a free port, so the endpoint can be read only after
        // Listen.
        ASSERT_TRUE(service->Listen("127.0.0.1", 0));
        service->StartThread();
        settings.service = service->GetEndpoint();
    }
    ASSERT_TRUE(Hub::Start(settings)); // a new hub draws a new key
    hub = Hub::Get();
    // The users a, b and c belonged to the earlier hub, so the check goes through a user added to
    // the new one.
    User* checker = hub->AddUser(kB, "Bjorn");
    inboxB = std::make_unique<fjtest::Inbox>(kB);
    EXPECT_EQ(Verdict(*checker, *inboxB, ticket.bytes, kA), kTicketInvalid);
}

TEST_P(TicketServiceTest, BeginCheckTakesOnlyTicketShapedBytesOnceAtATime)
{
    const Ticket ticket = Issue(*a);
    ASSERT_FALSE(ticket.bytes.empty());
    // One byte short and one byte long: only the exact ticket size is accepted.
    std::vector<uint8_t> shorter(ticket.bytes.begin(), ticket.bytes.end() - 1);
    std::vector<uint8_t> longer = ticket.bytes;
    longer.push_back(0);
    std::vector<uint8_t> badHeader = ticket.bytes;
    badHeader[3] = 2;
    TicketService& tickets = b->GetTickets();
    EXPECT_EQ(Begin(*b, shorter, kA), kCheckMalformed);
    EXPECT_EQ(Begin(*b, longer, kA), kCheckMalformed);
    EXPECT_EQ(Begin(*b, badHeader, kA), kCheckMalformed);
    EXPECT_EQ(tickets.BeginCheck(nullptr, TicketAuthority::kTicketSize, kA), kCheckMalformed);
    EXPECT_EQ(Begin(*b, ticket.bytes, 0), kCheckMalformed);
    // None of the five refused calls may leave a check open, or the good one below would count as
    // a duplicate.
    EXPECT_FALSE(tickets.IsChecking(kA));

    EXPECT_EQ(Begin(*b, ticket.bytes, kA), kCheckAccepted);
    EXPECT_EQ(Begin(*b, ticket.bytes, kA), kCheckDuplicate);
    // A check closed before the pump gets no verdict, and its successor one.
    tickets.EndCheck(kA);
    EXPECT_EQ(Begin(*b, ticket.bytes, kA), kCheckAccepted);
    Pump();
    // The inbox is not cleared in this test. Of the two checks accepted so far, the first was
    // closed before the pump, so one verdict is right.
    EXPECT_EQ(inboxB->verdicts.size(), 1u);
    tickets.EndCheck(kA);
    EXPECT_EQ(Begin(*b, ticket.bytes, kA), kCheckAccepted);
    tickets.EndCheck(kA);
    Pump();
    // Still the same single verdict: the third check was closed before this pump and adds none.
    EXPECT_EQ(inboxB->verdicts.size(), 1u);
}

TEST_P(TicketServiceTest, IssuingNeedsRoomALogonAndFewerThanTheLiveLimit)
{
    std::vector<uint8_t> buffer(TicketAuthority::kTicketSize);
    // Starts at 99 so that the 0 expected below proves a refused call resets it.
    uint32_t length = 99;
    EXPECT_EQ(a->GetTickets().IssueTicket(buffer.data(), TicketAuthority::kTicketSize - 1, length),
              kNoTicket);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(a->GetTickets().IssueTicket(nullptr, 1204, length), kNoTicket);
    User* offline = hub->AddUser(kNobody, "Offline", false);
    EXPECT_EQ(offline->GetTickets().IssueTicket(buffer.data(), 1204, length), kNoTicket);

    std::vector<TicketHandle> handles;
    for (size_t i = 0; i < TicketAuthority::kMaxLiveTickets; ++i)
    {
        handles.push_back(a->GetTickets().IssueTicket(buffer.data(), 1204, length));
        ASSERT_NE(handles.back(), kNoTicket);
    }
    // The limit counts per issuer: A is full while B still gets a ticket, and cancelling one of
    // A's makes room for one more.
    EXPECT_EQ(a->GetTickets().IssueTicket(buffer.data(), 1204, length), kNoTicket);
    EXPECT_NE(b->GetTickets().IssueTicket(buffer.data(), 1204, length), kNoTicket);
    a->GetTickets().CancelTicket(handles[0]);
    EXPECT_NE(a->GetTickets().IssueTicket(buffer.data(), 1204, length), kNoTicket);
}

// The key bytes are read with the lowest first, so 00 to 07 become 0x0706050403020100.
TEST(SipHash24Test, MatchesThePublishedVectors)
{
    // Key 00 01 .. 0f; messages 00 01 .. (n-1).
    const uint64_t k0 = 0x0706050403020100ull;
    const uint64_t k1 = 0x0F0E0D0C0B0A0908ull;
    uint8_t message[64];
    for (int i = 0; i < 64; ++i)
    {
        message[i] = static_cast<uint8_t>(i);
    }
    // SipHash works on 8-byte blocks. The lengths cover an empty message, exactly one block, one
    // block with 7 bytes over (15), and seven blocks with 7 over (63).
    EXPECT_EQ(SipHash24(k0, k1, message, 0), 0x726FDB47DD0E0E31ull);
    EXPECT_EQ(SipHash24(k0, k1, message, 8), 0x93F5F5799A932462ull);
    EXPECT_EQ(SipHash24(k0, k1, message, 15), 0xA129CA6149BE45E5ull);
    EXPECT_EQ(SipHash24(k0, k1, message, 63), 0x958A324CEB064572ull);
}

// Each TEST_P runs once for each value listed, so a further backend is covered only when added
// here. The SipHash24 test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, TicketServiceTest,
                         testing::Values(fjtest::Backend::InProcess, fjtest::Backend::Remote),
                         fjtest::BackendName());

} // namespace
