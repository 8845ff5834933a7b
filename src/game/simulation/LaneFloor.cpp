/*
 * Holds the floor as lanes of sloped segments along x and answers height, surface and reach
 * queries on them, and corrects moves against their edges. Segments are owned by their lane and
 * also found by handle. Adding or shifting one only marks the lane dirty; Lane sorts it by start
 * before the next query, and the binary search in Candidate relies on that order. Most point
 * queries go through Covering. Each real change also raises the lane's version, by which a change
 * can be noticed.
 */
#include "game/simulation/LaneFloor.h"

#include <algorithm>
#include <cmath>

#include "core/Rng.h"

namespace
{
constexpr uint32_t kHandleCounterMask = 0x00FFFFFF;
constexpr float kEdgeInset = 0.001f;
// Hanging bodies pushed back onto the floor keep this share of their speed.
constexpr float kHangDamping = 0.9f;
constexpr int32_t kLaneShift = 24;
} // namespace

// Rounds to the nearest lane: 1.4 spacings give floor(1.9) = 1, and 1.5 give lane 2. The range
// test is written negated because a NaN fails both comparisons, and casting such a value to an
// integer would be undefined.
int32_t LaneFromY(float y)
{
    const float lane = std::floor(y / LaneFloor::kLaneSpacing + 0.5f);
    // Far outside any level, or not a number: a lane no query accepts.
    if (!(lane > -1.0e6f && lane < 1.0e6f))
    {
        return -1000000;
    }
    return static_cast<int32_t>(lane);
}

// Interpolates between the end heights without clamping, so an x outside the segment extrapolates
// the slope. With a start of 10, length 4 and heights 1 to 3, x = 11 gives 1.5.
float FloorSegment::HeightAt(float x) const
{
    const float length = xEnd - xStart;
    const float hs = StartHeight();
    if (length == 0.0f)
    {
        return hs;
    }
    return hs + (x - Start()) / length * (EndHeight() - hs);
}

// Perpendicular to the slope in the x-z plane: a rise of 3 over a run of 4 gives (-0.6, 0, 0.8),
// leaning back against the climb.
Vector3 FloorSegment::Normal() const
{
    const float angle = std::atan2(EndHeight() - StartHeight(), xEnd - xStart);
    return Vector3(-std::sin(angle), 0.0f, std::cos(angle));
}

bool FloorSegment::IsBlocked() const
{
    return (flags & LaneFloor::kFlagBlocked) != 0;
}

LaneFloor::LaneFloor() = default;
LaneFloor::~LaneFloor() = default;

// Returns the new handle, or 0 when the lane is refused.
int32_t LaneFloor::AddSegment(int32_t lane, float xOffset, float xStart, float startHeight,
                              float xEnd, float endHeight, float queryValue, float bounceFactor,
                              int32_t flags, int32_t owner)
{
    if (!IsValidLane(lane))
    {
        return 0;
    }
    ++m_handleCounter;
    const uint32_t low = static_cast<uint32_t>(m_handleCounter) & kHandleCounterMask;
    auto segment = std::make_unique<FloorSegment>();
    // The lane goes above the low 24 bits and the counter into them, so lane 2 with counter 5
    // gives 0x02000005. The lane can thus be read back from a handle without a lookup.
    segment->handle = static_cast<int32_t>((static_cast<uint32_t>(lane) << kLaneShift) | low);
    segment->xOffset = xOffset;
    segment->xStart = xStart;
    segment->xEnd = xEnd;
    segment->startHeight = startHeight;
    segment->endHeight = endHeight;
    segment->queryValue = queryValue;
    segment->bounceFactor = bounceFactor;
    segment->flags = flags;
    segment->owner = owner;
    const int32_t handle = segment->handle;
    // The raw pointer stays good while the lane is sorted or grows, since only the owning pointers
    // move, not the segments.
    m_byHandle[handle] = segment.get();
    m_lanes[lane].segments.push_back(std::move(segment));
    m_lanes[lane].dirty = true;
    ++m_lanes[lane].version;
    return handle;
}

FloorSegment* LaneFloor::FindByHandle(int32_t handle)
{
    const auto it = m_byHandle.find(handle);
    return it == m_byHandle.end() ? nullptr : it->second;
}

const FloorSegment* LaneFloor::GetSegment(int32_t handle) const
{
    const auto it = m_byHandle.find(handle);
    return it == m_byHandle.end() ? nullptr : it->second;
}

