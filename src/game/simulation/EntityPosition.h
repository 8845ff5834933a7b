#pragma once
// An entity's position in the network form: relative to the chunk its body
// stands on when it has a body, else as a world position (see
// WriteEntityPositionFields).
#include <cstdint>

#include "core/Vector.h"
#include "game/simulation/ids/NetQuantization.h"

class BitStreamReader;
class BitStreamWriter;
class Entity;
class EntityTemplate;
class PhysicsBodyChunk;
struct SimulationContext;

void WriteEntityPosition(BitStreamWriter& writer, const Entity& entity);
// The same with the entity's body (its physics extension as a chunk holder,
// null for none) already at hand.
void WriteEntityPosition(BitStreamWriter& writer, const Entity& entity,
                         const PhysicsBodyChunk* body);
// The chunk the entity's body stands on (-1 for none) and the origin x of
// the chunk its position is sent against (0 for none, and for a chunk the
// level does not have, like the simulation's answer).
void GetEntityChunk(const Entity& entity, const PhysicsBodyChunk* body, int32_t& chunk,
                    float& chunkX);
// The position as the numbers its fields carry (NetQuantization.h): the
// chunk and x relative to its origin, else x alone; then y and z.
QuantizedEntityPosition QuantizeEntityPosition(const Entity& entity, const PhysicsBodyChunk* body);
// For an entity of `entityTemplate`: the position with x still relative to
// the chunk, and the chunk index (-1 when none); ChunkToWorld makes it a
// world position.
void ReadEntityPosition(BitStreamReader& reader, const EntityTemplate& entityTemplate,
                        const SimulationContext* context, Vector3& position, int32_t& chunk);
