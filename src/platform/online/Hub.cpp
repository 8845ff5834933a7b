#include "platform/online/Hub.h"

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"

#include "core/Log.h"

namespace online
{
namespace
{
Hub* g_hub = nullptr;
}

Hub::Hub(const Settings& settings) : m_settings(settings)
{
    m_personaNames[m_settings.userId] = m_settings.personaName;
    m_stats = std::make_unique<StatsService>(*this);
}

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
    CallbackPump::Instance().Run();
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
    auto it = m_personaNames.find(userId);
    return it == m_personaNames.end() ? std::string() : it->second;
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
