#pragma once
// What the simulation reads of an entity's physics (extension type 2) without
// knowing the physics extension itself, which the character code builds on
// top of the simulation: the size of the body, from its template, and the
// chunk the body stands on, from the extension. PhysicsExtensionTemplate and
// PhysicsExtension implement these.
#include <cstdint>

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

// The shape of the entity's body: null when its template has no physics
// extension template (or one that gives no shape).
const PhysicsBodyShape* GetBodyShape(const Entity& entity);
// True when the entity's template has a physics extension template.
bool HasBody(const Entity& entity);
