/*
 * Runs one section of a level: its floor pieces, scenery, entities, sounds and, for a moving
 * section, its motion. The constructor builds the floor and spawns the entities, SpawnVisuals and
 * RemoveVisuals bracket the time it is drawn, and Update advances it by one step. On the host a
 * behaviour object decides the motion and WriteState packs the outcome into a ChunkRecord; on a
 * client ApplyRecord stores that record and UpdateTransform eases toward it. Both sides then share
 * the same path in Update, which passes the transform, speed and velocity on to the pieces, the
 * scenery, the events and the sound cue.
 */
#include "game/levels/Chunk.h"

#include <algorithm>
#include <cmath>

#include "core/BitStream.h"
#include "core/Census.h"
#include "core/Color.h"
#include "core/Rng.h"
#include "game/characters/VisualTransform.h"
#include "game/levels/Background.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/FloorPlane.h"
#include "game/levels/LevelHooks.h"
#include "game/levels/MovingChunkBehaviour.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/SimulationContext.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/SceneElement.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"
#include "render/commands/RenderBuffer.h"

namespace
{

constexpr float kChunkStep = 1.0f / 60.0f;
constexpr int32_t kQuantisedBits = 8;
// Two bits hold 0 to 3, which is why UpdateBehaviour wraps the arrival count at 4.
constexpr int32_t kArrivalBits = 2;
constexpr int32_t kSpawnFlags = 6;
constexpr int32_t kFlagsMode = 1;
constexpr uint32_t kIndicatorDrawFlags = 6;
// 60 degrees in radians, used for the indicator when the context has no global settings.
constexpr float kDefaultViewAngle = 1.0471976f;

} // namespace

// The record carries no field tags, so Read must take the same fields in the same order with the
// same bit counts and ranges. A change to one side needs the same change to the other.
void ChunkRecord::Write(BitStreamWriter& writer) const
{
    WriteWorldPosition(writer, position);
    writer.WriteQuantizedFloat(tilt, kQuantisedBits, -Chunk::kMaxTilt, Chunk::kMaxTilt);
    writer.WriteBool(indicatorShown);
    writer.WriteBool(driving);
    writer.WriteQuantizedFloat(speed, kQuantisedBits, -Chunk::kMaxSpeed, Chunk::kMaxSpeed);
    writer.WriteBool(moving);
    writer.WriteBool(finished);
    writer.WriteUInt(arrivalCount, kArrivalBits);
}

void ChunkRecord::Read(BitStreamReader& reader)
{
    position = ReadWorldPosition(reader);
    tilt = reader.ReadQuantizedFloat(kQuantisedBits, -Chunk::kMaxTilt, Chunk::kMaxTilt);
    indicatorShown = reader.ReadBool();
    driving = reader.ReadBool();
    speed = reader.ReadQuantizedFloat(kQuantisedBits, -Chunk::kMaxSpeed, Chunk::kMaxSpeed);
    moving = reader.ReadBool();
    finished = reader.ReadBool();
    arrivalCount = static_cast<uint8_t>(reader.ReadUInt32(kArrivalBits));
}

