/*
 * Decodes a key record into a local vector and moves it into the curve only once every read has
 * succeeded, so a refused record leaves the old keys and mode alone. CurveTraits decodes the
 * values, and the explicit instantiations at the end emit the code for the types the header
 * declares extern.
 */
#include "core/Curve.h"

#include <utility>

#include "core/BinaryReader.h"
#include "core/Log.h"

template <class T> bool Curve<T>::Read(BinaryReader& reader)
{
    const uint32_t header = static_cast<uint32_t>(reader.ReadInt32());
    const uint32_t count = header & kKeyCountMask;
    const uint32_t version = header >> kVersionShift;

    // The whole record must be there before room for its keys is taken: the
    // count alone could ask for sixteen million keys.
    const int64_t keyBytes = 4 + int64_t{Traits::kValueBytes} + (version >= kWeightVersion ? 4 : 0);
    // Three float keys at version 2 need 3 * (4 + 4 + 4) + 4 = 40 bytes. The count stays below
    // 2^24, so the 64-bit product cannot overflow.
    const int64_t recordBytes = int64_t{count} * keyBytes + (version >= kModeVersion ? 4 : 0);
    if (reader.Failed() || recordBytes > reader.BytesLeft())
    {
        Log(kLogAlways, kLogResources,
            "Curve record refused: %u keys of version %u need %lld bytes, %lld left", count,
            version, static_cast<long long>(recordBytes),
            static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }

    std::vector<Key> keys;
    keys.reserve(count == 0 ? 1 : count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Key& key = keys.emplace_back(Key{0.0f, T{}, 1.0f});
        key.time = reader.ReadSingle();
        key.value = Traits::Read(reader);
        if (version >= kWeightVersion)
        {
            key.weight = reader.ReadSingle();
        }
    }
    if (count == 0)
    {
        keys.push_back(Key{0.0f, T{}, 1.0f});
    }
    // A version 0 record stores no mode, so the curve keeps the one it had.
    const int32_t mode =
        version >= kModeVersion ? reader.ReadInt32() : static_cast<int32_t>(m_mode);

    // Only a stream that lied about its length gets here short.
    if (reader.Failed())
    {
        Log(kLogAlways, kLogResources, "Curve record refused: the data ended inside its %u keys",
            count);
        return false;
    }
    m_keys = std::move(keys);
    m_mode = static_cast<CurveMode>(mode);
    return true;
}

// A type declared extern in the header but left out here would fail to link.
template class Curve<float>;
template class Curve<Vector2>;
template class Curve<Vector3>;
template class Curve<Color>;
template class Curve<int>;
template class Curve<bool>;
