/*
 * Turns a buffer into copies from a reference plus literal bytes, and rebuilds it from those
 * records. The encoder is greedy: at each position it asks DeltaFindMatch for the longest run,
 * emits a copy if the run is long enough, and otherwise gathers bytes into a pending literal run
 * for DeltaWriteLiterals. The decoder replays the records in order, checking the remaining bits
 * before each field. Both sides must hold the same reference bytes, because a copy carries only an
 * offset and a count.
 */
#include "core/DeltaCoder.h"

#include <algorithm>

#include "core/BitStream.h"
#include "core/Stream.h"

namespace
{
constexpr int32_t kOffsetBits = 10;
constexpr int32_t kCountBits = 6;
constexpr int32_t kMaxOffset = (1 << kOffsetBits) - 1;     // 1023
constexpr int32_t kMaxRecordCount = (1 << kCountBits) - 1; // 63
constexpr int32_t kMinCopyLength = 4; // a copy costs 17 bits; 3 literal bytes cost less
constexpr uint32_t kCopyFlag = 0;
constexpr uint32_t kLiteralFlag = 1;

// A negative length counts as empty too, so code past this test can take the length as at least 1.
bool IsEmpty(const uint8_t* bytes, int32_t length)
{
    return bytes == nullptr || length <= 0;
}

void WriteEnd(BitStreamWriter& writer)
{
    writer.WriteBits(kLiteralFlag, 1);
    writer.WriteBits(0, kCountBits);
}

// Expects an offset of 0 to 1023 and a count of 1 to 63. DeltaEncode meets this through the
// search's start limit and by clipping the count.
void WriteCopy(BitStreamWriter& writer, int32_t offset, int32_t count)
{
    writer.WriteBits(kCopyFlag, 1);
    writer.WriteBits(static_cast<uint32_t>(offset), kOffsetBits);
    writer.WriteBits(static_cast<uint32_t>(count), kCountBits);
}
} // namespace

bool DeltaFindMatch(const uint8_t* reference, int32_t referenceLength, const uint8_t* data,
                    int32_t length, int32_t position, int32_t& offset, int32_t& matchLength)
{
    offset = 0;
    matchLength = 0;
    if (IsEmpty(reference, referenceLength) || IsEmpty(data, length) || position < 0 ||
        position >= length)
    {
        return false;
    }

    // Each start compared in turn; the first of equal length wins, so ties go
    // to the lowest offset. A run that reaches the end of `data` cannot be
    // beaten, and stops the search.
    const uint8_t* wanted = data + position;
    int32_t wantedLength = length - position;
    // Only the start has to fit the 10-bit offset; a run may begin at 1023 and extend beyond it.
    int32_t lastStart = std::min(referenceLength, kMaxOffset + 1);
    uint8_t first = wanted[0];
    bool found = false;
    for (int32_t start = 0; start < lastStart; ++start)
    {
        if (reference[start] != first)
        {
            continue;
        }
        // Bounds the run by both buffers, so the comparison below reads past neither end.
        int32_t limit = std::min(referenceLength - start, wantedLength);
        int32_t run = 1;
        while (run < limit && reference[start + run] == wanted[run])
        {
            ++run;
        }
        if (!found || run > matchLength)
        {
            found = true;
            offset = start;
            matchLength = run;
            if (run == wantedLength)
            {
                break;
            }
        }
    }
    return found;
}

void DeltaWriteLiterals(BitStreamWriter& writer, const uint8_t* data, int32_t start, int32_t count)
{
    while (count > 0)
    {
        // A count of 150 becomes records of 63, 63 and 24 bytes.
        int32_t n = std::min(count, kMaxRecordCount);
        writer.WriteBits(kLiteralFlag, 1);
        writer.WriteBits(static_cast<uint32_t>(n), kCountBits);
        writer.WriteBytes(data + start, n);
        start += n;
        count -= n;
    }
}

