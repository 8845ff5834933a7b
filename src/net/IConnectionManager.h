#pragma once
// The one interface through which the network session reaches a connection
// manager: DummyConnectionManager for local play, P2PConnectionManagerSteam
// online, NullConnectionManager when neither could be made.
//
// Requests (send, add a player, publish a blob, disconnect) never report a
// result directly: results come back as NetEvent records that the game
// collects with PollEvents after each Update, and a request that breaks a
// rule is dropped without one. Online, requests wait in a queue and run in
// the next Update made in a lobby; Stop discards what is still queued.
//
// Threads: every operation is called on the main thread, except the error
// record (ClearError, SetError, GetError, GetErrorDetail), whose mutex
// guards it and nothing else. Client ids are 8-bit: 0 the host, 1 and 2 the
// clients, netprotocol::kNoClient (255) none. A key is the local input id of
// a player's device, -1 for none. Text outputs are replaced, never appended.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Thread.h"
#include "net/ConnectionStats.h"
#include "net/NetEvent.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

class NetMessage;

class IConnectionManager
{
public:
    enum State : int32_t
    {
        Offline = 0,
        JoiningLobby = 1,
        InLobby = 2,
        LeaveLobby = 3,
    };

    IConnectionManager();
    virtual ~IConnectionManager();
    IConnectionManager(const IConnectionManager&) = delete;
    IConnectionManager& operator=(const IConnectionManager&) = delete;

