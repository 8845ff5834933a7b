/*
 * Hands out fixed-size blocks for event records from one shared pool and takes them back.
 */
#include "game/objects/EntityEvent.h"

namespace
{
constexpr int kEventsPerChunk = 200;
} // namespace

MemoryPool& GetEntityEventPool()
{
    static MemoryPool pool(static_cast<int>(kEntityEventBlockSize), kEventsPerChunk,
                           "Entity Messages", false);
    return pool;
}

void* AllocEntityEvent(size_t size)
{
    if (size > kEntityEventBlockSize)
    {
        return nullptr;
    }
    return GetEntityEventPool().Alloc();
}

void FreeEntityEvent(EntityEvent* event)
{
    if (event == nullptr)
    {
        return;
    }
    // The virtual destructor also destroys a hit's damage list before its block is reused.
    event->~EntityEvent();
    GetEntityEventPool().Free(event);
}
