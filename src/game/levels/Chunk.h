#pragma once
// A placed piece of a destination: one instance of a chunk template with its
// own lane pieces (floor and collision that move with it), its own result
// object for its scenery, its event player and, on the host, its moving
// behaviour. The host steps the behaviour and derives the chunk's position
// and tilt from it, floating the chunk on the background's floor plane when
// there is one, and sends the result in the destination's state record;
// clients smooth towards what they receive.
//
// Chunk record (host -> clients, 54 bits): world position 32 (x 14 bits over
// -150..150, y 9 over -2..10, z 9 over -4..8), tilt 8 over -0.06..0.06,
// indicator shown 1, driving 1, speed 8 over -5..5, moving 1, finished 1,
// arrival count 2. The first record a chunk reads also takes its arrival
// count as seen, so a late joiner does not replay an old arrival.
//
// Built by the destination; updated every step in the destination's order.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/objects/EventPlayer.h"
#include "game/simulation/LevelInterfaces.h"
#include "render/ObjectId.h"

class BitStreamReader;
class BitStreamWriter;
class Camera;
class ChunkTemplate;
class Destination;
class LaneGeometry;
class MovingChunkBehaviour;
class ProceduralResultObject;
class RenderBuffer;
class Rng;
struct SimulationContext;

// The fields of one chunk record as read.
struct ChunkRecord
{
    static constexpr int32_t kBits = 54;

    Vector3 position;
    float tilt = 0.0f;
    bool indicatorShown = false;
    bool driving = false;
    float speed = 0.0f;
    bool moving = false;
    bool finished = false;
    uint8_t arrivalCount = 0;

    void Write(BitStreamWriter& writer) const;
    void Read(BitStreamReader& reader);
};

class Chunk
{
public:
    static constexpr float kColumnWidth = 2.0f;
    static constexpr float kSmoothingRate = 5.0f;
    static constexpr float kMaxTilt = 0.06f;
    static constexpr float kMaxSpeed = 5.0f;
    // Lane pieces of a sinking chunk carry this attribute flag.
    static constexpr int32_t kSinkingFlag = 1 << 27;
    // The event every chunk runs while it is shown.
    static constexpr int32_t kLifetimeEvent = 1;

    // Everything the destination hands a new chunk. The template, the context
    // and the owner (may be null) outlive the chunk.
    struct Setup
    {
        int32_t index = 0;
        SimulationContext* context = nullptr;
        const ChunkTemplate* chunkTemplate = nullptr;
        uint32_t seed = 0;
        ChunkPlacement placement;
        float startX = 0.0f;
        uint32_t difficulty = 1;
        uint32_t progress = 1;
        uint64_t progressMask0 = 0;
        uint64_t progressMask1 = 0;
        const Destination* owner = nullptr;
    };

    explicit Chunk(const Setup& setup);
    // Releases the lane pieces, the result object, the behaviour and the
    // event player (RemoveVisuals sends the remove commands first).
    ~Chunk();
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    void Update(ObjectId scene, RenderBuffer& buffer, const Camera& view);
    void SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera& view);
    void RemoveVisuals(ObjectId scene, RenderBuffer& buffer);
    void WriteState(BitStreamWriter& writer) const;
    // Applies one record read by the destination.
    void ApplyRecord(const ChunkRecord& record);

    float GetX() const { return m_position.x; }
    const Vector3& GetPosition() const { return m_position; }
    const Vector3& GetVelocity() const { return m_velocity; }
    float GetHalfWidth() const { return m_halfWidth; }
    float GetTilt() const { return m_tilt; }
    const Matrix& GetTransform() const { return m_transform; }
    bool IsMoving() const { return m_moving; }
    bool IsMovementFinished() const { return m_finished; }
    bool IsDriving() const { return m_driving; }
    bool IsIndicatorShown() const { return m_indicatorShown; }
    float GetSpeed() const { return m_speed; }
    uint8_t GetArrivalCount() const { return m_arrivalCount; }
    // True when one of the chunk's pieces owns that floor segment; false for
    // a negative handle.
    bool HasSegment(int32_t segment) const;
    // Where warrior number `n` (0 up) stands on the chunk's walkable floor:
    // each on a lane and a spot of their own (the middle lanes first, each a
    // step along from the one before), the same on every machine; false,
    // with the point untouched, when the chunk has no walkable floor.
    bool StandPoint(int32_t n, Vector3& point) const;

    int32_t GetIndex() const { return m_index; }
    const ChunkTemplate& GetTemplate() const { return *m_template; }
    const ChunkPlacement& GetPlacement() const { return m_placement; }
    float GetStartX() const { return m_startX; }
    float GetTravelEndX() const { return m_travelEndX; }
    void SetStartX(float x) { m_startX = x; }
    // Raised to the start x.
    void SetTravelEndX(float x);
    // For indicator mode 0 and 1 the lane extents: the highest column of the
    // template's cells per lane 0-3, -1 for none.
    int32_t GetLaneExtent(int32_t lane) const;
    // Null on clients.
    MovingChunkBehaviour* GetBehaviour() const { return m_behaviour.get(); }
    const std::vector<std::unique_ptr<LaneGeometry>>& GetLaneGeometry() const { return m_geometry; }
    ProceduralResultObject& GetResultObject() const { return *m_resultObject; }
    ObjectId GetIndicatorPuppet() const { return m_indicatorPuppet; }
    ObjectId GetSoundCue() const { return m_soundCue; }
    EventPlayer& GetEventPlayer() { return m_eventPlayer; }

private:
    bool IsHost() const;
    void UpdateBehaviour();
    void UpdateTransform();
    void UpdateIndicator(ObjectId scene, RenderBuffer& buffer, const Camera& view);
    // True while the chunk stands and some treasure is not collected yet.
    bool IsTreasureLeft() const;
    Matrix PointTransform(const Vector3& offset) const;

    EventPlayer m_eventPlayer;
    uint32_t m_seed;
    const ChunkTemplate* m_template;
    SimulationContext* m_context;
    const Destination* m_owner;
    int32_t m_index;
    std::unique_ptr<ProceduralResultObject> m_resultObject;
    std::vector<std::unique_ptr<LaneGeometry>> m_geometry;
    Matrix m_transform;
    float m_startX;
    float m_travelEndX;
    ChunkPlacement m_placement;
    float m_halfWidth;
    ObjectId m_soundCue;
    ObjectId m_indicatorPuppet;
    uint32_t m_difficulty;
    uint32_t m_progress;
    uint64_t m_progressMask0;
    uint64_t m_progressMask1;
    std::unique_ptr<MovingChunkBehaviour> m_behaviour;
    int32_t m_laneExtent[4] = {-1, -1, -1, -1};
    Vector3 m_position;
    Vector3 m_velocity;
    Vector3 m_receivedPosition;
    float m_tilt = 0.0f;
    float m_receivedTilt = 0.0f;
    bool m_indicatorShown = false;
    float m_speed = 0.0f;
    bool m_driving = false;
    bool m_moving = false;
    bool m_finished = false;
    uint8_t m_lastArrivalCount = 0;
    uint8_t m_arrivalCount = 0;
    bool m_firstState = true;
    ObjectId m_scene;
};
