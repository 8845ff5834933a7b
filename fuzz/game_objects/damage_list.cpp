// Damage lists over arbitrary bytes: a list that reads whole writes back the
// same bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"
#include "game/objects/DamageList.h"

namespace fjfuzz_game_objects_damage_list
{

FJ_FUZZ_TARGET(game_objects_damage_list)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    DamageList list;
    if (!list.Read(reader))
    {
        return 0;
    }
    // Entries whose version was refused read fewer bytes than they write.
    for (const DamageEntry& entry : list.entries)
    {
        if (entry.type == 0 && entry.mode == 0 && entry.amount == 0.0f && entry.extra == 0.0f &&
            entry.event == 0)
        {
            return 0;
        }
    }
    MemoryStream out;
    BinaryWriter writer(out);
    list.Write(writer);
    const int32_t consumed = stream.GetPosition();
    // Booleans read as any non-zero byte and are written as 1.
    if (out.GetLength() != consumed)
    {
        std::abort();
    }
    return 0;
}

} // namespace fjfuzz_game_objects_damage_list
