/*
 * Builds repeatable blob contents, compares blobs, and feeds an update's delta through a bit
 * reader into a receiver, returning its verdict.
 */
#include "BlobTestData.h"

#include <algorithm>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"

namespace nettest
{

PacketBuffer Noise(int32_t length, uint32_t seed)
{
    Rng random(seed);
    PacketBuffer blob;
    blob.length = length;
    for (int32_t i = 0; i < length; ++i)
    {
        blob.data[i] = static_cast<uint8_t>(random.Next());
    }
    return blob;
}

PacketBuffer Blob(int32_t length, uint8_t seed)
{
    PacketBuffer blob;
    blob.length = length;
    for (int32_t i = 0; i < length; ++i)
    {
        // Integer division makes the runs: Blob(20, 4) holds eight 4s, eight 5s and four 6s; the
        // cast wraps 256 to 0.
        blob.data[i] = static_cast<uint8_t>(seed + i / 8);
    }
    return blob;
}

bool SameData(const PacketBuffer& a, const PacketBuffer& b)
{
    // The lengths must match first, since the byte comparison takes its range from `a` alone.
    return a.length == b.length &&
           std::equal(a.data.begin(), a.data.begin() + a.length, b.data.begin());
}

BlobReceiver::ApplyResult ApplyUpdate(BlobReceiver& receiver, const BlobUpdateMessage& update)
{
    MemoryStream stream(update.GetDelta().data.data(), update.GetDelta().length);
    BitStreamReader reader(stream);
    return receiver.Apply(update.GetBase(), update.GetTarget(), reader);
}

} // namespace nettest
