/*
 * Turns positions, directions and name hashes into fixed-width bit fields and back, and eases
 * shown values toward received ones. Vectors go through one range per axis. An entity position is
 * first reduced to the integer levels it will be sent as and then written from those, so comparing
 * levels and sending them cannot disagree. The entity reader mirrors the writer's branches field
 * by field; a width or an order changed on one side alone misaligns whatever is read after it.
 */
#include "game/simulation/ids/NetQuantization.h"

#include <algorithm>
#include <cmath>

#include "core/BitStream.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kChunkIndexBits = 4;
// More than this squared distance apart, a shown position jumps to the target.
constexpr float kSnapDistanceSquared = 4.0f;
constexpr float kHeightRateFactor = 1.5f;
constexpr float kMaxHeightRate = 50.0f;
// Beyond this many turns an angle is first reduced by fmod.
constexpr float kFarAngle = 64.0f * kTwoPi;

// Brings an angle difference or an angle into [lo, lo + 2 pi] by whole turns.
float WrapAngle(float angle, float lo, float hi)
{
    // A not-a-number or an infinity would never leave the loops, and a huge
    // angle would not change by a whole turn.
    if (!std::isfinite(angle))
    {
        // Giving the low end keeps even an unusable angle inside the caller's range.
        return lo;
    }
    if (std::fabs(angle) > kFarAngle)
    {
        // fmod keeps the sign and leaves less than one turn, so the loops below have about one
        // turn left to correct.
        angle = std::fmod(angle, kTwoPi);
    }
    while (angle > hi)
    {
        angle -= kTwoPi;
    }
    while (angle < lo)
    {
        angle += kTwoPi;
    }
    return angle;
}
} // namespace

void WriteVector(BitStreamWriter& writer, const Vector3& v, const NetRange& x, const NetRange& y,
                 const NetRange& z)
{
    WriteQuantized(writer, v.x, x);
    WriteQuantized(writer, v.y, y);
    WriteQuantized(writer, v.z, z);
}

Vector3 ReadVector(BitStreamReader& reader, const NetRange& x, const NetRange& y, const NetRange& z)
{
    Vector3 v;
    // Separate statements fix the order x, y, z; as arguments of one constructor call the reads
    // could run in another order.
    v.x = ReadQuantized(reader, x);
    v.y = ReadQuantized(reader, y);
    v.z = ReadQuantized(reader, z);
    return v;
}

float ReadQuantized(BitStreamReader& reader, const NetRange& range)
{
    return reader.ReadQuantizedFloat(range.bits, range.min, range.max);
}

uint8_t ReadUInt3(BitStreamReader& reader)
{
    return reader.ReadUInt8(kNetUInt3Bits);
}

uint32_t ReadAnimationHash(BitStreamReader& reader)
{
    return reader.ReadUInt32(kNetHashBits);
}

uint32_t ReadAttachBoneHash(BitStreamReader& reader)
{
    return reader.ReadUInt32(kNetHashBits);
}

void WriteWorldX(BitStreamWriter& writer, float x)
{
    WriteQuantized(writer, x, kWorldXRange);
}

float ReadWorldX(BitStreamReader& reader)
{
    return ReadQuantized(reader, kWorldXRange);
}

void WriteWorldPosition(BitStreamWriter& writer, const Vector3& position)
{
    WriteVector(writer, position, kWorldXRange, kWorldYRange, kWorldZRange);
}

Vector3 ReadWorldPosition(BitStreamReader& reader)
{
    return ReadVector(reader, kWorldXRange, kWorldYRange, kWorldZRange);
}

void WriteDirection(BitStreamWriter& writer, const Vector3& direction)
{
    WriteVector(writer, direction, kDirectionRange, kDirectionRange, kDirectionRange);
}

Vector3 ReadDirection(BitStreamReader& reader)
{
    return ReadVector(reader, kDirectionRange, kDirectionRange, kDirectionRange);
}

void WriteEntityPositionFields(BitStreamWriter& writer, bool hasBody, int32_t chunk,
                               const Vector3& position, float chunkX)
{
    WriteEntityPositionFields(writer, QuantizeEntityPosition(hasBody, chunk, position, chunkX));
}

