#pragma once
// The writes of a host's replication as recorded from the byte-at-a-time bit
// packer (ByteBitStream.h): every call of every writer over three steps of a
// four-against-thirty brawl and two steps of a level with area attacks. The
// identity tests replay them through both packers; the benchmarks time the
// replay.
//
// The file: a little-endian uint32 length, then zlib data holding "FJBW",
// uint32 1, and operations: one byte of kind, the uint32 id of the writer,
// then the arguments. Kinds: 1 a writer starts, 2 it ends (its destructor),
// 3 WriteBits (int32 n, uint64 value: the signed and narrow forms as the bits
// they pass on), 4 WriteBool (uint8), 5 WriteQuantizedFloat (float value,
// int32 n, float min, float max), 8 WriteBytes (int32 count, bytes),
// 12 Flush.
#include <cstdint>
#include <string>
#include <vector>

namespace fjtest
{

struct RecordedWrite
{
    enum Kind : uint8_t
    {
        kBegin = 1,
        kEnd = 2,
        kBits = 3,
        kBool = 4,
        kQuantizedFloat = 5,
        kBytes = 8,
        kFlush = 12,
    };
    Kind kind = kBegin;
    uint32_t writer = 0;
    int32_t n = 0;
    uint64_t value = 0; // the bits, or the flag
    float number = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    size_t bytes = 0; // where a run of bytes starts in the recording's bytes
    int32_t count = 0;
};

class RecordedWrites
{
public:
    // False (with nothing kept) when the file is missing or not a recording.
    bool Load(const std::string& path);

    const std::vector<RecordedWrite>& Writes() const { return m_writes; }
    const uint8_t* BytesOf(const RecordedWrite& write) const
    {
        return m_bytes.data() + write.bytes;
    }

    // Calls one recorded write on a writer (of either packer).
    template <class Writer> void Apply(const RecordedWrite& write, Writer& writer) const
    {
        switch (write.kind)
        {
        case RecordedWrite::kBits:
            writer.WriteBits(write.value, write.n);
            break;
        case RecordedWrite::kBool:
            writer.WriteBool(write.value != 0);
            break;
        case RecordedWrite::kQuantizedFloat:
            writer.WriteQuantizedFloat(write.number, write.n, write.min, write.max);
            break;
        case RecordedWrite::kBytes:
            writer.WriteBytes(BytesOf(write), write.count);
            break;
        case RecordedWrite::kFlush:
            writer.Flush();
            break;
        default:
            break;
        }
    }

private:
    std::vector<RecordedWrite> m_writes;
    std::vector<uint8_t> m_bytes;
};

} // namespace fjtest
