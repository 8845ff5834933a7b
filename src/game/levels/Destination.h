#pragma once
// The level being played: built from the voyage description that the host
// chose, stepped every simulation frame, and exchanged with the peers. The
// simulation builds exactly one (through the level factory) and owns it.
//
// The level lies on a grid of columns 2.0 wide along x, centred on x 0:
// global column j has its centre at 2.0 j - half, where half is the total
// column count (half the width in units). The description's sections are
// laid side by side from the left, each as wide as its template; each gives
// lane cells (into the walk grid of lanes 0-3 and the static lane pieces),
// destination events, placed entities and chunk placements. The destination
// also owns the level-wide scenery result object, the background with its
// floor plane, the lighting and the event queue.
//
// Host state (in the simulation's entity block): flushed to a byte, the
// chunk count min(count, 15) in 4 bits, then that many chunk records (54 bits
// each). A reader whose own min(count, 15) differs skips the records, so the
// block stays in step; ReadState only keeps what it read, ApplyReadState
// hands it to the chunks once the whole block has read.
//
// Main thread only: the simulation's construction, begin, step and end.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/BitArray.h"
#include "game/levels/Chunk.h"
#include "game/simulation/LevelInterfaces.h"

class Background;
class ChunkTemplate;
class DestinationEventQueue;
class DestinationTemplate;
class LaneGeometry;
class LaneTemplate;
class LightingSetup;
class ProceduralResultObject;
class VoyageDescription;

class Destination : public IDestination
{
public:
    static constexpr float kColumnWidth = 2.0f;
    // How far to the right a chunk looks for the floor it travels to.
    static constexpr int32_t kMaxTravelColumns = 50;
    // The chunk count travels in 4 bits.
    static constexpr int32_t kMaxSentChunks = 15;
    static constexpr int32_t kChunkCountBits = 4;
    // The rows of the lane reference grid: lanes -2 to 5.
    static constexpr int32_t kFirstLane = -2;
    static constexpr int32_t kLaneRows = 8;
    static constexpr float kLevelColumnWidth = 16.0f;

    // Builds the level. The loader, the description and the context outlive
    // the destination. Without visuals no background and no lighting are
    // made.
    Destination(ITemplateLoader& loader, const VoyageDescription& description,
                SimulationContext& context, bool withVisuals);
    ~Destination() override;
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // IDestination.
    int32_t AddChunk(int32_t column, const ChunkPlacement& placement) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const Camera& view) override;
    void SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera& view) override;
    void RemoveVisuals(ObjectId scene, RenderBuffer& buffer) override;
    void WriteState(BitStreamWriter& writer) override;
    void ReadState(BitStreamReader& reader) override;
    void ApplyReadState() override;
    // The first moving chunk whose template asks for the camera.
    bool GetCameraAnchor(float& x, float& y) const override;
    // The chunk's x plus half its width; 0 for an index outside the list.
    float GetChunkCenterX(int32_t chunk) const override;
    bool GetChunkX(int32_t chunk, float& x) const override;
    bool GetChunkVelocity(int32_t chunk, Vector3& velocity) const override;
    int32_t GetChunkCount() const override { return static_cast<int32_t>(m_chunks.size()); }
    bool IsChunkMovementFinished(int32_t chunk) const override;
    float GetLevelWidthInChunks() const override { return static_cast<float>(m_totalColumns); }
    float GetXOriginShift() const override { return m_halfWidth; }
    float GetCameraZoom() const override { return m_cameraZoom; }
    float GetCameraHeight() const override { return m_cameraHeight; }
    bool IsCompleted() const override { return m_completed; }
    uint32_t GetSeed() const override;
    bool AllowsRespawn() const override;
    float GetFallDamage() const override;
    void SetBlackAndWhite() override;
    int32_t GetFloorPlaneKind() const override;
    // "\nDestination Events:\n" and the active events' lines.
    void GetDebugText(std::string& text) const override;

    // Null for an index outside the list.
    Chunk* GetChunk(int32_t index) const;
    bool IsLastChunkMoving() const;
    const DestinationTemplate* GetTemplate() const;
    const VoyageDescription& GetDescription() const { return m_description; }
    // Set by the end-of-level result node; the simulation ends the level.
    void SetCompleted() { m_completed = true; }
    int32_t GetTotalColumns() const { return m_totalColumns; }
    float GetHalfWidth() const { return m_halfWidth; }
    // Bit (lane x total columns + column) for lanes 0-3.
    bool IsWalkable(int32_t lane, int32_t column) const;
    // Null without a background; also null while the level is still being
    // built (chunks float on it only once the level stands).
    const Background* GetBuiltBackground() const;
    Background* GetBackground() const { return m_background.get(); }
    LightingSetup* GetLighting() const { return m_lighting.get(); }
    DestinationEventQueue& GetEventQueue() const { return *m_eventQueue; }
    ProceduralResultObject& GetResultObject() const { return *m_levelResult; }
    const std::vector<std::unique_ptr<LaneGeometry>>& GetStaticGeometry() const
    {
        return m_staticGeometry;
    }
    // The section's first global column, by the section's place.
    int32_t GetSectionColumn(int32_t section) const;
    // The lighting, zoom and height for the camera target x (the section
    // under it, or the background's lighting, zoom 1 and height 0).
    void UpdateLighting(ObjectId scene, RenderBuffer& buffer, const Camera& view);

