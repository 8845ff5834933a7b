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
    const bool hasBody = HasBody(entity);
    const int32_t chunk = body != nullptr ? body->GetCurrentChunk() : -1;
    float chunkX = 0.0f;
    if (chunk >= 0)
    {
        const SimulationContext* context = entity.GetSimulationContext();
        const EntityWorld* world = context != nullptr ? context->world : nullptr;
        // The origin of the chunk the position is sent against; a chunk the
        // level does not have counts as at 0, like the simulation's answer.
        if (world == nullptr || !world->GetChunkX(NetChunkIndex(chunk), chunkX))
        {
            chunkX = 0.0f;
        }
    }
    WriteEntityPositionFields(writer, hasBody, chunk, entity.GetPosition(), chunkX);
}

void ReadEntityPosition(BitStreamReader& reader, const EntityTemplate& entityTemplate,
                        const SimulationContext* /*context*/, Vector3& position, int32_t& chunk)
{
    const bool hasBody = entityTemplate.GetExtensionTemplate(ExtensionType::Physics) != nullptr;
    ReadEntityPositionFields(reader, hasBody, position, chunk);
}
