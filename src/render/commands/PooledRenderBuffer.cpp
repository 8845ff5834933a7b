/*
 * Queues render commands as owned raw pointers, runs them in order and deletes them. Push takes
 * ownership and appends, Execute walks the list without removing anything, and Clear, which the
 * destructor also calls, frees the commands and readies the buffer for reuse. While the census is
 * active, queueing and running are both reported to it.
 */
#include "render/commands/PooledRenderBuffer.h"

#include <typeinfo>

#include "core/Census.h"

PooledRenderBuffer::PooledRenderBuffer()
{
    m_messages.reserve(kInitialCapacity);
}

PooledRenderBuffer::~PooledRenderBuffer()
{
    Clear();
}

void PooledRenderBuffer::Push(RenderBufferMessage* message)
{
    if (message == nullptr)
    {
        return;
    }
    if (CensusActive())
    {
        CensusCount(CensusCategory::RenderCommand, -1, typeid(*message).name());
    }
    // Owned from here even if the array cannot grow.
    std::unique_ptr<RenderBufferMessage> owned(message);
    m_messages.push_back(message);
    owned.release();
}

void PooledRenderBuffer::Execute(EngineModules& modules)
{
    // Read once, so one run is counted in full or not at all. Commands must not push here while
    // the loop runs, as growth would invalidate its iterators.
    const bool census = CensusActive();
    for (RenderBufferMessage* message : m_messages)
    {
        if (census)
        {
            CensusRun(CensusCategory::RenderCommand, -1, typeid(*message).name());
        }
        message->Execute(modules);
    }
}

void PooledRenderBuffer::Clear()
{
    for (RenderBufferMessage* message : m_messages)
    {
        delete message;
    }
    m_messages.clear();
    m_submitted = false;
}

ObjectId PooledRenderBuffer::PushSpawnVisFXCollisionObjectMessage(ObjectId scene,
                                                                  const Vector3& boxHalfExtents,
                                                                  const Matrix& transform,
                                                                  const Vector3& velocity)
{
    auto box = std::make_unique<VisFXBoxShape>();
    box->SetHalfExtents(boxHalfExtents);
    // The fifth argument selects the overload that takes a shape.
    return PushSpawnVisFXCollisionObjectMessage(scene, std::move(box), transform, velocity,
                                                Vector3{});
}

PooledRenderBuffer* CreateRenderBuffer()
{
    return new PooledRenderBuffer();
}

void DestroyRenderBuffer(PooledRenderBuffer* buffer)
{
    delete buffer;
}

const std::vector<const char*>& RenderCommandNames()
{
#define FJ_RENDER_COMMAND_NAME(Name, SendKind, Call, ...) #Name,
    // Built on the first call. An entry expands to its quoted class name and a comma; table
    // commands precede hand-written ones.
    static const std::vector<const char*> names = {FJ_ALL_RENDER_COMMAND_TABLES(
        FJ_RENDER_COMMAND_NAME) FJ_ALL_HAND_WRITTEN_RENDER_COMMANDS(FJ_RENDER_COMMAND_NAME)};
#undef FJ_RENDER_COMMAND_NAME
    return names;
}
