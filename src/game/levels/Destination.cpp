/*
 * Builds a playable level from a voyage description and runs it. The constructor lays the sections
 * side by side, centred on world x 0, gathers their events and entities into one queue, places the
 * travelling chunks and merges the remaining lane cells into fixed geometry. Global columns and
 * world x are tied by x = column width * column - half width throughout. SpawnVisuals must come
 * before the scene is shown and RemoveVisuals before destruction, with Update once a step between
 * them. Chunk state leaves the host through WriteState and enters a client in two stages,
 * ReadState and then ApplyReadState.
 */
#include "game/levels/Destination.h"

#include <algorithm>

#include "core/BitStream.h"
#include "core/Census.h"
#include "core/Color.h"
#include "core/Log.h"
#include "core/Rng.h"
#include "game/levels/Background.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationEvent.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/SimulationContext.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/SceneElement.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/LightingSetup.h"
#include "game/simulation/Simulation.h"
#include "render/Camera.h"
#include "render/commands/RenderBuffer.h"

namespace
{

constexpr int32_t kDestinationSpawnFlags = 6;
constexpr int32_t kDestinationFlagsMode = 1;
constexpr float kDefaultFallDamage = 0.1f;

// The scene context every section's tree is handed, at the section's origin.
SceneSpawnContext SectionContext(const VoyageDescription& description, float originX, bool host)
{
    // Seeded from the voyage alone, so the entity pass in the constructor and the later scenery
    // pass start a section from the same seed; their contexts can differ only in the host flag.
    SceneSpawnContext context(description.GetSeed());
    context.matrix = MatrixTranslation(originX, 0.0f, 0.0f);
    context.tint = Color(0.0f, 0.0f, 0.0f, 0.0f);
    context.difficulty = static_cast<uint32_t>(description.GetDifficulty());
    context.progress = description.GetProgress();
    context.host = host;
    context.progressMask0 = description.GetProgressMask(0);
    context.progressMask1 = description.GetProgressMask(1);
    return context;
}

} // namespace