// Builds the section in an order that matters: the behaviour first, since UpdateTransform reads
// its position, then the transform, which the result object and the entities are placed by, and
// last the floor pieces, which are given the result object. Nothing is drawn yet; that waits for
// SpawnVisuals.
Chunk::Chunk(const Setup& setup)
    : m_eventPlayer(&setup.chunkTemplate->events,
                    setup.context != nullptr ? setup.context->sharedRumble : nullptr),
      m_seed(setup.seed), m_template(setup.chunkTemplate), m_context(setup.context),
      m_owner(setup.owner), m_index(setup.index), m_startX(setup.startX),
      m_travelEndX(setup.startX), m_placement(setup.placement), m_difficulty(setup.difficulty),
      m_progress(setup.progress), m_progressMask0(setup.progressMask0),
      m_progressMask1(setup.progressMask1), m_position(setup.startX, 0.0f, 0.0f),
      m_receivedPosition(setup.startX, 0.0f, 0.0f)
{
    const ChunkTemplate& chunkTemplate = *m_template;
    CensusRun(CensusCategory::TemplateKind, TemplateType::Chunk);
    const int32_t sinkingFlag = chunkTemplate.movingKind == MovingKind::Sinking ? kSinkingFlag : 0;
    const bool host = IsHost();
    if (host)
    {
        // Only the host gets a behaviour, and only if the template calls for one. The pointer
        // therefore stays null on clients, and code that uses it has to test it.
        m_behaviour = CreateMovingChunkBehaviour(chunkTemplate, m_startX);
        if (m_behaviour)
        {
            CensusCount(CensusCategory::MovingChunk, chunkTemplate.movingKind);
        }
    }
    UpdateTransform();

    const float width = static_cast<float>(chunkTemplate.width) * kColumnWidth;
    m_halfWidth = width * 0.5f;
    m_resultObject = std::make_unique<ProceduralResultObject>(0.0f, width, width + 1.0f,
                                                              kSpawnFlags, kFlagsMode);
    m_resultObject->SetTransform(m_transform);

    for (const auto& [key, laneTemplate] : chunkTemplate.laneCells)
    {
        const int32_t lane = CellKey::Lane(key);
        if (lane >= 0 && lane <= 3)
        {
            // Keeps the highest column used in each lane, whatever order the cells come in. Cells
            // of lanes outside 0 to 3 are ignored here and again when the pieces are built.
            m_laneExtent[lane] = std::max(m_laneExtent[lane], CellKey::Column(key));
        }
    }

    Simulation* simulation = m_context != nullptr ? m_context->simulation : nullptr;
    if (simulation != nullptr)
    {
        // The entity seed comes from the context's generator and is drawn on host and client
        // alike, whereas the pieces and the scenery are seeded from the section's own seed.
        const uint32_t entitySeed = static_cast<uint32_t>(m_context->rng.Next());
        SceneSpawnContext sceneContext(entitySeed);
        sceneContext.matrix = m_transform;
        sceneContext.tint = Color(0.0f, 0.0f, 0.0f, 0.0f);
        sceneContext.difficulty = m_difficulty;
        sceneContext.progress = m_progress;
        sceneContext.host = host;
        sceneContext.progressMask0 = m_progressMask0;
        sceneContext.progressMask1 = m_progressMask1;
        std::vector<EntityPlacement> placed;
        chunkTemplate.CollectEntities(sceneContext, placed);
        for (const EntityPlacement& placement : placed)
        {
            // The host spawns every placement that has a template; a client spawns only those with
            // replication mode 0.
            if (placement.entityTemplate == nullptr ||
                (!host && placement.entityTemplate->GetReplicationMode() != 0))
            {
                continue;
            }
            uint16_t id = 0;
            Entity* entity = nullptr;
            simulation->SpawnEntityGet(id, placement.entityTemplate, placement.position, entity);
            // The behaviour keeps to the entity's id rather than a pointer, and is told of it only
            // on the host, where the behaviour exists.
            if (host && entity != nullptr && m_behaviour &&
                entity->GetExtension(kMovingChunkActivatorType) != nullptr)
            {
                m_behaviour->SetActivator(id);
            }
        }
    }

    // The cell map is ordered by lane, then column: runs of consecutive
    // columns with the same lane template become one piece each, lane by
    // lane, left to right.
    Rng pieceRng(m_seed);
    const int32_t flags = m_placement.laneFlags | sinkingFlag;
    const auto& cells = chunkTemplate.laneCells;
    for (auto it = cells.begin(); it != cells.end();)
    {
        const int32_t lane = CellKey::Lane(it->first);
        const int32_t first = CellKey::Column(it->first);
        const LaneTemplate* laneTemplate = it->second;
        int32_t last = first;
        // Stepping on before the inner loop leaves the iterator at the first cell after the run,
        // so the outer loop needs no step of its own. Columns 0, 1, 2 and 4 with one template give
        // two runs, 0 to 2 and 4 to 4.
        ++it;
        while (it != cells.end() && CellKey::Lane(it->first) == lane &&
               CellKey::Column(it->first) == last + 1 && it->second == laneTemplate)
        {
            last = CellKey::Column(it->first);
            ++it;
        }
        if (lane < 0 || lane > 3)
        {
            // Skipped before a piece seed is drawn, so a cell with a bad lane does not shift the
            // seeds of the pieces after it.
            continue;
        }
        auto piece = std::make_unique<LaneGeometry>();
        // Columns are centred on their index, hence the halves: a run of columns 0 to 2 spans -0.5
        // to 2.5 column widths, and a run starting at column 3 begins exactly where it ends.
        piece->Build(m_context, simulation != nullptr ? &simulation->GetPhysicsWorld() : nullptr,
                     m_index, lane, m_startX, kColumnWidth * (static_cast<float>(first) - 0.5f),
                     kColumnWidth * (static_cast<float>(last) + 0.5f), flags, laneTemplate,
                     m_resultObject.get(),
                     simulation != nullptr ? &simulation->GetLanes() : nullptr,
                     static_cast<uint32_t>(pieceRng.Next()));
        m_geometry.push_back(std::move(piece));
    }
}

