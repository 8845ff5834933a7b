#pragma once
// A ".chunk" file (template type 1): the definition of a piece of level.
// As a section of a destination it gives its width in columns, its lane
// cells (which lane template fills which column of which lane), its
// destination events, its scenery and placed entities, the chunks to place
// in it, and its lighting, camera zoom, camera height and music position.
// As a placed chunk (Chunk.h) it gives its lane cells of lanes 0-3, its
// scenery, its moving behaviour with its parameters, its indicator puppet,
// its arrival and moving events and sound cue, its floating on the floor
// plane and its camera anchor.
//
// File: the base int32, a version byte (21 to 24; another leaves the
// defaults, width 0), then the width, the lane templates, the cells, the
// scene tree, the placements, the destination event records, and the fields
// of ChunkTemplate::Load in order. Width is held within 0 to kMaxWidth:
// cell keys hold 16-bit columns. A refused record inside (an event, trigger
// or node record of unknown version or kind, a refused scene element, an
// event container that lost its place) ends the read of the file there:
// what was read before is kept, the rest keeps its defaults, and one log
// line names the file. Counts that cannot fit in the bytes left fail the
// reader. Loaded once and never changed. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/Vector.h"
#include "game/levels/DestinationEvent.h"
#include "game/objects/EventContainer.h"
#include "game/objects/GameTemplate.h"
#include "game/procedural/SceneElement.h"
#include "game/simulation/LevelInterfaces.h"

class LaneTemplate;
class LightingSetupTemplate;

// The moving behaviour of a placed chunk (MovingChunkBehaviour.h).
struct MovingKind
{
    enum : int32_t
    {
        RightOnce = 1,
        NotMoving = 2,
        PingPong = 3,
        Sinking = 4,
    };
};

// The indicator puppet's rule.
struct IndicatorMode
{
    enum : int32_t
    {
        // While the behaviour can be started.
        CanStart = 0,
        // While the chunk stands and a treasure is left in the level.
        TreasureLeft = 1,
    };
};

// A lane cell's key: the column in the low 16 bits, lane + 10 above.
struct CellKey
{
    static constexpr int32_t kLaneBias = 10;

    static uint32_t Make(int32_t column, int32_t lane)
    {
        return static_cast<uint32_t>(column & 0xFFFF) +
               (static_cast<uint32_t>(lane + kLaneBias) << 16);
    }
    static int32_t Column(uint32_t key) { return static_cast<int32_t>(key & 0xFFFF); }
    static int32_t Lane(uint32_t key)
    {
        return static_cast<int32_t>((key >> 16) & 0xFFFF) - kLaneBias;
    }
};

class ChunkTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMinVersion = 21;
    static constexpr int32_t kMaxVersion = 24;
    static constexpr int32_t kPlacementVersion = 9;
    // Columns 0-65535 fit in a cell key.
    static constexpr int32_t kMaxWidth = 65536;
    static constexpr float kDegreesToRadians = 0.0174533f;

    using CellMap = std::map<uint32_t, const LaneTemplate*>;

    ChunkTemplate();
    ~ChunkTemplate() override;

    int32_t GetType() const override { return TemplateType::Chunk; }
    // The indicator puppet, every placed chunk's template (each template
    // once, however the placements lead back to it), the scene tree and each
    // distinct lane template once.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    // The same, skipping and then adding the templates of `visited`: a
    // destination's sections share one set.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer, ITemplateLoader* loader,
                         std::set<const ChunkTemplate*>& visited) const;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Creates the section's events for a section whose first column lies at
    // world x `originX` and adds them to the queue (null ones are not).
    void AddEvents(bool isHost, DestinationEventQueue& queue, float originX, Rng& rng,
                   ITemplateLoader& loader) const;
    // The scene tree's placed entities.
    void CollectEntities(SceneSpawnContext& context,
                         std::vector<EntityPlacement>& placements) const;

    const std::vector<std::unique_ptr<DestinationEventTemplate>>& GetEventTemplates() const
    {
        return m_eventTemplates;
    }

    SceneElementTree scene;
    uint32_t indicatorPuppet = 0;
    // x relative to the chunk's x; y and z absolute.
    Vector3 indicatorOffset;
    int32_t indicatorMode = IndicatorMode::CanStart;
    float maxSpeed = 1.5f;
    float accelerationTime = 0.0f;
    float decelerationTime = 0.0f;
    bool drivingFloor = true;
    bool allPlayersAboard = true;
    float sinkDelay = 1.0f;
    float resurfaceDelay = 0.0f;
    int32_t movingKind = MovingKind::RightOnce;
    float firstSampleAmplitude = 0.3f;
    float secondSampleAmplitude = 0.7f;
    // Radians.
    float firstSamplePhase = 0.0f;
    float secondSamplePhase = -1.0471976f;
    float firstSampleX = 2.0f;
    float secondSampleX = 8.0f;
    uint32_t arrivalEvent = 0;
    Vector3 arrivalEventOffset;
    uint32_t movingEvent = 0;
    Vector3 movingEventOffset;
    std::vector<ChunkPlacement> placements;
    int32_t width = 0;
    // Lanes 0-3, and the scenery lanes -2, -1, 4 and 5.
    CellMap laneCells;
    CellMap outerLaneCells;
    uint32_t soundCue = 0;
    Vector3 soundCueOffset;
    EventContainer events;
    const LightingSetupTemplate* lightingSetup = nullptr;
    bool cameraAnchor = false;
    float cameraAnchorXOffset = 4.0f;
    float cameraAnchorDepth = 2.0f;
    bool musicPositionFlag = false;
    // x relative to the section's origin; y and z absolute.
    Vector3 musicPosition;
    float cameraZoom = 1.0f;
    float cameraHeight = 0.0f;

private:
    std::vector<std::unique_ptr<DestinationEventTemplate>> m_eventTemplates;
};

std::unique_ptr<GameTemplate> CreateChunkTemplate();