// The order of the steps matters: the total width fixes the origin of every position, the level
// result must exist before the static geometry is built into it, and the walk grid must be
// complete before any chunk looks for the end of its travel.
Destination::Destination(ITemplateLoader& loader, const VoyageDescription& description,
                         SimulationContext& context, bool withVisuals)
    : m_loader(loader), m_context(context), m_description(description)
{
    const bool host = IsHost();
    m_eventQueue = std::make_unique<DestinationEventQueue>(context);
    const DestinationTemplate* destinationTemplate = description.GetTemplate();
    if (destinationTemplate != nullptr)
    {
        CensusRun(CensusCategory::TemplateKind, TemplateType::Destination);
    }
    // Lighting is made only together with a background, so both are absent on a level without
    // visuals and each later use tests its pointer.
    if (withVisuals && destinationTemplate != nullptr && destinationTemplate->background != nullptr)
    {
        const BackgroundTemplate* backgroundTemplate = destinationTemplate->background;
        m_background = std::make_unique<Background>(
            backgroundTemplate, description.GetSeed(),
            static_cast<uint32_t>(description.GetDifficulty()), description.GetProgress(),
            description.GetProgressMask(0), description.GetProgressMask(1));
        m_lighting = std::make_unique<LightingSetup>(backgroundTemplate->lightingSetup);
    }

    const std::vector<const ChunkTemplate*>& sections = description.GetSections();
    int64_t total = 0;
    for (const ChunkTemplate* section : sections)
    {
        // Null sections add no columns, here and in the loop below, so the two always agree on
        // where a section starts.
        total += section != nullptr ? section->width : 0;
    }
    m_totalColumns = static_cast<int32_t>(total);
    // Half the level lies on each side of x 0: with columns 2 wide, 60 columns give a half width
    // of 60 and a level from -60 to 60.
    m_halfWidth = static_cast<float>(m_totalColumns) * kColumnWidth * 0.5f;
    m_levelResult =
        std::make_unique<ProceduralResultObject>(-m_halfWidth, m_halfWidth, kLevelColumnWidth,
                                                 kDestinationSpawnFlags, kDestinationFlagsMode);
    // Four rows of bits, one per walkable lane, indexed lane * total columns + column: with 60
    // columns, lane 2 and column 5 use bit 125.
    m_walkGrid = BitArray(m_totalColumns * 4, false);
    // The lane templates by lane row (-2 to 5) and global column; only the
    // cells the sections have.
    LaneRows rows(kLaneRows);

    // One generator runs through the events of all sections. BuildStaticGeometry starts another
    // from the same seed, so adding an event does not change the seeds of the lane pieces.
    Rng eventRng(description.GetSeed());
    Simulation* simulation = context.simulation;
    int32_t g = 0;
    for (const ChunkTemplate* section : sections)
    {
        // Recorded for null sections too, which keeps this list index for index in step with the
        // description's sections.
        m_sectionColumns.push_back(g);
        if (section == nullptr)
        {
            continue;
        }
        for (const ChunkTemplate::CellMap* cells : {&section->laneCells, &section->outerLaneCells})
        {
            for (const auto& [key, laneTemplate] : *cells)
            {
                const int32_t column = g + CellKey::Column(key);
                const int32_t lane = CellKey::Lane(key);
                if (column >= m_totalColumns || lane < kFirstLane || lane >= kFirstLane + kLaneRows)
                {
                    continue;
                }
                rows[static_cast<size_t>(lane - kFirstLane)][column] = laneTemplate;
                // Scenery lanes get geometry but no walk bit, so a travelling chunk is not stopped
                // by them.
                if (lane >= 0 && lane <= 3)
                {
                    m_walkGrid.Set(lane * m_totalColumns + column);
                }
            }
        }
        // World x of the section's first column: with columns 2 wide and a half width of 60, a
        // section at column 10 starts at -40.
        const float originX = kColumnWidth * static_cast<float>(g) - m_halfWidth;
        section->AddEvents(host, *m_eventQueue, originX, eventRng, loader);
        SceneSpawnContext sceneContext = SectionContext(description, originX, host);
        std::vector<EntityPlacement> placed;
        section->CollectEntities(sceneContext, placed);
        for (const EntityPlacement& placement : placed)
        {
            if (placement.entityTemplate == nullptr)
            {
                continue;
            }
            if (placement.entityTemplate->GetExtensionTemplate(ExtensionType::Startpoint) ==
                nullptr)
            {
                // Ordinary entities wait in the event queue, whereas start points below are
                // spawned at once so that they exist when the players are positioned.
                m_eventQueue->Add(std::make_unique<PlacedEntitySpawner>(placement.position,
                                                                        placement.entityTemplate));
            }
            else if (g == 0 && !description.StartsOnLongboat() && simulation != nullptr)
            {
                // Start points count only in the first section, and not when
                // the level starts on the longboat.
                CensusRun(CensusCategory::ExtensionTemplate, ExtensionType::Startpoint);
                uint16_t id = 0;
                simulation->SpawnEntity(id, placement.entityTemplate, placement.position);
            }
        }
        g += section->width;
    }

    // A second pass over the sections, because a chunk may travel on into a later section and its
    // end is found from the walk bits of the whole level.
    for (size_t i = 0; i < sections.size(); ++i)
    {
        if (sections[i] == nullptr)
        {
            continue;
        }
        for (const ChunkPlacement& placement : sections[i]->placements)
        {
            AddChunk(m_sectionColumns[i], placement);
        }
    }
    BuildStaticGeometry(rows);
    // Started only once every section has added its events and spawners.
    m_eventQueue->Start();
    // Until this is set GetBuiltBackground answers null, even to a chunk that is handed this
    // object as its owner during construction.
    m_built = true;
}

