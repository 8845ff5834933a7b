/*
 * Converts an entity's position to quantized network fields and back: writing looks up the body's
 * chunk and origin before quantizing, while reading leaves x chunk-relative for the caller to
 * convert.
 */
#include "game/simulation/EntityPosition.h"

#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/ids/NetQuantization.h"

void WriteEntityPosition(BitStreamWriter& writer, const Entity& entity)
{
    WriteEntityPosition(
        writer, entity,
        dynamic_cast<const PhysicsBodyChunk*>(entity.GetExtension(ExtensionType::Physics)));
}

void WriteEntityPosition(BitStreamWriter& writer, const Entity& entity,
                         const PhysicsBodyChunk* body)
{
    WriteEntityPositionFields(writer, QuantizeEntityPosition(entity, body));
}

void GetEntityChunk(const Entity& entity, const PhysicsBodyChunk* body, int32_t& chunk,
                    float& chunkX)
{
    chunk = body != nullptr ? body->GetCurrentChunk() : -1;
    chunkX = 0.0f;
    if (chunk >= 0)
    {
        const SimulationContext* context = entity.GetSimulationContext();
        const EntityWorld* world = context != nullptr ? context->world : nullptr;
        // A failed lookup clears only the origin: chunk 7 in a level without it stays 7, and x is
        // quantized against 0.
        if (world == nullptr || !world->GetChunkX(NetChunkIndex(chunk), chunkX))
        {
            chunkX = 0.0f;
        }
    }
}

QuantizedEntityPosition QuantizeEntityPosition(const Entity& entity, const PhysicsBodyChunk* body)
{
    int32_t chunk = -1;
    float chunkX = 0.0f;
    GetEntityChunk(entity, body, chunk, chunkX);
    // HasBody is passed separately because a chunk of -1 can also mean a body standing on nothing.
    return QuantizeEntityPosition(HasBody(entity), chunk, entity.GetPosition(), chunkX);
}

void ReadEntityPosition(BitStreamReader& reader, const EntityTemplate& entityTemplate,
                        const SimulationContext* /*context*/, Vector3& position, int32_t& chunk)
{
    // Decided from the template, since the entity may not exist yet; it must match the writer's
    // HasBody, or later fields are read from the wrong bits.
    const bool hasBody = entityTemplate.GetExtensionTemplate(ExtensionType::Physics) != nullptr;
    ReadEntityPositionFields(reader, hasBody, position, chunk);
}
