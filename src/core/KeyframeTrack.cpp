/*
 * Reads key lists from binary data into tracks, with one value reader per type. ReadKeys checks
 * the key count against the bytes left, fills a temporary list key by key and joins it to the
 * track only when the whole record has been read. Errors reach the caller both as a false result
 * and through the reader's failed state.
 */
#include "core/KeyframeTrack.h"

#include "core/BinaryReader.h"
#include "core/Log.h"
#include "core/MathsIO.h"

float TrackValueReader<float>::Read(BinaryReader& reader)
{
    return reader.ReadSingle();
}

Vector2 TrackValueReader<Vector2>::Read(BinaryReader& reader)
{
    return ReadVector2(reader);
}

Vector3 TrackValueReader<Vector3>::Read(BinaryReader& reader)
{
    return ReadVector3(reader);
}

Vector4 TrackValueReader<Vector4>::Read(BinaryReader& reader)
{
    // The four bytes read here become four floats, which is why kValueBytes is 4 for this type and
    // not the size of a Vector4.
    return ReadColor(reader).ToVector4();
}

int32_t TrackValueReader<int32_t>::Read(BinaryReader& reader)
{
    return reader.ReadInt32();
}

bool TrackValueReader<bool>::Read(BinaryReader& reader)
{
    return reader.ReadBoolean();
}

template <class T> bool KeyframeTrack<T>::ReadKeys(BinaryReader& reader)
{
    reader.ReadByte(); // list version, unused
    // A float key takes at least 2 + 4 + 4 = 10 bytes, so 100 keys need 1000. The product is taken
    // in 64 bits because a large count times 10 does not fit an int32.
    const int32_t count = reader.ReadInt32();
    // The count alone could ask for two billion keys: the bytes must be there
    // before room for them is taken.
    if (reader.Failed() || (count > 0 && int64_t{count} * kMinKeyBytes > reader.BytesLeft()))
    {
        Log(kLogAlways, kLogResources,
            "Keyframe track refused: %d keys need at least %lld bytes, %lld left", count,
            static_cast<long long>(int64_t{count} * kMinKeyBytes),
            static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }
    // A negative count is a valid empty list, and has to leave here before the cast to size_t
    // turns it into a huge number.
    if (count <= 0)
    {
        return true;
    }

    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        Key& key = keys.emplace_back();
        const int32_t keyVersion = reader.ReadByte();
        reader.ReadByte(); // unused
        key.time = reader.ReadSingle();
        key.value = TrackValueReader<T>::Read(reader);
        // These 12 bytes are not part of kMinKeyBytes, so a count can pass the first check and the
        // data still run out here; the test after each key catches that.
        if (keyVersion >= kInterpolationKeyVersion)
        {
            key.mode = reader.ReadInt32();
            key.startTangentScale = reader.ReadSingle();
            key.endTangentScale = reader.ReadSingle();
        }
        if (reader.Failed())
        {
            Log(kLogAlways, kLogResources,
                "Keyframe track refused: the data ended inside key %d of %d", i, count);
            return false;
        }
    }
    // A second record continues the track, so its times must not fall below those already held.
    m_keys.insert(m_keys.end(), keys.begin(), keys.end());
    return true;
}

// The body of ReadKeys is visible only in this file, so a new track type needs a line here as well
// as its extern line in the header.
template bool KeyframeTrack<float>::ReadKeys(BinaryReader&);
template bool KeyframeTrack<Vector2>::ReadKeys(BinaryReader&);
template bool KeyframeTrack<Vector3>::ReadKeys(BinaryReader&);
template bool KeyframeTrack<Vector4>::ReadKeys(BinaryReader&);
template bool KeyframeTrack<int32_t>::ReadKeys(BinaryReader&);
template bool KeyframeTrack<bool>::ReadKeys(BinaryReader&);