// Sends no render commands, having no buffer to send them to, so RemoveVisuals has to run first
// for a level that was shown. The lane pieces are released explicitly before they are destroyed.
Destination::~Destination()
{
    for (auto& piece : m_staticGeometry)
    {
        piece->Release();
    }
    m_staticGeometry.clear();
    m_background.reset();
    m_lighting.reset();
    m_chunks.clear();
    m_eventQueue.reset();
}

// Without a simulation the level counts as its own host.
bool Destination::IsHost() const
{
    return m_context.simulation == nullptr || m_context.simulation->IsHost();
}

// Merges neighbouring cells of a lane into single pieces. The cells are visited by rising column,
// so a run ends at the first gap or change of template: one template in columns 3, 4, 5 and 7
// gives two pieces, 3-5 and 7.
void Destination::BuildStaticGeometry(const LaneRows& rows)
{
    Rng rng(m_description.GetSeed());
    Simulation* simulation = m_context.simulation;
    for (int32_t row = 0; row < kLaneRows && row < static_cast<int32_t>(rows.size()); ++row)
    {
        const auto& cells = rows[static_cast<size_t>(row)];
        for (auto it = cells.begin(); it != cells.end();)
        {
            // A run: consecutive columns with the same lane template.
            const int32_t first = it->first;
            const LaneTemplate* laneTemplate = it->second;
            int32_t last = first;
            ++it;
            while (it != cells.end() && it->first == last + 1 && it->second == laneTemplate)
            {
                last = it->first;
                ++it;
            }
            auto piece = std::make_unique<LaneGeometry>();
            // A piece reaches half a column beyond the centres of its first and last columns. For
            // columns 3 to 5, with columns 2 wide and a half width of 60, it spans -55 to -49,
            // three full columns, and adjoining runs meet without a gap. Each piece draws one
            // seed, so the order of rows and runs decides which seed it gets.
            piece->Build(
                &m_context, simulation != nullptr ? &simulation->GetPhysicsWorld() : nullptr, -1,
                row + kFirstLane, 0.0f,
                kColumnWidth * (static_cast<float>(first) - 0.5f) - m_halfWidth,
                kColumnWidth * (static_cast<float>(last) + 0.5f) - m_halfWidth, 0, laneTemplate,
                m_levelResult.get(), simulation != nullptr ? &simulation->GetLanes() : nullptr,
                static_cast<uint32_t>(rng.Next()));
            m_staticGeometry.push_back(std::move(piece));
        }
    }
}

// Returns the new chunk's index, or -1 when the id names no chunk template. A skipped placement
// uses up no index. State records carry no index and are matched by position, so host and clients
// must add the same chunks in the same order.
int32_t Destination::AddChunk(int32_t column, const ChunkPlacement& placement)
{
    const auto* chunkTemplate = dynamic_cast<const ChunkTemplate*>(
        m_loader.GetTemplate(TemplateType::Chunk, placement.chunkId));
    if (chunkTemplate == nullptr)
    {
        return -1;
    }
    // Added in 64 bits because the offset comes straight from the file and could overflow 32.
    const int64_t c = static_cast<int64_t>(column) + placement.columnOffset;
    const float startX = kColumnWidth * static_cast<float>(c) - m_halfWidth;
    Chunk::Setup setup;
    setup.index = static_cast<int32_t>(m_chunks.size());
    setup.context = &m_context;
    setup.chunkTemplate = chunkTemplate;
    setup.seed = m_description.GetSeed();
    setup.placement = placement;
    setup.startX = startX;
    setup.difficulty = static_cast<uint32_t>(m_description.GetDifficulty());
    setup.progress = m_description.GetProgress();
    setup.progressMask0 = m_description.GetProgressMask(0);
    setup.progressMask1 = m_description.GetProgressMask(1);
    setup.owner = this;
    auto chunk = std::make_unique<Chunk>(setup);
    chunk->SetStartX(startX);
    // The clamp only makes the column fit the parameter; the start x above uses the unclamped
    // value.
    chunk->SetTravelEndX(TravelEndX(
        *chunkTemplate, static_cast<int32_t>(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX))));
    m_chunks.push_back(std::move(chunk));
    return static_cast<int32_t>(m_chunks.size()) - 1;
}

