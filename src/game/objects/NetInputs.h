#pragma once
// What an entity's network record was last written from, kept beside the
// record's bytes, so that the replication writer can send the same bytes
// again while nothing the record is written from has changed.
//
// The inputs are gathered value by value (NetInputs), each as its own bits,
// and held up against what the last gathering left in the cache: the record
// is reused only when every value is bit for bit the one it was, in the same
// order and number, so no two different inputs can pass for one another
// (a float that changes in its last bit, or from 0 to -0, counts as
// changed). Whoever writes a part of the record lists beside it everything
// that part reads (EntityExtension::AddNetInputs beside WriteNetState), a
// branch's own values only where the writing takes that branch and after the
// value that decides the branch (so that two gatherings of different shapes
// differ in that value before they could line up). What never
// changes for an entity (its id, its template, which extensions it has) is
// not gathered: the cache lives and dies with its entity. Main thread only.
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/Vector.h"
#include "game/simulation/ids/NetQuantization.h"

struct NetRecordCache
{
    // Inputs beyond this many bytes are not kept: such an entity's record is
    // written afresh every time.
    static constexpr int32_t kMaxInputBytes = 256;
    // The longest record the block can frame.
    static constexpr int32_t kMaxRecordBytes = 255;

    // The position the writer last quantised (the body's chunk and that
    // chunk's origin with it) and what that gave: the quantised form is a
    // function of these alone, so an entity that stands still is not
    // quantised again.
    Vector3 quantizedFrom;
    int32_t quantizedChunk = -1;
    float quantizedChunkX = 0.0f;
    QuantizedEntityPosition quantized;
    bool quantizedValid = false;
    // -1 while no gathering is kept (none yet, one too long, or thrown away).
    int32_t inputLength = -1;
    // The record written from those inputs; -1 when it did not fit.
    int32_t recordLength = -1;
    std::array<uint8_t, kMaxInputBytes> inputs{};
    std::array<uint8_t, kMaxRecordBytes> record{};

    // Nothing kept: the next record is written afresh.
    void Invalidate() { inputLength = -1; }
};

class NetInputs
{
public:
    NetInputs() = default;
    NetInputs(const NetInputs&) = delete;
    NetInputs& operator=(const NetInputs&) = delete;

    template <typename T> void Add(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>,
                      "inputs are gathered one number at a time");
        if (m_size + static_cast<int32_t>(sizeof(T)) > NetRecordCache::kMaxInputBytes)
        {
            m_unknown = true;
            return;
        }
        std::memcpy(m_bytes.data() + m_size, &value, sizeof(T));
        m_size += static_cast<int32_t>(sizeof(T));
    }
    void Add(const Vector3& value)
    {
        Add(value.x);
        Add(value.y);
        Add(value.z);
    }
    // For a part that cannot list what it reads: the record is written afresh
    // every time.
    void AddUnknown() { m_unknown = true; }

    // True when the gathering equals what `cache` kept, bit for bit and in
    // length, so that its record may be sent again; either way the cache
    // keeps this gathering for the next one.
    bool Finish(NetRecordCache& cache) const
    {
        if (m_unknown)
        {
            cache.inputLength = -1;
            return false;
        }
        const auto size = static_cast<size_t>(m_size);
        if (m_size == cache.inputLength &&
            std::memcmp(m_bytes.data(), cache.inputs.data(), size) == 0)
        {
            return true;
        }
        std::memcpy(cache.inputs.data(), m_bytes.data(), size);
        cache.inputLength = m_size;
        return false;
    }

private:
    std::array<uint8_t, NetRecordCache::kMaxInputBytes> m_bytes;
    int32_t m_size = 0;
    bool m_unknown = false;
};
