// The ".equipment" reader over arbitrary bytes: it must stop inside the data
// and leave every clamped field in its range.
#include <cstdint>
#include <cstdlib>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/objects/EquipmentTemplate.h"
#include "support/GameTestKit.h"

namespace fjfuzz_game_objects_equipment_template
{

// Loads one item from the input through a stream and a reader over the same bytes, then aborts,
// which the fuzzer reports as a crash, if a check on the result fails.
FJ_FUZZ_TARGET(game_objects_equipment_template)
{
    // The cap of 1048576 bytes also keeps the cast to int32_t below exact.
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    EquipmentTemplate item;
    item.Load(reader, loader);
    // A position equal to the length passes, since a reader may use up the whole input.
    const bool inRange = stream.GetPosition() <= stream.GetLength() &&
                         item.characterClass <= EquipmentTemplate::kAnyClass && item.price >= 0 &&
                         item.price <= EquipmentTemplate::kMaxPrice && item.secondPrice >= 0 &&
                         item.secondPrice <= EquipmentTemplate::kMaxPrice;
    if (!inRange)
    {
        std::abort();
    }
    // An empty list passes; a single zero id that survives loading is a failure.
    for (const int32_t id : item.textIds)
    {
        if (id == 0)
        {
            std::abort();
        }
    }
    return 0;
}

} // namespace fjfuzz_game_objects_equipment_template