// Finds how far right a chunk can go before one of its lanes meets fixed floor. Each lane looks
// ahead from its highest filled column, and the shortest distance wins. A chunk at column 10 whose
// lane ends 3 columns further on, with floor at column 20, finds it at i = 7 and stops at column
// 16, its front at 19 right beside the floor. With no floor ahead the limit is kMaxTravelColumns -
// 1 columns.
float Destination::TravelEndX(const ChunkTemplate& chunkTemplate, int32_t column) const
{
    int32_t highest[4] = {-1, -1, -1, -1};
    for (const auto& [key, laneTemplate] : chunkTemplate.laneCells)
    {
        const int32_t lane = CellKey::Lane(key);
        if (lane >= 0 && lane <= 3)
        {
            highest[lane] = std::max(highest[lane], CellKey::Column(key));
        }
    }
    int32_t n = kMaxTravelColumns;
    for (int32_t lane = 0; lane < 4; ++lane)
    {
        if (highest[lane] < 0)
        {
            continue;
        }
        // Bounded by the shortest distance so far, so a later lane can only lower it.
        for (int32_t i = 0; i < n; ++i)
        {
            // Widened because the column may have been clamped to the ends of the 32-bit range.
            // Columns outside the level are passed over rather than ending the search, so a chunk
            // that starts left of the level still finds its floor.
            const int64_t k = static_cast<int64_t>(column) + highest[lane] + i;
            if (k < 0 || k >= m_totalColumns)
            {
                continue;
            }
            if (IsWalkable(lane, static_cast<int32_t>(k)))
            {
                n = i;
                break;
            }
        }
    }
    // When the front column already lies on floor, n is 0 and this is one column before the start;
    // SetTravelEndX then raises it to the start.
    return kColumnWidth * (static_cast<float>(column) + static_cast<float>(n - 1)) - m_halfWidth;
}

bool Destination::IsWalkable(int32_t lane, int32_t column) const
{
    // The column test also keeps the rows apart: a column equal to the total would otherwise read
    // column 0 of the next lane.
    if (lane < 0 || lane > 3 || column < 0 || column >= m_totalColumns)
    {
        return false;
    }
    return m_walkGrid.IsSet(lane * m_totalColumns + column);
}

// An unknown section gives 0, which is also the column of the first one, so callers cannot tell
// the two apart.
int32_t Destination::GetSectionColumn(int32_t section) const
{
    return section >= 0 && section < static_cast<int32_t>(m_sectionColumns.size())
               ? m_sectionColumns[static_cast<size_t>(section)]
               : 0;
}

const Background* Destination::GetBuiltBackground() const
{
    return m_built ? m_background.get() : nullptr;
}

// The background is updated before the chunks because they can float on its floor plane, and the
// event queue runs after them, so events see the chunks where this step left them.
void Destination::Update(ObjectId scene, RenderBuffer& buffer, const Camera& view)
{
    m_levelResult->Update(scene, buffer);
    for (auto& piece : m_staticGeometry)
    {
        piece->UpdateMoving(buffer, 0);
    }
    if (m_background)
    {
        // A level of no columns has no progress to report.
        m_background->SetLevelProgress(m_halfWidth > 0.0f ? (m_halfWidth + view.GetPosition().x) /
                                                                (2.0f * m_halfWidth)
                                                          : 0.0f);
        const uint32_t frame =
            m_context.simulation != nullptr ? m_context.simulation->GetFrame() : 0;
        m_background->Update(frame, scene, buffer, view);
    }
    for (auto& chunk : m_chunks)
    {
        chunk->Update(scene, buffer, view);
    }
    m_eventQueue->Update();
    UpdateLighting(scene, buffer, view);
}