QuantizedEntityPosition QuantizeEntityPosition(bool hasBody, int32_t chunk, const Vector3& position,
                                               float chunkX)
{
    QuantizedEntityPosition quantized;
    quantized.hasBody = hasBody;
    const NetRange* x = &kWorldXRange;
    if (hasBody && chunk >= 0)
    {
        // Chunk 20 is sent as 15, so chunkX has to be the origin of chunk 15 then, or the
        // receiver's x is measured from a different origin.
        quantized.chunk = NetChunkIndex(chunk);
        x = &kChunkRelativeXRange;
    }
    else if (hasBody)
    {
        x = &kFreeEntityXRange;
    }
    const float sentX = quantized.chunk >= 0 ? position.x - chunkX : position.x;
    quantized.x = QuantizedLevel(sentX, *x);
    quantized.y = QuantizedLevel(position.y, kWorldYRange);
    quantized.z = QuantizedLevel(position.z, kWorldZRange);
    return quantized;
}

void WriteEntityPositionFields(BitStreamWriter& writer, const QuantizedEntityPosition& position)
{
    // No bit tells which form follows, so the reader must already know hasBody. The three forms
    // are equally long: 14 + 9 + 9 bits here, 1 + 4 + 9 + 9 + 9 on a chunk and 1 + 13 + 9 + 9 off
    // one, 32 each.
    if (!position.hasBody)
    {
        writer.WriteUInt(position.x, kWorldXRange.bits);
    }
    else
    {
        const bool onChunk = position.chunk >= 0;
        writer.WriteBool(onChunk);
        if (onChunk)
        {
            writer.WriteUInt(static_cast<uint32_t>(position.chunk), kChunkIndexBits);
            writer.WriteUInt(position.x, kChunkRelativeXRange.bits);
        }
        else
        {
            writer.WriteUInt(position.x, kFreeEntityXRange.bits);
        }
    }
    writer.WriteUInt(position.y, kWorldYRange.bits);
    writer.WriteUInt(position.z, kWorldZRange.bits);
}

void ReadEntityPositionFields(BitStreamReader& reader, bool hasBody, Vector3& position,
                              int32_t& chunk)
{
    if (!hasBody)
    {
        position = ReadWorldPosition(reader);
        chunk = -1;
        return;
    }
    if (reader.ReadBool())
    {
        chunk = static_cast<int32_t>(reader.ReadUInt32(kChunkIndexBits));
        position.x = ReadQuantized(reader, kChunkRelativeXRange);
    }
    else
    {
        chunk = -1;
        position.x = ReadQuantized(reader, kFreeEntityXRange);
    }
    position.y = ReadQuantized(reader, kWorldYRange);
    position.z = ReadQuantized(reader, kWorldZRange);
}

float SmoothTowardValue(float target, float current, float rate)
{
    // At rate 10 a value of 4 with target 10 moves by 6 / 60 * 10 = 1, to 5. Rate 60 arrives in
    // one step and a higher rate overshoots.
    return current + (target - current) * kStep * rate;
}

Vector3 SmoothTowardPosition(const Vector3& target, const Vector3& current, float rate)
{
    const Vector3 gap = target - current;
    // A gap of exactly 2 still eases, since only a squared length above 4 jumps.
    if (Dot3(gap, gap) > kSnapDistanceSquared)
    {
        return target;
    }
    // The cap holds height to 5/6 of its gap per step: rate 40 would give 60 but uses 50, while x
    // and y close 40/60 of theirs.
    const float heightRate = std::min(rate * kHeightRateFactor, kMaxHeightRate);
    return {current.x + gap.x * kStep * rate, current.y + gap.y * kStep * rate,
            current.z + gap.z * kStep * heightRate};
}

float SmoothTowardAngle(float target, float current, float rate)
{
    // From 6.0 to 0.2 the plain difference is -5.8, which wraps to about 0.483. At rate 30 half of
    // that is added, giving about 6.24: forward through the full turn, not back through pi.
    const float difference = WrapAngle(target - current, -kPi, kPi);
    return WrapAngle(current + kStep * difference * rate, 0.0f, kTwoPi);
}
