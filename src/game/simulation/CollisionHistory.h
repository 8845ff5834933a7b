#pragma once
// The hit-test world of a simulation: every body that attacks can hit is an
// axis-aligned box with a collision group, and its centre is recorded once a
// step in a ring of the last 60 steps, so that an attack a client started is
// tested against where the bodies were when that client saw them.
//
// Two constant tables decide who meets whom: which collision groups collide
// (groups 0-22), and which groups an attack of each side (0-3) can hit. A
// group or side outside those ranges collides with and hits nothing.
// Handles start at 100 and are never reused within a world. Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/Vector.h"

class Entity;

constexpr int32_t kCollisionGroupCount = 23;
constexpr int32_t kAttackSideCount = 4;

// False for a group outside 0..22.
bool CollisionGroupsCollide(int32_t a, int32_t b);
// 0 for a group outside 0..22.
uint32_t GetCollisionGroupMask(int32_t group);
// The mask of the groups that collide with `group` either way.
uint32_t GetCollidingGroupsMask(int32_t group);
// 0 for a side outside 0..3.
uint32_t GetAttackHitMask(int32_t side);

struct CollisionHit
{
    Entity* entity = nullptr;
    int32_t userValue = 0;
    float contactX = 0.0f;
};

class CollisionHistoryWorld
{
public:
    static constexpr int32_t kHistoryLength = 60;
    static constexpr int32_t kFirstHandle = 100;

    // A body whose ring holds only `centre`. A group outside 0..22 is kept
    // and collides with nothing.
    int32_t AddBody(const Vector3& centre, const Vector3& halfExtents, int32_t group,
                    Entity* entity, int32_t userValue);
    void RemoveBody(int32_t handle);
    void SetGroup(int32_t handle, int32_t group);
    // keepHistory keeps the last 60 positions valid; without it only the
    // newest answers, whatever the step offset.
    void RecordPosition(int32_t handle, const Vector3& centre, bool keepHistory);
    bool HasBody(int32_t handle) const { return m_bodies.count(handle) != 0; }
    int32_t GetBodyCount() const { return static_cast<int32_t>(m_bodies.size()); }
    // Where the body was `back` steps ago (0 or negative); zero for a handle
    // it does not hold.
    Vector3 GetPosition(int32_t handle, int32_t back) const;

    // Every query walks the bodies in handle order and clears its output.
    bool Overlaps(const Vector3& centre, const Vector3& halfExtents, uint32_t groupMask,
                  int32_t back) const;
    void QueryBox(const Vector3& centre, const Vector3& halfExtents, uint32_t groupMask,
                  std::vector<CollisionHit>& hits, int32_t back) const;
    // Contact x is the body's near edge in the sweep's direction; the hits
    // come nearest first.
    void QueryBoxSorted(const Vector3& centre, const Vector3& halfExtents, uint32_t groupMask,
                        bool forward, std::vector<CollisionHit>& hits, int32_t back) const;
    void QueryBody(int32_t handle, std::vector<CollisionHit>& hits, int32_t back) const;
    bool BodyOverlapsAny(int32_t handle, int32_t back) const;
    float LargestOverlapHalfWidth(const Vector3& centre, const Vector3& halfExtents,
                                  uint32_t groupMask, int32_t back) const;

private:
    struct Body
    {
        int32_t frame = 0;
        int32_t oldest = 0;
        std::array<Vector3, kHistoryLength> ring{};
        Vector3 halfExtents;
        Entity* entity = nullptr;
        int32_t userValue = 0;
        int32_t group = 0;

        Vector3 At(int32_t back) const;
    };

    static bool Passes(const Body& body, uint32_t groupMask);
    static bool BoxOverlaps(const Vector3& centre, const Vector3& halfExtents,
                            const Vector3& position, const Vector3& bodyHalf);

    std::map<int32_t, Body> m_bodies;
    int32_t m_nextHandle = kFirstHandle;
};