// The pieces go before the result object because each was built with a raw pointer to it. No
// render buffer is at hand here, so the sound cue has to be removed earlier, by RemoveVisuals.
Chunk::~Chunk()
{
    for (auto& piece : m_geometry)
    {
        piece->Release();
    }
    m_geometry.clear();
    m_resultObject.reset();
    m_behaviour.reset();
}

// A section without a context or simulation counts as host, so it still runs its own motion
// instead of waiting for records.
bool Chunk::IsHost() const
{
    return m_context == nullptr || m_context->simulation == nullptr ||
           m_context->simulation->IsHost();
}

// The end is never left of the start. The behaviour receives the range in SpawnVisuals, so a value
// set after that call does not reach it until SpawnVisuals runs again.
void Chunk::SetTravelEndX(float x)
{
    m_travelEndX = std::max(x, m_startX);
}

int32_t Chunk::GetLaneExtent(int32_t lane) const
{
    return lane >= 0 && lane < 4 ? m_laneExtent[lane] : -1;
}

// Runs on the host only, before UpdateTransform, so that the transform uses the position of this
// step. It copies the behaviour's answers into the fields that WriteState sends, and without a
// behaviour the three motion flags become false.
void Chunk::UpdateBehaviour()
{
    bool signal = false;
    if (m_behaviour && m_context != nullptr)
    {
        CensusRun(CensusCategory::MovingChunk, m_template->movingKind);
        m_behaviour->Update(*m_context, *this, signal);
    }
    if (signal)
    {
        // Update looks for a change, not an increase, so the wrap from 3 to 0 still counts as an
        // arrival.
        m_arrivalCount = static_cast<uint8_t>((m_arrivalCount + 1) % 4);
    }
    if (m_template->indicatorMode == IndicatorMode::CanStart)
    {
        m_indicatorShown = m_behaviour != nullptr && m_behaviour->WantsIndicator();
    }
    else if (m_template->indicatorMode == IndicatorMode::TreasureLeft)
    {
        // This reads m_moving, which is refreshed only further down, so it sees the value of the
        // step before.
        m_indicatorShown = IsTreasureLeft();
    }
    m_driving = m_behaviour != nullptr && m_behaviour->IsDriving();
    m_moving = m_behaviour != nullptr && m_behaviour->IsMoving();
    m_finished = m_behaviour != nullptr && m_behaviour->IsFinished();
}

