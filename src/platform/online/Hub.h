#pragma once
// The online stand-in: in place of the platform's client library, one hub
// per process that says whether the client runs, who is logged on, and
// serves its users' lobbies, peer packets, tickets, persona names, presence,
// statistics and achievements. It reports back only through the process's
// one callback pump (CallbackPump), which the game runs once per frame.
//
// What it does:
//   - Start fails ("client not running") when the settings say so;
//   - the local user (logged-on state, 64-bit id, persona name) comes from
//     the settings (see Settings.h); AddUser puts more users beside it, each
//     with its own view (User.h), so several peers can run in one process;
//   - lobbies are shared by the hub's users (LobbyService.h), peer packets
//     go between them through a transport (PeerService.h, PeerTransport.h),
//     tickets are sealed with a key drawn per hub (TicketService.h);
//   - in remote mode (Settings::service names a lobby service, fjlobby)
//     the lobbies, tickets, persona names and the directory of peers are
//     the service's, shared with the users of other processes, and peer
//     packets go straight between processes over UDP (RemoteBackend.h);
//   - asynchronous requests (lobby search, create, join, ticket checks) are
//     served at the start of each RunCallbacks, in the order made, and their
//     answers delivered in that same run; nothing is delivered outside it;
//   - statistics and achievements of the local user are kept in a file
//     under the preference directory (see UserStats.h, StatsService.h);
//   - a warning hook receives the stand-in's own warnings;
//   - crash dumps are only logged.
// What it does not do: reach the platform's own servers.
//
// Fault injection for tests: Script (search failure, create failure codes,
// statistics answers) and SetPacketFaults (packet loss, duplication, lag and
// jitter).
//
// Main thread only, apart from posting to the pump and the packet calls of
// PeerService.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/online/Callbacks.h"
#include "platform/online/InProcessTransport.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/Settings.h"
#include "platform/online/StatsService.h"

namespace online
{

class Backend;
class LobbyDirectory;
class LocalBackend;
class PeerTransport;
class TicketAuthority;
class User;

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
        // Lobby searches answer with the I/O-failure flag and no lobbies.
        bool lobbySearchFails = false;
        // Lobby creation answers with this code; anything but kResultOk
        // fails it.
        int32_t createLobbyResult = kResultOk;
    };

    // Starts the process's hub (replacing any earlier one). False, with no
    // hub, when the settings say the client is not running, or in remote
    // mode when the service cannot be reached or refuses the user.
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

    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // --- Users.
    // The user of the settings.
    User& GetLocalUser() { return *m_localUser; }
    // Adds a user beside the local one. Null when the id is 0 or taken (in
    // remote mode: taken anywhere on the service, or refused by it). The
    // persona name is sanitised as the settings' is.
    User* AddUser(uint64_t userId, const std::string& personaName, bool loggedOn = true);
    // Null for an id the hub does not serve.
    User* GetUser(uint64_t userId);
    const User* GetUser(uint64_t userId) const;
    // Takes a user added with AddUser off the hub, as if it went offline:
    // its lobbies see it leave (kMemberLeft | kMemberDisconnected), packets
    // to it fail. The local user cannot be removed. The User object is
    // destroyed: drop every pointer to it first.
    bool RemoveUser(uint64_t userId);

    // What carries the users' peer packets (PeerService sends through it).
    PeerTransport& GetPeerTransport();
    // Packet loss, duplication, lag and jitter for what this process sends.
    void SetPacketFaults(const PacketFaults& faults);
    // Whether the shared state lives in a lobby service (remote mode).
    bool IsRemote() const { return m_local == nullptr; }
    // The in-process transport and its counters (in-process mode only).
    InProcessTransport& GetTransport();

    // Serves the queued asynchronous requests and takes arrived packets
    // (RunCallbacks does this before running the pump).
    void Serve();

    // Shared state behind the users' services.
    Backend& GetBackend() { return *m_backend; }
    // The in-process state (in-process mode only).
    LobbyDirectory& GetLobbyDirectory();
    TicketAuthority& GetTicketAuthority();

    // --- The local user, as before several users existed.
    bool IsLoggedOn() const { return m_settings.loggedOn; }
    // The logged-on user's id (also when not logged on, as the platform does).
    uint64_t GetUserId() const { return m_settings.userId; }
    const std::string& GetPersonaName() const;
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
    // Declared before the users, whose services use it.
    std::unique_ptr<Backend> m_backend;
    LocalBackend* m_local = nullptr;
    std::map<uint64_t, std::unique_ptr<User>> m_users;
    User* m_localUser = nullptr;
    std::unique_ptr<StatsService> m_stats;
    WarningHook m_warningHook = nullptr;
};

} // namespace online