    // Once, right after construction, with "Build <major>.<minor>"; peers
    // of another build cannot read this one's packets. False when the
    // online platform cannot be set up (the state stays Offline).
    virtual bool Start(const std::string& buildVersion);
    // Once per game step; PollEvents follows it.
    virtual void Update() {}
    // Once, before destruction; queued requests are discarded, no event.
    virtual void Stop();
    // Ignored by every manager here.
    virtual void NotifyMultiplayerPlay(int32_t /*value*/) {}
    // Online, in a lobby: this machine's rich-presence status text.
    virtual void SetStatus(const std::string& /*status*/) {}
    // Whether this machine may add a local player at all.
    virtual bool CanJoin() { return true; }
    // Whether `lobby` is the lobby this machine is in (to ignore an
    // invitation to it).
    virtual bool IsCurrentLobby(const PeerId& /*lobby*/) { return false; }
    // Host only, in a lobby: a lobby data key for searches ("level").
    virtual void SetLobbyDataInt(const std::string& /*key*/, int32_t /*value*/) {}
    virtual void SetLobbyData(const std::string& /*key*/, const std::string& /*value*/) {}
    // Leaves the session: IsDisconnected turns true, at once in local play,
    // from the next update online.
    virtual void Disconnect() = 0;
    // A PlayerAdded event once a roster slot takes the key; nothing when the
    // roster refuses (no slot free for this machine, the key has one) or
    // this machine has no client id yet.
    virtual void RequestAddPlayer(int32_t key) = 0;
    // A PlayerRemoved event once the key's slot is freed; nothing when no
    // slot holds it.
    virtual void RequestRemovePlayer(int32_t key) = 0;
    // Host only. Slot 0 to 2; an empty slot, a slot of the host's own or one
    // outside the range is left as it is. A client whose last player goes
    // is told and leaves the session (error 8 there).
    virtual void KickPlayer(int32_t slot) = 0;
    // A controller unplugged, and the session flow giving up on it: both
    // remove the player as RequestRemovePlayer does.
    virtual void OnControllerRemoved(int32_t key) { RequestRemovePlayer(key); }
    virtual void RemoveDisconnectedPlayer(int32_t key) { RequestRemovePlayer(key); }
    // Channels 0 to 5; the game's messages use 0 to 2. The message is shared,
    // not copied, and is written only when it is sent: do not change it
    // afterwards. A null message, another channel (online, with a log line),
    // an unknown client id or a send before this machine has its client id
    // is dropped. To this machine's own client id it comes back as a
    // MessageReceived event, without travelling.
    virtual void SendMessage(uint8_t clientId, std::shared_ptr<NetMessage> message,
                             int32_t channel) = 0;
    // To every machine of the session, this one included (as an event).
    // Rules as for SendMessage.
    virtual void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel) = 0;
    // Publishes this machine's blob. Blob ids 0 to 6 are the game's; 7 is
    // the host's roster, which the game must not publish. The bytes are
    // copied; a send interval of 0 sends with every update. Online, a blob id outside 0..7, or a
    // blob over BlobsManager::kMaxBlobSize bytes, is refused with a log line and the blob keeps its
    // last version. Local play publishes nothing.
    virtual void UpdateBlob(int32_t blobId, const PacketBuffer& blob, float sendInterval) = 0;
    // A copy of the latest blob received from clientId. False, with `out`
    // untouched, when there is none (ids out of range included); never
    // this machine's own blobs nor blob 7.
    virtual bool GetBlob(uint8_t clientId, int32_t blobId, PacketBuffer& out) = 0;
    // Appends the queued events in the order they were produced, emptying
    // the queue. The caller may keep the messages the events share.
    virtual void PollEvents(std::vector<NetEvent>& out) = 0;
    // The immediate form of SendMessage, for the manager's own work while it
    // runs queued requests: events it produces go to `events`. The game uses
    // SendMessage.
    virtual void SendMessageNow(uint8_t clientId, std::shared_ptr<NetMessage> message,
                                int32_t channel, std::vector<NetEvent>& events) = 0;
    virtual bool IsHost() = 0;
    // kNoClient until the host has given this machine its id.
    virtual uint8_t GetLocalClientId() = 0;
    virtual State GetState() = 0;
    // True once the session is over for this machine; the session flow then
    // leaves it.
    virtual bool IsDisconnected() = 0;
    // Empty in every manager here.
    virtual void GetLobbyName(std::string& out) = 0;
    // The platform display name of a client's user (in local play the local
    // user's, whatever the id); empty when unknown.
    virtual void GetClientName(uint8_t clientId, std::string& out);
    // "<name> (<slot number from 1>)" for the client's player with this key;
    // empty when no slot holds it.
    virtual void GetPlayerDisplayName(uint8_t clientId, int32_t key, std::string& out);
    // Online only, from the next update: bandwidth in kbit/s (1 at least),
    // lag in ms (each packet draws from lagMin..lagMax, cut to 0..1000),
    // packet loss in percent (0 or less none, 100 or more all).
    virtual void SetBadConnectionSimulatorParameters(int32_t bandwidth, int32_t lagMin,
                                                     int32_t lagMax, int32_t packetLoss) = 0;
    // False, with `out` untouched, when clientId has no statistics: no peer
    // holds it, it is this machine's, or the play is local.
    virtual bool GetConnectionStats(uint8_t clientId, ConnectionStats& out) = 0;
    // Seconds the last Update took.
    virtual float GetNetworkThreadTime() = 0;
    // Outgoing link statistics (bytes sent, low 32 bits; kbit/s; packets a
    // second; bytes waiting); 0 where nothing is sent.
    virtual uint32_t GetBytesSent() = 0;
    virtual float GetSendKbps() = 0;
    virtual float GetPacketsPerSecond() = 0;
    virtual float GetQueuedBytes() = 0;
    // For the lobby menus. The int names the local player who asked; no
    // manager looks at it. Making a friends-only lobby public is the host's.
    virtual bool IsInLobby(int32_t /*player*/) { return false; }
    virtual void ShowInviteDialog(int32_t /*player*/) {}
    virtual bool CanMakeLobbyPublic(int32_t /*player*/) { return false; }
    virtual void MakeLobbyPublic(int32_t /*player*/) {}
    // Whether a roster slot holds this machine's client id with the key.
    virtual bool IsLocalPlayer(int32_t key) = 0;
    // False only for local play and for a session without a manager.
    virtual bool IsOnline() = 0;

    // The error record keeps the first error until ClearError. Codes: 1
    // lobby entry failed or wrong version, 2 platform user not logged on,
    // 3 lobby without a valid owner, 4 connection to the host lost, 6 and 9
    // to 13 lobby creation failed, 7 the host's ticket failed, 8 kicked, 14
    // host full; 0 none. Any thread.
    void ClearError();
    // Dropped while another error is recorded.
    void SetError(int32_t code, int32_t value, int32_t info);
    int32_t GetError();
    // (-1, 0) when no error is recorded.
    void GetErrorDetail(int32_t& value, int32_t& info);

    // Between Start and Stop.
    bool IsRunning() const { return m_running; }

private:
    bool m_running = false;
    int32_t m_errorCode = 0;
    int32_t m_errorInfo = 0;
    int32_t m_errorValue = -1;
    Mutex m_errorMutex;
};
