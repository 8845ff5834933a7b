// The line-ups a wave spawns, graded by the voyage's difficulty (1 to 4):
// for each level, alternatives, each naming who comes for one player, who joins from
// two and who from three. A level with no line-up of its own uses the one
// below it.
#include "formats/GroupWriter.h"
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

formats::GroupEntryRecord LineUp(std::vector<std::string> solo, std::vector<std::string> duo,
                                 std::vector<std::string> crowd)
{
    formats::GroupEntryRecord entry;
    entry.version = 2;
    entry.solo = std::move(solo);
    entry.duo = std::move(duo);
    entry.crowd = std::move(crowd);
    return entry;
}

formats::GroupRecord Graded(std::vector<std::vector<formats::GroupEntryRecord>> levels)
{
    formats::GroupRecord group;
    group.version = 2;
    group.levelMode = 0; // by difficulty
    for (auto& entries : levels)
    {
        formats::GroupLevelRecord level;
        level.version = 1;
        level.entries = std::move(entries);
        group.levels.push_back(std::move(level));
    }
    return group;
}

} // namespace

const char* RaidersGroupPath()
{
    return "DATA:Groups\\Raiders.group";
}
const char* BrutesGroupPath()
{
    return "DATA:Groups\\Brutes.group";
}

std::vector<GroupEntry> Groups()
{
    const std::string grunt = GruntPath();
    const std::string brute = BrutePath();
    const std::string archer = ArcherPath();
    // The first level is difficulty 1, the voyage's gentlest.
    formats::GroupRecord raiders = Graded(
        {{LineUp({grunt, grunt}, {grunt}, {archer})},
         {LineUp({grunt, grunt}, {grunt}, {archer}), LineUp({grunt, archer}, {grunt}, {grunt})},
         {LineUp({grunt, grunt, archer}, {grunt}, {grunt, archer})},
         {LineUp({grunt, grunt, grunt, archer}, {grunt, archer}, {grunt, grunt})}});
    formats::GroupRecord brutes =
        Graded({{LineUp({brute}, {grunt}, {grunt})},
                {LineUp({brute, grunt}, {grunt}, {archer})},
                {LineUp({brute, grunt, grunt}, {archer}, {brute})},
                {LineUp({brute, brute, grunt}, {archer, grunt}, {brute, archer})}});
    return {{RaidersGroupPath(), raiders}, {BrutesGroupPath(), brutes}};
}

} // namespace tools::sample
