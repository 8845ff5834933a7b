#include "net/NetworkSession.h"

#include "core/Log.h"
#include "net/DummyConnectionManager.h"
#include "net/IConnectionManager.h"
#include "net/NetProtocol.h"
#include "net/NullConnectionManager.h"
#include "net/P2PConnectionManagerSteam.h"

using netprotocol::kBlobCount;

namespace
{
// Picks the manager from the connection mode: kLocal gets the dummy one, any other value goes to
// the Steam factory. A null result is logged and handed on rather than treated as fatal, because
// the constructor that receives it can cope.
std::unique_ptr<IConnectionManager> MakeManager(const ConnectionSettings& settings,
                                                const std::string& name)
{
    if (settings.connectionMode == ConnectionSettings::kLocal)
    {
        return std::make_unique<DummyConnectionManager>(3);
    }
    std::unique_ptr<IConnectionManager> manager =
        CreateSteamConnectionManager(3, 3, 3, settings, name);
    if (!manager)
    {
        Log(kLogAlways, kLogNetwork, "%s: No connection manager for mode %d", name.c_str(),
            settings.connectionMode);
    }
    return manager;
}
} // namespace

NetworkSession::NetworkSession(const ConnectionSettings& settings, ClientListener* listener,
                               const std::string& name)
    : NetworkSession(settings, listener, MakeManager(settings, name))
{
}

// Members are initialised in the order the class declares them, so m_manager is filled before
// m_hasManager reads it. The test must look at the member: the parameter is null once it has been
// moved from. Declaring m_hasManager above m_manager would break this.
NetworkSession::NetworkSession(const ConnectionSettings& settings, ClientListener* listener,
                               std::unique_ptr<IConnectionManager> manager)
    : m_manager(std::move(manager)), m_hasManager(m_manager != nullptr), m_listener(listener),
      m_connectionMode(settings.connectionMode)
{
    // m_hasManager is already settled as false here, so GetManager goes on answering null although
    // a manager object now exists.
    if (!m_manager)
    {
        m_manager = std::make_unique<NullConnectionManager>();
    }
    m_manager->Start(kBuildVersion);
}

// Stop comes while the manager is still whole and before it is destroyed. Events still queued in
// it go unheard, since Update alone passes them to the listener.
NetworkSession::~NetworkSession()
{
    m_manager->Stop();
    m_listener = nullptr;
    m_manager.reset();
}

void NetworkSession::Update()
{
    m_manager->Update();
    // The vector is a member so its storage is reused from step to step. Emptying it before the
    // poll keeps last step's events from being handled again.
    m_events.clear();
    m_manager->PollEvents(m_events);
    // The loop runs over m_events itself, which is why a listener must not call Update: the nested
    // call would clear the vector under this loop.
    for (const NetEvent& event : m_events)
    {
        if (event.type == NetEventType::ClientJoined)
        {
            // The ids form a set, so a repeated join leaves one entry, and the erase below does
            // nothing for an id that was never added.
            m_connectedClients.insert(event.clientId);
        }
        else if (event.type == NetEventType::ClientLeft)
        {
            m_connectedClients.erase(event.clientId);
        }
        if (m_listener)
        {
            m_listener->OnClientEvent(event);
        }
    }
}

void NetworkSession::NotifyMultiplayerPlay(int32_t value)
{
    m_manager->NotifyMultiplayerPlay(value);
}

void NetworkSession::SetStatus(const std::string& status)
{
    m_manager->SetStatus(status);
}

bool NetworkSession::CanJoin()
{
    return m_manager->CanJoin();
}

bool NetworkSession::IsCurrentLobby(const PeerId& lobby)
{
    return m_manager->IsCurrentLobby(lobby);
}

void NetworkSession::SetLobbyDataInt(const std::string& key, int32_t value)
{
    m_manager->SetLobbyDataInt(key, value);
}

void NetworkSession::SetLobbyData(const std::string& key, const std::string& value)
{
    m_manager->SetLobbyData(key, value);
}

void NetworkSession::Disconnect()
{
    m_manager->Disconnect();
}

void NetworkSession::RequestAddPlayer(int32_t key)
{
    m_manager->RequestAddPlayer(key);
}

void NetworkSession::RequestRemovePlayer(int32_t key)
{
    m_manager->RequestRemovePlayer(key);
}

void NetworkSession::OnControllerRemoved(int32_t key)
{
    m_manager->OnControllerRemoved(key);
}

void NetworkSession::RemoveDisconnectedPlayer(int32_t key)
{
    m_manager->RemoveDisconnectedPlayer(key);
}