int32_t LaneFloor::GetSegmentCount(int32_t lane) const
{
    return IsValidLane(lane) ? static_cast<int32_t>(m_lanes[lane].segments.size()) : 0;
}

void LaneFloor::UpdateSegment(int32_t handle, float xOffset, float startHeightOffset,
                              float endHeightOffset, uint8_t surfaceType)
{
    FloorSegment* segment = FindByHandle(handle);
    if (segment == nullptr)
    {
        return;
    }
    // A repeated call with the same values leaves the version alone and causes no new sort.
    if (segment->xOffset == xOffset && segment->startHeightOffset == startHeightOffset &&
        segment->endHeightOffset == endHeightOffset && segment->surfaceType == surfaceType)
    {
        return;
    }
    segment->xOffset = xOffset;
    segment->startHeightOffset = startHeightOffset;
    segment->endHeightOffset = endHeightOffset;
    segment->surfaceType = surfaceType;
    FloorLane& floorLane = m_lanes[LaneOfHandle(handle)];
    // A new x offset can move the segment past a neighbour, so the order must be rebuilt.
    floorLane.dirty = true;
    ++floorLane.version;
}

void LaneFloor::SetSegmentFlags(int32_t handle, int32_t flags)
{
    FloorSegment* segment = FindByHandle(handle);
    if (segment != nullptr && segment->flags != flags)
    {
        segment->flags = flags;
        // Flags do not affect the order, so the lane is not marked dirty.
        ++m_lanes[LaneOfHandle(handle)].version;
    }
}

void LaneFloor::RemoveSegment(int32_t handle)
{
    FloorSegment* segment = FindByHandle(handle);
    if (segment == nullptr)
    {
        return;
    }
    m_byHandle.erase(handle);
    FloorLane& floorLane = m_lanes[LaneOfHandle(handle)];
    auto& segments = floorLane.segments;
    // Erasing keeps the order of the others, so no sort is needed. It also destroys the segment,
    // whose pointer must not be used after this.
    segments.erase(std::remove_if(segments.begin(), segments.end(),
                                  [segment](const auto& held) { return held.get() == segment; }),
                   segments.end());
    ++floorLane.version;
}

// The way to reach a lane for any search by x: it sorts first when needed, which is why the
// queries are not const. The stable sort keeps segments with equal starts in their earlier order,
// so results do not vary between runs.
LaneFloor::FloorLane* LaneFloor::Lane(int32_t lane)
{
    if (!IsValidLane(lane))
    {
        return nullptr;
    }
    FloorLane& floorLane = m_lanes[lane];
    if (floorLane.dirty)
    {
        std::stable_sort(floorLane.segments.begin(), floorLane.segments.end(),
                         [](const auto& a, const auto& b) { return a->Start() < b->Start(); });
        floorLane.dirty = false;
    }
    return &floorLane;
}

// Index of the last segment starting at or before x, or -1 when x lies left of them. With starts
// 0, 10 and 20, x = 10 gives 1. The segment may still end before x, which the caller has to check.
int32_t LaneFloor::Candidate(const FloorLane& floorLane, float x) const
{
    const auto& segments = floorLane.segments;
    const auto after =
        std::upper_bound(segments.begin(), segments.end(), x,
                         [](float value, const auto& s) { return value < s->Start(); });
    return static_cast<int32_t>(after - segments.begin()) - 1;
}

// Tests just the candidate. Where two segments share an edge, the right-hand one answers for it.
FloorSegment* LaneFloor::Covering(int32_t lane, float x)
{
    FloorLane* floorLane = Lane(lane);
    if (floorLane == nullptr)
    {
        return nullptr;
    }
    const int32_t index = Candidate(*floorLane, x);
    if (index < 0)
    {
        return nullptr;
    }
    FloorSegment* segment = floorLane->segments[static_cast<size_t>(index)].get();
    return (segment->Start() <= x && x <= segment->End()) ? segment : nullptr;
}

// Returns the first segment that covers x, so at a shared edge it names the left-hand one, unlike
// Covering. No hit is -1 here, not the 0 of AddSegment.
int32_t LaneFloor::FindSegment(int32_t lane, float x)
{
    FloorLane* floorLane = Lane(lane);
    if (floorLane == nullptr)
    {
        return -1;
    }
    for (const auto& segment : floorLane->segments)
    {
        if (segment->Start() > x)
        {
            break;
        }
        if (x <= segment->End())
        {
            return segment->handle;
        }
    }
    return -1;
}

