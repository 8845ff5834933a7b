/*
 * Shifts a chunk-relative position into world space along x only, tolerating a null world.
 */
#include "game/objects/SimulationContext.h"

Vector3 ChunkToWorld(const EntityWorld* world, const Vector3& local, int32_t chunk)
{
    float x = 0.0f;
    if (world == nullptr || !world->GetChunkX(chunk, x))
    {
        return local;
    }
    return {local.x + x, local.y, local.z};
}
