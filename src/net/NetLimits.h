#pragma once
// Bounds on what one peer connection holds, so that neither a hostile peer
// nor a link that stopped acknowledging can make it grow without end.
//
// Receive side: records beyond a bound are dropped. Send side: passing a
// bound fails the connection (an error is logged and the owner disconnects
// the peer); a healthy link stays far below every one of them, since the
// handshake layer times a silent peer out after 20 s, about 600 packets.
#include <cstdint>

namespace netlimits
{
// Reliable channels: a sender keeps at most this many messages of one channel
// between its oldest unconfirmed one and the newest it sent, and a receiver
// accepts message numbers up to this far ahead of the next one it expects.
// Both sides use the same value, so a well-behaved peer never meets the
// receive bound.
constexpr int32_t kReliableWindow = 1024;
// Records waiting in one unreliable receive channel between two updates.
constexpr int32_t kMaxUnreliablePending = 1024;
// Messages waiting in one send channel.
constexpr int32_t kMaxQueuedMessages = 1024;
// Own packets sent and not yet judged delivered or lost, and the records
// kept for round-trip samples. Far below the 32768 that 16-bit comparisons
// allow.
constexpr int32_t kMaxUnjudgedPackets = 1024;
constexpr int32_t kMaxSentRecords = 1024;
// Reliable records in flight, lost or queued for resending, all channels.
constexpr int32_t kMaxInFlightMessages = 4096;
// Received messages a connection holds for its owner to take. The owner
// takes them every update once the peer has a client id, and one update
// delivers at most a window per reliable channel and a pending bound per
// unreliable one (6144), so only a peer still waiting for its id can come
// near this; past it the connection fails.
constexpr int32_t kMaxHeldMessages = 8192;
} // namespace netlimits
