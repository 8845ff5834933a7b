#pragma once
// One remote peer as this machine sees it: the symmetric handshake over the
// control packets, resend pacing, time-outs, the peer's P2PConnection while
// connected, and the check of the peer's authentication ticket.
//
// Each side sends its own ticket on entering Connected and has the platform
// check the one it receives; a peer whose ticket is refused, or that sends
// none within 30 s of ours, is disconnected. A peer silent for 20 s is
// closed in any state. The manager deletes a peer once IsFinished holds.
//
// Main thread only, inside the manager's update (the ticket verdict arrives
// from the platform's callback pump, also on the main thread).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Timer.h"
#include "net/NetEvent.h"
#include "net/NetProtocol.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

class AuthTicketPlatform;
class BadConnectionSimulator;
class P2PConnection;

class P2PConnectedClient
{
public:
    enum State : int32_t
    {
        Connecting = 0,
        WaitingForConnectAck = 1,
        Connected = 2,
        Disconnecting = 3,
        AcknowledgingDisconnect = 4,
        Closed = 5,
    };

    // What Update hands the manager: the peer connected, disconnected,
    // timed out, or sent a disconnect while still being set up.
    enum Code : int32_t
    {
        kCodeConnected = 1,
        kCodeDisconnected = 2,
        kCodeTimedOut = 4,
        kCodeRefused = 5,
    };

    static constexpr float kHandshakeTimeout = 20.0f;
    static constexpr float kSilenceTimeout = 20.0f;
    static constexpr float kTicketTimeout = 30.0f;
    // How long after connecting a connect request is taken for a late or
    // doubled copy of one sent during the handshake, not a new attempt.
    static constexpr float kStaleConnectRequestWindow = 2.0f;

    // `auth` may be null: the ticket calls are then skipped.
    P2PConnectedClient(const PeerId& peerId, BadConnectionSimulator* simulator, std::string name,
                       AuthTicketPlatform* auth);
    ~P2PConnectedClient();
    P2PConnectedClient(const P2PConnectedClient&) = delete;
    P2PConnectedClient& operator=(const P2PConnectedClient&) = delete;

    // A payload whose byte 0 is the packet type.
    void HandlePacket(const PacketBuffer& payload);
    // Appends the collected codes to `codes`; false once Closed.
    bool Update(std::vector<Code>& codes);
    void Disconnect();
    bool IsFinished() const;
    void ProcessReceived(std::vector<NetEvent>& events, std::vector<NetEvent>& sessionMessages);
    void SendData();
    bool CheckTicket() const;
    // Whether the peer's ticket has arrived.
    bool HasPeerTicket() const { return m_peerTicket.length > 0; }
    void OnValidateAuthTicketResponse(const PeerId& user, int32_t response);

    bool MatchesPeer(const PeerId& peerId) const { return m_peerId == peerId; }
    const PeerId& GetPeerId() const { return m_peerId; }
    State GetState() const { return m_state; }
    uint8_t GetClientId() const { return m_clientId; }
    void SetClientId(uint8_t clientId) { m_clientId = clientId; }
    P2PConnection* GetConnection() const { return m_connection.get(); }

private:
    void SetState(State state);
    void SendControl(uint8_t type);
    void ReceiveData(const PacketBuffer& payload);
    void SendTicket();
    void EndAuthentication();
    void LeaveConnected();
    void Unexpected(uint8_t type) const;
    // Logs what timed out, reports kCodeTimedOut and closes.
    void TimeOut(const char* what);

    // Lines the peer's packets can provoke at will, by kind, written at first
    // and then at most once per kPeerLogSteps of this client's updates.
    enum PeerLine : size_t
    {
        kUnexpectedLine,
        kInvalidPacketLine,
        kTicketLine,
        kPeerLines,
    };
    mutable LogThrottle<kPeerLines> m_peerLog{kPeerLogSteps};
    uint32_t m_updates = 0;

    PeerId m_peerId;
    State m_state = Connecting;
    Timer m_stateTimer;
    Timer m_resendTimer;
    Timer m_lastReceivedTimer;
    std::vector<Code> m_eventCodes;
    BadConnectionSimulator* m_simulator;
    std::unique_ptr<P2PConnection> m_connection;
    uint8_t m_clientId = netprotocol::kNoClient;
    std::string m_name;
    bool m_ackNow = false;
    bool m_replyPending = false;
    bool m_responseReceived = false;
    Timer m_ticketTimer;
    uint32_t m_ownTicketHandle = 0;
    PacketBuffer m_ownTicket;
    PacketBuffer m_peerTicket;
    int32_t m_beginAuthResult = 0;
    int32_t m_authResponse = 0;
    AuthTicketPlatform* m_auth;
    std::vector<NetEvent> m_systemScratch;
};
