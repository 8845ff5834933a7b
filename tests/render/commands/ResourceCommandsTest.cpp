/*
 * Checks the resource commands through the whole round trip between the game side and the render
 * side. A test fills the buffer it gets from SystemModules, submits it, lets RenderStep execute it
 * and then takes the events that came back. Preload progress is reported in such events, which
 * name their batch by id.
 */
#include "render/commands/ResourceCommands.h"

#include <memory>

#include <gtest/gtest.h>

#include "render/commands/SystemModules.h"
#include "support/RecordingSoundManager.h"

namespace
{

class ResourceCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        modules = SystemModules::Create(60, nullptr, nullptr,
                                        std::make_unique<fjtest::RecordingSoundManager>());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without checking it.
        ASSERT_NE(modules, nullptr);
    }

    std::unique_ptr<SystemModules> modules;
};

TEST_F(ResourceCommandsTest, AnEmptyBatchReportsCompleteToTheGameSide)
{
    PooledRenderBuffer* buffer = modules->GetRenderBuffer();
    // The pop is sent before the push, and the stack level must still read 0 after both.
    buffer->PushPopResourceStackMessage();
    buffer->PushPushResourceStackMessage();
    const ObjectId batch = buffer->AllocateObjectId();
    // The count is taken after the stack commands, so it measures only the two calls with file id
    // 0.
    const size_t before = buffer->GetMessageCount();
    buffer->PushPreloadResourceMessage(batch, 0u, 1);
    buffer->PushUnloadResourceMessage(0u);
    EXPECT_EQ(buffer->GetMessageCount(), before) << "file id 0 sends nothing";
    // The batch ends without a single file in it. It is reported at 100 percent at once and is
    // then no longer found.
    buffer->PushEndPreloadBatchMessage(batch);
    modules->SubmitRenderBuffer(buffer, 1.0f / 60.0f);
    modules->RenderStep();

    RenderThreadEventList events;
    modules->TakeEvents(events);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0]->GetType(), RenderThreadEvent::kPreloadProgress);
    const auto& progress = static_cast<const RenderThreadPreloadProgressEvent&>(*events[0]);
    EXPECT_EQ(progress.percent, 100);
    EXPECT_EQ(progress.batchId, batch);
    EXPECT_EQ(modules->GetResourceManager().FindPreloadBatch(batch), nullptr);
    EXPECT_EQ(modules->GetResourceManager().GetCurrentStackLevel(), 0);

    // The list still holds the first event when it is passed in again. It must come back empty, so
    // TakeEvents replaces the contents and does not add to them.
    modules->TakeEvents(events);
    EXPECT_TRUE(events.empty());
}

TEST_F(ResourceCommandsTest, APreloadQueuesTheFileUnderItsBatch)
{
    PooledRenderBuffer* buffer = modules->GetRenderBuffer();
    const ObjectId batch = buffer->AllocateObjectId();
    buffer->PushPreloadResourceMessage(batch, 0x4242u, 1);
    // The same file is asked for twice, and the cache holds it under its file id.
    buffer->PushPreloadResourceMessage(batch, 0x4242u, 1);
    modules->SubmitRenderBuffer(buffer, 0.0f);
    modules->RenderStep();
    EXPECT_EQ(modules->GetResourceManager().GetCache().count(0x4242u), 1u);
    RenderThreadEventList events;
    modules->TakeEvents(events);
    // The batch is not ended here, so the test does not count on a progress event. One that does
    // arrive must name this batch.
    for (const auto& event : events)
    {
        if (event->GetType() == RenderThreadEvent::kPreloadProgress)
        {
            EXPECT_EQ(static_cast<const RenderThreadPreloadProgressEvent&>(*event).batchId, batch);
        }
    }
}

} // namespace