// Picks the lighting, zoom and height of the section under the camera's target. The background's
// lighting is the starting choice and stays when the section has none; zoom and height fall back
// to 1 and 0 when the target is outside the level.
void Destination::UpdateLighting(ObjectId scene, RenderBuffer& buffer, const Camera& view)
{
    const DestinationTemplate* destinationTemplate = GetTemplate();
    const LightingSetupTemplate* lighting =
        m_background && destinationTemplate != nullptr && destinationTemplate->background != nullptr
            ? destinationTemplate->background->lightingSetup
            : nullptr;
    m_cameraZoom = 1.0f;
    m_cameraHeight = 0.0f;
    const float targetX = view.GetTarget().x;
    float start = -m_halfWidth;
    for (const ChunkTemplate* section : m_description.GetSections())
    {
        if (section == nullptr)
        {
            continue;
        }
        const float end = start + static_cast<float>(section->width) * kColumnWidth;
        // Half open, so a target exactly on a boundary belongs to the section on the right and a
        // section of no width never matches.
        if (start <= targetX && targetX < end)
        {
            m_cameraZoom = section->cameraZoom;
            m_cameraHeight = section->cameraHeight;
            if (section->lightingSetup != nullptr)
            {
                lighting = section->lightingSetup;
            }
        }
        // Sections run left to right, so none after this one can hold the target.
        if (end > targetX)
        {
            break;
        }
        start = end;
    }
    if (m_lighting)
    {
        m_lighting->Update(scene, buffer, view, lighting);
    }
}

void Destination::SpawnSections(ObjectId /*scene*/, RenderBuffer& /*buffer*/)
{
    const std::vector<const ChunkTemplate*>& sections = m_description.GetSections();
    for (size_t i = 0; i < sections.size(); ++i)
    {
        if (sections[i] == nullptr)
        {
            continue;
        }
        const float originX = kColumnWidth * static_cast<float>(m_sectionColumns[i]) - m_halfWidth;
        // Passed as not host even on the host: this pass adds scenery to the level result, and the
        // placed entities were already collected by the constructor.
        SceneSpawnContext sceneContext = SectionContext(m_description, originX, false);
        sections[i]->scene.Spawn(sceneContext, *m_levelResult);
    }
}

// The level result is spawned first, then receives the scenery of all sections, and is built only
// after that. A section added after Build would miss it.
void Destination::SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera& view)
{
    m_levelResult->Spawn(scene, buffer);
    for (auto& piece : m_staticGeometry)
    {
        piece->BuildMesh(scene, buffer);
    }
    SpawnSections(scene, buffer);
    m_levelResult->Build();
    if (m_background)
    {
        m_background->SpawnVisuals(scene, buffer, view);
    }
    for (auto& chunk : m_chunks)
    {
        chunk->SpawnVisuals(scene, buffer, view);
    }
    if (m_description.StartsOnLongboat())
    {
        buffer.PushSpawnOneOff2DCueMessage(kSoundEventDestinationArrive, 1.0f);
    }
    if (m_lighting)
    {
        m_lighting->Spawn(scene, buffer, view);
    }
    // Sets zoom, height and lighting for the opening view, so they are right before the first
    // Update.
    UpdateLighting(scene, buffer, view);
}

// Takes the level out of the scene only; pieces, chunks and events stay alive until the
// destructor.
void Destination::RemoveVisuals(ObjectId scene, RenderBuffer& buffer)
{
    m_levelResult->RemoveRenderObjects(scene, buffer);
    for (auto& piece : m_staticGeometry)
    {
        piece->RemoveMesh(buffer);
    }
    if (m_background)
    {
        m_background->RemoveVisuals(scene, buffer);
    }
    if (m_lighting)
    {
        m_lighting->Despawn(scene, buffer);
    }
    for (auto& chunk : m_chunks)
    {
        chunk->RemoveVisuals(scene, buffer);
    }
}

