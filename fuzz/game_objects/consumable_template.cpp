// The ".consumable" reader over arbitrary bytes: it must stop inside the
// data, and the counts it allows must stay within what a progress record
// can hold.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/objects/ConsumableTemplate.h"
#include "support/GameTestKit.h"

namespace fjfuzz_game_objects_consumable_template
{

FJ_FUZZ_TARGET(game_objects_consumable_template)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    ConsumableTemplate consumable;
    consumable.Load(reader, loader);
    if (stream.GetPosition() > stream.GetLength() || !consumable.requiredItems.empty())
    {
        std::abort();
    }
    bool changed = false;
    for (const int32_t held : {-5, 0, 3, 127, 1000})
    {
        const int32_t added = consumable.AddToCount(held, consumable.startCount, changed);
        const int32_t topped = consumable.TopUp(held, consumable.setupCap);
        if (added < 0 || added > ConsumableTemplate::kStoredCountLimit || topped < 0 ||
            topped > ConsumableTemplate::kStoredCountLimit)
        {
            std::abort();
        }
    }
    std::vector<StatModifier> modifiers;
    consumable.CollectStats(3, modifiers);
    if (modifiers.size() != 3 * consumable.stats.size())
    {
        std::abort();
    }
    return 0;
}

} // namespace fjfuzz_game_objects_consumable_template
