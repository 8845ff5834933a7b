#pragma once
// A hub serving three users (A, the local user, and B and C beside it), each
// with an inbox that records what the pump delivers to that user, and a
// fixed clock that the tests move by hand.
//
// The hub keeps its state in process, or (Backend::Remote) uses a lobby
// service that the fixture runs on a thread of its own on a loopback port,
// so one test body can hold both to the same rules.
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyDirectory.h"
#include "platform/online/LobbyServer.h"
#include "platform/online/LobbyService.h"
#include "platform/online/User.h"
#include "support/TestClock.h"

namespace fjtest
{

// Where a test's hub keeps lobbies, tickets and names.
enum class Backend
{
    InProcess,
    Remote,
};

inline std::ostream& operator<<(std::ostream& out, Backend backend)
{
    return out << (backend == Backend::InProcess ? "InProcess" : "Remote");
}

// Names value-parameterised instances after their backend.
struct BackendName
{
    template <typename Info> std::string operator()(const Info& info) const
    {
        return info.param == Backend::InProcess ? "InProcess" : "Remote";
    }
};

// Everything one user hears, by kind, plus the answers to the calls it
// watches.
class Inbox
{
public:
    explicit Inbox(uint64_t userId)
        : m_persona(this, &Inbox::OnPersona, userId), m_invite(this, &Inbox::OnInvite, userId),
          m_joinRequest(this, &Inbox::OnJoinRequest, userId), m_data(this, &Inbox::OnData, userId),
          m_members(this, &Inbox::OnMembers, userId), m_removed(this, &Inbox::OnRemoved, userId),
          m_session(this, &Inbox::OnSession, userId),
          m_connectFailed(this, &Inbox::OnConnectFailed, userId),
          m_verdict(this, &Inbox::OnVerdict, userId)
    {
    }

    void WatchList(online::CallHandle call) { m_list.Set(call, this, &Inbox::OnList); }
    void WatchCreate(online::CallHandle call) { m_create.Set(call, this, &Inbox::OnCreate); }
    void WatchEnter(online::CallHandle call) { m_enter.Set(call, this, &Inbox::OnEnter); }

    // How many records of any kind arrived.
    size_t Count() const
    {
        return persona.size() + invites.size() + joinRequests.size() + data.size() +
               members.size() + removed.size() + sessionRequests.size() + connectFailures.size() +
               verdicts.size() + lists.size() + creates.size() + enters.size();
    }
    void Clear()
    {
        persona.clear();
        invites.clear();
        joinRequests.clear();
        data.clear();
        members.clear();
        removed.clear();
        sessionRequests.clear();
        connectFailures.clear();
        verdicts.clear();
        lists.clear();
        listFailures.clear();
        creates.clear();
        enters.clear();
    }

    std::vector<online::PersonaChanged> persona;
    std::vector<online::LobbyInviteReceived> invites;
    std::vector<online::LobbyJoinRequested> joinRequests;
    std::vector<online::LobbyDataChanged> data;
    std::vector<online::LobbyMembersChanged> members;
    std::vector<online::RemovedFromLobby> removed;
    std::vector<online::PeerSessionRequested> sessionRequests;
    std::vector<online::PeerConnectFailed> connectFailures;
    std::vector<online::TicketCheckResult> verdicts;
    std::vector<online::LobbyListResult> lists;
    std::vector<bool> listFailures;
    std::vector<online::LobbyCreateResult> creates;
    std::vector<online::LobbyEnterResult> enters;

private:
    void OnPersona(const online::PersonaChanged& r) { persona.push_back(r); }
    void OnInvite(const online::LobbyInviteReceived& r) { invites.push_back(r); }
    void OnJoinRequest(const online::LobbyJoinRequested& r) { joinRequests.push_back(r); }
    void OnData(const online::LobbyDataChanged& r) { data.push_back(r); }
    void OnMembers(const online::LobbyMembersChanged& r) { members.push_back(r); }
    void OnRemoved(const online::RemovedFromLobby& r) { removed.push_back(r); }
    void OnSession(const online::PeerSessionRequested& r) { sessionRequests.push_back(r); }
    void OnConnectFailed(const online::PeerConnectFailed& r) { connectFailures.push_back(r); }
    void OnVerdict(const online::TicketCheckResult& r) { verdicts.push_back(r); }
    void OnList(const online::LobbyListResult& r, bool ioFailure)
    {
        lists.push_back(r);
        listFailures.push_back(ioFailure);
    }
    void OnCreate(const online::LobbyCreateResult& r, bool) { creates.push_back(r); }
    void OnEnter(const online::LobbyEnterResult& r, bool) { enters.push_back(r); }

