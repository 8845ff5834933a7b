#pragma once
// A chunk's ground as lane pieces. The lane template (a ".lane" file,
// template type 4) says what a piece is: no floor, walkable floor or a
// blocked 6-high wall, with its heights, bounce and dressing. A piece makes
// the floor exist three times over: as a floor segment that the game logic
// queries, as a Box2D body with one four-vertex polygon in the simulation's
// physics world, and as a collision box for effect particles. When its chunk
// moves, tilts or changes surface, the piece updates all three.
//
// A piece of kind 0, in a lane outside 0-3, or whose quad is degenerate
// builds no floor, body or collision box (the last with one log line).
//
// A piece whose lane template names a procedural template is dressed by it
// when its mesh is built, into the result object given to Build (scenery
// lanes outside 0-3 and pieces without floor included): the template runs
// along the piece's two ends, seeded with the piece's seed. Main thread only.
#include <cstdint>

#include "core/Matrix.h"
#include "game/objects/GameTemplate.h"
#include "render/ObjectId.h"

class IProceduralResult;
class LaneFloor;
class ProceduralTemplate;
class RenderBuffer;
struct SimulationContext;
class b2Body;
class b2World;

class LaneTemplate : public GameTemplate
{
public:
    static constexpr int32_t kVersion = 5;
    static constexpr int32_t kKindNone = 0;
    static constexpr int32_t kKindFloor = 1;
    static constexpr int32_t kKindBlocked = 2;
    static constexpr float kWallHeight = 6.0f;

    int32_t GetType() const override { return TemplateType::Lane; }
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    // The base int32, version byte 5 (another keeps the defaults), kind, the
    // procedural template's path, query value, bounce factor, start and end
    // heights.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    int32_t kind = kKindFloor;
    uint32_t proceduralId = 0;
    const GameTemplate* procedural = nullptr;
    float queryValue = 1.0f;
    float bounceFactor = 1.0f;
    float startHeight = 0.0f;
    float endHeight = 0.0f;
};

class LaneGeometry
{
public:
    static constexpr float kFriction = 0.9f;
    static constexpr float kRestitution = 0.1f;
    static constexpr float kDensity = 0.5f;
    static constexpr float kDamping = 0.1f;
    static constexpr float kFloorDepth = -2.0f;
    // Kinematic bodies reach the piece's place in 1/15 s.
    static constexpr float kFollowRate = 15.0f;

    LaneGeometry() = default;
    ~LaneGeometry();
    LaneGeometry(const LaneGeometry&) = delete;
    LaneGeometry& operator=(const LaneGeometry&) = delete;

    // `world` may be null (no body); ownerTag -1 makes a static piece. The
    // dressing target (the owner's result object, which must outlive the
    // piece's meshes) may be null: no dressing.
    void Build(SimulationContext* context, b2World* world, int32_t ownerTag, int32_t lane, float x,
               float xStart, float xEnd, int32_t flags, const LaneTemplate* laneTemplate,
               IProceduralResult* dressingTarget, LaneFloor* floor, uint32_t seed);
    // The procedural dressing, into the dressing target between its owner's
    // Spawn and Build, and the effect collision box in the level's scene,
    // which later updates and the removal address too.
    void BuildMesh(ObjectId scene, RenderBuffer& buffer);
    // The piece's path from its start to its end, in the piece's own
    // coordinates (x from xStart to xEnd, y at the lane, z the floor
    // heights), as the dressing runs along it.
    void GetDressingPath(Matrix& start, Matrix& end) const;
    void SetX(float x);
    void SetVelocityX(float speedX);
    void SetTransform(const Matrix& transform);
    void UpdateMoving(RenderBuffer& buffer, uint8_t surfaceType);
    void RemoveMesh(RenderBuffer& buffer);
    // Removes the floor segment and destroys the body.
    void Release();
    bool IsWalkableFloor() const;

    const LaneTemplate* GetTemplate() const { return m_template; }
    int32_t GetSegment() const { return m_segment; }
    b2Body* GetBody() const { return m_body; }
    int32_t GetLane() const { return m_lane; }
    float GetXStart() const { return m_xStart; }
    float GetXEnd() const { return m_xEnd; }
    int32_t GetFlags() const { return m_flags; }
    ObjectId GetEffectCollider() const { return m_effectCollider; }
    const Matrix& GetEffectColliderLocal() const { return m_effectLocal; }

private:
    float StartHeight() const;
    float EndHeight() const;
    const ProceduralTemplate* GetDressing() const;

    SimulationContext* m_context = nullptr;
    b2World* m_world = nullptr;
    const LaneTemplate* m_template = nullptr;
    int32_t m_ownerTag = -1;
    uint32_t m_seed = 0;
    int32_t m_lane = 0;
    float m_xStart = 0.0f;
    float m_xEnd = 0.0f;
    float m_x = 0.0f;
    float m_speedX = 0.0f;
    Matrix m_transform;
    int32_t m_flags = 0;
    int32_t m_segment = -1;
    LaneFloor* m_floor = nullptr;
    IProceduralResult* m_dressingTarget = nullptr;
    b2Body* m_body = nullptr;
    ObjectId m_scene;
    ObjectId m_effectCollider;
    Matrix m_effectLocal;
    bool m_dirty = false;
};