void NetworkSession::SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                 int32_t channel)
{
    // The move hands this call's reference to the manager; a caller that kept its own shared
    // pointer still shares the message.
    m_manager->SendMessage(clientId, std::move(message), channel);
}

void NetworkSession::SendMessageToHost(std::shared_ptr<NetMessage> message, int32_t channel)
{
    m_manager->SendMessage(0, std::move(message), channel);
}

void NetworkSession::BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel)
{
    m_manager->BroadcastMessage(std::move(message), channel);
}

bool NetworkSession::GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out)
{
    return m_manager->GetBlob(clientId, blobId, out);
}

bool NetworkSession::IsHost()
{
    return m_manager->IsHost();
}

uint8_t NetworkSession::GetLocalClientId()
{
    return m_manager->GetLocalClientId();
}

IConnectionManager::State NetworkSession::GetState()
{
    return m_manager->GetState();
}

bool NetworkSession::IsDisconnected()
{
    return m_manager->IsDisconnected();
}

void NetworkSession::SetBadConnectionSimulation(int32_t bandwidth, int32_t lagMin, int32_t lagMax,
                                                int32_t packetLoss)
{
    m_manager->SetBadConnectionSimulatorParameters(bandwidth, lagMin, lagMax, packetLoss);
}

bool NetworkSession::GetConnectionStats(uint8_t clientId, ConnectionStats& out)
{
    return m_manager->GetConnectionStats(clientId, out);
}

float NetworkSession::GetNetworkThreadTime()
{
    return m_manager->GetNetworkThreadTime();
}

bool NetworkSession::IsInLobby(int32_t player)
{
    return m_manager->IsInLobby(player);
}

void NetworkSession::ShowInviteDialog(int32_t player)
{
    m_manager->ShowInviteDialog(player);
}

bool NetworkSession::CanMakeLobbyPublic(int32_t player)
{
    return m_manager->CanMakeLobbyPublic(player);
}

void NetworkSession::MakeLobbyPublic(int32_t player)
{
    m_manager->MakeLobbyPublic(player);
}

bool NetworkSession::IsLocalPlayer(int32_t key)
{
    return m_manager->IsLocalPlayer(key);
}

bool NetworkSession::IsOnline()
{
    return m_manager->IsOnline();
}

void NetworkSession::GetLobbyName(std::string& out)
{
    out.clear();
    m_manager->GetLobbyName(out);
}

// Emptying the output first means a string reused for several clients cannot show the previous
// one's name when the manager writes nothing.
void NetworkSession::GetClientName(uint8_t clientId, std::string& out)
{
    out.clear();
    m_manager->GetClientName(clientId, out);
}

void NetworkSession::GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out)
{
    out.clear();
    m_manager->GetPlayerDisplayName(clientId, key, out);
}

void NetworkSession::KickPlayer(int32_t slot)
{
    // The manager is asked on every call, so the answer follows its current role. A
    // NullConnectionManager is never the host, so a kick ends here.
    if (m_manager->IsHost())
    {
        m_manager->KickPlayer(slot);
    }
}

void NetworkSession::UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval)
{
    // m_blobSizes has kBlobCount entries, so an id of -1 or 8 would write outside it. Id 7 passes
    // this test.
    if (blobId < 0 || blobId >= kBlobCount)
    {
        return;
    }
    m_blobSizes[blobId] = blob.length;
    m_manager->UpdateBlob(blobId, blob, sendInterval);
}

// Changes the size table alone and publishes nothing; the next UpdateBlob for the same id
// overwrites the value.
void NetworkSession::SetBlobSize(int32_t blobId, int32_t size)
{
    if (blobId >= 0 && blobId < kBlobCount)
    {
        m_blobSizes[blobId] = size;
    }
}

// The statistics are read only if the manager filled them in, so a result of 0 can also mean that
// there are none for this client.
float NetworkSession::GetRoundTripTime(uint8_t clientId)
{
    ConnectionStats stats;
    return GetConnectionStats(clientId, stats) ? stats.roundTripTime : 0.0f;
}

float NetworkSession::GetSendInterval(uint8_t clientId)
{
    ConnectionStats stats;
    return GetConnectionStats(clientId, stats) ? stats.sendInterval : 0.0f;
}

int32_t NetworkSession::GetError()
{
    return m_manager->GetError();
}

void NetworkSession::GetErrorDetail(int32_t& value, int32_t& info)
{
    m_manager->GetErrorDetail(value, info);
}