// Looks through the whole simulation, not just this section, for a treasure that is not yet
// collected. While the section moves the answer is no, which hides the indicator.
bool Chunk::IsTreasureLeft() const
{
    Simulation* simulation = m_context != nullptr ? m_context->simulation : nullptr;
    if (m_moving || simulation == nullptr)
    {
        return false;
    }
    std::vector<Entity*> treasures;
    simulation->FindEntitiesWithExtension(ExtensionType::TreasureInfo, treasures);
    for (const Entity* treasure : treasures)
    {
        const auto* info = FindHooks<TreasureInfoHooks>(treasure, ExtensionType::TreasureInfo);
        if (info != nullptr && !info->IsCollected())
        {
            return true;
        }
    }
    return false;
}

// Works out position, tilt, matrix and velocity for this step. The host takes them from the
// behaviour and the waves, a client from the last received record; a host section without a
// behaviour stays at its start with no tilt.
void Chunk::UpdateTransform()
{
    const Vector3 old = m_position;
    const ChunkTemplate& chunkTemplate = *m_template;
    if (IsHost())
    {
        if (m_behaviour)
        {
            const Vector3& moved = m_behaviour->GetPosition();
            // The owner answers only once it is built: while the level is
            // being built the chunk follows its behaviour exactly.
            const Background* background =
                m_owner != nullptr ? m_owner->GetBuiltBackground() : nullptr;
            float a = 0.0f;
            float b = 0.0f;
            if (background != nullptr)
            {
                const BackgroundTemplate* backgroundTemplate = background->GetTemplate();
                // Without a floor plane both samples take the template's water height, so their
                // difference, and with it the slope, is zero.
                a = b = backgroundTemplate != nullptr ? backgroundTemplate->waterHeight : 0.0f;
                if (const IFloorPlane* plane = background->GetFloorPlane())
                {
                    a = plane->GetWaveHeight(moved.x + chunkTemplate.firstSampleX,
                                             chunkTemplate.firstSamplePhase) *
                        chunkTemplate.firstSampleAmplitude;
                    b = plane->GetWaveHeight(moved.x + chunkTemplate.secondSampleX,
                                             chunkTemplate.secondSamplePhase) *
                        chunkTemplate.secondSampleAmplitude;
                }
                // Only the first sample lifts the section. The matrix below also turns about that
                // sample's x, so this point stays at its wave height while the rest tilts around
                // it.
                m_position = Vector3(moved.x, moved.y, moved.z + a);
                // The tilt is the slope between the two samples: heights 0.5 and 0.1 taken 4 units
                // apart give atan2(0.4, 4), about 0.1 radians. It is positive when the first
                // sample is the higher one.
                m_tilt = static_cast<float>(
                    std::atan2(static_cast<double>(a) - static_cast<double>(b),
                               static_cast<double>(chunkTemplate.secondSampleX) -
                                   static_cast<double>(chunkTemplate.firstSampleX)));
            }
            else
            {
                m_position = moved;
                m_tilt = 0.0f;
            }
            m_speed = m_behaviour->GetSpeed();
        }
    }
    else
    {
        // Records set a goal rather than the position itself, so the section glides between them.
        // Speed is not smoothed; ApplyRecord sets it directly.
        m_position = SmoothTowardPosition(m_receivedPosition, m_position, kSmoothingRate);
        m_tilt = SmoothTowardAngle(m_receivedTilt, m_tilt, kSmoothingRate);
    }
    const float pivot = chunkTemplate.firstSampleX;
    // The steps are: move the pivot to the origin, turn, move it back, then go to the world
    // position. Turning without the first and third step would swing the section about its left
    // origin.
    m_transform =
        Matrix44Multiply(Matrix44Multiply(Matrix44Multiply(MatrixTranslation(-pivot, 0.0f, 0.0f),
                                                           MatrixRotationY(std::sin(m_tilt))),
                                          MatrixTranslation(pivot, 0.0f, 0.0f)),
                         MatrixTranslationVector(m_position));
    // Movement in one step times 60 steps a second: 0.05 units in a step is a velocity of 3.
    m_velocity = (m_position - old) * 60.0f;
}

