#pragma once
// Delta coding of replicated state blobs against an earlier version of the
// same blob that the receiver already holds (the reference).
//
// The delta is a run of bit-packed records, most significant bit first, with
// no header and no length; it ends with the end record:
//   copy     0, offset into the reference (10 bits), count (6 bits)
//   literal  1, count n (6 bits, 1 to 63), n bytes of 8 bits
//   end      1, count 0 (6 bits)
// The encoder sends runs of 4 to 63 bytes found in the reference as copies
// and everything else as literals. It searches exhaustively, so its cost grows
// with the product of the two lengths; blobs are about a kilobyte. Copies can
// start only in the first 1024 bytes of the reference.
//
// The delta arrives from peers: DeltaDecode takes any bytes, never reads
// outside the reference, never writes past its limit and reports a malformed
// or oversized delta as false.
#include <cstdint>

class BitStreamReader;
class BitStreamWriter;
class Stream;

// Appends the records for `data` and the end record; the caller flushes the
// writer. A null or empty buffer (or reference) counts as empty.
void DeltaEncode(const uint8_t* reference, int32_t referenceLength, const uint8_t* data,
                 int32_t length, BitStreamWriter& writer);

// Rebuilds the new buffer into `output`. True when the end record was reached.
// False when the delta is malformed, copies from outside the reference, or
// would take the output's position past `limit` (an absolute position in
// `output`), or the output refuses a byte. The bytes written before a failure
// stay in the output; the caller discards them.
bool DeltaDecode(const uint8_t* reference, int32_t referenceLength, Stream& output,
                 BitStreamReader& reader, int32_t limit);

// The longest run in the reference, starting at an offset below 1024, that
// equals `data` from `position` on; among equally long runs the lowest offset.
// False when no reference byte equals data[position].
bool DeltaFindMatch(const uint8_t* reference, int32_t referenceLength, const uint8_t* data,
                    int32_t length, int32_t position, int32_t& offset, int32_t& matchLength);

// Writes data[start .. start + count) as literal records: one record for a
// count of 1 to 63, several for a larger count, nothing for 0 or less (an
// empty literal record would read as the end record).
void DeltaWriteLiterals(BitStreamWriter& writer, const uint8_t* data, int32_t start, int32_t count);
