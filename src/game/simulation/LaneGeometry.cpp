/*
 * Turns a lane template into ground and keeps its copies in step. Build checks the piece, adds the
 * floor segment and, given a physics world, the body; BuildMesh later adds the dressing and the
 * effect box. The setters only store a new place and mark the piece dirty, and UpdateMoving then
 * passes it to segment, body and box. Release, which the destructor also runs, drops segment and
 * body but not the box, so RemoveMesh has to run before the piece goes. The floor and the world
 * must outlive the piece.
 */
#include "game/simulation/LaneGeometry.h"

#include <cmath>

#include <box2d/box2d.h>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/LaneFloor.h"
#include "render/commands/RenderBuffer.h"

namespace
{
constexpr float kLaneGeometryLaneSpacing = 2.0f;
constexpr float kEffectHalfHeight = 1.0f;
constexpr float kWallEffectHalfHeight = 3.5f;
constexpr uint16_t kLaneCategoryShift = 8;
constexpr uint16_t kMaskAll = 0xFFFF;
// Twice the area of the quad below which Box2D cannot make a polygon of it.
constexpr float kMinDoubleArea = 4.0f * b2_epsilon;
// No level is this long or this high; beyond it Box2D's hull arithmetic
// overflows (and asserts).
constexpr float kMaxCoordinate = 10000.0f;

// Twice the signed area of the polygon.
float DoubleArea(const b2Vec2* points, int32_t count)
{
    // Shoelace sum, positive for counter-clockwise points. A flat piece 4 long at height 0 with
    // its bottom at -2 gives 16, twice its area of 8.
    float area = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2Vec2& a = points[i];
        const b2Vec2& b = points[(i + 1) % count];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

// Box2D welds points closer than half a linear slop and needs three distinct
// points with some area; anything less is refused here, before Box2D sees it.
bool IsUsableQuad(const b2Vec2* points, int32_t count)
{
    // Checks every pair, not just neighbours, so a piece whose top meets its bottom at one end is
    // refused too.
    for (int32_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) ||
            std::fabs(points[i].x) > kMaxCoordinate || std::fabs(points[i].y) > kMaxCoordinate)
        {
            return false;
        }
        for (int32_t j = i + 1; j < count; ++j)
        {
            if (b2DistanceSquared(points[i], points[j]) <
                0.5f * b2_linearSlop * 0.5f * b2_linearSlop)
            {
                return false;
            }
        }
    }
    // Either winding passes, since the sign is dropped.
    return std::fabs(DoubleArea(points, count)) > kMinDoubleArea;
}
} // namespace

void LaneTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                   ITemplateLoader* loader) const
{
    if (procedural != nullptr)
    {
        procedural->CollectPreloads(batch, buffer, loader);
    }
}

void LaneTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    // Another version leaves the rest unread and the fields at their defaults, a plain floor at
    // height 0. The reads below follow the file's order and must not be rearranged.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    kind = reader.ReadInt32();
    ReadFilenameId(proceduralId, reader);
    procedural = loader.GetTemplate(TemplateType::Procedural, proceduralId);
    queryValue = reader.ReadSingle();
    bounceFactor = reader.ReadSingle();
    startHeight = reader.ReadSingle();
    endHeight = reader.ReadSingle();
}

LaneGeometry::~LaneGeometry()
{
    Release();
}

// Needs a template, so callers check for null first. A blocked piece ignores the template's
// heights and is level at 6.
float LaneGeometry::StartHeight() const
{
    return m_template->kind == LaneTemplate::kKindBlocked ? LaneTemplate::kWallHeight
                                                          : m_template->startHeight;
}

float LaneGeometry::EndHeight() const
{
    return m_template->kind == LaneTemplate::kKindBlocked ? LaneTemplate::kWallHeight
                                                          : m_template->endHeight;
}

