#pragma once
// What the simulation needs of the level code: the voyage description, the
// destination it plays and the attack-pattern manager. The level code
// implements these interfaces and registers a factory for the last two
// (SetSimulationLevelFactory) before any simulation is built; without one a
// simulation plays an empty level (no chunks, no floor, no attack patterns).
// Main thread only.
#include <cstdint>
#include <string>

#include "core/Vector.h"
#include "render/ObjectId.h"

class BitStreamReader;
class BitStreamWriter;
class Camera;
class DestinationTemplate;
class GameTemplate;
class ITemplateLoader;
class LightingSetup;
class RenderBuffer;
class Simulation;
struct SimulationContext;
struct Vector3;

// One chunk to place in a level: the chunk template's filename id, the
// column it starts at relative to the column it is added at, and lane
// attribute flags ORed into the flags of the chunk's lane pieces.
struct ChunkPlacement
{
    uint32_t chunkId = 0;
    int32_t columnOffset = 0;
    int32_t laneFlags = 0;
};

class IVoyageDescription
{
public:
    virtual ~IVoyageDescription() = default;
    // Becomes the simulation id.
    virtual uint16_t GetId() const = 0;
    virtual bool StartsOnLongboat() const = 0;
    // The 4-bit difficulty level.
    virtual int32_t GetDifficulty() const = 0;
    // The OR of the joined players' progress masks of that index.
    virtual uint64_t GetProgressMask(int32_t index) const = 0;
};

class IDestination
{
public:
    virtual ~IDestination() = default;
    // Adds a chunk at column `column` + the placement's column offset of the
    // level's grid (columns 2.0 wide; -7 places the longboat left of the
    // level). The chunk's index, or -1 when its template cannot be loaded.
    virtual int32_t AddChunk(int32_t column, const ChunkPlacement& placement) = 0;
    virtual void Update(ObjectId scene, RenderBuffer& buffer, const Camera& camera) = 0;
    virtual void SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera& camera) = 0;
    virtual void RemoveVisuals(ObjectId scene, RenderBuffer& buffer) = 0;
    // The host's share of blob 3, and the clients' reading of it. A reader
    // must read exactly what the writer wrote, or fail the stream: the block
    // goes on behind it. ReadState keeps what it read aside and acts on
    // nothing: the block may still turn out damaged further on.
    // ApplyReadState then acts on it, once the whole block has read.
    virtual void WriteState(BitStreamWriter& writer) = 0;
    virtual void ReadState(BitStreamReader& reader) = 0;
    virtual void ApplyReadState() = 0;
    // While a moving chunk asks the camera to follow it: true, with the
    // camera's target x and depth y.
    virtual bool GetCameraAnchor(float& x, float& y) const = 0;
    // 0 for an invalid index.
    virtual float GetChunkCenterX(int32_t chunk) const = 0;
    // False when there is no such chunk.
    virtual bool GetChunkX(int32_t chunk, float& x) const = 0;
    virtual bool GetChunkVelocity(int32_t chunk, Vector3& velocity) const = 0;
    virtual int32_t GetChunkCount() const = 0;
    // The chunk's replicated flag: its movement has finished (the longboat
    // has docked). False for an invalid index.
    virtual bool IsChunkMovementFinished(int32_t /*chunk*/) const { return false; }
    // The level's width in columns of 2.0, and half its width in units (the
    // level runs from -shift to +shift).
    virtual float GetLevelWidthInChunks() const = 0;
    virtual float GetXOriginShift() const = 0;
    virtual float GetCameraZoom() const = 0;
    virtual float GetCameraHeight() const = 0;
    virtual bool IsCompleted() const = 0;
    virtual uint32_t GetSeed() const = 0;
    virtual bool AllowsRespawn() const = 0;
    // Subtracted from health when a body falls below the kill height.
    virtual float GetFallDamage() const = 0;
    virtual void SetBlackAndWhite() = 0;
    // The liquid under the lanes, from the background's template: 1 water,
    // 2 lava, 0 when there is no background or no such plane.
    virtual int32_t GetFloorPlaneKind() const { return 0; }
    virtual void GetDebugText(std::string& text) const = 0;
};

class IAttackPatternManager
{
public:
    virtual ~IAttackPatternManager() = default;
    // Starts the pattern (an attack-pattern template) at the position for
    // that owner and side, and records the start for the peers. A level
    // without attack patterns ignores it.
    virtual void StartAttackPattern(const GameTemplate* /*pattern*/, uint32_t /*name*/,
                                    const Vector3& /*position*/, bool /*facingRight*/,
                                    uint16_t /*ownerId*/, int32_t /*side*/)
    {
    }
    virtual void Update(ObjectId scene, RenderBuffer& buffer, const Camera& camera) = 0;
    virtual void StopAll(ObjectId scene, RenderBuffer& buffer) = 0;
    // Its share of blob 4; the reader must read exactly what the writer
    // wrote, or fail the stream. Read keeps what it read aside and acts on
    // nothing; ApplyRead acts on it once the whole block has read.
    virtual void Write(BitStreamWriter& writer) = 0;
    virtual void Read(BitStreamReader& reader, uint8_t client) = 0;
    virtual void ApplyRead(uint8_t client) = 0;
    virtual void RemovePeer(uint8_t client) = 0;
    // A running pattern whose template blocks the game.
    virtual bool IsBlocking() const = 0;
};

struct SimulationLevelFactory
{
    IDestination* (*createDestination)(ITemplateLoader& loader, const IVoyageDescription& voyage,
                                       SimulationContext& context) = nullptr;
    IAttackPatternManager* (*createAttackPatternManager)(Simulation& simulation) = nullptr;
};

// Process-wide; null restores the empty level.
void SetSimulationLevelFactory(const SimulationLevelFactory* factory);
const SimulationLevelFactory* GetSimulationLevelFactory();