// Chunks beyond kMaxSentChunks are not sent. The alignment and the count must mirror ReadState, as
// the records have no markers of their own.
void Destination::WriteState(BitStreamWriter& writer)
{
    writer.AlignToByte();
    const int32_t count = std::min(static_cast<int32_t>(m_chunks.size()), kMaxSentChunks);
    writer.WriteUInt(static_cast<uint32_t>(count), kChunkCountBits);
    for (int32_t i = 0; i < count; ++i)
    {
        m_chunks[static_cast<size_t>(i)]->WriteState(writer);
    }
}

void Destination::ReadState(BitStreamReader& reader)
{
    reader.AlignToByte();
    const int32_t count = static_cast<int32_t>(reader.ReadUInt32(kChunkCountBits));
    const int32_t own = std::min(static_cast<int32_t>(m_chunks.size()), kMaxSentChunks);
    // A new block replaces an older one that was read but never applied.
    m_readRecords.clear();
    m_readPending = false;
    if (count != own)
    {
        // Another level's records: skipped whole, so the block stays in step.
        for (int32_t i = 0; i < count && !reader.Failed(); ++i)
        {
            reader.ReadBits(ChunkRecord::kBits);
        }
        return;
    }
    m_readRecords.resize(static_cast<size_t>(count));
    for (ChunkRecord& record : m_readRecords)
    {
        record.Read(reader);
    }
    // If the stream ran out part way, the whole set is held back rather than moving some chunks
    // and not others.
    m_readPending = !reader.Failed();
}

// Kept apart from reading so that the caller decides when the chunks change. The flag is cleared
// first, so one block is applied at most once and calls without a new block do nothing.
void Destination::ApplyReadState()
{
    if (!m_readPending)
    {
        return;
    }
    m_readPending = false;
    for (size_t i = 0; i < m_readRecords.size() && i < m_chunks.size(); ++i)
    {
        m_chunks[i]->ApplyRecord(m_readRecords[i]);
    }
}

// The first moving chunk with an anchor wins, in index order. Chunks at rest are ignored, so the
// anchor lets go when the movement ends. Both outputs are 0 when the answer is false.
bool Destination::GetCameraAnchor(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
    for (const auto& chunk : m_chunks)
    {
        if (!chunk->IsMoving())
        {
            continue;
        }
        const ChunkTemplate& chunkTemplate = chunk->GetTemplate();
        if (chunkTemplate.cameraAnchor)
        {
            x = chunk->GetX() + chunkTemplate.cameraAnchorXOffset;
            y = chunkTemplate.cameraAnchorDepth;
            return true;
        }
    }
    return false;
}

Chunk* Destination::GetChunk(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_chunks.size())
               ? m_chunks[static_cast<size_t>(index)].get()
               : nullptr;
}

// A chunk's x is its left end, hence the added half width. An unknown index gives 0, which can
// also be a real centre; GetChunkX reports that case separately.
float Destination::GetChunkCenterX(int32_t chunk) const
{
    const Chunk* found = GetChunk(chunk);
    return found != nullptr ? found->GetX() + found->GetHalfWidth() : 0.0f;
}

bool Destination::GetChunkX(int32_t chunk, float& x) const
{
    const Chunk* found = GetChunk(chunk);
    if (found == nullptr)
    {
        return false;
    }
    x = found->GetX();
    return true;
}

bool Destination::GetChunkVelocity(int32_t chunk, Vector3& velocity) const
{
    const Chunk* found = GetChunk(chunk);
    if (found == nullptr)
    {
        return false;
    }
    velocity = found->GetVelocity();
    return true;
}

bool Destination::IsChunkMovementFinished(int32_t chunk) const
{
    const Chunk* found = GetChunk(chunk);
    return found != nullptr && found->IsMovementFinished();
}

// The last chunk is the one added last, from the final section with placements, which need not be
// the one furthest right.
bool Destination::IsLastChunkMoving() const
{
    return !m_chunks.empty() && m_chunks.back()->IsMoving();
}

const DestinationTemplate* Destination::GetTemplate() const
{
    return m_description.GetTemplate();
}

uint32_t Destination::GetSeed() const
{
    return m_description.GetSeed();
}

