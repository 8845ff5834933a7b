/*
 * Serialises level chunks and destinations, with the trigger trees inside chunks, into byte
 * vectors. Data is built from the inside out: a body builder makes the bytes of one node, Node
 * adds the kind and children, TriggerEvent wraps the trees as an event, and BuildChunkFile copies
 * events in as they are. Builders that check their version stop after writing it when they have no
 * layout for it. An optional count replaces the number written but not the elements, so a file can
 * state a wrong count.
 */
#include "formats/LevelWriters.h"

#include "formats/ByteBuilder.h"
#include "formats/EventContainerWriter.h"
#include "formats/SceneElementWriter.h"

namespace formats
{

namespace
{

void Vector(ByteBuilder& out, const Vector3& v)
{
    out.F32(v.x).F32(v.y).F32(v.z);
}

// Writes a counted list of path and weight pairs. With 2 pairs and a declared count of 5, the
// stream says 5 and holds 2.
void Weighted(ByteBuilder& out, const WeightedPaths& list, const std::optional<int32_t>& count)
{
    out.I32(count.value_or(static_cast<int32_t>(list.size())));
    for (const auto& [path, weight] : list)
    {
        out.String(path).F32(weight);
    }
}

} // namespace

// Works depth first: a child's whole subtree is written before its next sibling. The body has no
// length in front of it, so it must be complete for its kind, or a reader takes the child count
// from the wrong place.
std::vector<uint8_t> BuildNodeRecord(const NodeRecord& record)
{
    ByteBuilder out;
    out.U8(record.version).U8(static_cast<uint32_t>(record.kind));
    out.Bytes(record.body);
    out.I32(record.childCount.value_or(static_cast<int32_t>(record.children.size())));
    for (const NodeRecord& child : record.children)
    {
        out.Bytes(BuildNodeRecord(child));
    }
    return out.Get();
}

NodeRecord Node(int32_t kind, std::vector<uint8_t> body, std::vector<NodeRecord> children)
{
    NodeRecord record;
    record.kind = kind;
    record.body = std::move(body);
    record.children = std::move(children);
    return record;
}

std::vector<uint8_t> BuildWaveSpawnEntry(const WaveSpawnEntryRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    // Another version leaves a one-byte entry, which the wave body still counts.
    if (record.version != 4)
    {
        return out.Get();
    }
    out.I32(record.count).I32(record.maxAlivePerPlayer).F32(record.interval);
    out.F32(record.initialDelay);
    Vector(out, record.position);
    Weighted(out, record.templates, record.templateCount);
    out.I32(record.wakeType);
    return out.Get();
}

std::vector<uint8_t> BuildWaveBody(const WaveBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version != 3)
    {
        return out.Get();
    }
    out.I32(body.entryCount.value_or(static_cast<int32_t>(body.entries.size())));
    for (const WaveSpawnEntryRecord& entry : body.entries)
    {
        out.Bytes(BuildWaveSpawnEntry(entry));
    }
    out.I32(body.killsBeforeContinue).U8(body.finishWhenAllSpawned);
    return out.Get();
}

// Two layouts are known: version 2 takes 21 bytes, and version 3 takes 25 because initialDelay
// goes in between the cooldown and the position.
std::vector<uint8_t> BuildWaveGroupSpawnPoint(const WaveGroupSpawnPointRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    if (record.version != 2 && record.version != 3)
    {
        return out.Get();
    }
    out.F32(record.cooldown);
    if (record.version == 3)
    {
        out.F32(record.initialDelay);
    }
    Vector(out, record.position);
    out.I32(record.wakeType);
    return out.Get();
}