void DeltaEncode(const uint8_t* reference, int32_t referenceLength, const uint8_t* data,
                 int32_t length, BitStreamWriter& writer)
{
    if (IsEmpty(data, length))
    {
        WriteEnd(writer);
        return;
    }
    if (IsEmpty(reference, referenceLength))
    {
        // With length 0 the search finds nothing, so the whole buffer goes out as literals, one
        // byte per step.
        reference = nullptr;
        referenceLength = 0;
    }

    int32_t runStart = 0;
    int32_t runLength = 0; // pending literal bytes, at most 63
    int32_t position = 0;
    while (position < length)
    {
        int32_t offset = 0;
        int32_t matchLength = 0;
        bool found =
            DeltaFindMatch(reference, referenceLength, data, length, position, offset, matchLength);
        if (found && matchLength >= kMinCopyLength)
        {
            // Pending literals come before the copied bytes in the data, so they must be written
            // first; an empty run writes nothing.
            DeltaWriteLiterals(writer, data, runStart, runLength);
            runLength = 0;
            // A longer match is cut here and the rest is searched afresh: a 100-byte match gives a
            // copy of 63, and the next search can find the other 37.
            int32_t count = std::min(matchLength, kMaxRecordCount);
            WriteCopy(writer, offset, count);
            position += count;
            continue;
        }
        // A short match costs more as a copy than as literals: absorb it.
        int32_t step = found ? matchLength : 1;
        // The step is 1 to 3 bytes here, so a new run cannot exceed the record limit.
        if (runLength == 0)
        {
            runStart = position;
            runLength = step;
            position += step;
        }
        else
        {
            // Takes only what fits in one record. With 62 bytes pending and a step of 3, the run
            // grows to 63 and the position moves by 1; the other two bytes are searched again.
            int32_t grown = std::min(runLength + step, kMaxRecordCount);
            position += grown - runLength;
            runLength = grown;
        }
        if (runLength == kMaxRecordCount)
        {
            DeltaWriteLiterals(writer, data, runStart, runLength);
            runLength = 0;
        }
    }
    // Flushes what is still pending when the data ends; after a copy or a full run this is
    // nothing.
    DeltaWriteLiterals(writer, data, runStart, runLength);
    WriteEnd(writer);
}

bool DeltaDecode(const uint8_t* reference, int32_t referenceLength, Stream& output,
                 BitStreamReader& reader, int32_t limit)
{
    if (IsEmpty(reference, referenceLength))
    {
        // No reference bytes means any copy with a nonzero count is refused below, before the
        // pointer is used.
        referenceLength = 0;
    }

    for (;;)
    {
        if (!reader.HasBitsLeft(1))
        {
            return false;
        }
        bool literal = reader.ReadBits(1) == kLiteralFlag;
        if (!literal)
        {
            if (!reader.HasBitsLeft(kOffsetBits))
            {
                return false;
            }
            int32_t offset = static_cast<int32_t>(reader.ReadBits(kOffsetBits));
            if (!reader.HasBitsLeft(kCountBits))
            {
                return false;
            }
            int32_t count = static_cast<int32_t>(reader.ReadBits(kCountBits));
            // An empty copy writes nothing, whatever its offset. It has still used up 17 bits, so
            // a row of them cannot loop forever.
            if (count == 0)
            {
                continue;
            }
            // Write the part that lies inside both the reference and the
            // limit, then fail if that was not the whole record.
            int64_t inReference = std::max<int64_t>(0, int64_t{referenceLength} - offset);
            // Computed in 64 bits so the subtraction cannot overflow, and held at 0 when the
            // output already stands past the limit.
            int64_t room = std::max<int64_t>(0, int64_t{limit} - output.GetPosition());
            // With a 100-byte reference, offset 90 and count 20, at most 10 bytes are written and
            // the decode then fails.
            int32_t allowed = static_cast<int32_t>(std::min<int64_t>({count, inReference, room}));
            if (allowed > 0 && output.Write(reference + offset, 0, allowed) != allowed)
            {
                return false;
            }
            if (allowed < count)
            {
                return false;
            }
            continue;
        }

        if (!reader.HasBitsLeft(kCountBits))
        {
            return false;
        }
        int32_t count = static_cast<int32_t>(reader.ReadBits(kCountBits));
        if (count == 0)
        {
            return true; // the end record
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // Checked for each byte, so a cut-off record still delivers the bytes that precede the
            // cut.
            if (output.GetPosition() >= limit || !reader.HasBitsLeft(8))
            {
                return false;
            }
            if (output.WriteByte(static_cast<uint8_t>(reader.ReadBits(8))) != 1)
            {
                return false;
            }
        }
    }
}
