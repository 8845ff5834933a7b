// The device-independent half, driven through the device that implements it
// so that what reaches the device is checked too.
#include "render/RenderInterfaceBase.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"

namespace
{

using gpu::Op;
using rendertest::DeviceFixture;

TEST(RenderInterfaceBaseTest, TheScissorStackClipsEachPushToTheOneBelow)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    device.ResetScissorStack(0, 0, 100, 50);
    // Backend arguments are edges, not sizes: the right edge is min(10 + 200, 100) = 100 and the
    // bottom is min(20 + 10, 50) = 30.
    device.PushScissor(10, 20, 200, 10);
    // Clipping to the entry below gives right 100 and bottom 10, left of 500 and above 20. Both
    // sizes come out negative and are applied as 0, hence 500, 20, 500, 20.
    device.PushScissor(500, 0, 10, 10); // outside: width 0 applied
    device.PopScissor();
    device.PopScissor();
    device.PopScissor(); // the bottom stays and is not applied again

    const std::vector<gpu::Call> calls = f.backend.CallsOf(Op::SetScissors);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{0, 0, 100, 50}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{10, 20, 100, 30}));
    EXPECT_EQ(calls[2].args, (std::vector<double>{500, 20, 500, 20}));
    EXPECT_EQ(calls[3].args, (std::vector<double>{10, 20, 100, 30}));
    EXPECT_EQ(calls[4].args, (std::vector<double>{0, 0, 100, 50}));
    ASSERT_EQ(device.GetScissorStack().size(), 1u);

    device.ResetScissorStack(0, 0, 10, 10);
    device.PushScissor(500, 0, 10, 10);
    // The right edge is min(510, 10) = 10, so the stored width is 10 - 500 = -490.
    EXPECT_EQ(device.GetScissorStack().back(), (ScissorRect{500, 0, -490, 10}))
        << "the stack keeps the negative width; only the applied one is clamped";
}

TEST(RenderInterfaceBaseTest, PushOnAnEmptyStackStartsIt)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    device.PushScissor(1, 2, 3, 4);
    ASSERT_EQ(device.GetScissorStack().size(), 1u);
    // With nothing below to clip against, the rectangle passes unchanged and reaches the backend
    // as edges: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(f.backend.CallsOf(Op::SetScissors).back().args, (std::vector<double>{1, 2, 4, 6}));
}

TEST(RenderInterfaceBaseTest, WidthAndHeightFollowTheSelectedDesktopMode)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    device.SetOutputSize(1000, 500);
    EXPECT_EQ(device.GetWidth(), 1000);
    device.SelectViewMode(5); // 1280 x 720 desktop
    EXPECT_EQ(device.GetWidth(), 1280);
    EXPECT_EQ(device.GetHeight(), 720);
    device.SelectViewMode(1); // desktop at desktop size: width 0
    EXPECT_EQ(device.GetWidth(), 1000);
    device.SelectViewMode(0);
    EXPECT_EQ(device.GetHeight(), 500);
    // An index outside the list falls back to the output size, as the windowed preset does.
    device.SelectViewMode(99);
    EXPECT_EQ(device.GetWidth(), 1000);

    int32_t width = 0;
    int32_t height = 0;
    // The window's own size is independent of SetOutputSize, so it is still 1280 by 720 after the
    // output was set to 1000 by 500.
    device.GetWindowSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
}

} // namespace
