/*
 * Checks the preload percentage and the type that each of two render thread events reports.
 */
#include "render/RenderThreadEvent.h"

#include <gtest/gtest.h>

namespace
{

TEST(RenderThreadEventTest, PreloadPercent)
{
    // The arguments are the total and what is left: 3 with 2 left gives 33, and a total of 0 or
    // less gives 100.
    EXPECT_EQ(ComputePreloadPercent(0, 0), 100);
    EXPECT_EQ(ComputePreloadPercent(3, 2), 33);
    EXPECT_EQ(ComputePreloadPercent(3, 0), 100);
    EXPECT_EQ(ComputePreloadPercent(4, 4), 0);
    EXPECT_EQ(ComputePreloadPercent(-2, 1), 100);

    const RenderThreadPreloadProgressEvent progress(33, ObjectId(9));
    EXPECT_EQ(progress.GetType(), RenderThreadEvent::kPreloadProgress);
    EXPECT_EQ(RenderThreadAspectRatioChangedEvent(1.5f).GetType(),
              RenderThreadEvent::kAspectRatioChanged);
}

} // namespace
