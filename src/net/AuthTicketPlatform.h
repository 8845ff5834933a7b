#pragma once
// The platform's session-ticket calls as the peer handshake uses them. The
// online manager passes an implementation over the platform; tests pass a
// scripted one. Ticket bytes are secrets: implementations never log them.
#include <cstdint>

#include "net/PeerId.h"

class AuthTicketPlatform
{
public:
    virtual ~AuthTicketPlatform() = default;

    // Writes this machine's ticket (at most `capacity` bytes) and its length;
    // returns the ticket's handle.
    virtual uint32_t GetAuthSessionTicket(uint8_t* buffer, int32_t capacity, int32_t& length) = 0;
    // 0 when the peer's ticket was taken for checking; the verdict arrives
    // later through P2PConnectedClient::OnValidateAuthTicketResponse.
    virtual int32_t BeginAuthSession(const uint8_t* ticket, int32_t length, const PeerId& peer) = 0;
    virtual void EndAuthSession(const PeerId& peer) = 0;
    virtual void CancelAuthTicket(uint32_t handle) = 0;
};
