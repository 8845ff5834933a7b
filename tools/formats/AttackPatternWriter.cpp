/*
 * Turns pattern records into file bytes by nesting: each builder fills its own ByteBuilder and
 * returns the bytes, and the enclosing builder appends them whole. A file is the root node, which
 * holds its bag, body and child nodes, followed by the timelines with their track sets. Node
 * bodies are built beforehand by the caller and passed in through the node record. The start-event
 * block takes a separate path through BitPacker, because its fields are not whole bytes. No state
 * outlives a call, so the builders can be called in any order.
 */
#include "formats/AttackPatternWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{
// Comes to 1 + 2 + 16 = 19, the inherit bits given to every kind of node.
constexpr uint32_t kBaseInherit =
    PatternProperty::Enabled | PatternProperty::Position | PatternProperty::Weight;
// Added to the base bits for puppet nodes alone, which then start with 0x17013.
constexpr uint32_t kPuppetInherit = PatternProperty::PuppetValue | PatternProperty::PuppetColor |
                                    PatternProperty::PuppetTint | PatternProperty::PuppetMirror;

uint8_t AttackPatternWriterFlag(bool value)
{
    return value ? 1 : 0;
}
} // namespace

// BuildPatternBag falls back on this when a record carries no mask of its own.
uint32_t DefaultInheritMask(int32_t kind)
{
    return kind == PatternKind::Puppet ? kBaseInherit | kPuppetInherit : kBaseInherit;
}

PatternPropertyEntry PatternPropertyEntry::Bool(int32_t id, bool value)
{
    PatternPropertyEntry entry;
    entry.id = id;
    entry.typeTag = 0;
    entry.boolValue = value;
    return entry;
}

PatternPropertyEntry PatternPropertyEntry::Float(int32_t id, float value)
{
    PatternPropertyEntry entry;
    entry.id = id;
    entry.typeTag = 1;
    entry.floatValue = value;
    return entry;
}

PatternPropertyEntry PatternPropertyEntry::Vector(int32_t id, const Vector3& value)
{
    PatternPropertyEntry entry;
    entry.id = id;
    entry.typeTag = 2;
    entry.vectorValue = value;
    return entry;
}

PatternPropertyEntry PatternPropertyEntry::Color(int32_t id, uint32_t argb)
{
    PatternPropertyEntry entry;
    entry.id = id;
    entry.typeTag = 3;
    entry.colorValue = argb;
    return entry;
}

Bytes BuildPatternBag(const PatternBagRecord& record, int32_t kind)
{
    ByteBuilder out;
    out.U8(record.version);
    // A count set in the record wins over the real one, so a bag can declare more or fewer entries
    // than follow. The entries written stay the same either way.
    out.I32(record.entryCount.value_or(static_cast<int32_t>(record.entries.size())));
    for (const PatternPropertyEntry& entry : record.entries)
    {
        out.I32(entry.id);
        out.U8(0);
        out.U8(entry.typeTag);
        // The tag has gone out whole, but only its low six bits choose the value. Tag 0x41 is
        // written as 0x41 and followed by a float, since 0x41 & 0x3f is 1.
        switch (entry.typeTag & 0x3f)
        {
        case 0:
            out.U8(AttackPatternWriterFlag(entry.boolValue));
            break;
        case 1:
            out.F32(entry.floatValue);
            break;
        case 2:
            out.F32(entry.vectorValue.x).F32(entry.vectorValue.y).F32(entry.vectorValue.z);
            break;
        case 3:
            out.U32(entry.colorValue);
            break;
        // An entry with another tag ends after its id, the zero byte and the tag, six bytes in
        // all.
        default:
            break;
        }
    }
    // The default depends on the node's kind and not on the entries: a property set in the bag
    // keeps its inherit bit unless the record gives a mask that clears it.
    out.U32(record.inheritMask.value_or(DefaultInheritMask(kind)));
    return out.Get();
}

