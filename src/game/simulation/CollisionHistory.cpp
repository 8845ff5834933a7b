/*
 * Holds two bit-mask tables that answer which groups meet, and a map of boxes whose past centres
 * can be queried. RecordPosition advances a body's frame counter and writes the centre into its
 * ring, and Body::At turns a step offset back into a ring slot. The queries share one pattern:
 * filter by group, take each centre at the same offset, then test box against box. Only centres
 * are recorded, so a query about the past uses the body's present half extents and group.
 */
#include "game/simulation/CollisionHistory.h"

#include <algorithm>
#include <cmath>

namespace
{
// Sets one bit per listed group, so Bits({1, 5}) is 0x22. A group must lie in 0..31, as the shift
// is on a 32-bit value.
constexpr uint32_t Bits(std::initializer_list<int32_t> groups)
{
    uint32_t mask = 0;
    for (const int32_t group : groups)
    {
        mask |= 1u << group;
    }
    return mask;
}

// The index is the group and the bits are the groups it names. The rows are not symmetric: row 1
// names group 6 while row 6 is empty, so a lookup in a single row can miss a pair.
constexpr std::array<uint32_t, kCollisionGroupCount> kGroupMasks = {
    0,                           // 0
    Bits({1, 2, 5, 6, 10, 20}),  // 1
    Bits({1, 5}),                // 2
    Bits({1, 5}),                // 3
    Bits({1, 5}),                // 4
    Bits({1, 2, 5, 10, 20, 21}), // 5
    0,                           // 6
    Bits({1, 5, 20, 21}),        // 7
    0,                           // 8
    0,                           // 9
    Bits({1, 5, 21}),            // 10
    Bits({1, 5}),                // 11
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,                    // 12-19
    Bits({1, 5}),         // 20
    Bits({1, 5, 10, 11}), // 21
    Bits({1, 5, 10, 11}), // 22
};

// Side 1 hits the union of what sides 2 and 3 hit; groups 20 and 21 are left out for side 3, and
// 10 and 11 for side 2.
constexpr std::array<uint32_t, kAttackSideCount> kAttackHitMasks = {
    0,
    Bits({1, 5, 6, 7, 10, 11, 20, 21}),
    Bits({1, 5, 6, 7, 20, 21}),
    Bits({1, 5, 6, 7, 10, 11}),
};

bool IsGroup(int32_t group)
{
    return group >= 0 && group < kCollisionGroupCount;
}
} // namespace

bool CollisionGroupsCollide(int32_t a, int32_t b)
{
    if (!IsGroup(a) || !IsGroup(b))
    {
        return false;
    }
    // Either row may name the pair. For 1 and 6 only row 1 has the bit, yet the answer is true in
    // both argument orders.
    return ((kGroupMasks[static_cast<size_t>(a)] >> b) & 1u) != 0 ||
           ((kGroupMasks[static_cast<size_t>(b)] >> a) & 1u) != 0;
}

// Returns the raw row, which may lack groups that collide through their own row. For group 6 this
// gives 0, while GetCollidingGroupsMask gives 0x2.
uint32_t GetCollisionGroupMask(int32_t group)
{
    return IsGroup(group) ? kGroupMasks[static_cast<size_t>(group)] : 0;
}

uint32_t GetCollidingGroupsMask(int32_t group)
{
    uint32_t mask = 0;
    for (int32_t other = 0; other < kCollisionGroupCount; ++other)
    {
        if (CollisionGroupsCollide(group, other))
        {
            mask |= 1u << other;
        }
    }
    return mask;
}

uint32_t GetAttackHitMask(int32_t side)
{
    return side >= 0 && side < kAttackSideCount ? kAttackHitMasks[static_cast<size_t>(side)] : 0;
}

