// Drives the little- and big-endian binary readers over arbitrary bytes: a
// selector byte picks each read, with strings and 7-bit lengths most often.
// The readers must stay inside the stream, keep strings within their limit
// and never move backwards.
#include <cstdint>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_binary_reader
{

namespace
{

template <typename Reader> void Drive(const uint8_t* data, int32_t size)
{
    MemoryStream stream(data, size);
    Reader reader(stream);
    int32_t lastPosition = 0;
    // Every pass consumes the selector byte, so the loop ends at the end of
    // the stream; the cap only guards against a reader that stops moving.
    for (int32_t pass = 0; pass <= size && !reader.AtEnd(); ++pass)
    {
        int32_t selector = reader.ReadByte();
        switch (selector & 7)
        {
        case 0:
        case 1:
        case 2:
            fjtest::FuzzCheck(reader.ReadString().size() <= BinaryReader::kMaxStringLength);
            break;
        case 3:
        case 4:
            reader.Read7BitEncodedInt();
            break;
        case 5:
            reader.ReadInt32();
            reader.ReadDouble();
            break;
        case 6:
        {
            uint8_t buffer[32];
            int32_t count = (selector >> 3) & 31;
            int32_t got = reader.ReadBytes(buffer, count);
            fjtest::FuzzCheck(got <= count);
            break;
        }
        default:
            reader.Skip(selector >> 3);
            break;
        }
        int32_t position = stream.GetPosition();
        fjtest::FuzzCheck(position >= lastPosition && position <= stream.GetLength());
        lastPosition = position;
    }
    fjtest::FuzzCheck(reader.AtEnd());
}

} // namespace

FJ_FUZZ_TARGET(binary_reader)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    Drive<BinaryReader>(data, static_cast<int32_t>(size));
    Drive<BinaryReaderEndianSwapped>(data, static_cast<int32_t>(size));
    return 0;
}

} // namespace fjfuzz_binary_reader
