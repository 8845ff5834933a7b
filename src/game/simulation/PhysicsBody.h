#pragma once
// What the simulation reads of an entity's physics (extension type 2) without
// knowing the physics extension itself, which the character code builds on
// top of the simulation: the size of the body, from its template, and the
// chunk the body stands on, from the extension. PhysicsExtensionTemplate and
// PhysicsExtension implement these.
#include <cstdint>

#include "core/Vector.h"

class Entity;

class PhysicsBodyShape
{
public:
    virtual ~PhysicsBodyShape() = default;
    // Half the body's extent along x.
    virtual float GetHalfWidth() const = 0;
    // From the entity's z up.
    virtual float GetBodyHeight() const = 0;
};

class PhysicsBodyChunk
{
public:
    virtual ~PhysicsBodyChunk() = default;
    // The index of the destination chunk the body stands on, -1 for none.
    virtual int32_t GetCurrentChunk() const = 0;
};

// The body state that the entity manager's physics step reads and moves.
struct PhysicsBodyState
{
    static constexpr uint8_t kContactRight = 1; // stopped while moving right
    static constexpr uint8_t kContactLeft = 2;  // stopped while moving left
    static constexpr uint8_t kContactPushedRight = 4;
    static constexpr uint8_t kContactPushedLeft = 8;

    // Where the body goes this step; written back to the entity when the
    // floor contact is resolved.
    Vector3 position;
    Vector3 velocity;
    float minX = 0.0f;
    float maxX = 0.0f;
    // 0 freezes the body and makes it count as grounded.
    float motionFactor = 1.0f;
    bool enabled = true;
    int32_t collisionGroup = 1;
    uint8_t contactFlags = 0;
};

// The step of one body, in the order the entity manager runs it: camera edge,
// Integrate, the per-lane overlap pass (ClearContactFlags, pushes, the floor
// move, UpdateBounds), then ResolveFloorContact. The physics extension
// implements it.
class PhysicsBodyStep
{
public:
    // Camera edges: 0 inside, 1 at the left edge, 2 at the right edge.
    static constexpr int32_t kEdgeNone = 0;
    static constexpr int32_t kEdgeLeft = 1;
    static constexpr int32_t kEdgeRight = 2;

    virtual ~PhysicsBodyStep() = default;
    virtual Entity* GetBodyEntity() const = 0;
    // The state, for whoever changes it outside the step: a sleeping body
    // wakes.
    virtual PhysicsBodyState& GetBodyState() = 0;
    // The same state for the step itself and for reading, leaving the body
    // as it is: what the step does to it, the step's rest count sees.
    virtual PhysicsBodyState& GetStepState() = 0;
    virtual const PhysicsBodyState& GetStepState() const = 0;
    virtual float GetBodyHalfWidth() const = 0;
    virtual float GetBodyHeightValue() const = 0;
    virtual bool KeepsInsideCameraView() const = 0;
    virtual bool KeepsInsideCameraLimits() const = 0;
    virtual void SetCameraEdge(int32_t edge) = 0;
    virtual void Integrate() = 0;
    virtual void ClearContactFlags() = 0;
    virtual bool AvoidsFloorGaps() const = 0;
    virtual void UpdateBounds() = 0;
    virtual void ResolveFloorContact() = 0;
    // Whether the body sleeps through this step (camera edge already set):
    // it rests, pushes nobody, and nothing that could move it has changed
    // since it fell asleep. The step then passes it by entirely.
    virtual bool SleepsThisStep() = 0;
    // The body's lane for the overlap pass.
    virtual int32_t GetBodyLane() const = 0;
    // The normal of the floor it last stood on.
    virtual Vector3 GetBodyFloorNormal() const = 0;
    // Radians per second (spawned drops spin).
    virtual void SetBodyAngularSpeed(float speed) = 0;
};

// The shape of the entity's body: null when its template has no physics
// extension template (or one that gives no shape).
const PhysicsBodyShape* GetBodyShape(const Entity& entity);
// True when the entity's template has a physics extension template.
bool HasBody(const Entity& entity);