// Follows the section in x only. The offset's y and z are used as they are, so events placed here
// do not bob with the waves.
Matrix Chunk::PointTransform(const Vector3& offset) const
{
    return MatrixTranslation(offset.x + m_position.x, offset.y, offset.z);
}

// Keeps the indicator puppet in line with m_indicatorShown: spawned on the first step it is shown,
// updated while it stays, removed when it is hidden. The puppet's id is the only record of whether
// it exists, so it must be cleared with each removal.
void Chunk::UpdateIndicator(ObjectId scene, RenderBuffer& buffer, const Camera& view)
{
    if (m_indicatorShown)
    {
        const GlobalSettingsTemplate* settings =
            m_context != nullptr ? m_context->globalSettings : nullptr;
        const float viewAngle = settings != nullptr ? settings->cameraPitch : kDefaultViewAngle;
        const Vector3& offset = m_template->indicatorOffset;
        Matrix transform;
        ComputeVisualTransform(transform, &view,
                               Vector3(m_position.x + offset.x, offset.y, offset.z),
                               Vector3(0.0f, 0.0f, 1.0f), 1.0f, false, viewAngle, 0.0f, 0.0f);
        const Color white(1.0f, 1.0f, 1.0f, 1.0f);
        const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
        if (!m_indicatorPuppet.IsValid())
        {
            // With no puppet in the template the id stays invalid, and this branch is tried again
            // each step without effect.
            if (m_template->indicatorPuppet != 0)
            {
                m_indicatorPuppet =
                    buffer.PushSpawnPuppetMessage(scene, m_template->indicatorPuppet, transform,
                                                  white, clear, 1.0f, kIndicatorDrawFlags);
                buffer.PushSetPuppetAnimationMessage(scene, m_indicatorPuppet, kAnimIdle, 0, 0.0f,
                                                     0);
            }
        }
        else
        {
            buffer.PushUpdatePuppetMessage(scene, m_indicatorPuppet, transform, white, clear, 1.0f);
        }
    }
    else if (m_indicatorPuppet.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_indicatorPuppet);
        m_indicatorPuppet = ObjectId();
    }
}

