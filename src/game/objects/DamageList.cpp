/*
 * Reads and writes a hit's damage list as a binary record: version byte, entry count, the entries,
 * then six hit values. Read and Write must keep the same order and widths, since nothing in the
 * record names a field. Read fills the object in place, so a failure after the count check leaves
 * it partly filled.
 */
#include "game/objects/DamageList.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Log.h"

bool DamageEntry::Read(BinaryReader& reader)
{
    if (reader.ReadInt32() != kVersion)
    {
        return false;
    }
    type = reader.ReadInt32();
    mode = reader.ReadInt32();
    amount = reader.ReadSingle();
    extra = reader.ReadSingle();
    event = reader.ReadInt32();
    return !reader.Failed();
}

void DamageEntry::Write(BinaryWriter& writer) const
{
    writer.WriteInt32(kVersion);
    writer.WriteInt32(type);
    writer.WriteInt32(mode);
    writer.WriteSingle(amount);
    writer.WriteSingle(extra);
    writer.WriteInt32(event);
}

bool DamageList::Read(BinaryReader& reader)
{
    if (reader.ReadByte() != kVersion)
    {
        return false;
    }
    const int32_t count = reader.ReadInt32();
    // At four bytes for the smallest entry, 40 bytes left admit at most 10 entries.
    if (!reader.CountFits(count, DamageEntry::kMinRecordBytes))
    {
        Log(kLogAlways, kLogGame,
            "Damage list refused: %d entries do not fit in the %lld bytes left", count,
            static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }
    // Every entry starts zeroed; one whose version is wrong stays so.
    entries.assign(static_cast<size_t>(count), DamageEntry{});
    for (DamageEntry& entry : entries)
    {
        // The result is ignored on purpose: an entry of another version uses up only its four
        // version bytes and the next entry is read right after them, while data running out shows
        // in the final Failed check.
        entry.Read(reader);
    }
    knockbackSpeed = reader.ReadSingle();
    breaksBlock = reader.ReadBoolean();
    knocksDown = reader.ReadBoolean();
    launchSpeed = reader.ReadSingle();
    critical = reader.ReadBoolean();
    knockDownBounces = reader.ReadInt32();
    return !reader.Failed();
}

void DamageList::Write(BinaryWriter& writer) const
{
    writer.WriteByte(static_cast<uint8_t>(kVersion));
    writer.WriteInt32(static_cast<int32_t>(entries.size()));
    for (const DamageEntry& entry : entries)
    {
        entry.Write(writer);
    }
    writer.WriteSingle(knockbackSpeed);
    writer.WriteBoolean(breaksBlock);
    writer.WriteBoolean(knocksDown);
    writer.WriteSingle(launchSpeed);
    writer.WriteBoolean(critical);
    writer.WriteInt32(knockDownBounces);
}
