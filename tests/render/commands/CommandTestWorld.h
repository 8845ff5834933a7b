#pragma once
// The render side the command tests run against: a renderer context on the
// recording backend (UIWorld) whose engine modules also reach a recording
// sound manager, with one 3D scene element under kScene, and a command buffer
// to send into. Run executes what was sent, as a render step would, and
// clears the buffer.
#include <memory>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "render/RenderObjectId.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/scene/RenderScene.h"
#include "render/ui/RenderThread.h"
#include "support/RecordingSoundManager.h"

namespace commandtest
{

inline constexpr ObjectId kScene{0x51u};
inline constexpr ObjectId kMissingScene{0x52u};

struct CommandTestWorld
{
    CommandTestWorld()
    {
        // The scene ids are fixed here rather than taken from the process-wide
        // allocator every spawn sent below draws from. Wherever earlier tests
        // left the allocator, it is moved past them, as past an id read from
        // a file, so that no spawn of the test lands on the scene.
        NoteRenderObjectIdRead(kMissingScene.GetValue());
        world.engine.renderThread = world.thread.get();
        world.engine.soundManager = &sound;
        world.thread->Spawn3DScene(kScene, Matrix::Identity, 100.0f, 100.0f, 0,
                                   Color{1.0f, 1.0f, 1.0f, 1.0f});
    }

    RenderScene& Scene()
    {
        RenderScene* scene = world.thread->FindScene(kScene);
        EXPECT_NE(scene, nullptr);
        return *scene;
    }
    EngineModules& Engine() { return world.engine; }
    RenderModules& Modules() { return *world.modules; }

    void Run()
    {
        buffer.Execute(world.engine);
        buffer.Clear();
    }

    fjtest::RecordingSoundManager sound;
    uitest::UIWorld world;
    PooledRenderBuffer buffer;
};

} // namespace commandtest
