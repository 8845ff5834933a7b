#pragma once
// A recording render buffer that also keeps the draw buffers it is handed,
// in the recorded spawn command, so that tests of scenery can look at the
// elements. Kept apart from RecordingRenderBuffer.h because owning a draw
// buffer needs the render scene library: a test that includes this header
// links fj_render_scene (through the game libraries).
#include <memory>
#include <utility>

#include "render/scene/DrawBuffer.h"
#include "support/RecordingRenderBuffer.h"

namespace fjtest
{

class SceneryRecordingBuffer : public RecordingRenderBuffer
{
public:
    ObjectId PushSpawnDrawBufferMessage(ObjectId scene, std::unique_ptr<DrawBuffer> buffer,
                                        const Matrix& world, uint32_t drawFlags) override
    {
        const ObjectId id =
            RecordingRenderBuffer::PushSpawnDrawBufferMessage(scene, nullptr, world, drawFlags);
        RecordedCommand& c = LastCommand();
        c.ints[1] = buffer ? static_cast<uint32_t>(buffer->GetElements().size()) : 0u;
        c.drawBuffer = std::shared_ptr<const DrawBuffer>(std::move(buffer));
        return id;
    }
};

} // namespace fjtest
