/*
 * Turns each record struct into bytes by appending its fields to a ByteBuilder in file order,
 * starting with the version byte. Comparisons on that version decide which later fields are
 * written, and places that the structs have no field for are filled with zeros. Versions are not
 * checked, so an unlisted one gets whatever the comparisons let through. Lists are a count
 * followed by the elements; where a count override exists, it changes the number alone and never
 * the elements written.
 */
#include "formats/ObjectWriters.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{
// An override of 5 with two paths writes 5 and then two strings, so a reader that believes the
// count runs on into the fields behind the list.
void Paths(ByteBuilder& out, const std::vector<std::string>& paths,
           const std::optional<int32_t>& count)
{
    out.I32(count.value_or(static_cast<int32_t>(paths.size())));
    for (const std::string& path : paths)
    {
        out.String(path);
    }
}

// The low half goes first, which makes the two little-endian halves one little-endian 64-bit
// value: 1 << 32 is written as 0, then 1.
void ObjectWritersU64(ByteBuilder& out, uint64_t value)
{
    out.U32(static_cast<uint32_t>(value)).U32(static_cast<uint32_t>(value >> 32));
}
} // namespace

std::vector<uint8_t> BuildTreasureChestRecord(const TreasureChestRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).Bytes(r.dropGroup);
    // The two extra booleans of version 5 sit on either side of the delays, hence two separate
    // checks. Both are written as false.
    if (r.version == 5)
    {
        out.U8(0);
    }
    out.F32(r.openDelay).F32(r.removeDelay);
    if (r.version == 5)
    {
        out.U8(0);
    }
    if (r.version >= 7)
    {
        out.F32(r.keyholeOffsetX).F32(r.keyholeOffsetZ);
    }
    return out.Get();
}

std::vector<uint8_t> BuildPickupRecord(const PickupRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).F32(r.lifetime).F32(r.blinkTime).I32(r.coins).I32(r.consumableCount);
    out.String(r.consumable).F32(r.pickupDelay).F32(r.attractStrength).F32(r.attractRadius);
    out.F32(r.pickupRadius).I32(r.effectCount.value_or(static_cast<int32_t>(r.effects.size())));
    for (const DamageEntryRecord& e : r.effects)
    {
        // An effect's version is an int32, unlike the record's version byte. Any version but 3
        // writes that number alone, with none of the entry's fields behind it.
        out.I32(e.version);
        if (e.version == 3)
        {
            out.I32(e.type).I32(e.mode).F32(e.amount).F32(e.extra).I32(e.event);
        }
    }
    out.String(r.equipment).I32(r.treasureValue);
    if (r.version >= 4)
    {
        out.U8(r.boatDisplay ? 1 : 0);
    }
    return out.Get();
}

std::vector<uint8_t> BuildStoreRecord(const StoreRecord& r)
{
    ByteBuilder out;
    out.U8(r.version);
    Paths(out, r.equipment, r.equipmentCount);
    // The category count is one byte and has no override, while the two path lists around it use
    // an int32 count.
    out.I32(r.nameStringId).U8(static_cast<uint32_t>(r.categories.size()));
    for (const uint8_t category : r.categories)
    {
        out.U8(category);
    }
    Paths(out, r.consumables, r.consumableCount);
    out.U8(r.kind).String(r.indicatorPuppet);
    return out.Get();
}

std::vector<uint8_t> BuildGodRecord(const GodRecord& r)
{
    ByteBuilder out;
    out.U8(r.version);
    // Version 4 shares only the version byte with the later layouts: the index and two zero int32s
    // end it at 13 bytes, and the flag, offerings and reward are ignored.
    if (r.version == 4)
    {
        out.I32(r.godIndex).I32(0).I32(0);
        return out.Get();
    }
    ObjectWritersU64(out, r.progressFlag);
    Paths(out, r.offerings, r.offeringCount);
    if (r.version >= 6)
    {
        out.String(r.reward);
    }
    return out.Get();
}

