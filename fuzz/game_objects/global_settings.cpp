// The global-settings reader over arbitrary bytes: it must stop inside the
// data, keep the zoom rate at its floor and give upgrade tracks that collect
// for any level.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "support/GameTestKit.h"

namespace fjfuzz_game_objects_global_settings
{

FJ_FUZZ_TARGET(game_objects_global_settings)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    GlobalSettingsTemplate settings;
    settings.Load(reader, loader);
    if (stream.GetPosition() > stream.GetLength())
    {
        std::abort();
    }
    if (!(settings.zoomRate >= GlobalSettingsTemplate::kMinZoomRate) &&
        settings.zoomRate == settings.zoomRate)
    {
        std::abort();
    }
    std::vector<StatModifier> modifiers;
    for (int32_t track = 0; track < GlobalSettingsTemplate::kUpgradeTrackCount; ++track)
    {
        for (int32_t level = 0; level <= 30; level += 3)
        {
            modifiers.clear();
            settings.GetUpgradeTrack(track).CollectModifiers(level, modifiers);
        }
    }
    return 0;
}

} // namespace fjfuzz_game_objects_global_settings
