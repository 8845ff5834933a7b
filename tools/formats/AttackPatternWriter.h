#pragma once
// Builds ".attackpattern" files in memory, field by field, little-endian,
// apart from the engine's reader: the template record, the node records of
// every kind with their property bags and bodies, and the named timelines
// with their track sets (key lists as KeyframeTrackWriter writes them).
//
// File: int32 base field, uint8 version (3), the root node, int32 timeline
// count, timelines {string name, timeline}, bool blocking, bool follow
// camera. Node: uint8 version, int32 kind, int32 id, string name, bag, the
// kind's body, int32 child count, children. Bag: uint8 version (2), int32
// count, entries {int32 id, uint8 ignored, uint8 type tag, value}, uint32
// inherit mask. Track set: int32 version (1), int32 count, tracks {int32 id,
// key list}. Timeline: int32 version (3), int32 count, entries {int32 node
// id, track set}, float loop start.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Vector.h"
#include "formats/KeyframeTrackWriter.h"
#include "formats/SimulationWriters.h"

namespace formats
{
using Bytes = std::vector<uint8_t>;
}

namespace formats
{

// Node kind ids and property ids, as the files carry them.
struct PatternKind
{
    enum : int32_t
    {
        Root = 1,
        Folder = 2,
        Puppet = 3,
        StaticTransform = 4,
        ColorGrading = 5,
        AreaAttack = 10,
        SpawnEntity = 11,
        Vignette = 12,
    };
};

struct PatternProperty
{
    enum : int32_t
    {
        Enabled = 1,
        Position = 2,
        Weight = 16,
        PuppetValue = 4096,
        PuppetColor = 8192,
        PuppetTint = 16384,
        PuppetMirror = 65536,
    };
};

// The inherit mask a node of the kind starts with.
uint32_t DefaultInheritMask(int32_t kind);

struct PatternPropertyEntry
{
    int32_t id = 0;
    // Low 6 bits: 0 bool, 1 float, 2 vector, 3 colour; any other tag writes
    // no value.
    uint8_t typeTag = 0;
    bool boolValue = false;
    float floatValue = 0.0f;
    Vector3 vectorValue;
    uint32_t colorValue = 0xFFFFFFFFu;

    static PatternPropertyEntry Bool(int32_t id, bool value);
    static PatternPropertyEntry Float(int32_t id, float value);
    static PatternPropertyEntry Vector(int32_t id, const Vector3& value);
    static PatternPropertyEntry Color(int32_t id, uint32_t argb);
};

struct PatternBagRecord
{
    uint8_t version = 2;
    std::vector<PatternPropertyEntry> entries;
    // Written instead of the number of entries.
    std::optional<int32_t> entryCount;
    std::optional<uint32_t> inheritMask;
};
Bytes BuildPatternBag(const PatternBagRecord& record, int32_t kind);

struct PatternNodeRecord
{
    uint8_t version = 1;
    int32_t kind = PatternKind::Root;
    int32_t id = 0;
    std::string name;
    PatternBagRecord properties;
    // The kind's body (one of the builders below); empty writes one byte,
    // the body of the transform and folder kinds.
    Bytes body;
    std::vector<PatternNodeRecord> children;
    // Written instead of the number of children.
    std::optional<int32_t> childCount;
};
Bytes BuildPatternNode(const PatternNodeRecord& record);

struct PatternSkinChoice
{
    uint8_t version = 1;
    float probability = 1.0f;
    std::string selector;
    std::vector<std::string> skins;
};
struct PatternPuppetBody
{
    uint8_t version = 2;
    std::string puppet;
    std::string animation = "Idle";
    int32_t playMode = 0;
    uint8_t visualMode = 1;
    std::vector<PatternSkinChoice> skinChoices;
};
Bytes BuildPatternPuppetBody(const PatternPuppetBody& body);
Bytes BuildPatternColorGradingBody(const std::string& table, uint8_t version = 1);
Bytes BuildPatternAreaAttackBody(const AreaAttackRecord& attack, bool sameFacing,
                                 uint8_t version = 1);
Bytes BuildPatternSpawnBody(const std::vector<std::pair<std::string, float>>& entities,
                            bool sameFacing, uint8_t version = 2);
Bytes BuildPatternVignetteBody(float radius, float softness, float opacity, uint8_t version = 1);

struct PatternTrackRecord
{
    int32_t id = 0;
    // A whole key list (KeyframeTrackWriter::Record); nothing is written for
    // it when empty.
    Bytes keys;
};
struct PatternTrackSetRecord
{
    int32_t version = 1;
    std::vector<PatternTrackRecord> tracks;
    std::optional<int32_t> trackCount;
};
Bytes BuildPatternTrackSet(const PatternTrackSetRecord& record);

struct PatternTimelineRecord
{
    std::string name = "Idle";
    int32_t version = 3;
    // Node id -> track set.
    std::vector<std::pair<int32_t, PatternTrackSetRecord>> entries;
    std::optional<int32_t> entryCount;
    float loopStart = 0.0f;
};
// The timeline record without its name.
Bytes BuildPatternTimeline(const PatternTimelineRecord& record);

struct AttackPatternRecord
{
    int32_t base = 0;
    uint8_t version = 3;
    PatternNodeRecord root;
    std::vector<PatternTimelineRecord> timelines;
    std::optional<int32_t> timelineCount;
    bool blocking = false;
    bool followCamera = false;
};
Bytes BuildAttackPatternFile(const AttackPatternRecord& record);

// One start record of the attack-pattern block of a start-event blob.
struct PatternStartDesc
{
    uint32_t templateId = 0;
    Vector3 position;
    bool facing = true;
    uint32_t timeline = 0;
    uint16_t ownerId = 0;
    uint8_t ownerKind = 0;
};
// The attack-pattern block, on its own (as if it started the blob), most
// significant bit first: uint16 counter, 4-bit record count, then per
// record from a byte boundary the template id (32), the position quantised
// as world positions (x 14 bits over [-150, 150], y 9 over [-2, 10], z 9
// over [-4, 8]), facing (1), timeline (32), owner id (16), owner kind (2).
// `declaredCount` replaces the count written when not negative.
Bytes BuildAttackPatternBlock(uint16_t counter, const std::vector<PatternStartDesc>& records,
                              int32_t declaredCount = -1);

// Step keys of a bool track: each (time, value) holds until the next.
Bytes StepBoolKeys(const std::vector<std::pair<float, bool>>& keys);

} // namespace formats
