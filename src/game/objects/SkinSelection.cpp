/*
 * Reads two versioned skin records from template data, hashing each name as it is read. Both look
 * at the version byte first and stop there when it is too new, handing the version back so that
 * the caller can tell.
 */
#include "game/objects/SkinSelection.h"

#include <algorithm>
#include <string>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/Log.h"

namespace
{

uint32_t ReadNameHash(BinaryReader& reader)
{
    const std::string name = reader.ReadString();
    return HashName(name.c_str());
}

} // namespace

int32_t RandomSkinSelection::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version > kMaxVersion)
    {
        return version;
    }
    chance = reader.ReadSingle();
    selector = ReadNameHash(reader);
    const int32_t count = reader.ReadInt32();
    // Every skin name takes at least its length byte.
    if (reader.Failed() || count < 0 || int64_t{count} > reader.BytesLeft())
    {
        Log(kLogAlways, kLogResources, "Random skin selection: %d skins with %lld bytes left",
            count, static_cast<long long>(reader.BytesLeft()));
        // A bad count does not fail the reader by itself, so it is marked here for the caller to
        // notice.
        reader.MarkFailed();
        return version;
    }
    skins.clear();
    // The check above bounds this allocation by the data that is left.
    skins.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        skins.push_back(ReadNameHash(reader));
    }
    // The loop has already stored the hash of the name whose read failed, so the whole list is
    // dropped.
    if (reader.Failed())
    {
        // Nothing half-read stays behind.
        skins.clear();
    }
    return version;
}

int32_t HealthSkinThreshold::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version > kMaxVersion)
    {
        return version;
    }
    selector = ReadNameHash(reader);
    skin = ReadNameHash(reader);
    healthFraction = std::clamp(reader.ReadSingle(), 0.0f, 1.0f);
    return version;
}
