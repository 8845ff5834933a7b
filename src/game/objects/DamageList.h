#pragma once
// The pool changes that a hit applies, with the hit's knock-back values.
//
// An entry's type 10-14 is a damage type, scaled by the target's stats and
// pools when applied (Entity::ApplyDamageList); any other type names a
// resource pool directly. Records are little-endian; each starts with its own
// version and any other version ends that record's read at once.
#include <cstdint>
#include <vector>

class BinaryReader;
class BinaryWriter;
class Entity;

struct DamageType
{
    static constexpr int32_t kFirst = 10;
    static constexpr int32_t kLast = 14;
    static constexpr bool IsDamageType(int32_t type) { return type >= kFirst && type <= kLast; }
};

struct DamageEntry
{
    static constexpr int32_t kVersion = 3;
    // The least an entry takes: its version field (another version ends the
    // entry there).
    static constexpr int32_t kMinRecordBytes = 4;

    int32_t type = 0;
    // 0 add, 1 percent (ResourcePools::Change).
    int32_t mode = 0;
    float amount = 0.0f;
    // Carried in the record; not used when the entry is applied.
    float extra = 0.0f;
    // Event fired on the target when the change is applied; 0 none.
    int32_t event = 0;

    // False when the version is not 3 (nothing more is read) or the data ran
    // out.
    bool Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;
};

class DamageList
{
public:
    static constexpr int32_t kVersion = 6;

    // Reads version byte, entry count, the entries, then the hit values. A
    // count that is negative or larger than the bytes left could hold is
    // refused before anything is allocated: logged, the reader marked failed
    // and the list left as it was. False when the read stopped early.
    bool Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;
    // Scales a hit's own copy of the list by its attacker: damage types by
    // the attacker's attack stats, doubled in a player's super mode, a
    // player's critical roll against its critical chance, the difficulty
    // factor for every other attacker. A null attacker changes nothing.
    // Built with the area attacks in the simulation library, which holds
    // what it reads; callers link that library.
    void ScaleByAttacker(Entity* attacker, Entity* target);

    std::vector<DamageEntry> entries;
    // Horizontal speed given to the target, signed by the hit's facing.
    float knockbackSpeed = 0.0f;
    // Vertical speed given to a target that can be knocked down.
    float launchSpeed = 0.0f;
    int32_t knockDownBounces = 1;
    bool breaksBlock = false;
    bool knocksDown = false;
    // Before scaling: the hit may be critical; after: it was.
    bool critical = false;
};
