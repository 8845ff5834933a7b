/*
 * Runs several online users and their connection managers in one process, with time moved by hand.
 * The constructor starts the hub and adds the users, Make starts managers and lists them, and Step
 * advances the clock, delivers callbacks and updates the listed managers.
 */
#include "OnlineHub.h"

#include <cinttypes>
#include <cstdio>

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"

namespace nettest
{

OnlineHub::OnlineHub()
{
    online::Settings settings;
    settings.userId = kA;
    settings.personaName = "Astrid";
    settings.preferenceDirectory = dir.Path();
    EXPECT_TRUE(online::Hub::Start(settings));
    hub = online::Hub::Get();
    a = &hub->GetLocalUser();
    b = hub->AddUser(kB, "Bjorn");
    c = hub->AddUser(kC, "Cecilie");
}

OnlineHub::~OnlineHub()
{
    // Managers owned by a test body or a derived fixture are destroyed before this runs, so the
    // hub outlives them.
    online::Hub::Stop();
}

ConnectionSettings OnlineHub::Mode(ConnectionSettings::Mode mode, uint64_t lobbyId)
{
    ConnectionSettings settings;
    settings.connectionMode = mode;
    // Low half first: 0x1200000005 becomes PeerId(5, 0x12).
    settings.lobbyId = PeerId(static_cast<uint32_t>(lobbyId), static_cast<uint32_t>(lobbyId >> 32));
    return settings;
}

std::unique_ptr<P2PConnectionManagerSteam>
OnlineHub::Make(online::User& user, const ConnectionSettings& settings, const std::string& name)
{
    auto manager = std::make_unique<P2PConnectionManagerSteam>(
        3, 3, 3, settings, name, user, P2PConnectionManagerSteam::SocketMode::kInUpdate);
    EXPECT_TRUE(manager->Start(kVersion));
    // The list doesn't own: a test that destroys a manager must remove its pointer before the next
    // Step.
    managers.push_back(manager.get());
    return manager;
}

uint64_t OnlineHub::MakeRawLobby(online::User& owner, const std::string& version, int32_t limit)
{
    struct Catch
    {
        void On(const online::LobbyCreateResult& r, bool) { id = r.lobbyId; }
        uint64_t id = 0;
    } caught;
    online::CallResultRegistration<online::LobbyCreateResult, Catch> wait;
    wait.Set(owner.GetLobbies().CreateLobby(online::kLobbyPublic, limit), &caught, &Catch::On);
    // The id arrives through this callback run; until then caught.id is 0.
    online::Hub::RunCallbacks();
    char ownerText[32];
    // Hex without prefix or leading zeros: kB gives 1100001000001f6.
    std::snprintf(ownerText, sizeof(ownerText), "%" PRIx64, owner.GetId());
    owner.GetLobbies().SetLobbyData(caught.id, "name", owner.GetPersonaName().c_str());
    owner.GetLobbies().SetLobbyData(caught.id, "version", version.c_str());
    owner.GetLobbies().SetLobbyData(caught.id, "owner", ownerText);
    return caught.id;
}

void OnlineHub::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        clock.Advance(16'667);
        online::Hub::RunCallbacks();
        for (P2PConnectionManagerSteam* manager : managers)
        {
            manager->Update();
        }
    }
}

bool OnlineHub::RunUntil(const std::function<bool()>& done, int maxSteps)
{
    for (int i = 0; i < maxSteps; ++i)
    {
        if (done())
        {
            return true;
        }
        Step();
    }
    // Checks once more, so a condition met by the last step still counts.
    return done();
}

} // namespace nettest