void LaneGeometry::Build(SimulationContext* context, b2World* world, int32_t ownerTag, int32_t lane,
                         float x, float xStart, float xEnd, int32_t flags,
                         const LaneTemplate* laneTemplate, IProceduralResult* dressingTarget,
                         LaneFloor* floor, uint32_t seed)
{
    m_context = context;
    m_world = world;
    m_template = laneTemplate;
    if (laneTemplate != nullptr)
    {
        CensusRun(CensusCategory::TemplateKind, TemplateType::Lane);
    }
    m_ownerTag = ownerTag;
    m_lane = lane;
    m_x = x;
    m_xStart = xStart;
    m_xEnd = xEnd;
    m_flags = flags;
    m_floor = floor;
    m_dressingTarget = dressingTarget;
    m_seed = seed;
    // The template is kept here, so BuildMesh can still dress a piece that has no floor.
    if (m_template == nullptr || m_template->kind == LaneTemplate::kKindNone ||
        !LaneFloor::IsValidLane(lane))
    {
        return;
    }
    if (m_template->kind == LaneTemplate::kKindBlocked)
    {
        m_flags |= LaneFloor::kFlagBlocked;
    }
    const float length = xEnd - xStart;
    // In the body's own coordinates, counter-clockwise from the top right: x runs from 0 to the
    // length because the body itself stands at x + xStart.
    const b2Vec2 quad[4] = {b2Vec2(length, EndHeight()), b2Vec2(0.0f, StartHeight()),
                            b2Vec2(0.0f, kFloorDepth), b2Vec2(length, kFloorDepth)};
    if (!IsUsableQuad(quad, 4))
    {
        Log(kLogInfo, kLogGame,
            "Lane piece %s at x %.2f, lane %d, from %.3f to %.3f has no area; skipped",
            m_template->GetFileName(), static_cast<double>(x), lane, static_cast<double>(xStart),
            static_cast<double>(xEnd));
        // Without a template BuildMesh adds neither dressing nor box, and IsWalkableFloor says
        // false.
        m_template = nullptr;
        return;
    }
    if (m_floor != nullptr)
    {
        // The segment gets the template's own heights even for a blocked piece; there kFlagBlocked
        // does the blocking, not the height of 6.
        m_segment = m_floor->AddSegment(lane, x, xStart, m_template->startHeight, xEnd,
                                        m_template->endHeight, m_template->queryValue,
                                        m_template->bounceFactor, m_flags, ownerTag);
    }
    if (m_world == nullptr)
    {
        return;
    }
    b2BodyDef bodyDef;
    // An owned piece must be kinematic to follow its chunk: Box2D ignores velocities set on a
    // static body.
    bodyDef.type = ownerTag != -1 ? b2_kinematicBody : b2_staticBody;
    bodyDef.position.Set(x + xStart, 0.0f);
    bodyDef.angle = 0.0f;
    bodyDef.linearDamping = kDamping;
    bodyDef.angularDamping = kDamping;
    bodyDef.allowSleep = true;
    bodyDef.awake = true;
    bodyDef.fixedRotation = false;
    bodyDef.enabled = true;
    m_body = m_world->CreateBody(&bodyDef);

    b2PolygonShape shape;
    shape.Set(quad, 4);
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &shape;
    fixtureDef.friction = kFriction;
    fixtureDef.restitution = kRestitution;
    fixtureDef.density = kDensity;
    fixtureDef.isSensor = false;
    // One category bit per lane, from 0x0100 for lane 0 to 0x0800 for lane 3, so that other
    // fixtures' masks can choose lanes.
    fixtureDef.filter.categoryBits = static_cast<uint16>(1u << (lane + kLaneCategoryShift));
    fixtureDef.filter.maskBits = kMaskAll;
    fixtureDef.filter.groupIndex = 0;
    m_body->CreateFixture(&fixtureDef);
}

const ProceduralTemplate* LaneGeometry::GetDressing() const
{
    // The loader hands back the base type; a template of another class gives null and so no
    // dressing.
    return m_template != nullptr ? dynamic_cast<const ProceduralTemplate*>(m_template->procedural)
                                 : nullptr;
}

void LaneGeometry::GetDressingPath(Matrix& start, Matrix& end) const
{
    const float hs = m_template != nullptr ? StartHeight() : 0.0f;
    const float he = m_template != nullptr ? EndHeight() : 0.0f;
    const float y = static_cast<float>(m_lane) * kLaneGeometryLaneSpacing;
    // With a run of 4 and a rise of 3 the length is 5, along is (0.8, 0, 0.6) and z becomes (-0.6,
    // 0, 0.8).
    Vector3 along(m_xEnd - m_xStart, 0.0f, he - hs);
    const float length = Length3(along);
    // A piece of no length has no direction; it runs along the level.
    along = length > 0.0f && std::isfinite(length) ? along / length : Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 up(0.0f, 1.0f, 0.0f);
    const Vector3 z = Cross3(along, up);
    start = Matrix(along.x, along.y, along.z, 0.0f, up.x, up.y, up.z, 0.0f, z.x, z.y, z.z, 0.0f,
                   m_xStart, y, hs, 1.0f);
    end = WithTranslation(start, Vector3(m_xEnd, y, he));
}