// Fields come and go between versions in the middle of the record, so each check must stay at its
// place in the sequence. Version 13 writes no filler zeros, while version 8 writes all four of
// them.
std::vector<uint8_t> BuildSwitchDestinationRecord(const SwitchDestinationRecord& r)
{
    ByteBuilder out;
    out.U8(r.version);
    out.I32(r.destinationCount.value_or(static_cast<int32_t>(r.destinations.size())));
    for (const WeightedPath& destination : r.destinations)
    {
        out.String(destination.path).F32(destination.weight);
    }
    out.F32(r.activateDelay);
    if (r.version == 8)
    {
        out.F32(0.0f);
    }
    Paths(out, r.equipment, r.equipmentCount);
    // Up to version 9 the flag has 32 bits and the upper half is lost: 1 << 40 is written as 0.
    if (r.version <= 9)
    {
        out.U32(static_cast<uint32_t>(r.progressFlag));
    }
    else
    {
        ObjectWritersU64(out, r.progressFlag);
    }
    if (r.version >= 11)
    {
        out.U8(r.maskSelector ? 1 : 0);
    }
    Paths(out, r.keys, r.keyCount);
    if (r.version == 8)
    {
        out.U8(0);
    }
    out.F32(r.unlockTime);
    // One filler int32 stands before the progress change up to version 12 and another after it up
    // to version 11. Version 12 therefore writes 0, change; version 11 writes 0, change, 0.
    if (r.version <= 12)
    {
        out.I32(0);
    }
    out.I32(r.progressChange);
    if (r.version <= 11)
    {
        out.I32(0);
    }
    return out.Get();
}

std::vector<uint8_t> BuildReactivePropRecord(const ReactivePropRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).F32(r.triggerRangeX).F32(r.activateTime).F32(r.deactivateTime);
    out.F32(r.activeTime).U8(r.stayActive ? 1 : 0).U8(r.removeWhenActive ? 1 : 0);
    out.F32(r.triggerLaneRange).U8(r.startActive ? 1 : 0).String(r.activationAnimation);
    // The attack description is written even when hasAttack is false, so the flag does not change
    // the layout and the version 7 flag still comes right after the description.
    out.U8(r.hasAttack ? 1 : 0).Bytes(BuildAreaAttackDescription(r.attack));
    if (r.version >= 7)
    {
        out.U8(r.triggeredByTriggerEntities ? 1 : 0);
    }
    return out.Get();
}

std::vector<uint8_t> BuildTreasureInfoRecord(const TreasureInfoRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.firstFile).I32(r.name).I32(r.description).I32(r.value);
    out.String(r.secondFile).U8(r.showInfo ? 1 : 0);
    return out.Get();
}

std::vector<uint8_t> BuildTreasureOMaticRecord(int32_t coins, float cooldown, uint8_t version)
{
    return ByteBuilder().U8(version).I32(coins).F32(cooldown).Get();
}

std::vector<uint8_t> BuildBoatTreasureDisplayRecord(const std::vector<Point3>& points,
                                                    uint8_t version, std::optional<int32_t> count)
{
    // A point takes 12 bytes after the version byte and the count, so two points make a record of
    // 29 bytes.
    ByteBuilder out;
    out.U8(version).I32(count.value_or(static_cast<int32_t>(points.size())));
    for (const Point3& p : points)
    {
        out.F32(p.x).F32(p.y).F32(p.z);
    }
    return out.Get();
}

std::vector<uint8_t> BuildVersionOnlyRecord(uint8_t version)
{
    return ByteBuilder().U8(version).Get();
}

std::vector<uint8_t> BuildNotificationAreaRecord(const NotificationAreaRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).F32(r.xRange).F32(r.laneRange).I32(r.style).F32(r.duration);
    out.I32(r.text).I32(r.condition);
    // The struct defaults to version 2, so setting an answer has no effect on the bytes unless the
    // version is raised as well.
    if (r.version >= 3)
    {
        out.U32(r.answer);
    }
    return out.Get();
}

std::vector<uint8_t> BuildAttackPatternRunnerRecord(const AttackPatternRunnerRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.pattern).String(r.timeline);
    if (r.version >= 3)
    {
        out.U8(r.repeat ? 1 : 0);
    }
    return out.Get();
}

} // namespace formats