// The order counts: behaviour, then transform, then everything placed by them. The event player is
// updated last, once this step's events have been fired, moved or stopped.
void Chunk::Update(ObjectId scene, RenderBuffer& buffer, const Camera& view)
{
    const ChunkTemplate& chunkTemplate = *m_template;
    if (IsHost())
    {
        UpdateBehaviour();
    }
    UpdateTransform();
    UpdateIndicator(scene, buffer, view);

    // The same test serves both sides: on the host the count was just changed by UpdateBehaviour,
    // on a client by ApplyRecord.
    if (m_arrivalCount != m_lastArrivalCount)
    {
        m_lastArrivalCount = m_arrivalCount;
        if (chunkTemplate.arrivalEvent != 0)
        {
            m_eventPlayer.FireEvent(static_cast<int32_t>(chunkTemplate.arrivalEvent),
                                    PointTransform(chunkTemplate.arrivalEventOffset), Vector3(),
                                    1.0f, 0);
        }
    }
    if (chunkTemplate.movingEvent != 0)
    {
        const int32_t moving = static_cast<int32_t>(chunkTemplate.movingEvent);
        // The running state is asked of the event player, so the event starts on the first moving
        // step, follows the section after that, and stops on the first step at rest.
        if (m_moving)
        {
            const Matrix at = PointTransform(chunkTemplate.movingEventOffset);
            if (m_eventPlayer.IsEventRunning(moving, 0))
            {
                m_eventPlayer.UpdateEvent(moving, at, m_velocity, 1.0f, 0);
            }
            else
            {
                m_eventPlayer.StartEvent(moving, at, m_velocity, 1.0f, 0);
            }
        }
        else if (m_eventPlayer.IsEventRunning(moving, 0))
        {
            m_eventPlayer.StopEvent(moving, 0);
        }
    }

    m_resultObject->SetTransform(m_transform);
    m_resultObject->Update(scene, buffer);
    // The pieces get surface 1 only while the section is driving and its template has a driving
    // floor; else 0.
    const uint8_t surface = m_driving && chunkTemplate.drivingFloor ? 1 : 0;
    for (auto& piece : m_geometry)
    {
        piece->SetTransform(m_transform);
        piece->SetVelocityX(m_speed);
        piece->SetX(m_position.x);
        piece->UpdateMoving(buffer, surface);
    }
    // The speed test also guards the division below. The sound parameter is the share of top speed
    // held to 0 to 1: 3 of 4 gives 0.75, and a negative speed gives 0.
    if (m_soundCue.IsValid() && chunkTemplate.maxSpeed > 0.0f)
    {
        buffer.PushUpdate3DCueMessage(m_soundCue, m_position + chunkTemplate.soundCueOffset,
                                      m_velocity, 1.0f);
        buffer.PushSet2DCueParameterMessage(
            m_soundCue, kSoundParamSpeed, std::clamp(m_speed / chunkTemplate.maxSpeed, 0.0f, 1.0f));
    }
    const Matrix at = MatrixTranslationVector(m_position);
    m_eventPlayer.UpdateEvent(kLifetimeEvent, at, m_velocity, 1.0f, 0);
    m_eventPlayer.Update(at, m_velocity, scene, buffer, kChunkStep);
}

// Creates what is drawn and heard, and hands the behaviour its travel range. The result object is
// spawned before the pieces build their meshes and is built once the scenery has been added to it.
void Chunk::SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera& /*view*/)
{
    m_resultObject->Spawn(scene, buffer);
    for (auto& piece : m_geometry)
    {
        piece->BuildMesh(scene, buffer);
    }
    // A separate context from the constructor's: it uses the section's seed, leaves the matrix
    // alone since the result object already has the transform, and passes no host flag or progress
    // masks.
    SceneSpawnContext sceneContext(m_seed);
    sceneContext.tint = Color(0.0f, 0.0f, 0.0f, 0.0f);
    sceneContext.difficulty = m_difficulty;
    sceneContext.progress = m_progress;
    sceneContext.host = false;
    sceneContext.progressMask0 = 0;
    sceneContext.progressMask1 = 0;
    m_template->scene.Spawn(sceneContext, *m_resultObject);
    m_resultObject->Build();
    if (m_behaviour)
    {
        m_behaviour->SetRange(m_startX, m_travelEndX);
    }
    if (m_template->soundCue != 0)
    {
        m_soundCue = buffer.PushSpawn3DCueMessage(
            m_template->soundCue, m_position + m_template->soundCueOffset, Vector3(), 1.0f);
    }
    m_eventPlayer.StartEvent(kLifetimeEvent, MatrixTranslationVector(m_position), Vector3(), 1.0f,
                             0);
}

// Undoes SpawnVisuals and also removes the indicator, which Update may have spawned since. The ids
// are cleared so that a later Update or SpawnVisuals does not use removed objects.
void Chunk::RemoveVisuals(ObjectId scene, RenderBuffer& buffer)
{
    if (m_indicatorPuppet.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_indicatorPuppet);
        m_indicatorPuppet = ObjectId();
    }
    m_resultObject->RemoveRenderObjects(scene, buffer);
    for (auto& piece : m_geometry)
    {
        piece->RemoveMesh(buffer);
    }
    if (m_soundCue.IsValid())
    {
        buffer.PushRemove3DCueMessage(m_soundCue);
        m_soundCue = ObjectId();
    }
    m_eventPlayer.StopEvent(kLifetimeEvent, 0);
    m_eventPlayer.StopAllEvents();
    // Stopping takes no render buffer, so the player gets one more update, with scene and buffer,
    // after its events are stopped.
    m_eventPlayer.Update(MatrixTranslationVector(m_position), Vector3(), scene, buffer, kChunkStep);
}

