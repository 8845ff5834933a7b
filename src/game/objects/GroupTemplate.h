#pragma once
// A table of spawn line-ups for one kind of encounter, graded by level: for
// each of sixteen levels, alternative entries, each naming the entity
// templates to spawn for one, two and three or more players. The wave nodes
// of the level flow ask it for what to spawn; nothing is spawned here.
// Template type 9 (".group"); read-only once loaded. Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "game/objects/GameTemplate.h"

class EntityTemplate;
class Rng;

struct GroupEntry
{
    static constexpr int32_t kVersion = 2;

    // Entity templates (not owned) in file order.
    std::vector<const EntityTemplate*> soloList;  // any number of players
    std::vector<const EntityTemplate*> duoList;   // two or more
    std::vector<const EntityTemplate*> crowdList; // three or more

    // Version byte (2; any other leaves the entry empty and reads nothing
    // more), then three lists of an int32 count and that many paths. Paths
    // that name no entity, or an entity that enters through a wake, are
    // dropped. False when a count cannot fit in the bytes left (the reader is
    // marked failed).
    bool Read(BinaryReader& reader, ITemplateLoader& loader, const char* source);
};

// Which input picks the level.
struct GroupLevelMode
{
    enum : int32_t
    {
        Difficulty = 0,
        Progress = 1,
    };
};

class GroupTemplate : public GameTemplate
{
public:
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kLevelCount = 16;

    int32_t GetType() const override { return TemplateType::Group; }
    // The base int32 comes before the version; only version 2 is read. A
    // count that cannot fit in the bytes left ends the read with one log
    // line.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Appends the templates of one entry to `out` (not cleared first). The
    // level is the difficulty or the progress (counted from 1; below 1 gives
    // nothing) capped at the last level, or level 0 for any other mode; the
    // nearest filled level at or below it is used, and one of its entries is
    // picked by `rng`. Solo always, duo from two players, crowd from three.
    void CollectSpawns(int32_t difficulty, int32_t progress, int32_t playerCount, Rng& rng,
                       std::vector<const EntityTemplate*>& out) const;

    std::array<std::vector<GroupEntry>, kLevelCount> levels;
    int32_t levelMode = GroupLevelMode::Difficulty;
};
