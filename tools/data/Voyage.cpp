// The voyage's later destinations, gathered for the shared tables: each
// destination's file gives its own lists, and these join them.
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

template <class Entry> void Join(std::vector<Entry>& out, std::vector<Entry> more)
{
    for (Entry& entry : more)
    {
        out.push_back(std::move(entry));
    }
}

template <class Entry> std::vector<Entry> All(std::initializer_list<std::vector<Entry>> lists)
{
    std::vector<Entry> out;
    for (const std::vector<Entry>& list : lists)
    {
        Join(out, list);
    }
    return out;
}

} // namespace

std::vector<EntityEntry> VoyageEntities()
{
    return All({FjordEntities(), RuinEntities()});
}

std::vector<PatternEntry> VoyagePatterns()
{
    return All({FjordPatterns(), RuinPatterns()});
}

std::vector<ChunkEntry> VoyageChunks()
{
    return All({FjordChunks(), RuinChunks()});
}

std::vector<DestinationEntry> VoyageDestinations()
{
    return All({FjordDestinations(), RuinDestinations()});
}

std::vector<StringEntry> VoyageStrings()
{
    return All({FjordStrings(), RuinStrings()});
}

std::vector<BackgroundEntry> VoyageBackgrounds()
{
    return All({FjordBackgrounds(), RuinBackgrounds()});
}

std::vector<PuppetEntry> VoyagePuppets()
{
    return All({FjordPuppets(), RuinPuppets()});
}

} // namespace tools::sample
