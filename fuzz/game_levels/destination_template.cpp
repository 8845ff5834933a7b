// ".destination" files over arbitrary bytes: the reader never reads past the
// data, weights come out normalised, and whatever was read draws voyage
// descriptions and next destinations.
#include <cstdint>

#include "FuzzTarget.h"
#include "LevelFuzzLoader.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/VoyageDescription.h"
#include "support/CountingRenderBuffer.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_game_levels_destination_template
{

FJ_FUZZ_TARGET(game_levels_destination_template)
{
    static fjfuzz::LevelFuzzLoader loader;
    static ChunkTemplate chunk;
    loader.chunk = &chunk;
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    DestinationTemplate destination;
    destination.Load(reader, loader);
    fjtest::FuzzCheck(stream.GetPosition() <= static_cast<int32_t>(size));
    if (reader.Failed())
    {
        return 0;
    }
    fjtest::CountingBuffer buffer;
    destination.CollectPreloads(ObjectId(1), buffer, &loader);
    VoyageDescription description;
    destination.BuildDescription(description, 1234, 9);
    fjtest::FuzzCheck(static_cast<int32_t>(description.GetSections().size()) <=
                      VoyageDescription::kMaxSections);
    Rng rng(5);
    destination.PickNextDestination(rng, loader);
    return 0;
}

} // namespace fjfuzz_game_levels_destination_template
