#pragma once
// The render buffer of one fixed step: the commands it was sent, in send
// order, owned until the buffer is cleared or destroyed. The system modules
// hand one out per step, take it back submitted, and execute it in the next
// render step (SystemModules.h).
//
// Every command class has one send operation, Push<class name>, generated
// from its table line (RenderBufferMessage.h). A spawn operation takes a new
// render object id at send time and returns it, so later commands of the
// same step may address the object. Send operations never fail.
//
// Main thread only.
#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "render/RenderObjectId.h"
#include "render/commands/RenderMessageBlock.h"

class PooledRenderBuffer
{
public:
    static constexpr size_t kInitialCapacity = 200;

    PooledRenderBuffer();
    // Deletes every command unexecuted; what a command owns goes with it.
    ~PooledRenderBuffer();
    PooledRenderBuffer(const PooledRenderBuffer&) = delete;
    PooledRenderBuffer& operator=(const PooledRenderBuffer&) = delete;

    // Appends the command and takes it (null is ignored).
    void Push(RenderBufferMessage* message);
    // Executes every command in send order; they stay in the buffer.
    void Execute(EngineModules& modules);
    // Deletes every command, keeps the capacity, clears the submitted flag.
    void Clear();
    void MarkSubmitted() { m_submitted = true; }
    bool IsSubmitted() const { return m_submitted; }
    // An id for something that is not spawned by a command (a preload batch).
    ObjectId AllocateObjectId() { return AllocateRenderObjectId(); }

    size_t GetMessageCount() const { return m_messages.size(); }
    size_t GetCapacity() const { return m_messages.capacity(); }
    RenderBufferMessage* GetMessage(size_t index) const { return m_messages[index]; }

    // The send operations of every table.
    FJ_ALL_RENDER_COMMAND_TABLES(FJ_DEFINE_SEND_OPERATION)

    // Builds the command from the arguments (with a spawn's new id in its
    // place) in a pool block and appends it; returns the id of a spawn.
    template <class Command, class... Args> auto Send(Args&&... args)
    {
        static_assert(sizeof(Command) <= kRenderMessageBlockSize &&
                          alignof(Command) <= MemoryPool::kBlockAlignment,
                      "a command must fit a message block: add its table to RenderMessageBlock.h");
        constexpr int kIndex = Command::kIdIndex;
        if constexpr (kIndex == kNoId)
        {
            Push(new Command(std::forward<Args>(args)...));
        }
        else
        {
            constexpr size_t kBefore =
                static_cast<size_t>(kIndex >= kOneOffBase ? kIndex - kOneOffBase : kIndex);
            static_assert(kBefore <= sizeof...(Args), "the id's place lies past the arguments");
            const ObjectId id = AllocateRenderObjectId();
            Push(ConstructWithId<Command>(id, std::forward_as_tuple(std::forward<Args>(args)...),
                                          std::make_index_sequence<kBefore>(),
                                          std::make_index_sequence<sizeof...(Args) - kBefore>()));
            if constexpr (kIndex < kOneOffBase)
            {
                return id;
            }
        }
    }

    // Send operations whose arguments differ from their payload.
    // The perspective flag comes before the field of view (degrees).
    void PushSetCameraParametersMessage(ObjectId scene, ObjectId camera, bool perspective,
                                        float fieldOfViewDegrees, float nearZ, float farZ,
                                        float skew)
    {
        Send<SetCameraParametersMessage>(scene, camera, fieldOfViewDegrees, perspective, nearZ,
                                         farZ, skew);
    }

    // Without a scene handle: the UI pass's clear colour.
    void PushSetClearColorMessage(const Color& color)
    {
        PushSetClearColorMessage(ObjectId(), color);
    }
    void PushSetClearColorMessage(ObjectId scene, const Color& color)
    {
        Send<SetClearColorMessage>(scene, color);
    }
    // Without a scene handle: every element of the UI and every cue.
    void PushClearAllMessage() { PushClearAllMessage(ObjectId()); }
    void PushClearAllMessage(ObjectId scene) { Send<ClearAllMessage>(scene); }