    online::CallbackRegistration<online::PersonaChanged, Inbox> m_persona;
    online::CallbackRegistration<online::LobbyInviteReceived, Inbox> m_invite;
    online::CallbackRegistration<online::LobbyJoinRequested, Inbox> m_joinRequest;
    online::CallbackRegistration<online::LobbyDataChanged, Inbox> m_data;
    online::CallbackRegistration<online::LobbyMembersChanged, Inbox> m_members;
    online::CallbackRegistration<online::RemovedFromLobby, Inbox> m_removed;
    online::CallbackRegistration<online::PeerSessionRequested, Inbox> m_session;
    online::CallbackRegistration<online::PeerConnectFailed, Inbox> m_connectFailed;
    online::CallbackRegistration<online::TicketCheckResult, Inbox> m_verdict;
    online::CallResultRegistration<online::LobbyListResult, Inbox> m_list;
    online::CallResultRegistration<online::LobbyCreateResult, Inbox> m_create;
    online::CallResultRegistration<online::LobbyEnterResult, Inbox> m_enter;
};

class HubFixture : public testing::Test
{
protected:
    // Valid individual ids, as the networking code expects them.
    static constexpr uint64_t kA = 0x0110000100000101ull;
    static constexpr uint64_t kB = 0x0110000100000202ull;
    static constexpr uint64_t kC = 0x0110000100000303ull;
    static constexpr uint64_t kNobody = 0x0110000100000999ull;

    explicit HubFixture(Backend backend = Backend::InProcess)
    {
        online::Settings settings;
        settings.userId = kA;
        settings.personaName = "Astrid";
        if (backend == Backend::Remote)
        {
            service = std::make_unique<online::LobbyServer>();
            EXPECT_TRUE(service->Listen("127.0.0.1", 0));
            service->StartThread();
            settings.service = service->GetEndpoint();
        }
        EXPECT_TRUE(online::Hub::Start(settings));
        hub = online::Hub::Get();
        a = &hub->GetLocalUser();
        b = hub->AddUser(kB, "Bjorn");
        c = hub->AddUser(kC, "Cecilie");
        inboxA = std::make_unique<Inbox>(kA);
        inboxB = std::make_unique<Inbox>(kB);
        inboxC = std::make_unique<Inbox>(kC);
    }
    ~HubFixture() override
    {
        inboxA.reset();
        inboxB.reset();
        inboxC.reset();
        online::Hub::Stop();
        service.reset();
    }

    // Lobbies that exist, wherever they are kept.
    size_t LobbyCount()
    {
        if (!service)
        {
            return hub->GetLobbyDirectory().GetLobbyCount();
        }
        return service->WithCore([](online::ServiceCore& core) { return core.GetLobbyCount(); });
    }
    // A moderator takes a member out.
    bool RemoveMember(uint64_t lobbyId, uint64_t memberId)
    {
        if (!service)
        {
            return hub->GetLobbyDirectory().RemoveMember(lobbyId, memberId);
        }
        const bool removed = service->WithCore([&](online::ServiceCore& core)
                                               { return core.RemoveMember(lobbyId, memberId); });
        // Any call through the hub makes its next pump ask the service for
        // everything up to now, so the moderator's news arrives in it.
        hub->GetPersonaName(kNobody);
        return removed;
    }

    void Pump() { online::Hub::RunCallbacks(); }
    void AdvanceMicroseconds(uint64_t microseconds) { m_clock.Advance(microseconds); }
    void ClearInboxes()
    {
        inboxA->Clear();
        inboxB->Clear();
        inboxC->Clear();
    }

    // Creates a lobby owned by `owner` and answers its id (0 on failure).
    uint64_t Create(online::User& owner, Inbox& inbox, int32_t type = online::kLobbyPublic,
                    int32_t limit = 4)
    {
        inbox.creates.clear();
        inbox.WatchCreate(owner.GetLobbies().CreateLobby(type, limit));
        Pump();
        EXPECT_EQ(inbox.creates.size(), 1u);
        if (inbox.creates.size() != 1 || inbox.creates[0].result != online::kResultOk)
        {
            return 0;
        }
        return inbox.creates[0].lobbyId;
    }
    // Joins and answers the enter response (0 when none arrived).
    int32_t Join(online::User& user, Inbox& inbox, uint64_t lobbyId)
    {
        inbox.enters.clear();
        inbox.WatchEnter(user.GetLobbies().JoinLobby(lobbyId));
        Pump();
        EXPECT_EQ(inbox.enters.size(), 1u);
        return inbox.enters.empty() ? 0 : inbox.enters[0].response;
    }

    // The lobby service of a remote test (null in process).
    std::unique_ptr<online::LobbyServer> service;
    online::Hub* hub = nullptr;
    online::User* a = nullptr;
    online::User* b = nullptr;
    online::User* c = nullptr;
    std::unique_ptr<Inbox> inboxA;
    std::unique_ptr<Inbox> inboxB;
    std::unique_ptr<Inbox> inboxC;

private:
    TestClock m_clock;
};

} // namespace fjtest