Vector3 CollisionHistoryWorld::Body::At(int32_t back) const
{
    // Only steps back count; a forward offset answers with the newest.
    const int32_t offset = std::min(back, 0);
    // Clamps to the valid span oldest..frame. With frame 75 and oldest 16, back -10 reads frame 65
    // in slot 5, and back -100 stops at frame 16 instead of reading a slot that has since been
    // overwritten.
    const int32_t index = std::min(std::max(oldest, frame + offset), frame);
    return ring[static_cast<size_t>(index % kHistoryLength)];
}

int32_t CollisionHistoryWorld::AddBody(const Vector3& centre, const Vector3& halfExtents,
                                       int32_t group, Entity* entity, int32_t userValue)
{
    Body body;
    // Frame and oldest both start at 0, so until the first RecordPosition every offset answers
    // with this centre.
    body.ring[0] = centre;
    body.halfExtents = halfExtents;
    body.entity = entity;
    body.userValue = userValue;
    body.group = group;
    const int32_t handle = m_nextHandle++;
    m_bodies.emplace(handle, body);
    return handle;
}

void CollisionHistoryWorld::RemoveBody(int32_t handle)
{
    m_bodies.erase(handle);
}

void CollisionHistoryWorld::SetGroup(int32_t handle, int32_t group)
{
    const auto it = m_bodies.find(handle);
    if (it != m_bodies.end())
    {
        it->second.group = group;
    }
}

void CollisionHistoryWorld::RecordPosition(int32_t handle, const Vector3& centre, bool keepHistory)
{
    const auto it = m_bodies.find(handle);
    if (it == m_bodies.end())
    {
        return;
    }
    Body& body = it->second;
    // The counter wraps long after any level ends; kept non-negative so the
    // ring index stays in range.
    if (body.frame == INT32_MAX)
    {
        // INT32_MAX % 60 is 7, so the newest position stays in the slot it already has. Older
        // positions are given up, because oldest moves to the same frame.
        body.frame = body.frame % kHistoryLength;
        body.oldest = body.frame;
    }
    body.frame += 1;
    body.ring[static_cast<size_t>(body.frame % kHistoryLength)] = centre;
    if (keepHistory)
    {
        // The ring holds frames frame - 59 to frame. At frame 80 an oldest of 16 moves up to 21;
        // an oldest that is already later stays, so history grows again after a record without
        // keepHistory.
        body.oldest =
            std::min(std::max(body.oldest, body.frame - (kHistoryLength - 1)), body.frame);
    }
    else
    {
        body.oldest = body.frame;
    }
}

Vector3 CollisionHistoryWorld::GetPosition(int32_t handle, int32_t back) const
{
    const auto it = m_bodies.find(handle);
    return it == m_bodies.end() ? Vector3() : it->second.At(back);
}

bool CollisionHistoryWorld::Passes(const Body& body, uint32_t groupMask)
{
    // The range test must come first: a body may keep a group outside the table, and shifting by a
    // negative or too large count is undefined.
    return IsGroup(body.group) && ((groupMask >> body.group) & 1u) != 0;
}

bool CollisionHistoryWorld::BoxOverlaps(const Vector3& centre, const Vector3& halfExtents,
                                        const Vector3& position, const Vector3& bodyHalf)
{
    // Boxes overlap when the centre distance is at most the sum of the half extents on all three
    // axes. Touching counts: centres 3 apart with half widths 1 and 2 overlap.
    return std::fabs(centre.x - position.x) <= halfExtents.x + bodyHalf.x &&
           std::fabs(centre.y - position.y) <= halfExtents.y + bodyHalf.y &&
           std::fabs(centre.z - position.z) <= halfExtents.z + bodyHalf.z;
}

bool CollisionHistoryWorld::Overlaps(const Vector3& centre, const Vector3& halfExtents,
                                     uint32_t groupMask, int32_t back) const
{
    for (const auto& [handle, body] : m_bodies)
    {
        if (Passes(body, groupMask) &&
            BoxOverlaps(centre, halfExtents, body.At(back), body.halfExtents))
        {
            return true;
        }
    }
    return false;
}