// Sends the position and tilt after the waves were applied, so a client does not add them again.
void Chunk::WriteState(BitStreamWriter& writer) const
{
    ChunkRecord record;
    record.position = m_position;
    record.tilt = m_tilt;
    record.indicatorShown = m_indicatorShown;
    record.driving = m_driving;
    record.speed = m_speed;
    record.moving = m_moving;
    record.finished = m_finished;
    record.arrivalCount = m_arrivalCount;
    record.Write(writer);
}

// Position and tilt become goals for UpdateTransform; the other fields take effect at once, and
// the next Update acts on them.
void Chunk::ApplyRecord(const ChunkRecord& record)
{
    m_receivedPosition = record.position;
    m_receivedTilt = record.tilt;
    m_indicatorShown = record.indicatorShown;
    m_driving = record.driving;
    m_speed = record.speed;
    m_moving = record.moving;
    m_finished = record.finished;
    m_arrivalCount = record.arrivalCount;
    if (m_firstState)
    {
        // A late joiner sees old arrivals as seen.
        m_lastArrivalCount = m_arrivalCount;
        m_firstState = false;
    }
}

bool Chunk::HasSegment(int32_t segment) const
{
    // A piece without a floor segment reports -1, so a negative argument must not be allowed to
    // match it.
    if (segment < 0)
    {
        return false;
    }
    for (const auto& piece : m_geometry)
    {
        if (piece->GetSegment() == segment)
        {
            return true;
        }
    }
    return false;
}

// Finds a place on this section for the n-th warrior and returns false, leaving the point alone,
// when there is no simulation or no walkable floor.
bool Chunk::StandPoint(int32_t n, Vector3& point) const
{
    Simulation* simulation = m_context != nullptr ? m_context->simulation : nullptr;
    if (simulation == nullptr)
    {
        return false;
    }
    // The chunk's walkable floor, lane by lane in the order warriors take
    // them: the middle lanes first, so that a crew of two stands side by
    // side, then the front and the back.
    constexpr int32_t kLaneOrder[] = {1, 2, 0, 3};
    std::vector<const FloorSegment*> floors;
    for (int32_t lane : kLaneOrder)
    {
        // The pieces are searched once per lane, so the list follows the lane order above and,
        // within a lane, runs left to right as built.
        for (const auto& piece : m_geometry)
        {
            const FloorSegment* segment =
                piece->GetSegment() != -1 ? simulation->GetLanes().GetSegment(piece->GetSegment())
                                          : nullptr;
            if (segment != nullptr && piece->IsWalkableFloor() && piece->GetLane() == lane)
            {
                floors.push_back(segment);
            }
        }
    }
    if (floors.empty())
    {
        return false;
    }
    // Each warrior a step along from the one before, alternately either side
    // of the middle, so that no two stand on one spot even where they share
    // a lane (a chunk of fewer lanes than warriors).
    constexpr float kAlong[] = {0.5f, 0.72f, 0.28f, 0.86f, 0.14f};
    // Floor and place along it wrap separately. With two floors, index 3 takes the second floor at
    // 0.86 of its length, which is x 18.6 on a floor from 10 to 20. A negative n counts as 0.
    const size_t index = static_cast<size_t>(std::max(n, 0));
    const FloorSegment& floor = *floors[index % floors.size()];
    const float x =
        floor.Start() + kAlong[index % std::size(kAlong)] * (floor.End() - floor.Start());
    point = Vector3(
        x, static_cast<float>(LaneFloor::LaneOfHandle(floor.handle)) * LaneFloor::kLaneSpacing,
        floor.HeightAt(x));
    return true;
}