float LaneFloor::FloorHeight(int32_t lane, float x)
{
    const FloorSegment* segment = Covering(lane, x);
    return segment != nullptr ? segment->HeightAt(x) : kNoFloorHeight;
}

void LaneFloor::FloorHeightAndNormal(int32_t lane, float x, float& height, Vector3& normal)
{
    const FloorSegment* segment = Covering(lane, x);
    height = segment != nullptr ? segment->HeightAt(x) : kNoFloorHeight;
    normal = segment != nullptr ? segment->Normal() : Vector3(0.0f, 0.0f, 1.0f);
}

// Blocked segments count as floor too. Flags of 0 can mean plain floor or none, so the return
// value has to tell them apart.
bool LaneFloor::IsOnFloor(int32_t lane, float x, int32_t& flags)
{
    const FloorSegment* segment = Covering(lane, x);
    flags = segment != nullptr ? segment->flags : 0;
    return segment != nullptr;
}

// Fills every output on failure too, with an upward normal and owner -1, so no stale values are
// left in them.
bool LaneFloor::Query(int32_t lane, float x, float& queryValue, float& bounceFactor, float& height,
                      Vector3& normal, int32_t& owner)
{
    const FloorSegment* segment = Covering(lane, x);
    if (segment == nullptr)
    {
        queryValue = 0.0f;
        bounceFactor = 0.0f;
        height = kNoFloorHeight;
        normal = Vector3(0.0f, 0.0f, 1.0f);
        owner = -1;
        return false;
    }
    queryValue = segment->queryValue;
    bounceFactor = segment->bounceFactor;
    height = segment->HeightAt(x);
    normal = segment->Normal();
    owner = segment->owner;
    return true;
}

uint8_t LaneFloor::SurfaceTypeAt(int32_t lane, float x)
{
    const FloorSegment* segment = Covering(lane, x);
    return segment != nullptr ? segment->surfaceType : 0;
}

bool LaneFloor::HasWalkableFloorAt(int32_t lane, float x)
{
    const FloorSegment* segment = Covering(lane, x);
    return segment != nullptr && !segment->IsBlocked();
}

// Differs from HasWalkableFloorAt over a gap, where this one is true.
bool LaneFloor::IsNotBlockedAt(int32_t lane, float x)
{
    // Covering returns null for an invalid lane as well, which would otherwise pass as not
    // blocked.
    if (!IsValidLane(lane))
    {
        return false;
    }
    const FloorSegment* segment = Covering(lane, x);
    return segment == nullptr || !segment->IsBlocked();
}

// Both ends must lie on floor, in either order. Only the gaps between neighbours count; steps in
// height and blocked flags are not looked at.
bool LaneFloor::IsFloorContinuous(int32_t lane, float x1, float x2)
{
    FloorLane* floorLane = Lane(lane);
    if (floorLane == nullptr || Covering(lane, x1) == nullptr || Covering(lane, x2) == nullptr)
    {
        return false;
    }
    const int32_t a = Candidate(*floorLane, std::min(x1, x2));
    const int32_t b = Candidate(*floorLane, std::max(x1, x2));
    const auto& segments = floorLane->segments;
    for (int32_t i = a; i < b; ++i)
    {
        const float gap =
            segments[static_cast<size_t>(i + 1)]->Start() - segments[static_cast<size_t>(i)]->End();
        if (gap >= kGapThreshold)
        {
            return false;
        }
    }
    return true;
}

// How much of the signed dx can be covered before a gap, ignoring height steps and blocked flags.
// On joined segments 0 to 10 and 10 to 14, x = 8 with dx = 10 gives 6, and with dx = -10 gives -8.
float LaneFloor::WalkableDistance(int32_t lane, float x, float dx)
{
    FloorLane* floorLane = Lane(lane);
    if (floorLane == nullptr)
    {
        return 0.0f;
    }
    int32_t index = Candidate(*floorLane, x);
    if (index < 0)
    {
        return 0.0f;
    }
    const auto& segments = floorLane->segments;
    const int32_t count = static_cast<int32_t>(segments.size());
    const float want = std::fabs(dx);
    float reach = 0.0f;
    if (dx >= 0.0f)
    {
        reach = segments[static_cast<size_t>(index)]->End() - x;
        // Stops extending once the wanted distance is reached, or at the last segment or a gap too
        // wide.
        while (reach < want && index + 1 < count &&
               segments[static_cast<size_t>(index + 1)]->Start() -
                       segments[static_cast<size_t>(index)]->End() <
                   kGapThreshold)
        {
            ++index;
            reach = segments[static_cast<size_t>(index)]->End() - x;
        }
    }
    else
    {
        reach = x - segments[static_cast<size_t>(index)]->Start();
        while (reach < want && index > 0 &&
               segments[static_cast<size_t>(index)]->Start() -
                       segments[static_cast<size_t>(index - 1)]->End() <
                   kGapThreshold)
        {
            --index;
            reach = x - segments[static_cast<size_t>(index)]->Start();
        }
    }
    // When x is past the end of its candidate, the rightward reach is negative; it then counts as
    // 0 instead of turning the walk around.
    const float distance = std::max(0.0f, std::min(want, reach));
    return dx < 0.0f ? -distance : distance;
}

