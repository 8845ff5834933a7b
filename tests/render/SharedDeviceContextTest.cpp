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

} // namespace
