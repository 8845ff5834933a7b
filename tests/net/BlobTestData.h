#pragma once
// Blob contents for the blob and session tests, and the step that hands an
// update message's delta to a receiver the way the blobs manager does.
#include <cstdint>

#include "net/BlobMessages.h"
#include "net/BlobReceiver.h"
#include "net/PacketBuffer.h"

namespace nettest
{

// `length` bytes that no delta can shorten, the same for the same seed.
PacketBuffer Noise(int32_t length, uint32_t seed);
// `length` bytes in runs of eight equal bytes counting up from `seed`: a
// delta against a neighbouring seed is short.
PacketBuffer Blob(int32_t length, uint8_t seed);
// The same length and the same bytes over that length.
bool SameData(const PacketBuffer& a, const PacketBuffer& b);
BlobReceiver::ApplyResult ApplyUpdate(BlobReceiver& receiver, const BlobUpdateMessage& update);

} // namespace nettest
