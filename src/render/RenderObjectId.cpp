#include "render/RenderObjectId.h"

namespace
{

uint32_t g_renderObjectIdCounter = 1;

constexpr uint32_t kIdMask = 0x7FFFFFFFu;

} // namespace

ObjectId AllocateRenderObjectId()
{
    // 0 names nothing: a spawn under it could never be addressed again, so
    // when the low bits come round to 0 the counter steps past it.
    if ((g_renderObjectIdCounter & kIdMask) == 0)
    {
        ++g_renderObjectIdCounter;
    }
    const uint32_t id = g_renderObjectIdCounter & kIdMask;
    ++g_renderObjectIdCounter;
    return ObjectId(id);
}

void NoteRenderObjectIdRead(uint32_t value)
{
    // A value of all ones would wrap the counter back to 0 and let ids that
    // are in use be handed out again; such an id is left alone.
    if (value >= g_renderObjectIdCounter && value != 0xFFFFFFFFu)
    {
        g_renderObjectIdCounter = value + 1;
    }
}

uint32_t GetRenderObjectIdCounter()
{
    return g_renderObjectIdCounter;
}

void SetRenderObjectIdCounterForTesting(uint32_t counter)
{
    g_renderObjectIdCounter = counter;
}
