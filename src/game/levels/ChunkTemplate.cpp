/*
 * Turns the bytes of a chunk definition into a template that levels then only read. Load takes the
 * fields strictly in file order, because nothing in the stream names them: every value must be
 * consumed even when it is then dropped. Lane, lighting and placed chunk templates are looked up
 * through the loader and held as plain pointers or ids, while the event templates are owned here.
 * The remaining methods pass the loaded data on: preload requests to the render buffer, events to
 * a destination's queue and placed entities to a list.
 */
#include "game/levels/ChunkTemplate.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "core/NameHash.h"
#include "game/procedural/RecordReadState.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/LightingSetup.h"
#include "render/commands/RenderBuffer.h"

namespace
{

// The least a record of each list can take in the file: an empty path; a
// cell's key and index; a placement or an event record refused at its
// version byte.
constexpr int64_t kMinPathBytes = 1;
constexpr int64_t kCellBytes = 8;
constexpr int64_t kMinRecordBytes = 1;

// Stops a damaged count before a loop starts to fill a list from it: 500 lanes at one byte each
// cannot come out of 100 remaining bytes. Zero and negative counts pass, and the callers' loops
// then run no times.
bool ChunkTemplateCountFitsOrFail(BinaryReader& reader, int32_t count, int64_t minBytes)
{
    if (count > 0 && !reader.CountFits(count, minBytes))
    {
        reader.MarkFailed();
        return false;
    }
    return true;
}

// A record with another version byte takes just that one byte from the stream and yields a default
// placement, which Load still appends to the list.
ChunkPlacement ReadPlacement(BinaryReader& reader)
{
    ChunkPlacement placement;
    if (reader.ReadByte() != ChunkTemplate::kPlacementVersion)
    {
        return placement;
    }
    placement.columnOffset = reader.ReadInt32();
    ReadFilenameId(placement.chunkId, reader);
    placement.laneFlags = reader.ReadInt32();
    return placement;
}

// The stream holds the name as text; only its hash is kept, and upper or lower case in the file
// makes no difference.
uint32_t ReadEventHash(BinaryReader& reader)
{
    return HashNameNoCase(reader.ReadString().c_str());
}

} // namespace

ChunkTemplate::ChunkTemplate() = default;

ChunkTemplate::~ChunkTemplate()
{
    m_eventTemplates.clear();
}

// Starts with an empty visited set, so the once-only rule holds within this one call. A caller
// with several templates that may share chunks uses the overload and passes the same set each
// time.
void ChunkTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                    ITemplateLoader* loader) const
{
    std::set<const ChunkTemplate*> visited;
    CollectPreloads(batch, buffer, loader, visited);
}

// Walks the placed chunks depth first. The template enters the set before the recursion, so with A
// placing B and B placing A the second visit to A returns at once instead of recursing forever.
void ChunkTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer, ITemplateLoader* loader,
                                    std::set<const ChunkTemplate*>& visited) const
{
    // Placements may lead back here; a template already visited has sent its
    // requests.
    if (!visited.insert(this).second)
    {
        return;
    }
    if (indicatorPuppet != 0)
    {
        buffer.PushPreloadResourceMessage(batch, indicatorPuppet, PreloadResourceType::Puppet);
    }
    if (loader != nullptr)
    {
        for (const ChunkPlacement& placement : placements)
        {
            // The cast gives null both for an id the loader cannot resolve and for a template of
            // another type; either is passed over.
            const auto* placed = dynamic_cast<const ChunkTemplate*>(
                loader->GetTemplate(TemplateType::Chunk, placement.chunkId));
            if (placed != nullptr)
            {
                placed->CollectPreloads(batch, buffer, loader, visited);
            }
        }
    }
    scene.Preload(batch, buffer, loader);
    // One set serves both cell maps, since a lane template usually fills many cells. The pointers
    // need no null check because Load stores no cell without a template.
    std::set<const LaneTemplate*> lanes;
    for (const CellMap* cells : {&laneCells, &outerLaneCells})
    {
        for (const auto& [key, lane] : *cells)
        {
            if (lanes.insert(lane).second)
            {
                lane->CollectPreloads(batch, buffer, loader);
            }
        }
    }
}

void ChunkTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    RecordReadState state(GetFileName());
    // Set before the cells are read, as the cell loop drops columns at or beyond it.
    width = std::clamp(reader.ReadInt32(), 0, kMaxWidth);

    const int32_t laneCount = reader.ReadInt32();
    if (!ChunkTemplateCountFitsOrFail(reader, laneCount, kMinPathBytes))
    {
        return;
    }
    std::vector<const LaneTemplate*> lanes;
    for (int32_t i = 0; i < laneCount && !reader.Failed(); ++i)
    {
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        // An unresolved lane is kept as a null entry; leaving it out would shift the indices the
        // cells use to refer to this list.
        lanes.push_back(
            dynamic_cast<const LaneTemplate*>(loader.GetTemplate(TemplateType::Lane, id)));
    }
    const int32_t cellCount = reader.ReadInt32();
    if (!ChunkTemplateCountFitsOrFail(reader, cellCount, kCellBytes))
    {
        return;
    }
    for (int32_t i = 0; i < cellCount && !reader.Failed(); ++i)
    {
        const uint32_t key = reader.ReadUInt32();
        const int32_t index = reader.ReadInt32();
        // Key and index are both consumed by now, so skipping a bad cell leaves the stream at the
        // next one.
        if (index < 0 || index >= static_cast<int32_t>(lanes.size()) ||
            lanes[static_cast<size_t>(index)] == nullptr)
        {
            continue;
        }
        // A key of 0x000C0005 is column 5 of lane 2, as 12 - 10 = 2. The column comes from 16
        // unsigned bits and is never negative, so only the upper bound needs a test.
        const int32_t column = CellKey::Column(key);
        const int32_t lane = CellKey::Lane(key);
        if (column >= width)
        {
            continue;
        }
        const LaneTemplate* laneTemplate = lanes[static_cast<size_t>(index)];
        // Walkable lanes and scenery lanes go to separate maps because placed chunks and the walk
        // grid use lanes 0-3 alone. Other lanes are dropped, and a repeated key keeps its last
        // template.
        if (lane >= 0 && lane <= 3)
        {
            laneCells[key] = laneTemplate;
        }
        else if (lane == -2 || lane == -1 || lane == 4 || lane == 5)
        {
            outerLaneCells[key] = laneTemplate;
        }
    }

    if (!scene.Read(reader, loader, state))
    {
        return;
    }

    const int32_t placementCount = reader.ReadInt32();
    if (!ChunkTemplateCountFitsOrFail(reader, placementCount, kMinRecordBytes))
    {
        return;
    }
    for (int32_t i = 0; i < placementCount && !reader.Failed(); ++i)
    {
        placements.push_back(ReadPlacement(reader));
    }

    const int32_t eventCount = reader.ReadInt32();
    if (!ChunkTemplateCountFitsOrFail(reader, eventCount, kMinRecordBytes))
    {
        return;
    }
    for (int32_t i = 0; i < eventCount && !reader.Failed(); ++i)
    {
        std::unique_ptr<DestinationEventTemplate> eventTemplate =
            ReadDestinationEventTemplate(reader, loader, state);
        if (eventTemplate)
        {
            m_eventTemplates.push_back(std::move(eventTemplate));
        }
        if (state.Stopped())
        {
            // Whatever follows would be read from inside the refused record.
            return;
        }
    }

    soundCue = ReadEventHash(reader);
    soundCueOffset = ReadVector3(reader);
    ReadFilenameId(indicatorPuppet, reader);
    indicatorOffset = ReadVector3(reader);
    indicatorMode = reader.ReadInt32();
    maxSpeed = reader.ReadSingle();
    accelerationTime = reader.ReadSingle();
    decelerationTime = reader.ReadSingle();
    firstSampleAmplitude = reader.ReadSingle();
    secondSampleAmplitude = reader.ReadSingle();
    // Phases are stored in degrees: -60 in the file becomes about -1.0472, the default of the
    // second phase.
    firstSamplePhase = reader.ReadSingle() * kDegreesToRadians;
    secondSamplePhase = reader.ReadSingle() * kDegreesToRadians;
    firstSampleX = reader.ReadSingle();
    secondSampleX = reader.ReadSingle();
    // Read as a ready number, unlike the sound cue, which is stored as a name and hashed on
    // reading.
    arrivalEvent = reader.ReadUInt32();
    arrivalEventOffset = ReadVector3(reader);
    // Older files have no bytes for these fields. Reading them regardless would shift every later
    // field, so the version tests must stay at these places in the order.
    if (version >= 23)
    {
        movingEvent = reader.ReadUInt32();
        movingEventOffset = ReadVector3(reader);
    }
    if (!events.Read(reader))
    {
        // The container has lost its place in the stream and logged it.
        return;
    }
    drivingFloor = reader.ReadByte() != 0;
    allPlayersAboard = reader.ReadByte() != 0;
    uint32_t lightingId = 0;
    ReadFilenameId(lightingId, reader);
    // Null when the id does not resolve to a lighting setup; the destination then keeps its
    // background's lighting over this section.
    lightingSetup = dynamic_cast<const LightingSetupTemplate*>(
        loader.GetTemplate(TemplateType::LightingSetup, lightingId));
    cameraAnchor = reader.ReadByte() != 0;
    cameraAnchorXOffset = reader.ReadSingle();
    cameraAnchorDepth = reader.ReadSingle();
    movingKind = reader.ReadByte();
    sinkDelay = reader.ReadSingle();
    musicPositionFlag = reader.ReadByte() != 0;
    musicPosition = ReadVector3(reader);
    if (version >= 22)
    {
        resurfaceDelay = reader.ReadSingle();
    }
    if (version >= 24)
    {
        cameraZoom = reader.ReadSingle();
        cameraHeight = reader.ReadSingle();
    }
}

// The generator belongs to the caller and runs on from template to template, so the order of the
// templates is part of what a seed produces.
void ChunkTemplate::AddEvents(bool isHost, DestinationEventQueue& queue, float originX, Rng& rng,
                              ITemplateLoader& loader) const
{
    for (const auto& eventTemplate : m_eventTemplates)
    {
        std::unique_ptr<DestinationEvent> event =
            eventTemplate->CreateEvent(isHost, originX, rng, loader);
        if (event)
        {
            // Count and kind are set before the move below, which leaves the pointer empty.
            CensusCount(CensusCategory::DestinationEvent, eventTemplate->kind);
            event->SetKind(eventTemplate->kind);
        }
        queue.Add(std::move(event));
    }
}

void ChunkTemplate::CollectEntities(SceneSpawnContext& context,
                                    std::vector<EntityPlacement>& placements) const
{
    scene.CollectEntities(context, placements);
}

std::unique_ptr<GameTemplate> CreateChunkTemplate()
{
    return std::make_unique<ChunkTemplate>();
}
