/*
 * Checks the lock through which callers get the device's context, and the switch that turns
 * drawing off. The lock test takes, retakes and releases the lock, then lets a second holder take
 * it. The drawless test runs the same frame twice, first with drawing off and then with it on, and
 * counts the calls that reach the recording backend.
 */
#include "render/SharedDeviceContext.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"

namespace
{

using rendertest::DeviceFixture;

TEST(SharedDeviceContextTest, ContextLockGivesTheContextUntilReleased)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    ContextLock lock;
    EXPECT_EQ(lock.GetContext(), nullptr);
    device.LockContext(lock);
    EXPECT_NE(lock.GetContext(), nullptr);
    device.LockContext(lock); // a holder that locks again lets go first
    lock.Release();
    EXPECT_EQ(lock.GetContext(), nullptr);
    ContextLock again;
    device.LockContext(again); // would deadlock if the first were still held
    EXPECT_NE(again.GetContext(), nullptr);
}

// A drawless context must keep the device's state exactly as a drawing one
// does (the next drawn frame builds on it) and drop only the pixel work.
TEST(SharedDeviceContextTest, ADrawlessLockDropsThePixelWorkAndPassesTheRestOn)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    gpu::BufferDesc desc;
    desc.byteWidth = 64;
    // Mapping with WriteDiscard needs a dynamic buffer with CPU write access.
    desc.usage = gpu::Usage::Dynamic;
    desc.bindFlags = gpu::kBindVertexBuffer;
    desc.cpuAccess = gpu::kCpuWrite;
    gpu::Ref<gpu::Buffer> buffer = device.GetDevice()->NewBuffer(desc, nullptr);
    ASSERT_NE(buffer, nullptr);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Clears the recorded calls first, so the counts below cover one frame and its Present. The
    // ASSERT macros need a function that returns void; a failed one leaves just this lambda, and
    // the test goes on to the counts.
    const auto frame = [&]
    {
        f.backend.ClearCalls();
        // The lock's scope ends with the lambda, so it is gone before Present is called.
        ContextLock lock;
        device.LockContext(lock);
        gpu::Context* context = lock.GetContext();
        ASSERT_NE(context, nullptr);
        gpu::MappedData mapped;
        ASSERT_TRUE(context->Map(buffer.get(), 0, gpu::MapKind::WriteDiscard, mapped));
        context->Unmap(buffer.get(), 0);
        context->SetTopology(gpu::Topology::TriangleList);
        context->ClearTarget(device.GetBackBufferView(), black);
        context->ClearDepth(device.GetDepthView(), 1, 1.0f, 0);
        context->Draw(3, 0);
        context->DrawIndexed(6, 0, 0);
    };

    device.SetDrawing(false);
    EXPECT_FALSE(device.IsDrawing());
    frame();
    device.Present();
    for (gpu::Op kept : {gpu::Op::Map, gpu::Op::Unmap, gpu::Op::SetTopology})
    {
        EXPECT_EQ(f.backend.Count(kept), 1) << static_cast<int>(kept);
    }
    for (gpu::Op dropped : {gpu::Op::ClearTarget, gpu::Op::ClearDepth, gpu::Op::Draw,
                            gpu::Op::DrawIndexed, gpu::Op::Present})
    {
        EXPECT_EQ(f.backend.Count(dropped), 0) << static_cast<int>(dropped);
    }

    device.SetDrawing(true);
    frame();
    device.Present();
    for (gpu::Op op : {gpu::Op::Map, gpu::Op::ClearTarget, gpu::Op::ClearDepth, gpu::Op::Draw,
                       gpu::Op::DrawIndexed, gpu::Op::Present})
    {
        // The exact number does not matter here, just that each kind of call gets through again.
        EXPECT_GE(f.backend.Count(op), 1) << static_cast<int>(op);
    }
}

} // namespace
