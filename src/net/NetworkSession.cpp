#include "net/NetworkSession.h"

#include "core/Log.h"
#include "net/DummyConnectionManager.h"
#include "net/IConnectionManager.h"
#include "net/NetProtocol.h"
#include "net/P2PConnectionManagerSteam.h"

using netprotocol::kBlobCount;

NetworkSession::NetworkSession(const ConnectionSettings& settings, ClientListener* listener,
                               const std::string& name)
    : m_listener(listener), m_connectionMode(settings.connectionMode)
{
    if (m_connectionMode == ConnectionSettings::kLocal)
        m_manager = std::make_unique<DummyConnectionManager>(3);
    else
        m_manager.reset(CreateSteamConnectionManager(3, 3, 3, settings, name));
    if (!m_manager)
    {
        Log(0, kLogNetwork, "%s: No connection manager for mode %d", name.c_str(),
            m_connectionMode);
        return;
    }
    m_manager->Start(kBuildVersion);
}

NetworkSession::~NetworkSession()
{
    if (m_manager)
        m_manager->Stop();
    m_listener = nullptr;
    m_manager.reset();
}

void NetworkSession::Update()
{
    if (!m_manager)
        return;
    m_manager->Update();
    m_events.clear();
    m_manager->PollEvents(m_events);
    for (const NetEvent& event : m_events)
    {
        if (event.type == NetEventType::ClientJoined)
            m_connectedClients.insert(event.clientId);
        else if (event.type == NetEventType::ClientLeft)
            m_connectedClients.erase(event.clientId);
        if (m_listener)
            m_listener->OnClientEvent(event);
    }
}

#define FJ_FORWARD(call)                                                                           \
    if (m_manager)                                                                                 \
    m_manager->call
#define FJ_FORWARD_RESULT(call, none) return m_manager ? m_manager->call : (none)

void NetworkSession::NotifyMultiplayerPlay(int32_t value)
{
    FJ_FORWARD(NotifyMultiplayerPlay(value));
}
void NetworkSession::SetStatus(const std::string& status)
{
    FJ_FORWARD(SetStatus(status));
}
bool NetworkSession::CanJoin()
{
    FJ_FORWARD_RESULT(CanJoin(), false);
}
bool NetworkSession::IsCurrentLobby(const PeerId& lobby)
{
    FJ_FORWARD_RESULT(IsCurrentLobby(lobby), false);
}
void NetworkSession::SetLobbyDataInt(const std::string& key, int32_t value)
{
    FJ_FORWARD(SetLobbyDataInt(key, value));
}
void NetworkSession::SetLobbyData(const std::string& key, const std::string& value)
{
    FJ_FORWARD(SetLobbyData(key, value));
}
void NetworkSession::Disconnect()
{
    FJ_FORWARD(Disconnect());
}
void NetworkSession::RequestAddPlayer(int32_t key)
{
    FJ_FORWARD(RequestAddPlayer(key));
}
void NetworkSession::RequestRemovePlayer(int32_t key)
{
    FJ_FORWARD(RequestRemovePlayer(key));
}
void NetworkSession::OnControllerRemoved(int32_t key)
{
    FJ_FORWARD(OnControllerRemoved(key));
}
void NetworkSession::RemoveDisconnectedPlayer(int32_t key)
{
    FJ_FORWARD(RemoveDisconnectedPlayer(key));
}
void NetworkSession::SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                 int32_t channel)
{
    FJ_FORWARD(SendMessage(clientId, std::move(message), channel));
}
void NetworkSession::SendMessageToHost(std::shared_ptr<NetMessage> message, int32_t channel)
{
    FJ_FORWARD(SendMessage(0, std::move(message), channel));
}
void NetworkSession::BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel)
{
    FJ_FORWARD(BroadcastMessage(std::move(message), channel));
}
bool NetworkSession::GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out)
{
    FJ_FORWARD_RESULT(GetBlob(clientId, blobId, out), false);
}
bool NetworkSession::IsHost()
{
    FJ_FORWARD_RESULT(IsHost(), false);
}
uint8_t NetworkSession::GetLocalClientId()
{
    FJ_FORWARD_RESULT(GetLocalClientId(), netprotocol::kNoClient);
}
IConnectionManager::State NetworkSession::GetState()
{
    FJ_FORWARD_RESULT(GetState(), IConnectionManager::Offline);
}
bool NetworkSession::IsDisconnected()
{
    FJ_FORWARD_RESULT(IsDisconnected(), true);
}
void NetworkSession::SetBadConnectionSimulation(int32_t bandwidth, int32_t lagMin, int32_t lagMax,
                                                int32_t packetLoss)
{
    FJ_FORWARD(SetBadConnectionSimulatorParameters(bandwidth, lagMin, lagMax, packetLoss));
}
bool NetworkSession::GetConnectionStats(uint8_t clientId, ConnectionStats& out)
{
    FJ_FORWARD_RESULT(GetConnectionStats(clientId, out), false);
}
float NetworkSession::GetNetworkThreadTime()
{
    FJ_FORWARD_RESULT(GetNetworkThreadTime(), 0.0f);
}
bool NetworkSession::IsInLobby(int32_t player)
{
    FJ_FORWARD_RESULT(IsInLobby(player), false);
}
void NetworkSession::ShowInviteDialog(int32_t player)
{
    FJ_FORWARD(ShowInviteDialog(player));
}
bool NetworkSession::CanMakeLobbyPublic(int32_t player)
{
    FJ_FORWARD_RESULT(CanMakeLobbyPublic(player), false);
}
void NetworkSession::MakeLobbyPublic(int32_t player)
{
    FJ_FORWARD(MakeLobbyPublic(player));
}
bool NetworkSession::IsLocalPlayer(int32_t key)
{
    FJ_FORWARD_RESULT(IsLocalPlayer(key), false);
}
bool NetworkSession::IsOnline()
{
    FJ_FORWARD_RESULT(IsOnline(), false);
}

#undef FJ_FORWARD
#undef FJ_FORWARD_RESULT

void NetworkSession::GetLobbyName(std::string& out)
{
    out.clear();
    if (m_manager)
        m_manager->GetLobbyName(out);
}

void NetworkSession::GetClientName(uint8_t clientId, std::string& out)
{
    out.clear();
    if (m_manager)
        m_manager->GetClientName(clientId, out);
}

void NetworkSession::GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out)
{
    out.clear();
    if (m_manager)
        m_manager->GetPlayerDisplayName(clientId, key, out);
}

void NetworkSession::KickPlayer(int32_t slot)
{
    if (m_manager && m_manager->IsHost())
        m_manager->KickPlayer(slot);
}

void NetworkSession::UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval)
{
    if (blobId < 0 || blobId >= kBlobCount)
        return;
    m_blobSizes[blobId] = blob.length;
    if (m_manager)
        m_manager->UpdateBlob(blobId, blob, sendInterval);
}

void NetworkSession::SetBlobSize(int32_t blobId, int32_t size)
{
    if (blobId >= 0 && blobId < kBlobCount)
        m_blobSizes[blobId] = size;
}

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
    return m_manager ? m_manager->GetError() : 0;
}

void NetworkSession::GetErrorDetail(int32_t& value, int32_t& info)
{
    if (m_manager)
        m_manager->GetErrorDetail(value, info);
}
