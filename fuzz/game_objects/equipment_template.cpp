// The ".equipment" reader over arbitrary bytes: it must stop inside the data
// and leave every clamped field in its range.
#include <cstdint>
#include <cstdlib>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/objects/EquipmentTemplate.h"
#include "support/GameTestKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    EquipmentTemplate item;
    item.Load(reader, loader);
    const bool inRange = stream.GetPosition() <= stream.GetLength() &&
                         item.characterClass <= EquipmentTemplate::kAnyClass && item.price >= 0 &&
                         item.price <= EquipmentTemplate::kMaxPrice && item.secondPrice >= 0 &&
                         item.secondPrice <= EquipmentTemplate::kMaxPrice;
    if (!inRange)
    {
        std::abort();
    }
    for (const int32_t id : item.textIds)
    {
        if (id == 0)
        {
            std::abort();
        }
    }
    return 0;
}
