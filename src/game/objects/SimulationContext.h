#pragma once
// The shared context that every entity of one simulation points to, and the
// services the entity model asks of the simulation that runs it.
//
// The simulation owns the context and outlives every entity that points to
// it. Main thread only.
#include <cstdint>

#include "core/Rng.h"
#include "core/Vector.h"

class GlobalSettingsTemplate;
class ITemplateLoader;
class RumbleMixer;
class Simulation;
class b2Body;
class b2World;

namespace Verlet
{
class Actuator;
}

// What entities and the entity manager need to know of the session and the
// level without reaching up into the simulation: the simulation implements
// it, tests use a small fake.
class EntityWorld
{
public:
    static constexpr uint8_t kNoClientId = 255;

    virtual ~EntityWorld() = default;
    // True on the host, and always in local play.
    virtual bool IsHost() const = 0;
    // The local peer's client id: 0 on the host, kNoClientId while none is
    // assigned.
    virtual uint8_t GetLocalClientId() const = 0;
    // Chunk n's x origin; false, with x untouched, when there is no such
    // chunk (as for -1).
    virtual bool GetChunkX(int32_t chunk, float& x) const = 0;
};

// A position relative to chunk n made a world position: the chunk's x origin
// added, or the position unchanged when there is no such chunk.
Vector3 ChunkToWorld(const EntityWorld* world, const Vector3& local, int32_t chunk);

struct SimulationContext
{
    // The random source of every entity, extension and state; not
    // synchronised between peers.
    Rng rng{0};
    Simulation* simulation = nullptr;
    ITemplateLoader* templateLoader = nullptr;
    const GlobalSettingsTemplate* globalSettings = nullptr;
    EntityWorld* world = nullptr;
    // The simulation's rumble mixer, shared by every event player.
    RumbleMixer* sharedRumble = nullptr;
    // The simulation's physics, for what builds bodies of its own in it (the
    // ragdolls): the Box2D world, its static ground body, and the actuators
    // that move physics puppets' particles (the Verlet gravity; the second
    // slot stays empty). Null without a simulation; the simulation keeps all
    // of them alive until every entity is gone.
    b2World* physicsWorld = nullptr;
    b2Body* groundBody = nullptr;
    Verlet::Actuator* particleGravity = nullptr;
    Verlet::Actuator* particleActuator2 = nullptr;
};