// Holds two counted lists, the spawn points and then the group strings, with three single fields
// between them. Each list has its own optional count, so either can be misstated alone.
std::vector<uint8_t> BuildWaveGroupBody(const WaveGroupBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version != 4)
    {
        return out.Get();
    }
    out.I32(body.pointCount.value_or(static_cast<int32_t>(body.points.size())));
    for (const WaveGroupSpawnPointRecord& point : body.points)
    {
        out.Bytes(BuildWaveGroupSpawnPoint(point));
    }
    out.I32(body.killsToContinue).I32(body.maxAlive).U8(body.noWait);
    out.I32(body.groupCount.value_or(static_cast<int32_t>(body.groups.size())));
    for (const std::string& group : body.groups)
    {
        out.String(group);
    }
    out.I32(body.difficultyOffset);
    return out.Get();
}

std::vector<uint8_t> BuildTimerBody(float seconds, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version <= 1)
    {
        out.F32(seconds);
    }
    return out.Get();
}

std::vector<uint8_t> BuildNeverEndBody(uint8_t version)
{
    return ByteBuilder().U8(version).Get();
}

std::vector<uint8_t> BuildCameraLockBody(float left, float right, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version <= 1)
    {
        out.F32(left).F32(right);
    }
    return out.Get();
}

std::vector<uint8_t> BuildEndLevelBody(bool continues, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    // Version 4 alone carries the flag; lower and higher versions both give one byte.
    if (version == 4)
    {
        out.U8(continues ? 1 : 0);
    }
    return out.Get();
}

std::vector<uint8_t> BuildCameraPanBody(const CameraPanBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    // Versions 6 to 9 share a core, and each addition has its own place: the zoom of version 9
    // goes before snap, while the fields from 7 and 8 go after it. Version 7 thus has the boss
    // intro and its value but no delay or duration.
    if (body.version < 6 || body.version > 9)
    {
        return out.Get();
    }
    out.F32(body.panInTime).F32(body.panBackTime).F32(body.holdTime).U8(body.busy);
    Vector(out, body.target);
    if (body.version == 9)
    {
        out.F32(body.zoom);
    }
    out.U8(body.snap);
    if (body.version >= 7)
    {
        out.String(body.bossIntro).I32(body.bossIntroValue);
    }
    if (body.version >= 8)
    {
        out.F32(body.bossIntroDelay).F32(body.bossIntroDuration);
    }
    return out.Get();
}

std::vector<uint8_t> BuildBossBody(const BossBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version > 1)
    {
        return out.Get();
    }
    Vector(out, body.position);
    out.String(body.placeholder).String(body.boss);
    return out.Get();
}

std::vector<uint8_t> BuildPlayMusicBody(const std::string& track, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version <= 1)
    {
        out.String(track);
    }
    return out.Get();
}

std::vector<uint8_t> BuildSwitchDestinationBody(const SwitchDestinationBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version > 1)
    {
        return out.Get();
    }
    out.U8(body.continues);
    Weighted(out, body.destinations, body.count);
    return out.Get();
}

// Version 2 has an int32 before the delta, written here as zero, so it is 9 bytes long; version 3
// goes straight to the delta and takes 5. Other versions give the version byte alone.
std::vector<uint8_t> BuildProgressChangeBody(int32_t delta, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version == 2)
    {
        out.I32(0);
    }
    if (version == 2 || version == 3)
    {
        out.I32(delta);
    }
    return out.Get();
}

std::vector<uint8_t> BuildRespawnPlayersBody(const RespawnPlayersBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version > 1)
    {
        return out.Get();
    }
    out.I32(body.count.value_or(static_cast<int32_t>(body.positions.size())));
    for (const Vector3& position : body.positions)
    {
        Vector(out, position);
    }
    return out.Get();
}

std::vector<uint8_t> BuildLevelEvent(const LevelEventRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    if (record.version > 1)
    {
        return out.Get();
    }
    out.U8(static_cast<uint32_t>(record.kind));
    // Other kinds are just version and kind, 2 bytes; their xOffset and body are dropped even when
    // set.
    if (record.kind != LevelEventKind::Trigger && record.kind != LevelEventKind::CameraBound)
    {
        return out.Get();
    }
    out.F32(record.xOffset).Bytes(record.body);
    return out.Get();
}

