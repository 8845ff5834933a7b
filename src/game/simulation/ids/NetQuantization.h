#pragma once
// The fixed quantised forms in which positions, directions, small values and
// name hashes travel to the peers, and the step-based easing that receivers
// use to move a shown value toward a received one.
//
// A quantised float q(n, a, b) is written as trunc((v - a) (2^n - 1) / (b - a))
// clamped to [0, 2^n - 1] and read back as a + k (b - a) / (2^n - 1), so a
// value outside [a, b] arrives as a or b and every value inside arrives
// rounded toward a by less than one step.
//
// Readers return whatever bits the stream holds; a stream that runs out gives
// zeros and leaves the reader Failed().
#include <cstdint>

#include "core/BitStream.h"
#include "core/Vector.h"

// World coordinates: x along the level, y the depth across the lanes, z the
// height.
struct NetRange
{
    int32_t bits;
    float min;
    float max;
};
constexpr NetRange kWorldXRange{14, -150.0f, 150.0f};
// An entity's x when it stands on no chunk (13 bits, not 14).
constexpr NetRange kFreeEntityXRange{13, -150.0f, 150.0f};
// An entity's x relative to the origin of the chunk it stands on.
constexpr NetRange kChunkRelativeXRange{9, -4.0f, 140.0f};
constexpr NetRange kWorldYRange{9, -2.0f, 10.0f};
constexpr NetRange kWorldZRange{9, -4.0f, 8.0f};
constexpr NetRange kDirectionRange{10, -1.0f, 1.0f};
// Chunk indices travel in 4 bits: larger ones are sent as this one.
constexpr int32_t kMaxNetChunkIndex = 15;

// The writers below are inline: every entity record of every step goes
// through them, several times over, and with a constant range the width and
// the steps fold away.
inline void WriteQuantized(BitStreamWriter& writer, float value, const NetRange& range)
{
    writer.WriteQuantizedFloat(value, range.bits, range.min, range.max);
}
// The number WriteQuantized sends for the value.
inline uint32_t QuantizedLevel(float value, const NetRange& range)
{
    const int32_t bits = bitstream_detail::ClampQuantizedBits(range.bits);
    return bitstream_detail::Quantize<float>(value, bits, range.min, range.max);
}
float ReadQuantized(BitStreamReader& reader, const NetRange& range);
// x, y and z, each in its own form.
void WriteVector(BitStreamWriter& writer, const Vector3& v, const NetRange& x, const NetRange& y,
                 const NetRange& z);
Vector3 ReadVector(BitStreamReader& reader, const NetRange& x, const NetRange& y,
                   const NetRange& z);

// 3 bits unsigned.
constexpr int32_t kNetUInt3Bits = 3;
inline void WriteUInt3(BitStreamWriter& writer, uint32_t value)
{
    writer.WriteUInt(value, kNetUInt3Bits);
}
uint8_t ReadUInt3(BitStreamReader& reader);

// 32-bit name hashes of animations and attachment bones.
constexpr int32_t kNetHashBits = 32;
inline void WriteAnimationHash(BitStreamWriter& writer, uint32_t hash)
{
    writer.WriteUInt(hash, kNetHashBits);
}
uint32_t ReadAnimationHash(BitStreamReader& reader);
inline void WriteAttachBoneHash(BitStreamWriter& writer, uint32_t hash)
{
    writer.WriteUInt(hash, kNetHashBits);
}
uint32_t ReadAttachBoneHash(BitStreamReader& reader);

void WriteWorldX(BitStreamWriter& writer, float x);
float ReadWorldX(BitStreamReader& reader);
// x, y, z in their world ranges.
void WriteWorldPosition(BitStreamWriter& writer, const Vector3& position);
Vector3 ReadWorldPosition(BitStreamReader& reader);
// Each component in [-1, 1].
void WriteDirection(BitStreamWriter& writer, const Vector3& direction);
Vector3 ReadDirection(BitStreamReader& reader);

// The fields of an entity's position, apart from the entity itself.
// With a body (its template has a physics extension): a bool "stands on a
// chunk"; then either the chunk index (4 bits, at most 15) and x relative to
// that chunk's origin `chunkX`, or x alone; then y and z. Without a body: the
// world position form. The reader gives x still relative to the chunk, and
// the chunk index, -1 when there is none.
void WriteEntityPositionFields(BitStreamWriter& writer, bool hasBody, int32_t chunk,
                               const Vector3& position, float chunkX);
// The same fields as the numbers they carry: the form, the chunk index sent
// (-1 for none) and x, y and z quantised each in its range. Equal numbers
// are always sent as equal bits, so they stand for the position wherever
// two positions are compared as the peers would see them.
struct QuantizedEntityPosition
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    int32_t chunk = -1;
    bool hasBody = false;
};
QuantizedEntityPosition QuantizeEntityPosition(bool hasBody, int32_t chunk, const Vector3& position,
                                               float chunkX);
void WriteEntityPositionFields(BitStreamWriter& writer, const QuantizedEntityPosition& position);
void ReadEntityPositionFields(BitStreamReader& reader, bool hasBody, Vector3& position,
                              int32_t& chunk);
// The chunk index the position is sent against: chunk clamped to at most 15.
constexpr int32_t NetChunkIndex(int32_t chunk)
{
    return chunk > kMaxNetChunkIndex ? kMaxNetChunkIndex : chunk;
}

// Easing toward a received value, once per fixed step of 1/60 s.
// current += (target - current) / 60 * rate.
float SmoothTowardValue(float target, float current, float rate);
// Snaps when the two are more than 2 apart; otherwise x and y close
// rate / 60 of the gap and z min(1.5 rate, 50) / 60 of it.
Vector3 SmoothTowardPosition(const Vector3& target, const Vector3& current, float rate);
// The short way round: the difference is brought into [-pi, pi] first, and
// the result into [0, 2 pi].
float SmoothTowardAngle(float target, float current, float rate);