void CollisionHistoryWorld::QueryBox(const Vector3& centre, const Vector3& halfExtents,
                                     uint32_t groupMask, std::vector<CollisionHit>& hits,
                                     int32_t back) const
{
    hits.clear();
    for (const auto& [handle, body] : m_bodies)
    {
        if (Passes(body, groupMask) &&
            BoxOverlaps(centre, halfExtents, body.At(back), body.halfExtents))
        {
            hits.push_back({body.entity, body.userValue, 0.0f});
        }
    }
}

void CollisionHistoryWorld::QueryBoxSorted(const Vector3& centre, const Vector3& halfExtents,
                                           uint32_t groupMask, bool forward,
                                           std::vector<CollisionHit>& hits, int32_t back) const
{
    hits.clear();
    for (const auto& [handle, body] : m_bodies)
    {
        const Vector3 position = body.At(back);
        if (Passes(body, groupMask) && BoxOverlaps(centre, halfExtents, position, body.halfExtents))
        {
            // The edge, not the centre, decides the order. Going forward, a body at x 10 with half
            // width 1 (edge 9) comes before one at 9.5 with half width 0.25 (edge 9.25).
            const float contact =
                forward ? position.x - body.halfExtents.x : position.x + body.halfExtents.x;
            hits.push_back({body.entity, body.userValue, contact});
        }
    }
    if (forward)
    {
        // Stable, so that bodies with equal contact x stay in handle order.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const CollisionHit& a, const CollisionHit& b)
                         { return a.contactX < b.contactX; });
    }
    else
    {
        std::stable_sort(hits.begin(), hits.end(),
                         [](const CollisionHit& a, const CollisionHit& b)
                         { return a.contactX > b.contactX; });
    }
}

void CollisionHistoryWorld::QueryBody(int32_t handle, std::vector<CollisionHit>& hits,
                                      int32_t back) const
{
    // Cleared before the lookup, so an unknown handle gives an empty list and not the caller's old
    // hits.
    hits.clear();
    const auto it = m_bodies.find(handle);
    if (it == m_bodies.end())
    {
        return;
    }
    const Body& self = it->second;
    const Vector3 centre = self.At(back);
    for (const auto& [other, body] : m_bodies)
    {
        // Bodies of the same entity never hit each other. The test compares pointers, so two
        // bodies that both have a null entity are skipped as well.
        if (other == handle || body.entity == self.entity ||
            !CollisionGroupsCollide(self.group, body.group))
        {
            continue;
        }
        if (BoxOverlaps(centre, self.halfExtents, body.At(back), body.halfExtents))
        {
            hits.push_back({body.entity, body.userValue, 0.0f});
        }
    }
}

bool CollisionHistoryWorld::BodyOverlapsAny(int32_t handle, int32_t back) const
{
    const auto it = m_bodies.find(handle);
    if (it == m_bodies.end())
    {
        return false;
    }
    const Body& self = it->second;
    const Vector3 centre = self.At(back);
    for (const auto& [other, body] : m_bodies)
    {
        if (other != handle && body.entity != self.entity &&
            CollisionGroupsCollide(self.group, body.group) &&
            BoxOverlaps(centre, self.halfExtents, body.At(back), body.halfExtents))
        {
            return true;
        }
    }
    return false;
}

float CollisionHistoryWorld::LargestOverlapHalfWidth(const Vector3& centre,
                                                     const Vector3& halfExtents, uint32_t groupMask,
                                                     int32_t back) const
{
    // Stays 0 when nothing overlaps, which a caller cannot tell from overlapping a body of zero
    // width.
    float largest = 0.0f;
    for (const auto& [handle, body] : m_bodies)
    {
        if (Passes(body, groupMask) &&
            BoxOverlaps(centre, halfExtents, body.At(back), body.halfExtents))
        {
            largest = std::max(largest, body.halfExtents.x);
        }
    }
    return largest;
}