    // Filename id 0 sends nothing.
    void PushPreloadResourceMessage(ObjectId batch, uint32_t filenameId, int32_t resourceType)
    {
        if (filenameId != 0)
        {
            Send<PreloadResourceMessage>(batch, filenameId, static_cast<uint32_t>(resourceType));
        }
    }
    void PushUnloadResourceMessage(uint32_t filenameId)
    {
        if (filenameId != 0)
        {
            Send<UnloadResourceMessage>(filenameId);
        }
    }

    // The plain and the one-off spawn differ only in the one-off flag.
    ObjectId PushSpawnSpriteMessage(ObjectId scene, uint32_t spriteId, const Matrix& transform,
                                    const Color& color)
    {
        return Send<SpawnSpriteMessage>(scene, spriteId, transform, color, 0u);
    }
    ObjectId PushSpawnOneOffSpriteMessage(ObjectId scene, uint32_t spriteId,
                                          const Matrix& transform, const Color& color)
    {
        return Send<SpawnSpriteMessage>(scene, spriteId, transform, color, 1u);
    }

    // The plain and the one-off spawn differ only in the one-off flag.
    ObjectId PushSpawnPuppetMessage(ObjectId scene, uint32_t puppetId, const Matrix& transform,
                                    const Color& tint, const Color& interpolation,
                                    float selfIllumination, uint32_t drawFlags)
    {
        return Send<SpawnPuppetMessage>(scene, puppetId, transform, tint, interpolation,
                                        selfIllumination, 0u, drawFlags);
    }
    ObjectId PushSpawnOneOffPuppetMessage(ObjectId scene, uint32_t puppetId,
                                          const Matrix& transform, const Color& tint,
                                          const Color& interpolation, float selfIllumination,
                                          uint32_t drawFlags)
    {
        return Send<SpawnPuppetMessage>(scene, puppetId, transform, tint, interpolation,
                                        selfIllumination, 1u, drawFlags);
    }

    // The buffer is the command's until the scene takes it; a null buffer
    // spawns nothing but still takes an id.
    ObjectId PushSpawnDrawBufferMessage(ObjectId scene, std::unique_ptr<DrawBuffer> buffer,
                                        const Matrix& world, uint32_t drawFlags)
    {
        return Send<SpawnDrawBufferMessage>(scene, std::move(buffer), world, drawFlags);
    }
    // The size and edge fraction come before the marked position.
    ObjectId PushSpawnIndicator3DMessage(ObjectId scene, uint32_t firstTexture,
                                         uint32_t secondTexture, float size, float edgeFraction,
                                         const Vector3& position, const Color& color)
    {
        return Send<SpawnIndicator3DMessage>(scene, firstTexture, secondTexture, position, size,
                                             edgeFraction, color);
    }

    // The shape is the command's until the scene takes it.
    ObjectId PushSpawnVisFXCollisionObjectMessage(ObjectId scene,
                                                  std::unique_ptr<VisFXCollisionShape> shape,
                                                  const Matrix& world, const Vector3& velocity,
                                                  const Vector3& extra)
    {
        return Send<SpawnVisFXCollisionObjectMessage>(scene, std::move(shape), world, velocity,
                                                      extra);
    }

private:
    template <class Command, class Tuple, size_t... Before, size_t... After>
    static Command* ConstructWithId(ObjectId id, Tuple&& args, std::index_sequence<Before...>,
                                    std::index_sequence<After...>)
    {
        return new Command(std::get<Before>(std::move(args))..., id,
                           std::get<sizeof...(Before) + After>(std::move(args))...);
    }

    std::vector<RenderBufferMessage*> m_messages;
    bool m_submitted = false;
};

// The buffer life of the system modules.
PooledRenderBuffer* CreateRenderBuffer();
void DestroyRenderBuffer(PooledRenderBuffer* buffer);