void LaneGeometry::BuildMesh(ObjectId scene, RenderBuffer& buffer)
{
    const ProceduralTemplate* dressing = GetDressing();
    if (dressing != nullptr && m_dressingTarget != nullptr)
    {
        ProceduralContext context;
        context.points.resize(2);
        GetDressingPath(context.points[0].transform, context.points[1].transform);
        context.points[0].param = 0.0f;
        context.points[1].param = 1.0f;
        context.rng.Seed(m_seed);
        context.lane = m_lane;
        dressing->Execute(context, *m_dressingTarget);
    }
    // A second call dresses the piece again but adds no second box while the first is still there.
    if (m_template == nullptr || m_template->kind == LaneTemplate::kKindNone ||
        !LaneFloor::IsValidLane(m_lane) || m_effectCollider.IsValid())
    {
        return;
    }
    // A wall's box reaches from 6 down to -1, a level floor's from its height to 2 below.
    const float h =
        m_template->kind == LaneTemplate::kKindBlocked ? kWallEffectHalfHeight : kEffectHalfHeight;
    const float hs = StartHeight();
    const float he = EndHeight();
    const float length = m_xEnd - m_xStart;
    const float slope = std::atan2(he - hs, length);
    // Lowered by h so the top face is the floor line, tilted about the depth
    // axis to the slope, moved to the middle of the piece.
    m_effectLocal = Matrix44Multiply(
        Matrix44Multiply(MatrixTranslation(0.0f, 0.0f, -h), MatrixRotationY(-slope)),
        MatrixTranslation((m_xStart + m_xEnd) * 0.5f,
                          static_cast<float>(m_lane) * kLaneGeometryLaneSpacing, (hs + he) * 0.5f));
    // Kept because updates and removal must name the scene the box was spawned in. The chunk's x
    // reaches the box only through m_transform, as m_effectLocal is relative to the chunk.
    m_scene = scene;
    m_effectCollider = buffer.PushSpawnVisFXCollisionObjectMessage(
        scene, Vector3(length * 0.5f, 1.0f, h), Matrix44Multiply(m_effectLocal, m_transform),
        Vector3(m_speedX, 0.0f, 0.0f));
}

void LaneGeometry::SetX(float x)
{
    m_x = x;
    m_dirty = true;
}

void LaneGeometry::SetVelocityX(float speedX)
{
    m_speedX = speedX;
    m_dirty = true;
}

void LaneGeometry::SetTransform(const Matrix& transform)
{
    m_transform = transform;
    m_dirty = true;
}

void LaneGeometry::UpdateMoving(RenderBuffer& buffer, uint8_t surfaceType)
{
    // A piece without a segment never follows its chunk. A new surfaceType gets through only if a
    // setter has run since the last update.
    if (m_segment == -1 || !m_dirty)
    {
        return;
    }
    m_dirty = false;
    // Only the height of each transformed end counts: it is the tilt that the segment adds to its
    // own heights.
    const float startOffset = TransformCoord(Vector3(m_xStart, 0.0f, 0.0f), m_transform).z;
    const float endOffset = TransformCoord(Vector3(m_xEnd, 0.0f, 0.0f), m_transform).z;
    if (m_floor != nullptr)
    {
        m_floor->UpdateSegment(m_segment, m_x, startOffset, endOffset, surfaceType);
    }
    if (m_body != nullptr)
    {
        // Steered by velocity instead of being placed, so contacts feel the motion: 0.2 behind
        // gives a speed of 3. Box2D keeps that speed until it is set again, so the owner must
        // restate the place each step, even at rest, or the body drifts on.
        const b2Vec2 at = m_body->GetPosition();
        m_body->SetLinearVelocity(
            b2Vec2((m_x + m_xStart - at.x) * kFollowRate, (startOffset - at.y) * kFollowRate));
        // The tilt alone, since the polygon already holds the template's slope. Ends raised by 0
        // and 1 over a length of 10 give about 0.1 rad.
        const float angle = std::atan2(endOffset - startOffset, (m_x + m_xEnd) - (m_x + m_xStart));
        m_body->SetAngularVelocity((angle - m_body->GetAngle()) * kFollowRate);
    }
    if (m_effectCollider.IsValid())
    {
        buffer.PushUpdateVisFXCollisionObjectMessage(m_scene, m_effectCollider,
                                                     Matrix44Multiply(m_effectLocal, m_transform),
                                                     Vector3(m_speedX, 0.0f, 0.0f));
    }
}

void LaneGeometry::RemoveMesh(RenderBuffer& buffer)
{
    if (m_effectCollider.IsValid())
    {
        buffer.PushRemoveVisFXCollisionObjectMessage(m_scene, m_effectCollider);
    }
    // Clearing the id stops further updates and lets BuildMesh spawn a new box.
    m_effectCollider = ObjectId();
}

// Harmless to repeat, as both handles are cleared. Call it before building a piece again, because
// Build overwrites them, and outside a physics step, because Box2D destroys no bodies while its
// world is locked.
void LaneGeometry::Release()
{
    if (m_segment != -1 && m_floor != nullptr)
    {
        m_floor->RemoveSegment(m_segment);
    }
    m_segment = -1;
    if (m_body != nullptr && m_world != nullptr)
    {
        m_world->DestroyBody(m_body);
    }
    m_body = nullptr;
}

bool LaneGeometry::IsWalkableFloor() const
{
    // Flags given to Build can block a piece of floor kind, so the kind alone does not decide.
    return m_template != nullptr && m_template->kind == LaneTemplate::kKindFloor &&
           (m_flags & LaneFloor::kFlagBlocked) == 0;
}