std::vector<uint8_t> BuildCameraBoundBody(int32_t side, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version <= 1)
    {
        out.U8(static_cast<uint32_t>(side));
    }
    return out.Get();
}

std::vector<uint8_t> BuildTriggerBody(const TriggerBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version > 1)
    {
        return out.Get();
    }
    out.I32(body.activation);
    // The count covers the roots, not their descendants, which are counted inside each node
    // record.
    out.I32(body.rootCount.value_or(static_cast<int32_t>(body.roots.size())));
    for (const NodeRecord& root : body.roots)
    {
        out.Bytes(BuildNodeRecord(root));
    }
    return out.Get();
}

// Packs the trees in two layers, first the trigger body and then the event around it. The result
// can go straight into a chunk record's events.
std::vector<uint8_t> TriggerEvent(float xOffset, std::vector<NodeRecord> roots, int32_t activation)
{
    TriggerBody body;
    body.activation = activation;
    body.roots = std::move(roots);
    LevelEventRecord record;
    record.kind = LevelEventKind::Trigger;
    record.xOffset = xOffset;
    record.body = BuildTriggerBody(body);
    return BuildLevelEvent(record);
}

std::vector<uint8_t> CameraBoundEvent(float xOffset, int32_t side)
{
    LevelEventRecord record;
    record.kind = LevelEventKind::CameraBound;
    record.xOffset = xOffset;
    record.body = BuildCameraBoundBody(side);
    return BuildLevelEvent(record);
}

// Packs a cell position into one word: the column in the low 16 bits, the lane plus 10 in the high
// 16. Column 3 in lane 2 gives 0x000C0003. The mask keeps a negative column out of the lane half,
// so -1 becomes 0xFFFF, and the added 10 makes lane -10 come out as 0.
uint32_t CellKey(int32_t column, int32_t lane)
{
    return static_cast<uint32_t>(column & 0xFFFF) + (static_cast<uint32_t>(lane + 10) << 16);
}

// Appends one cell for each column of each lane, both end lanes included: width 4 with lanes 0 to
// 1 adds 8. The width is read at the time of the call, so set it first. Cells already there stay,
// and an overlapping fill adds a second record with the same key. A first lane above the last adds
// nothing.
void ChunkFileRecord::FillLanes(int32_t firstLane, int32_t lastLane, int32_t index)
{
    for (int32_t lane = firstLane; lane <= lastLane; ++lane)
    {
        for (int32_t column = 0; column < width; ++column)
        {
            cells.push_back({CellKey(column, lane), index});
        }
    }
}