// Leaves the point untouched on failure, including when the handle belongs to another lane.
bool LaneFloor::ClampToSegment(int32_t lane, int32_t handle, float x, float margin, Vector3& point)
{
    const FloorSegment* segment = FindByHandle(handle);
    if (!IsValidLane(lane) || segment == nullptr || LaneOfHandle(handle) != lane)
    {
        return false;
    }
    const float lo = segment->Start() + margin;
    const float hi = segment->End() - margin;
    // A margin wider than half the segment leaves no valid range, and std::clamp is undefined when
    // lo exceeds hi, so the middle is taken. On 0 to 10, margin 1 turns x = 12 into 9, while
    // margin 6 gives 5.
    const float clamped =
        lo <= hi ? std::clamp(x, lo, hi) : (segment->Start() + segment->End()) * 0.5f;
    point = Vector3(clamped, static_cast<float>(lane) * kLaneSpacing, segment->HeightAt(clamped));
    return true;
}

Vector3 LaneFloor::RandomPointInLane(Rng& rng, int32_t handle)
{
    const FloorSegment* segment = FindByHandle(handle);
    const int32_t lane = LaneOfHandle(handle);
    // Leaves before the draw, so a stale handle does not advance the random sequence.
    if (segment == nullptr || !IsValidLane(lane))
    {
        return Vector3();
    }
    // Uniform in [0, 1): the 15-bit draw over 32768.
    const float r = static_cast<float>(rng.Next()) / 32768.0f;
    // Keeps 5 percent clear at both ends: a segment from 0 to 20 gives 1 up to just under 19.
    const float x = segment->Start() + (0.05f + 0.9f * r) * (segment->xEnd - segment->xStart);
    return Vector3(x, static_cast<float>(lane) * kLaneSpacing, segment->HeightAt(x));
}

void LaneFloor::CollectRanges(std::vector<FloorRange>& out, float x1, float x2)
{
    for (int32_t lane = 0; lane < kLaneCount; ++lane)
    {
        CollectRangesInLane(out, lane, x1, x2);
    }
}

// Appends without clearing the output. Segments that merely touch the interval count, and they are
// reported whole, not cut to it; x1 must not exceed x2.
void LaneFloor::CollectRangesInLane(std::vector<FloorRange>& out, int32_t lane, float x1, float x2)
{
    FloorLane* floorLane = Lane(lane);
    if (floorLane == nullptr)
    {
        return;
    }
    for (const auto& segment : floorLane->segments)
    {
        if (segment->End() >= x1 && segment->Start() <= x2)
        {
            out.push_back({lane, segment->Start(), segment->End()});
        }
    }
}

