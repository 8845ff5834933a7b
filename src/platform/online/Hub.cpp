#include "platform/online/Hub.h"

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/LobbyDirectory.h"
#include "platform/online/PeerService.h"
#include "platform/online/TicketAuthority.h"
#include "platform/online/User.h"

#include "core/Log.h"

namespace online
{
namespace
{
Hub* g_hub = nullptr;
}

Hub::Hub(const Settings& settings) : m_settings(settings)
{
    m_lobbies = std::make_unique<LobbyDirectory>(*this);
    m_tickets = std::make_unique<TicketAuthority>(*this);
    auto local = std::make_unique<User>(*this, m_settings.userId, m_settings.personaName,
                                        m_settings.loggedOn);
    m_localUser = local.get();
    if (m_localUser->IsLoggedOn())
        m_transport.Attach(m_localUser->GetId());
    m_users.emplace(m_settings.userId, std::move(local));
    m_stats = std::make_unique<StatsService>(*this);
}

Hub::~Hub() = default;

bool Hub::Start(const Settings& settings)
{
    Stop();
    if (!settings.clientRunning)
    {
        Log(0, kLogSteam, "The online client is not running");
        return false;
    }
    g_hub = new Hub(settings);
    Log(1, kLogSteam, "Online user %llu \"%s\" %s",
        static_cast<unsigned long long>(settings.userId), settings.personaName.c_str(),
        settings.loggedOn ? "logged on" : "not logged on");
    return true;
}

void Hub::Stop()
{
    delete g_hub;
    g_hub = nullptr;
    CallbackPump::Instance().Clear();
}

Hub* Hub::Get()
{
    return g_hub;
}

void Hub::RunCallbacks()
{
    if (g_hub)
        g_hub->Serve();
    CallbackPump::Instance().Run();
}

void Hub::Serve()
{
    m_lobbies->Serve();
    m_tickets->Serve();
    for (auto& [id, user] : m_users)
        user->GetPeers().Poll();
}

User* Hub::AddUser(uint64_t userId, const std::string& personaName, bool loggedOn)
{
    if (userId == 0 || m_users.count(userId) != 0)
        return nullptr;
    auto user = std::make_unique<User>(*this, userId, SanitisePersonaName(personaName), loggedOn);
    User* added = user.get();
    m_users.emplace(userId, std::move(user));
    if (loggedOn)
        m_transport.Attach(userId);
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
        return false;
    m_lobbies->ForgetUser(userId);
    m_transport.Detach(userId);
    m_users.erase(it);
    return true;
}

const std::string& Hub::GetPersonaName() const
{
    return m_localUser->GetPersonaName();
}

void Hub::SetMiniDumpComment(const char* comment)
{
    Log(1, kLogSteam, "Crash dump comment: %s", comment ? comment : "");
}

void Hub::WriteMiniDump(uint32_t exceptionCode, void* /*exceptionInfo*/, uint32_t buildId)
{
    Log(0, kLogSteam, "Crash dump requested for exception 0x%08X (build %u); none is written here",
        exceptionCode, buildId);
}

std::string Hub::GetPersonaName(uint64_t userId) const
{
    const User* user = GetUser(userId);
    return user ? user->GetPersonaName() : std::string();
}

void Hub::Warn(int32_t severity, const char* text) const
{
    if (m_warningHook)
        m_warningHook(severity, text ? text : "");
}

void Hub::RequestShutdown()
{
    CallbackPump::Instance().Post(ShutdownRequested{0});
}

} // namespace online
