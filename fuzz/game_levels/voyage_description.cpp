// The voyage description as a peer sends it, over arbitrary bits: the reader
// never reads past the data, keeps difficulty and progress within 1 to 15,
// and what it read writes back and reads again the same.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "LevelFuzzLoader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/levels/VoyageDescription.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_game_levels_voyage_description
{

FJ_FUZZ_TARGET(game_levels_voyage_description)
{
    static fjfuzz::LevelFuzzLoader loader;
    // Every section id resolves to this chunk, which writes as its own id.
    static ChunkTemplate chunk;
    chunk.SetFilenameId(77);
    loader.chunk = &chunk;
    MemoryStream stream(data, static_cast<int32_t>(size));
    BitStreamReader reader(stream);
    VoyageDescription description;
    if (!description.Read(reader, loader))
    {
        return 0;
    }
    fjtest::FuzzCheck(description.GetDifficulty() >= 1 && description.GetDifficulty() <= 15);
    fjtest::FuzzCheck(description.GetProgress() >= 1 && description.GetProgress() <= 15);
    MemoryStream out(64);
    {
        BitStreamWriter writer(out);
        description.Write(writer);
    }
    MemoryStream again(out.GetBuffer(), out.GetLength());
    BitStreamReader back(again);
    VoyageDescription copy;
    fjtest::FuzzCheck(copy.Read(back, loader));
    fjtest::FuzzCheck(copy.GetSeed() == description.GetSeed());
    fjtest::FuzzCheck(copy.GetSections() == description.GetSections());
    fjtest::FuzzCheck(copy.GetProgressMask(1) == description.GetProgressMask(1));
    return 0;
}

} // namespace fjfuzz_game_levels_voyage_description
