// Drives every BitStreamReader read over arbitrary bytes. The input is its own
// script: 4 bits pick a read and 7 bits its width (-8 to 119, so widths out of
// range are tried too). The reader must never read outside its stream, never
// stall, and give values that fit their width. The integer fields and strings
// are then written back with BitStreamWriter and read again: the writer and
// the reader must agree bit for bit, whatever the width. The same script also
// runs through the byte-at-a-time packer the word packer replaced: both must
// read the same values, fail at the same places and write the same bytes.
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "support/ByteBitStream.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_bit_stream_reader
{

namespace
{

struct Field
{
    int32_t kind; // 0 bits, 1 signed bits, 2 string
    int32_t bits;
    uint64_t value;
    std::string text;
};

void Replay(const std::vector<Field>& fields)
{
    MemoryStream packet;
    {
        BitStreamWriter writer(packet);
        for (const Field& f : fields)
        {
            if (f.kind == 0)
            {
                writer.WriteBits(f.value, f.bits);
            }
            else if (f.kind == 1)
            {
                writer.WriteSignedBits(static_cast<int64_t>(f.value), f.bits);
            }
            else
            {
                writer.WriteString(f.text);
            }
        }
    }
    packet.SetPosition(0);
    BitStreamReader reader(packet);
    for (const Field& f : fields)
    {
        if (f.kind == 0)
        {
            fjtest::FuzzCheck(reader.ReadBits(f.bits) == f.value);
        }
        else if (f.kind == 1)
        {
            fjtest::FuzzCheck(static_cast<uint64_t>(reader.ReadSignedBits(f.bits)) == f.value);
        }
        else
        {
            fjtest::FuzzCheck(reader.ReadString() == f.text);
        }
    }
    fjtest::FuzzCheck(!reader.Failed());
    fjtest::FuzzCheck(!reader.HasBitsLeft(8));
}

} // namespace

namespace
{

// Runs the script through one packer. `log` gathers every value read and
// every count and failure seen; `written` what the writer wrote.
template <class Reader, class Writer>
void Drive(const uint8_t* data, size_t size, bool replay, std::vector<uint64_t>& log,
           std::vector<uint8_t>& written)
{
    MemoryStream stream(data, static_cast<int32_t>(size));
    Reader reader(stream);
    MemoryStream sink;
    std::vector<Field> fields;
    {
        Writer writer(sink);
        const auto note = [&log](uint64_t value) { log.push_back(value); };
        bool refused = false; // a negative count fails the reader with bits still left

        for (int32_t pass = 0; pass <= 8 * static_cast<int32_t>(size) && reader.HasBitsLeft(1);
             ++pass)
        {
            bool failedBefore = reader.Failed();
            int32_t op = static_cast<int32_t>(reader.ReadBits(4));
            int32_t n = static_cast<int32_t>(reader.ReadBits(7)) - 8;
            note(static_cast<uint64_t>(op));
            note(static_cast<uint64_t>(n));
            int32_t width = n < 0 ? 0 : (n > 64 ? 64 : n);
            switch (op)
            {
            case 0:
            {
                uint64_t v = reader.ReadBits(n);
                note(v);
                fjtest::FuzzCheck(width == 64 || v >> width == 0);
                fields.push_back({0, n, v, {}});
                break;
            }
            case 1:
            {
                int64_t v = reader.ReadSignedBits(n);
                note(static_cast<uint64_t>(v));
                if (width > 0 && width < 64)
                {
                    fjtest::FuzzCheck(v >= -(int64_t{1} << (width - 1)) &&
                                      v < (int64_t{1} << (width - 1)));
                }
                if (width > 0)
                {
                    fields.push_back({1, n, static_cast<uint64_t>(v), {}});
                }
                break;
            }
            case 2:
                note(reader.ReadBool());
                break;
            case 3:
            {
                const uint8_t small = reader.ReadUInt8(n);
                note(small);
                fjtest::FuzzCheck(width >= 8 || small >> width == 0);
                note(reader.ReadUInt16(n));
                note(reader.ReadUInt32(n));
                break;
            }
            case 4:
                note(static_cast<uint64_t>(reader.ReadInt16(n)));
                note(static_cast<uint64_t>(reader.ReadInt32(n)));
                break;
            case 5:
            {
                float min = reader.ReadRawFloat();
                float max = reader.ReadRawFloat();
                float v = reader.ReadQuantizedFloat(n, min, max);
                note(std::bit_cast<uint32_t>(v));
                writer.WriteQuantizedFloat(v, n, min, max);
                writer.WriteQuantizedFloat(min - v, n, max, min);
                break;
            }
            case 6:
            {
                double min = reader.ReadRawFloat();
                double max = reader.ReadRawFloat();
                double v = reader.ReadQuantizedDouble(n, min, max);
                note(std::bit_cast<uint64_t>(v));
                writer.WriteQuantizedDouble(v, n, min, max);
                writer.WriteQuantizedDouble(v * 1e300, n, min, max);
                break;
            }
            case 7:
                writer.WriteRawFloat(reader.ReadRawFloat());
                break;
            case 8:
            {
                uint8_t buffer[128];
                refused = refused || n < 0;
                reader.ReadBytes(buffer, n);
                if (n > 0)
                {
                    for (int32_t k = 0; k < n && k < 128; ++k)
                    {
                        note(buffer[k]);
                    }
                    writer.WriteBytes(buffer, n);
                }
                break;
            }
            case 9:
            {
                std::string text = reader.ReadString();
                note(std::hash<std::string>{}(text));
                fjtest::FuzzCheck(text.size() <= Reader::kMaxStringLength);
                if (!reader.Failed())
                {
                    fields.push_back({2, 0, 0, text});
                }
                break;
            }
            case 10:
                reader.AlignToByte();
                break;
            default:
            {
                bool more = reader.HasBitsLeft(n);
                note(more);
                note(reader.IsStreamAtEnd());
                fjtest::FuzzCheck(!more || reader.HasBitsLeft(n - 1));
                fjtest::FuzzCheck(reader.IsStreamAtEnd() || reader.HasBitsLeft(9));
                break;
            }
            }
            note(reader.Failed());
            // Failing is for good, and a reader that ran out has nothing left.
            fjtest::FuzzCheck(!failedBefore || reader.Failed());
            if (reader.Failed() && !refused)
            {
                fjtest::FuzzCheck(!reader.HasBitsLeft(1));
            }
            if (fields.size() > 256)
            {
                if (replay)
                {
                    Replay(fields);
                }
                fields.clear();
            }
        }
        fjtest::FuzzCheck(!reader.HasBitsLeft(1));
    }
    written.assign(sink.GetBuffer(), sink.GetBuffer() + sink.GetLength());
    if (replay)
    {
        Replay(fields);
    }
}

} // namespace

FJ_FUZZ_TARGET(bit_stream_reader)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    std::vector<uint64_t> log;
    std::vector<uint8_t> written;
    Drive<BitStreamReader, BitStreamWriter>(data, size, true, log, written);
    std::vector<uint64_t> byteLog;
    std::vector<uint8_t> byteWritten;
    Drive<fjtest::ByteBitStreamReader, fjtest::ByteBitStreamWriter>(data, size, false, byteLog,
                                                                    byteWritten);
    fjtest::FuzzCheck(log == byteLog);
    fjtest::FuzzCheck(written == byteWritten);
    return 0;
}

} // namespace fjfuzz_bit_stream_reader
