#pragma once
// The running side of procedural templates: the path a run walks (a list of
// points, each a full frame), the context handed down a run, the element
// base class, and the path functions the element kinds walk the path with.
//
// An element filters the points it is handed (keeps, moves, adds or
// resamples them), emits its items at the points that remain, then hands the
// filtered points to its children. Random draws come from the context's
// generator in a fixed order, so the same seed and the same points give the
// same scenery on every machine:
// - FilterPoints draws from the incoming context (the parent's working
//   context), so its draws change what later siblings draw;
// - Emit draws from the element's own working context;
// - each child copies the parent's working context as it is when the child
//   starts: a child sees the parent's Emit draws and its earlier siblings'
//   FilterPoints draws, never their Emit draws.
//
// Elements are built once when their template loads and never change; runs
// are const and reentrant. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Rng.h"
#include "render/ObjectId.h"

class BinaryReader;
class IProceduralResult;
class ITemplateLoader;
class RecordReadState;
class RenderBuffer;

struct ProceduralPoint
{
    Matrix transform;
    // Travels with the point (0 at a lane piece's start, 1 at its end);
    // points put in between interpolate it. No element kind reads it.
    float param = 0.0f;
};

using ProceduralPointList = std::vector<ProceduralPoint>;

// How much one run may do. Each filter is capped on its own, but nested
// elements multiply (a per-point random over a resampled path, under
// another), so a crafted template could otherwise ask for billions of items.
// Every element that runs spends its points, every tile of a strip one unit;
// once the run's budget is spent the rest of the run places nothing, and one
// log line says so.
struct ProceduralBudget
{
    static constexpr int64_t kUnitsPerRun = 250000;

    int64_t left = kUnitsPerRun;
    bool logged = false;
};

// Copied by value, points included, whenever an element runs.
struct ProceduralContext
{
    // The generator starts from the clock; callers seed it from their own
    // seed so that runs repeat.
    ProceduralContext();

    // False, with nothing spent, once the run's budget cannot pay `units`.
    // A context outside a run (no budget) always pays.
    bool Spend(int64_t units);

    ProceduralPointList points;
    Rng rng;
    // The depth lane of the path; only the lane mesh reads it.
    int32_t lane = 0;
    // The second colour of images and puppets placed by the run.
    Color tint;
    // The draw layer of every item the run adds.
    int32_t layer = 0;
    // Shared by every copy made during one run; set by
    // ExecuteProceduralElementList for the run's duration.
    ProceduralBudget* budget = nullptr;
};

// A position on a path: the segment (0 lies between points 0 and 1) and the
// distance travelled into it.
struct PathCursor
{
    int32_t segment = 0;
    float distance = 0.0f;
};

// The element kinds' type ids, as files store them.
struct ProceduralElementType
{
    enum : int32_t
    {
        Folder = 0,
        Repeat = 1,
        AlwaysAimUp = 2,
        OnlyAtStart = 3,
        OnlyAtEnd = 4,
        InBetween = 5,
        Transform = 6,
        RandomTransform = 7,
        Random = 8,
        PlacePuppet = 50,
        PlaceImage = 51,
        PlaceModel = 52,
        TilingTexture = 101,
        LaneMesh = 102,
    };
};

class ProceduralElement
{
public:
    // No filter yields more points than this, and no strip more tiles: a
    // spacing or tile length from data that would ask for more is cut off.
    static constexpr int32_t kMaxPoints = 10000;

    explicit ProceduralElement(int32_t type) : m_type(type) {}
    virtual ~ProceduralElement();
    ProceduralElement(const ProceduralElement&) = delete;
    ProceduralElement& operator=(const ProceduralElement&) = delete;

    // Copies the context, filters into the copy, and when any point is left
    // emits and runs the children with the copy. `context` is the caller's
    // working context, which the filter's draws advance.
    virtual void Execute(ProceduralContext& context, IProceduralResult& result) const;
    // Reads the kind's body (which starts with its own int32 version); a
    // version the kind does not read leaves its defaults.
    virtual void Load(BinaryReader& reader, RecordReadState& state) = 0;
    // Fills `out` from the incoming points. Base: a copy of them.
    virtual void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const;
    // Adds the kind's items at the context's points. Base: nothing.
    virtual void Emit(ProceduralContext& context, IProceduralResult& result) const;
    // Preloads what the kind will place. Base: nothing. `extra` is passed
    // down the tree and read by no kind.
    virtual void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                 ITemplateLoader* extra) const;

    // Its own preloads, then each child's tree, in order.
    void CollectPreloadsTree(ObjectId batch, RenderBuffer& buffer, ITemplateLoader* extra) const;

    int32_t GetType() const { return m_type; }
    const std::vector<std::unique_ptr<ProceduralElement>>& GetChildren() const
    {
        return m_children;
    }
    void AddChild(std::unique_ptr<ProceduralElement> child);

private:
    int32_t m_type;
    std::vector<std::unique_ptr<ProceduralElement>> m_children;
};

using ProceduralElementList = std::vector<std::unique_ptr<ProceduralElement>>;

// Runs every element of the list in order with the same context. A context
// without a budget gets a fresh one for this run.
void ExecuteProceduralElementList(const ProceduralElementList& list, ProceduralContext& context,
                                  IProceduralResult& result);

// Path functions. A path of fewer than two points has no segments; segment
// lengths are the straight distances between the points' origins.
float PathLength(const ProceduralPointList& points);
// Moves the cursor `step` along the path; false when the path ends first (a
// step ending exactly at the end of a segment lands at distance 0 of the
// next; at the end of the last segment it is false).
bool AdvancePathCursor(const ProceduralPointList& points, PathCursor& cursor, float step);
// The frame at the cursor: the spline frame of the segment's two points with
// its origin on the straight line between them. False, with the identity
// and param 0, when the cursor lies past the last segment.
bool PointAtPathCursor(const ProceduralPointList& points, const PathCursor& cursor,
                       Matrix& transform, float& param);
// The same at fraction t (clamped to [0, 1]) of a segment; the identity with
// param 0 for an index that names no segment.
ProceduralPoint PointOnPathSegment(const ProceduralPointList& points, int32_t index, float t);
