/*
 * Owns the process's single hub, picks its in-process or remote backend from the settings and
 * drives it each frame. Start builds the hub, has the backend admit the local user and only then
 * makes the hub current; RunCallbacks serves the backend, polls the users' peer services and then
 * runs the pump. Admitted users must be dismissed from the backend and destroyed while it still
 * exists, which the order of the teardown steps ensures.
 */
#include "platform/online/Hub.h"

#include "core/Log.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/LocalBackend.h"
#include "platform/online/PeerService.h"
#include "platform/online/RemoteBackend.h"
#include "platform/online/User.h"

namespace online
{
namespace
{
Hub* g_hub = nullptr;
}

Hub::Hub(const Settings& settings) : m_settings(settings)
{
    if (m_settings.service.empty())
    {
        auto local = std::make_unique<LocalBackend>(*this);
        m_local = local.get();
        m_backend = std::move(local);
    }
    else
    {
        // m_local stays null on this path; IsRemote tests exactly that, and the in-process
        // accessors below may not be called.
        m_backend = std::make_unique<RemoteBackend>(*this, m_settings.service);
    }
    auto local = std::make_unique<User>(*this, m_settings.userId, m_settings.personaName,
                                        m_settings.loggedOn);
    m_localUser = local.get();
    m_users.emplace(m_settings.userId, std::move(local));
    m_stats = std::make_unique<StatsService>(*this);
}

Hub::~Hub()
{
    // The users go before the backend that serves them, and leave it first.
    for (auto& [id, user] : m_users)
    {
        m_backend->Dismiss(id);
    }
    m_users.clear();
    m_localUser = nullptr;
}

bool Hub::Start(const Settings& settings)
{
    // Stopping first means that a failed start still ends the earlier hub and empties the pump.
    Stop();
    if (!settings.clientRunning)
    {
        Log(kLogAlways, kLogSteam, "The online client is not running");
        return false;
    }
    auto hub = std::unique_ptr<Hub>(new Hub(settings));
    if (!hub->m_backend->Admit(*hub->m_localUser))
    {
        Log(kLogAlways, kLogSteam, "The online service at %s did not admit user %llu",
            settings.service.c_str(), static_cast<unsigned long long>(settings.userId));
        // The local user was not admitted; emptying the map keeps the destructor's loop from
        // dismissing it.
        hub->m_users.clear();
        return false;
    }
    g_hub = hub.release();
    Log(kLogInfo, kLogSteam, "Online user %llu \"%s\" %s%s%s",
        static_cast<unsigned long long>(settings.userId), settings.personaName.c_str(),
        settings.loggedOn ? "logged on" : "not logged on",
        settings.service.empty() ? "" : " at the online service ", settings.service.c_str());
    return true;
}

void Hub::Stop()
{
    delete g_hub;
    g_hub = nullptr;
    // Cleared after the delete, so that callbacks posted during teardown are dropped too.
    CallbackPump::Instance().Clear();
}

Hub* Hub::Get()
{
    return g_hub;
}

void Hub::RunCallbacks()
{
    if (g_hub)
    {
        // Answers posted while serving are delivered by the Run below in the same call; without a
        // hub the pump still runs.
        g_hub->Serve();
    }
    CallbackPump::Instance().Run();
}

void Hub::Serve()
{
    m_backend->Serve();
    for (auto& [id, user] : m_users)
    {
        user->GetPeers().Poll();
    }
}

User* Hub::AddUser(uint64_t userId, const std::string& personaName, bool loggedOn)
{
    if (userId == 0 || m_users.count(userId) != 0)
    {
        return nullptr;
    }
    auto user = std::make_unique<User>(*this, userId, SanitisePersonaName(personaName), loggedOn);
    // Admission comes before the map entry, so a refused user is simply destroyed and needs no
    // Dismiss; until then GetUser does not find this id.
    if (!m_backend->Admit(*user))
    {
        return nullptr;
    }
    User* added = user.get();
    m_users.emplace(userId, std::move(user));
    return added;
}

User* Hub::GetUser(uint64_t userId)
{
    auto it = m_users.find(userId);
    return it == m_users.end() ? nullptr : it->second.get();
}

const User* Hub::GetUser(uint64_t userId) const
{
    auto it = m_users.find(userId);
    return it == m_users.end() ? nullptr : it->second.get();
}

bool Hub::RemoveUser(uint64_t userId)
{
    auto it = m_users.find(userId);
    if (it == m_users.end() || it->second.get() == m_localUser)
    {
        return false;
    }
    // Dismiss comes first, as in the destructor, so the User object still exists while the backend
    // takes it off.
    m_backend->Dismiss(userId);
    m_users.erase(it);
    return true;
}

const std::string& Hub::GetPersonaName() const
{
    return m_localUser->GetPersonaName();
}

void Hub::SetMiniDumpComment(const char* comment)
{
    Log(kLogInfo, kLogSteam, "Crash dump comment: %s", comment ? comment : "");
}

void Hub::WriteMiniDump(uint32_t exceptionCode, void* /*exceptionInfo*/, uint32_t buildId)
{
    Log(kLogAlways, kLogSteam,
        "Crash dump requested for exception 0x%08X (build %u); none is written here", exceptionCode,
        buildId);
}

std::string Hub::GetPersonaName(uint64_t userId) const
{
    const User* user = GetUser(userId);
    // Users of this hub answer from their own object; for others the backend is asked in the local
    // user's name.
    return user ? user->GetPersonaName() : m_backend->GetPersonaName(GetUserId(), userId);
}

PeerTransport& Hub::GetPeerTransport()
{
    return m_backend->GetTransport();
}

void Hub::SetPacketFaults(const PacketFaults& faults)
{
    m_backend->SetPacketFaults(faults);
}

InProcessTransport& Hub::GetTransport()
{
    return m_local->GetInProcessTransport();
}

LobbyDirectory& Hub::GetLobbyDirectory()
{
    return m_local->GetDirectory();
}

TicketAuthority& Hub::GetTicketAuthority()
{
    return m_local->GetTicketAuthority();
}

void Hub::Warn(int32_t severity, const char* text) const
{
    if (m_warningHook)
    {
        m_warningHook(severity, text ? text : "");
    }
}

void Hub::RequestShutdown()
{
    CallbackPump::Instance().Post(ShutdownRequested{0});
}

} // namespace online