// Calls itself for each child, so the tree is written depth first with every parent ahead of its
// children. The kind is not checked against the body; the caller has to supply the body that fits.
Bytes BuildPatternNode(const PatternNodeRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.I32(record.kind);
    out.I32(record.id);
    out.String(record.name);
    out.Bytes(BuildPatternBag(record.properties, record.kind));
    // An empty body still takes one byte, because the child count must not directly follow the
    // bag. A kind with a longer body needs it passed in.
    if (record.body.empty())
    {
        out.U8(0);
    }
    else
    {
        out.Bytes(record.body);
    }
    out.I32(record.childCount.value_or(static_cast<int32_t>(record.children.size())));
    for (const PatternNodeRecord& child : record.children)
    {
        out.Bytes(BuildPatternNode(child));
    }
    return out.Get();
}

Bytes BuildPatternPuppetBody(const PatternPuppetBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    out.String(body.puppet);
    out.String(body.animation);
    out.I32(body.playMode);
    out.U8(body.visualMode);
    // Both counts here come from the vectors and cannot be overridden, unlike the counts of bags,
    // nodes and timelines.
    out.I32(static_cast<int32_t>(body.skinChoices.size()));
    for (const PatternSkinChoice& choice : body.skinChoices)
    {
        out.U8(choice.version);
        out.F32(choice.probability);
        out.String(choice.selector);
        out.I32(static_cast<int32_t>(choice.skins.size()));
        for (const std::string& skin : choice.skins)
        {
            out.String(skin);
        }
    }
    return out.Get();
}

Bytes BuildPatternColorGradingBody(const std::string& table, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    out.String(table);
    return out.Get();
}

Bytes BuildPatternAreaAttackBody(const AreaAttackRecord& attack, bool sameFacing, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    // The description goes in as one block between the version and the facing byte, in whatever
    // layout its own builder gives it.
    out.Bytes(BuildAreaAttackDescription(attack));
    out.U8(AttackPatternWriterFlag(sameFacing));
    return out.Get();
}

Bytes BuildPatternSpawnBody(const std::vector<std::pair<std::string, float>>& entities,
                            bool sameFacing, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    out.I32(static_cast<int32_t>(entities.size()));
    for (const auto& [path, weight] : entities)
    {
        out.String(path);
        out.F32(weight);
    }
    out.U8(AttackPatternWriterFlag(sameFacing));
    return out.Get();
}

Bytes BuildPatternVignetteBody(float radius, float softness, float opacity, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    out.F32(radius).F32(softness).F32(opacity);
    return out.Get();
}

// Tracks keep the order of the record and are not checked for repeated ids. A track without keys
// leaves its id alone in the output.
Bytes BuildPatternTrackSet(const PatternTrackSetRecord& record)
{
    ByteBuilder out;
    out.I32(record.version);
    out.I32(record.trackCount.value_or(static_cast<int32_t>(record.tracks.size())));
    for (const PatternTrackRecord& track : record.tracks)
    {
        out.I32(track.id);
        out.Bytes(track.keys);
    }
    return out.Get();
}

Bytes BuildPatternTimeline(const PatternTimelineRecord& record)
{
    ByteBuilder out;
    out.I32(record.version);
    out.I32(record.entryCount.value_or(static_cast<int32_t>(record.entries.size())));
    // Pairs are written as they come, so a node id listed twice gives two entries.
    for (const auto& [nodeId, set] : record.entries)
    {
        out.I32(nodeId);
        out.Bytes(BuildPatternTrackSet(set));
    }
    out.F32(record.loopStart);
    return out.Get();
}

