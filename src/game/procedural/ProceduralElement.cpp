/*
 * Runs a tree of elements over a path and provides the functions that measure and walk that path.
 * ExecuteProceduralElementList attaches a budget, then each element copies the context, filters,
 * pays for its points, emits and passes its copy on to its children. Copies own their points and
 * generator but share the budget by pointer, so the whole tree is charged to one account. The path
 * functions keep no state beyond the caller's PathCursor and measure segments anew on every call.
 */
#include "game/procedural/ProceduralElement.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Census.h"
#include "core/Log.h"
#include "game/procedural/ProceduralResultObject.h"

namespace
{

// Does not check its index: callers make sure that point segment + 1 exists.
float SegmentLength(const ProceduralPointList& points, int32_t segment)
{
    return Length3(TranslationOf(points[static_cast<size_t>(segment) + 1].transform) -
                   TranslationOf(points[static_cast<size_t>(segment)].transform));
}

int32_t PointCount(const ProceduralPointList& points)
{
    return static_cast<int32_t>(std::min<size_t>(points.size(), INT32_MAX));
}

ProceduralPoint PointBetween(const ProceduralPoint& a, const ProceduralPoint& b, float t)
{
    ProceduralPoint point;
    // The spline's own translation is replaced by the straight-line one, so positions agree with
    // the straight lengths SegmentLength measures.
    point.transform =
        WithTranslation(MatrixSplineInterpolateX(a.transform, b.transform, t),
                        LerpVector3(TranslationOf(a.transform), TranslationOf(b.transform), t));
    point.param = a.param + (b.param - a.param) * t;
    return point;
}

} // namespace

ProceduralContext::ProceduralContext() : rng(0)
{
    rng.SeedFromTime();
}

bool ProceduralContext::Spend(int64_t units)
{
    if (budget == nullptr)
    {
        return true;
    }
    if (budget->left < units)
    {
        if (!budget->logged)
        {
            budget->logged = true;
            Log(kLogAlways, kLogGame,
                "A procedural run asked for more than %lld points and tiles; the rest of it is "
                "not placed",
                static_cast<long long>(ProceduralBudget::kUnitsPerRun));
        }
        // A request that cannot be paid empties the budget, so smaller ones fail after it as well:
        // with 3 left, asking for 5 is refused, and so is asking for 1 next.
        budget->left = 0;
        return false;
    }
    budget->left -= units;
    return true;
}

ProceduralElement::~ProceduralElement() = default;

void ProceduralElement::AddChild(std::unique_ptr<ProceduralElement> child)
{
    // Null children are dropped here, which lets the loops over the children dereference without a
    // check.
    if (child)
    {
        m_children.push_back(std::move(child));
    }
}

void ProceduralElement::Execute(ProceduralContext& context, IProceduralResult& result) const
{
    // Copied before the filter runs: the filter's draws advance the caller's generator, while Emit
    // starts from the state the generator had before them.
    ProceduralContext working = context;
    FilterPoints(context, working.points);
    // Points past the cap are lost from the end of the path; the first ones stay.
    if (working.points.size() > static_cast<size_t>(kMaxPoints))
    {
        working.points.resize(kMaxPoints);
    }
    // An empty list is tested first and costs nothing. Returning here skips the children too.
    if (working.points.empty() || !working.Spend(static_cast<int64_t>(working.points.size())))
    {
        return;
    }
    CensusRun(CensusCategory::ProceduralElement, m_type);
    Emit(working, result);
    for (const auto& child : m_children)
    {
        child->Execute(working, result);
    }
}

void ProceduralElement::FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const
{
    out = incoming.points;
}

void ProceduralElement::Emit(ProceduralContext&, IProceduralResult&) const {}

void ProceduralElement::CollectPreloads(ObjectId, RenderBuffer&, ITemplateLoader*) const {}

void ProceduralElement::CollectPreloadsTree(ObjectId batch, RenderBuffer& buffer,
                                            ITemplateLoader* extra) const
{
    CollectPreloads(batch, buffer, extra);
    for (const auto& child : m_children)
    {
        child->CollectPreloadsTree(batch, buffer, extra);
    }
}

namespace
{

// Gives a context that has none a budget for as long as the scope lives.
class BudgetScope
{
public:
    explicit BudgetScope(ProceduralContext& context) : m_context(context)
    {
        if (m_context.budget == nullptr)
        {
            m_budget = std::make_unique<ProceduralBudget>();
            m_context.budget = m_budget.get();
        }
    }
    ~BudgetScope()
    {
        // Set only when this scope made the budget, so a budget attached by an outer run stays in
        // place.
        if (m_budget)
        {
            // Detached before the member is destroyed; otherwise the context would keep a pointer
            // to freed memory.
            m_context.budget = nullptr;
        }
    }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    ProceduralContext& m_context;
    std::unique_ptr<ProceduralBudget> m_budget;
};

} // namespace

void ExecuteProceduralElementList(const ProceduralElementList& list, ProceduralContext& context,
                                  IProceduralResult& result)
{
    // It has to be a named variable: a temporary would end, and detach the budget, before the loop
    // starts.
    const BudgetScope scope(context);
    for (const auto& element : list)
    {
        element->Execute(context, result);
    }
}

float PathLength(const ProceduralPointList& points)
{
    float length = 0.0f;
    for (int32_t i = 0; i + 1 < PointCount(points); ++i)
    {
        length += SegmentLength(points, i);
    }
    return length;
}

bool AdvancePathCursor(const ProceduralPointList& points, PathCursor& cursor, float step)
{
    const int32_t count = PointCount(points);
    if (cursor.segment < 0 || cursor.segment + 1 >= count)
    {
        return false;
    }
    while (true)
    {
        const float length = SegmentLength(points, cursor.segment);
        // With segments of 2 and 3, a cursor 1.5 into the first and a step of 1, 2 is not above
        // 2.5, so 0.5 of the step carries over and the cursor ends 0.5 into the second. Segments
        // of zero length are passed over the same way.
        if (length > cursor.distance + step)
        {
            cursor.distance += step;
            return true;
        }
        step -= length - cursor.distance;
        ++cursor.segment;
        cursor.distance = 0.0f;
        // The cursor now rests on the last point with distance 0, a position PointAtPathCursor
        // refuses.
        if (cursor.segment + 1 >= count)
        {
            return false;
        }
    }
}

bool PointAtPathCursor(const ProceduralPointList& points, const PathCursor& cursor,
                       Matrix& transform, float& param)
{
    if (cursor.segment < 0 || cursor.segment >= PointCount(points) - 1)
    {
        transform = Matrix::Identity;
        param = 0.0f;
        return false;
    }
    const float length = SegmentLength(points, cursor.segment);
    // Two points at the same place give a length of 0; the fraction is then 0 instead of a
    // division by zero.
    const float t = length > 0.0f ? std::clamp(cursor.distance / length, 0.0f, 1.0f) : 0.0f;
    const ProceduralPoint point =
        PointBetween(points[static_cast<size_t>(cursor.segment)],
                     points[static_cast<size_t>(cursor.segment) + 1], std::isnan(t) ? 0.0f : t);
    transform = point.transform;
    param = point.param;
    return true;
}

ProceduralPoint PointOnPathSegment(const ProceduralPointList& points, int32_t index, float t)
{
    if (index < 0 || index >= PointCount(points) - 1)
    {
        return ProceduralPoint();
    }
    // Tested before clamping, because comparisons with not-a-number are false and the clamp would
    // hand it back.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    return PointBetween(points[static_cast<size_t>(index)], points[static_cast<size_t>(index) + 1],
                        t);
}