// The fields have no tags, so one written out of place shifts everything after it. Additions do
// not follow version order: the moving event of version 23 comes before the resurface delay of
// version 22, and the camera values of version 24 end the file.
std::vector<uint8_t> BuildChunkFile(const ChunkFileRecord& record)
{
    ByteBuilder out;
    out.I32(record.base).U8(record.version);
    if (record.version < 21 || record.version > 24)
    {
        return out.Get();
    }
    out.I32(record.width);
    out.I32(record.laneCount.value_or(static_cast<int32_t>(record.lanes.size())));
    for (const std::string& lane : record.lanes)
    {
        out.String(lane);
    }
    out.I32(record.cellCount.value_or(static_cast<int32_t>(record.cells.size())));
    for (const ChunkCellRecord& cell : record.cells)
    {
        out.U32(cell.key).I32(cell.index);
    }
    // The scene tree has a fixed place and no presence flag, so a chunk without one still needs a
    // root: a folder built from a default body stands in.
    if (record.scene.empty())
    {
        out.Bytes(BuildSceneTree(SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}))));
    }
    else
    {
        out.Bytes(record.scene);
    }
    out.I32(record.placementCount.value_or(static_cast<int32_t>(record.placements.size())));
    for (const ChunkPlacementRecord& placement : record.placements)
    {
        out.U8(placement.version);
        // A placement of another version is its version byte alone, but it still counts.
        if (placement.version == 9)
        {
            out.I32(placement.columnOffset).String(placement.chunk).I32(placement.laneFlags);
        }
    }
    out.I32(record.eventCount.value_or(static_cast<int32_t>(record.events.size())));
    // Events arrive already serialised and get no length in front, so each must be complete.
    for (const std::vector<uint8_t>& event : record.events)
    {
        out.Bytes(event);
    }
    out.String(record.soundCue);
    Vector(out, record.soundCueOffset);
    out.String(record.indicatorPuppet);
    Vector(out, record.indicatorOffset);
    out.I32(record.indicatorMode).F32(record.maxSpeed).F32(record.accelerationTime);
    out.F32(record.decelerationTime).F32(record.firstSampleAmplitude);
    out.F32(record.secondSampleAmplitude).F32(record.firstSamplePhase);
    out.F32(record.secondSamplePhase).F32(record.firstSampleX).F32(record.secondSampleX);
    out.U32(record.arrivalEvent);
    Vector(out, record.arrivalEventOffset);
    if (record.version >= 23)
    {
        out.U32(record.movingEvent);
        Vector(out, record.movingEventOffset);
    }
    // Like the scene, the container cannot be left out, so an empty one takes its place.
    out.Bytes(record.eventContainer.empty() ? EmptyEventContainer() : record.eventContainer);
    out.U8(record.drivingFloor).U8(record.allPlayersAboard).String(record.lightingSetup);
    out.U8(record.cameraAnchor).F32(record.cameraAnchorXOffset).F32(record.cameraAnchorDepth);
    out.U8(record.movingKind).F32(record.sinkDelay).U8(record.musicPositionFlag);
    Vector(out, record.musicPosition);
    if (record.version >= 22)
    {
        out.F32(record.resurfaceDelay);
    }
    if (record.version >= 24)
    {
        out.F32(record.cameraZoom).F32(record.cameraHeight);
    }
    return out.Get();
}

std::vector<uint8_t> BuildDestinationFile(const DestinationFileRecord& record)
{
    ByteBuilder out;
    out.I32(record.base).U8(record.version);
    if (record.version < 27 || record.version > 30)
    {
        return out.Get();
    }
    out.I32(record.groupCount.value_or(static_cast<int32_t>(record.groups.size())));
    for (const ChunkGroupRecord& group : record.groups)
    {
        out.U8(group.version);
        // A later group version writes neither count nor chunks, but the group keeps its place in
        // the list.
        if (group.version <= 1)
        {
            Weighted(out, group.chunks, group.count);
        }
    }
    out.String(record.background).U8(record.startsOnLongboat);
    out.String(record.musicEvent).String(record.ambienceEvent);
    out.I32(record.musicKind).I32(record.reservedValue);
    out.U8(record.clearsProgressFlagA).U8(record.clearsProgressFlagB).U8(record.respawnAllowed);
    out.I32(record.endAction);
    // From version 29 the progress bits are 64 wide, written as two words with the low one first:
    // bit 35 lands as bit 3 of the second word. Earlier versions store the low word alone, so bits
    // 32 and up are lost.
    if (record.version >= 29)
    {
        out.U32(static_cast<uint32_t>(record.progressBits));
        out.U32(static_cast<uint32_t>(record.progressBits >> 32));
    }
    else
    {
        out.U32(static_cast<uint32_t>(record.progressBits));
    }
    Weighted(out, record.nextDestinations, record.nextCount);
    out.I32(record.nameText);
    if (record.version >= 30)
    {
        out.I32(record.arrivalText);
    }
    out.F32(record.minimumHealthFraction).String(record.announcePuppet);
    out.String(record.announceAnimation);
    if (record.version >= 28)
    {
        out.F32(record.fallDamage);
    }
    return out.Get();
}

} // namespace formats