Bytes BuildAttackPatternFile(const AttackPatternRecord& record)
{
    ByteBuilder out;
    out.I32(record.base);
    out.U8(record.version);
    out.Bytes(BuildPatternNode(record.root));
    out.I32(record.timelineCount.value_or(static_cast<int32_t>(record.timelines.size())));
    for (const PatternTimelineRecord& timeline : record.timelines)
    {
        // The name belongs to the file's list of timelines and is written here, since
        // BuildPatternTimeline leaves it out.
        out.String(timeline.name);
        out.Bytes(BuildPatternTimeline(timeline));
    }
    out.U8(AttackPatternWriterFlag(record.blocking));
    out.U8(AttackPatternWriterFlag(record.followCamera));
    return out.Get();
}

namespace
{
// Most significant bit first, as the game's bit streams pack.
class BitPacker
{
public:
    // Appends the low `count` bits of the value, highest first. On an empty packer, value 5 in 4
    // bits sets 0101 at the top of the first byte and gives 0x50.
    void Bits(uint64_t value, int32_t count)
    {
        for (int32_t i = count - 1; i >= 0; --i)
        {
            // m_used counts the bits taken in the last byte, and 0 means that the next bit opens a
            // new one. A byte is added only when a bit needs it, so no empty byte trails the
            // output.
            if (m_used == 0)
            {
                m_bytes.push_back(0);
            }
            if ((value >> i) & 1u)
            {
                m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (0x80u >> m_used));
            }
            m_used = (m_used + 1) % 8;
        }
    }
    // Leaves the rest of the current byte as the zeros it was created with. On a byte boundary
    // this changes nothing.
    void Align() { m_used = 0; }
    // Evenly over [min, max] in `count` bits, truncated and clamped.
    void Quantized(float value, int32_t count, float min, float max)
    {
        // The largest code that fits, 16383 for 14 bits. The shift needs a count below 32, and the
        // division below needs max to differ from min.
        const uint32_t steps = (1u << count) - 1u;
        // For x = 0 over [-150, 150] in 14 bits this gives 150 * 16383 / 300 = 8191.5, which is
        // cut to 8191.
        const float q = (value - min) * static_cast<float>(steps) / (max - min);
        uint32_t out = 0;
        // Clamping comes before the cast, as converting a float outside the target's range is
        // undefined. A negative or NaN result passes both tests and stays 0.
        if (q >= static_cast<float>(steps))
        {
            out = steps;
        }
        else if (q > 0.0f)
        {
            out = static_cast<uint32_t>(q);
        }
        Bits(out, count);
    }
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
    int32_t m_used = 0;
};
} // namespace

Bytes BuildAttackPatternBlock(uint16_t counter, const std::vector<PatternStartDesc>& records,
                              int32_t declaredCount)
{
    BitPacker out;
    out.Bits(counter, 16);
    // Four bits hold at most 15, and only the low four bits of a larger count are written.
    out.Bits(declaredCount >= 0 ? static_cast<uint32_t>(declaredCount)
                                : static_cast<uint32_t>(records.size()),
             4);
    for (const PatternStartDesc& record : records)
    {
        // The header ends at bit 20, so the first record starts at byte 3. A record takes 115
        // bits, which fill 15 bytes once aligned, putting the next ones at bytes 18 and 33.
        out.Align();
        out.Bits(record.templateId, 32);
        out.Quantized(record.position.x, 14, -150.0f, 150.0f);
        out.Quantized(record.position.y, 9, -2.0f, 10.0f);
        out.Quantized(record.position.z, 9, -4.0f, 8.0f);
        out.Bits(record.facing ? 1 : 0, 1);
        out.Bits(record.timeline, 32);
        out.Bits(record.ownerId, 16);
        out.Bits(record.ownerKind & 3u, 2);
    }
    return out.Get();
}

Bytes StepBoolKeys(const std::vector<std::pair<float, bool>>& keys)
{
    std::vector<TrackKeyDesc<bool>> described;
    for (const auto& [time, value] : keys)
    {
        // Only time and value differ between keys. They are passed on in the order given, without
        // sorting here.
        described.push_back(TrackKeyDesc<bool>{time, value, 0, 0.0f, 0.0f, 2});
    }
    return KeyframeTrackWriter::Record(described);
}

} // namespace formats