bool Destination::AllowsRespawn() const
{
    const DestinationTemplate* destinationTemplate = GetTemplate();
    return destinationTemplate != nullptr && destinationTemplate->respawnAllowed;
}

// Without a template the default damage applies, while AllowsRespawn above answers no.
float Destination::GetFallDamage() const
{
    const DestinationTemplate* destinationTemplate = GetTemplate();
    return destinationTemplate != nullptr ? destinationTemplate->fallDamage : kDefaultFallDamage;
}

void Destination::SetBlackAndWhite()
{
    if (m_lighting)
    {
        m_lighting->SetBlackAndWhite();
    }
}

// Asks the template rather than the built background, so the answer is the same on a level made
// without visuals.
int32_t Destination::GetFloorPlaneKind() const
{
    const DestinationTemplate* destinationTemplate = GetTemplate();
    return destinationTemplate != nullptr && destinationTemplate->background != nullptr
               ? destinationTemplate->background->floorPlaneKind
               : FloorPlaneKind::None;
}

void Destination::GetDebugText(std::string& text) const
{
    text += "\nDestination Events:\n";
    m_eventQueue->AppendDebugText(text);
}

// Null without a simulation, without a level, or when the level is some other kind of
// IDestination.
Destination* FindLevelDestination(SimulationContext& context)
{
    return context.simulation != nullptr
               ? dynamic_cast<Destination*>(context.simulation->FindDestination())
               : nullptr;
}

const VoyageDescription* FindVoyage(SimulationContext& context)
{
    const Destination* destination = FindLevelDestination(context);
    return destination != nullptr ? &destination->GetDescription() : nullptr;
}

// Tries three sources in turn: a standing place on the start chunk when the voyage begins on the
// longboat, then the start point entities, then the camera's x at y and z 0. A missing boat, or
// one without walkable floor, falls through to the start points. A negative number counts as 0.
Vector3 PlayerStartPosition(Simulation& simulation, int32_t n)
{
    const size_t index = static_cast<size_t>(n < 0 ? 0 : n);
    const auto* level = dynamic_cast<const Destination*>(simulation.FindDestination());
    if (level != nullptr && level->GetDescription().StartsOnLongboat())
    {
        const Chunk* boat = level->GetChunk(simulation.GetStartChunk());
        Vector3 point;
        if (boat != nullptr && boat->StandPoint(static_cast<int32_t>(index), point))
        {
            return point;
        }
    }
    std::vector<Entity*> starts;
    simulation.FindEntitiesWithExtension(ExtensionType::Startpoint, starts);
    if (!starts.empty())
    {
        // A level with fewer starts than warriors puts the later ones a step
        // along from the start they share, on floor, rather than on one spot.
        const size_t count = starts.size();
        // Warriors are dealt over the starts in turn: with 3 starts, number 7 gets start 1 and
        // stands 2 spacings along from it. If there is no floor at that place, the start itself is
        // used and may be shared.
        const Vector3 start = starts[index % count]->GetPosition();
        const float along = kStartSpacing * static_cast<float>(index / count);
        const int32_t lane = Entity::LaneFromPosition(start);
        if (along > 0.0f && simulation.GetLanes().HasWalkableFloorAt(lane, start.x + along))
        {
            return start + Vector3(along, 0.0f, 0.0f);
        }
        return start;
    }
    return Vector3(simulation.GetCameraPosition().x, 0.0f, 0.0f);
}

// The caller takes ownership of the returned object and must cope with null, which means the
// voyage was not a VoyageDescription.
IDestination* CreateDestination(ITemplateLoader& loader, const IVoyageDescription& voyage,
                                SimulationContext& context)
{
    const auto* description = dynamic_cast<const VoyageDescription*>(&voyage);
    if (description == nullptr)
    {
        Log(kLogAlways, kLogGame, "A level needs a voyage description; the level stays empty");
        return nullptr;
    }
    return new Destination(loader, *description, context, true);
}