// Begins with the wanted position and corrects it in stages: x against the segment edges of the
// old lane, then y against the lane being entered, and last a blocked floor under the result. The
// corrections carry over from one segment to the next. Since `from` is read after the outputs are
// written, outPosition must not be the same variable as `from`.
bool LaneFloor::MoveWithCollision(int32_t lane, const Vector3& from, const Vector3& to,
                                  const Vector3& velocity, float halfWidth, bool avoidsGaps,
                                  Vector3& outPosition, Vector3& outVelocity)
{
    outPosition = to;
    outVelocity = velocity;
    FloorLane* floorLane = Lane(lane);
    if (floorLane == nullptr)
    {
        return false;
    }
    bool collided = false;
    const float w = halfWidth;
    // Spans the whole path plus the body's half width at the goal, so a fast move cannot skip a
    // thin segment: from 0 to 3 with half width 0.5 checks 0 to 3.5.
    const float spanLo = std::min(from.x, to.x - w);
    const float spanHi = std::max(from.x, to.x + w);
    const auto& segments = floorLane->segments;
    const size_t count = segments.size();
    Vector3& p = outPosition;
    Vector3& v = outVelocity;
    for (size_t i = 0; i < count; ++i)
    {
        const FloorSegment& segment = *segments[i];
        const float s = segment.Start();
        const float e = segment.End();
        if (e < spanLo || s > spanHi)
        {
            continue;
        }
        const float hs = segment.StartHeight();
        const float he = segment.EndHeight();
        const FloorSegment* previous = i > 0 ? segments[i - 1].get() : nullptr;
        const FloorSegment* next = i + 1 < count ? segments[i + 1].get() : nullptr;
        // An edge is open when nothing adjoins it within the gap threshold or the neighbour ends
        // more than a step lower. A higher neighbour does not open it; that edge is handled when
        // the neighbour's own turn comes.
        const bool leftOpen = previous == nullptr || s - previous->End() >= kGapThreshold ||
                              hs - previous->EndHeight() > kStepThreshold;
        const bool rightOpen = next == nullptr || next->Start() - e >= kGapThreshold ||
                               he - next->StartHeight() > kStepThreshold;
        const bool blocked = segment.IsBlocked();

        if (leftOpen || blocked)
        {
            if (avoidsGaps && from.x > s && s > p.x)
            {
                // Lands just inside the edge, so the overhang test below, which needs p.x greater
                // than s, can then push the body fully onto the floor.
                p.x = s + kEdgeInset;
            }
            else if (from.x < s && p.x > s - w &&
                     ((p.z < hs - kStepThreshold && v.x >= 0.0f) || blocked))
            {
                // The edge acts as a wall for a body coming from the left whose height is more
                // than a step below it; a smaller step is let through. Blocked segments stop it at
                // any height. With s = 10 and half width 0.5, a move from 9 to 9.8 ends at 9.5.
                p.x = s - w;
                v.x = 0.0f;
                collided = true;
            }
        }
        if (rightOpen || blocked)
        {
            if (avoidsGaps && from.x < e && e < p.x)
            {
                p.x = e - kEdgeInset;
            }
            else if (from.x > e && p.x < e + w &&
                     ((p.z < he - kStepThreshold && v.x <= 0.0f) || blocked))
            {
                // Mirror of the left edge: here the body comes from the right and stops half a
                // width beyond the end.
                p.x = e + w;
                v.x = 0.0f;
                collided = true;
            }
        }
        if (avoidsGaps && leftOpen && p.x > s && p.x - w < s)
        {
            // Part of the body hangs over the edge, so it is pushed back until its side is flush:
            // with s = 10 and half width 0.5, 10.2 becomes 10.5. Speed toward the edge is damped,
            // not cleared; a v.x of -2 becomes -1.8.
            p.x = s + w;
            if (v.x < 0.0f)
            {
                v.x *= kHangDamping;
            }
            collided = true;
        }
        if (avoidsGaps && rightOpen && p.x < e && p.x + w > e)
        {
            p.x = e - w;
            if (v.x > 0.0f)
            {
                v.x *= kHangDamping;
            }
            collided = true;
        }
    }

    const int32_t newLane = LaneFromY(p.y);
    // Refuses a lane change only when the old lane still has walkable floor at the new x, so a
    // body already over a gap is not held there.
    if (avoidsGaps && newLane != lane && HasWalkableFloorAt(lane, p.x) &&
        !HasWalkableFloorAt(newLane, p.x))
    {
        p.y = from.y;
        v.y = 0.0f;
        collided = true;
    }
    if (IsValidLane(newLane))
    {
        // Here newLane is still the lane aimed at, even if y was just put back, so blocked floor
        // there undoes the whole move and not y alone.
        const FloorSegment* under = Covering(newLane, p.x);
        if (under != nullptr && under->IsBlocked())
        {
            p = from;
            // Only the speed along the axis that led into the blocked floor is cleared, which
            // leaves the other free to slide next time.
            if (newLane == lane)
            {
                v.x = 0.0f;
            }
            else
            {
                v.y = 0.0f;
            }
            collided = true;
        }
    }
    else
    {
        // Past the outermost lanes only the y part is undone; the corrected x stands.
        p.y = from.y;
        v.y = 0.0f;
        collided = true;
    }
    return collided;
}