private:
    // A section's scene context for placing entities or spawning scenery.
    void SpawnSections(ObjectId scene, RenderBuffer& buffer);
    using LaneRows = std::vector<std::map<int32_t, const LaneTemplate*>>;
    void BuildStaticGeometry(const LaneRows& rows);
    float TravelEndX(const ChunkTemplate& chunkTemplate, int32_t column) const;
    bool IsHost() const;

    bool m_completed = false;
    ITemplateLoader& m_loader;
    SimulationContext& m_context;
    const VoyageDescription& m_description;
    std::unique_ptr<ProceduralResultObject> m_levelResult;
    int32_t m_totalColumns = 0;
    float m_halfWidth = 0.0f;
    BitArray m_walkGrid{0, false};
    std::vector<int32_t> m_sectionColumns;
    std::vector<std::unique_ptr<LaneGeometry>> m_staticGeometry;
    std::unique_ptr<Background> m_background;
    std::unique_ptr<LightingSetup> m_lighting;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::unique_ptr<DestinationEventQueue> m_eventQueue;
    float m_cameraZoom = 1.0f;
    float m_cameraHeight = 0.0f;
    bool m_built = false;
    // What the last ReadState took from the block, until ApplyReadState.
    std::vector<ChunkRecord> m_readRecords;
    bool m_readPending = false;
};

// The destination of the context's simulation, or null (none yet, or not
// this kind).
Destination* FindLevelDestination(SimulationContext& context);
// Its voyage description, or null.
const VoyageDescription* FindVoyage(SimulationContext& context);

// Where player number `n` starts: on a level that starts on the longboat,
// the n-th stand point of the simulation's start chunk (each warrior on a
// spot of their own, the same on every machine, rather than a draw from the
// shared generator that each machine would make for its own players alone);
// otherwise, or when the longboat has no walkable floor or did not load, the
// start point n mod count of the level's start points (moved a step along
// for each time round the list, where there is floor), or the camera's x on
// the ground when there is none.
Vector3 PlayerStartPosition(Simulation& simulation, int32_t n);
// How far apart warriors sharing a start stand along it.
inline constexpr float kStartSpacing = 2.0f;

// The level factory's destination: null, with a log line, when the voyage
// is not a VoyageDescription.
IDestination* CreateDestination(ITemplateLoader& loader, const IVoyageDescription& voyage,
                                SimulationContext& context);
