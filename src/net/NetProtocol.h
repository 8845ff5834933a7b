#pragma once
// The numbers every machine of a session must agree on, defined once: the
// channels of a peer connection and which of them carry the system's own
// messages, the state blobs and which one is the roster, and the client id
// that means none. Changing one changes what peers speak.
#include <cstdint>

namespace netprotocol
{
// Client ids are 8-bit: 0 is the host, 1 and 2 are clients; this one is none
// (a client still waiting for its id, an event about no particular client).
constexpr uint8_t kNoClient = 255;

// Channels 0 to 5 of a peer connection. The game's messages use 0 to 2;
// channels from kFirstSystemChannel on carry the blob messages (4) and the
// session messages (5), and what arrives there never reaches the game.
constexpr int32_t kChannelCount = 6;
constexpr int32_t kFirstSystemChannel = 4;
constexpr int32_t kBlobChannel = 4;
constexpr int32_t kSessionChannel = 5;
// The channel of a message made on this machine, which arrived on none.
constexpr int32_t kNoChannel = kChannelCount;

// State blobs, ids 0 to 7 (three bits on the wire). Blob 7 is the host's
// roster, which the networking layer keeps to itself.
constexpr int32_t kBlobCount = 8;
constexpr int32_t kRosterBlob = 7;
// The blob id of an event or message about no blob.
constexpr int32_t kNoBlob = kBlobCount;

// Bytes of the lower protocols' headers that every packet costs on the wire
// beyond its payload; the link statistics and the bandwidth pacing count them.
constexpr int32_t kProtocolOverhead = 28;
} // namespace netprotocol
