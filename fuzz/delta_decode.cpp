// The delta decoder over arbitrary bytes, and the encoder and decoder together.
// Input: 2 bytes of output limit (signed), 2 bytes of reference length, the
// reference, then the rest as a delta and as a new buffer. The decoder must
// never write past its limit; decoding what the encoder wrote must give back
// the new buffer exactly.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "core/DeltaCoder.h"
#include "core/MemoryStream.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_delta_decode
{

namespace
{

constexpr int32_t kMaxBlob = 1204;

} // namespace

FJ_FUZZ_TARGET(delta_decode)
{
    if (size < 4 || size > 1 << 16)
    {
        return 0;
    }
    int32_t limit = static_cast<int16_t>(data[0] | data[1] << 8);
    int32_t referenceLength = (data[2] | data[3] << 8) % (kMaxBlob + 1);
    const uint8_t* reference = data + 4;
    int32_t rest = static_cast<int32_t>(size) - 4;
    referenceLength = std::min(referenceLength, rest);
    const uint8_t* tail = reference + referenceLength;
    int32_t tailLength = rest - referenceLength;

    {
        MemoryStream delta(tail, tailLength);
        BitStreamReader reader(delta);
        MemoryStream output;
        DeltaDecode(reference, referenceLength, output, reader, limit);
        fjtest::FuzzCheck(output.GetLength() <= std::max(limit, 0));
    }

    {
        int32_t newLength = std::min(tailLength, kMaxBlob);
        MemoryStream packet;
        {
            BitStreamWriter writer(packet);
            DeltaEncode(reference, referenceLength, tail, newLength, writer);
        }
        packet.SetPosition(0);
        BitStreamReader reader(packet);
        MemoryStream output;
        fjtest::FuzzCheck(DeltaDecode(reference, referenceLength, output, reader, newLength));
        fjtest::FuzzCheck(output.GetLength() == newLength);
        fjtest::FuzzCheck(newLength == 0 || std::memcmp(output.GetBuffer(), tail, newLength) == 0);
        fjtest::FuzzCheck(!reader.HasBitsLeft(8));
    }
    return 0;
}

} // namespace fjfuzz_delta_decode
