#pragma once
// The ground of a level: per depth lane (0-3, centre y = lane x 2.0), the
// floor segments that the lane pieces of the chunks lay down, and every
// question about them: is there floor under x, how high and how steep, how
// far can a body walk before a gap, where does a moving body stop at an
// edge, a wall or a blocked piece.
//
// Segments of one lane must not overlap (the level data keeps them apart);
// overlapping ones give undefined answers. Ends less than kGapThreshold apart
// count as joined; a height difference of more than kStepThreshold is a wall
// or a drop. A lane outside 0-3 gives the neutral answer of each query.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Vector.h"

class Rng;

struct FloorSegment
{
    int32_t handle = 0;
    // The chunk's x; absolute x = xOffset + relative x.
    float xOffset = 0.0f;
    float xStart = 0.0f;
    float xEnd = 0.0f;
    // The tilt of a moving chunk, added to the heights.
    float startHeightOffset = 0.0f;
    float endHeightOffset = 0.0f;
    float startHeight = 0.0f;
    float endHeight = 0.0f;
    float queryValue = 0.0f;
    float bounceFactor = 1.0f;
    // Non-zero forbids lane changes from the segment.
    uint8_t surfaceType = 0;
    int32_t flags = 0;
    // The piece's chunk tag, -1 for pieces of no chunk.
    int32_t owner = -1;

    float Start() const { return xOffset + xStart; }
    float End() const { return xOffset + xEnd; }
    float StartHeight() const { return startHeight + startHeightOffset; }
    float EndHeight() const { return endHeight + endHeightOffset; }
    // Linear between the ends; a segment of no length is flat at its start
    // height.
    float HeightAt(float x) const;
    // (-sin a, 0, cos a), a the slope angle.
    Vector3 Normal() const;
    bool IsBlocked() const;
};

// One range of floor for the navigation graph.
struct FloorRange
{
    int32_t lane = 0;
    float start = 0.0f;
    float end = 0.0f;
};

class LaneFloor
{
public:
    static constexpr int32_t kLaneCount = 4;
    static constexpr float kLaneSpacing = 2.0f;
    static constexpr float kGapThreshold = 0.01f;
    static constexpr float kStepThreshold = 0.49f;
    static constexpr float kNoFloorHeight = -10.0f;
    // Not walkable: a wall or a blocked piece.
    static constexpr int32_t kFlagBlocked = 1 << 28;
    // No respawn point on it.
    static constexpr int32_t kFlagUnsafe = 1 << 27;

    LaneFloor();
    ~LaneFloor();
    LaneFloor(const LaneFloor&) = delete;
    LaneFloor& operator=(const LaneFloor&) = delete;

    // The lane in the top 8 bits, a 24-bit counter below; 0 for a bad lane.
    int32_t AddSegment(int32_t lane, float xOffset, float xStart, float startHeight, float xEnd,
                       float endHeight, float queryValue, float bounceFactor, int32_t flags,
                       int32_t owner);
    void UpdateSegment(int32_t handle, float xOffset, float startHeightOffset,
                       float endHeightOffset, uint8_t surfaceType);
    void SetSegmentFlags(int32_t handle, int32_t flags);
    void RemoveSegment(int32_t handle);
    const FloorSegment* GetSegment(int32_t handle) const;
    // Counts the changes to the lane's floor: a segment added, removed,
    // moved, reshaped or given other flags. An update that leaves a segment
    // as it was (a chunk at rest restates its floor every step) does not
    // count. Bodies resting on the lane sleep until it changes. 0 for a bad
    // lane.
    uint32_t GetLaneVersion(int32_t lane) const
    {
        return IsValidLane(lane) ? m_lanes[lane].version : 0;
    }
    int32_t GetSegmentCount(int32_t lane) const;

    // The segment with start <= x <= end, or -1.
    int32_t FindSegment(int32_t lane, float x);
    // -10 where no segment covers x.
    float FloorHeight(int32_t lane, float x);
    void FloorHeightAndNormal(int32_t lane, float x, float& height, Vector3& normal);
    bool IsOnFloor(int32_t lane, float x, int32_t& flags);
    bool Query(int32_t lane, float x, float& queryValue, float& bounceFactor, float& height,
               Vector3& normal, int32_t& owner);
    uint8_t SurfaceTypeAt(int32_t lane, float x);
    bool HasWalkableFloorAt(int32_t lane, float x);
    // False only over a blocked segment (and for a bad lane); true over gaps.
    bool IsNotBlockedAt(int32_t lane, float x);
    bool IsFloorContinuous(int32_t lane, float x1, float x2);
    // The signed distance (sign of dx, at most |dx|) that can be walked from
    // x before a gap; 0 off the floor.
    float WalkableDistance(int32_t lane, float x, float dx);
    // The point on that segment at x, kept margin inside its ends (its
    // middle when the segment is shorter than two margins).
    bool ClampToSegment(int32_t lane, int32_t handle, float x, float margin, Vector3& point);
    Vector3 RandomPointInLane(Rng& rng, int32_t handle);
    // Every segment meeting [x1, x2], lane by lane, in x order. Appends.
    void CollectRanges(std::vector<FloorRange>& out, float x1, float x2);
    void CollectRangesInLane(std::vector<FloorRange>& out, int32_t lane, float x1, float x2);
    // Moves a body of half width w from `from` to `to` along its lane,
    // stopping it at open or blocked segment ends, walls and steps; bodies
    // that avoid gaps stay on the floor. True when it was stopped.
    bool MoveWithCollision(int32_t lane, const Vector3& from, const Vector3& to,
                           const Vector3& velocity, float halfWidth, bool avoidsGaps,
                           Vector3& outPosition, Vector3& outVelocity);

    static bool IsValidLane(int32_t lane) { return lane >= 0 && lane < kLaneCount; }
    static int32_t LaneOfHandle(int32_t handle)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(handle) >> 24);
    }

private:
    struct FloorLane
    {
        bool dirty = false;
        uint32_t version = 0;
        std::vector<std::unique_ptr<FloorSegment>> segments;
    };

    // Sorts the lane when it changed; null for a bad lane.
    FloorLane* Lane(int32_t lane);
    // The index of the last segment starting at or before x, or -1.
    int32_t Candidate(const FloorLane& floorLane, float x) const;
    // The segment covering x, or null.
    FloorSegment* Covering(int32_t lane, float x);
    FloorSegment* FindByHandle(int32_t handle);

    int32_t m_handleCounter = 1000;
    FloorLane m_lanes[kLaneCount];
    std::map<int32_t, FloorSegment*> m_byHandle;
};

// y / 2 rounded to the nearest lane.
int32_t LaneFromY(float y);
