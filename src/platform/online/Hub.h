#pragma once
// The online stand-in: in place of the platform's client library, one hub
// per process that says whether the client runs, who is logged on, and
// serves that user's statistics and achievements. It reports back only
// through the process's one callback pump (CallbackPump), which the game
// runs once per frame.
//
// What it does:
//   - Start fails ("client not running") when the settings say so;
//   - the logged-on state, the user's 64-bit id and persona name come from
//     the settings (see Settings.h);
//   - statistics and achievements are kept per user in a file under the
//     preference directory (see UserStats.h, StatsService.h);
//   - a warning hook receives the stand-in's own warnings;
//   - crash dumps are only logged.
// What it does not do: talk to any server. Other users (peers, lobbies) are
// added beside the local one by the networking layer.
//
// Tests start a hub with scripted settings and adjust its Script.
//
// Main thread only, apart from posting to the pump.
#include "platform/online/Callbacks.h"
#include "platform/online/Settings.h"
#include "platform/online/StatsService.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace online
{

using WarningHook = void (*)(int32_t severity, const char* text);

class Hub
{
public:
    // Answers the tests script.
    struct Script
    {
        // RequestCurrentStats returns false (the request does not go out).
        bool statsRequestGoesOut = true;
        // The result a statistics request is answered with.
        int32_t statsReceivedResult = kResultOk;
        // StoreStats returns false (the store does not go out).
        bool storeGoesOut = true;
        // The result a store is answered with.
        int32_t storeResult = kResultOk;
    };

    // Starts the process's hub (replacing any earlier one). False, with no
    // hub, when the settings say the client is not running.
    static bool Start(const Settings& settings);
    // Stops the hub and drops everything still queued in the pump.
    static void Stop();
    // The running hub, or null.
    static Hub* Get();
    // Delivers queued callbacks and call results (the game's frame calls it).
    static void RunCallbacks();

    // Crash reports: this platform writes no dump; both calls only log.
    static void SetMiniDumpComment(const char* comment);
    static void WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId);

    bool IsLoggedOn() const { return m_settings.loggedOn; }
    // The logged-on user's id (also when not logged on, as the platform does).
    uint64_t GetUserId() const { return m_settings.userId; }
    const std::string& GetPersonaName() const { return m_settings.personaName; }
    // A known user's persona name, or "".
    std::string GetPersonaName(uint64_t userId) const;
    uint32_t GetAppId() const { return m_settings.appId; }
    // The application id as callbacks carry it: its low 24 bits.
    uint64_t GetGameId() const { return m_settings.appId & 0xFFFFFFu; }
    const Settings& GetSettings() const { return m_settings; }

    StatsService& GetStats() { return *m_stats; }

    // The client connection exists whenever the hub runs.
    bool HasPipe() const { return true; }
    void SetWarningHook(WarningHook hook) { m_warningHook = hook; }
    // Passes a warning to the hook (severity 0 message, 1 warning).
    void Warn(int32_t severity, const char* text) const;

    Script& GetScript() { return m_script; }
    // Queues the platform's shutdown request.
    void RequestShutdown();

private:
    explicit Hub(const Settings& settings);

    Settings m_settings;
    Script m_script;
    std::map<uint64_t, std::string> m_personaNames;
    std::unique_ptr<StatsService> m_stats;
    WarningHook m_warningHook = nullptr;
};

} // namespace online
