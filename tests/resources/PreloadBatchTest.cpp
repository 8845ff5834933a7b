/*
 * Checks the progress a preload batch reports while part of it is still waiting. One of three
 * resources is Ready, so Update returns false and the newest event carries 33, the whole part of
 * 100 / 3.
 */
#include "resources/PreloadBatch.h"

#include <gtest/gtest.h>

#include "FakeResource.h"

namespace restest
{
namespace
{

using PreloadBatchState = ResourceLoadState;

TEST(PreloadBatchTest, PercentagesTruncate)
{
    FakeResource a(ResourceType::Texture, nullptr, 1, 0);
    FakeResource b(ResourceType::Texture, nullptr, 2, 0);
    FakeResource c(ResourceType::Texture, nullptr, 3, 0);
    a.SetLoadState(PreloadBatchState::Ready);
    b.SetLoadState(PreloadBatchState::Queued);
    c.SetLoadState(PreloadBatchState::Queued);
    PreloadBatch batch(ObjectId(1));
    batch.Add(&a);
    batch.Add(&b);
    batch.Add(&c);
    RenderThreadEventList events;
    EXPECT_FALSE(batch.Update(events));
    // The cast is unchecked, so the last event must be a progress event.
    EXPECT_EQ(static_cast<RenderThreadPreloadProgressEvent*>(events.back().get())->percent, 33);
}

} // namespace
} // namespace restest
