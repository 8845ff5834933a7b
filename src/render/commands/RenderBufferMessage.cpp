#include "render/commands/RenderBufferMessage.h"

#include "core/MemoryPool.h"
#include "render/commands/RenderMessageBlock.h"
#include "render/ui/RenderThread.h"

namespace
{
constexpr int kBlocksPerChunk = 10000;
}

MemoryPool& RenderMessagePool()
{
    // Made on first use rather than during static initialisation, so a
    // command sent from another static's constructor still finds it.
    static MemoryPool pool(static_cast<int>(kRenderMessageBlockSize), kBlocksPerChunk,
                           "Render Buffer Messages", false);
    return pool;
}

void* RenderBufferMessage::operator new(size_t /*size*/)
{
    return RenderMessagePool().Alloc();
}

void RenderBufferMessage::operator delete(void* block)
{
    RenderMessagePool().Free(block);
}

RenderScene* FindCommandScene(EngineModules& modules, ObjectId sceneHandle)
{
    if (modules.renderThread == nullptr || !sceneHandle.IsValid())
    {
        return nullptr;
    }
    return modules.renderThread->FindScene(sceneHandle);
}
