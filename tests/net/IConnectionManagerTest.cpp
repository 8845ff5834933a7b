/*
 * Checks the behaviour the connection-manager interface supplies itself, through a fake that
 * records removal requests. It covers the error slot, the running flag, the default answers to
 * lobby and name queries, and the forwarding of player removals.
 */
#include "net/IConnectionManager.h"

#include <gtest/gtest.h>

#include "support/FakeConnectionManager.h"

namespace
{

using fjtest::FakeConnectionManager;

TEST(IConnectionManagerTest, FirstErrorStaysUntilCleared)
{
    FakeConnectionManager manager;
    int32_t value = 0;
    int32_t info = 0;
    EXPECT_EQ(manager.GetError(), 0);
    manager.GetErrorDetail(value, info);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(info, 0);

    manager.SetError(4, 11, 22);
    // While an error is pending a later one is ignored along with its details, so the original
    // cause is what callers see.
    manager.SetError(8, 33, 44);
    EXPECT_EQ(manager.GetError(), 4);
    manager.GetErrorDetail(value, info);
    EXPECT_EQ(value, 11);
    EXPECT_EQ(info, 22);

    manager.ClearError();
    EXPECT_EQ(manager.GetError(), 0);
    manager.GetErrorDetail(value, info);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(info, 0);
    manager.SetError(8, 1, 2);
    EXPECT_EQ(manager.GetError(), 8);
}

TEST(IConnectionManagerTest, BaseBehaviour)
{
    FakeConnectionManager manager;
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_TRUE(manager.Start("Build 1.2"));
    EXPECT_TRUE(manager.IsRunning());
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());

    EXPECT_TRUE(manager.CanJoin());
    EXPECT_FALSE(manager.IsCurrentLobby(PeerId(1, 2)));
    EXPECT_FALSE(manager.IsInLobby(0));
    EXPECT_FALSE(manager.CanMakeLobbyPublic(0));
    // The old text shows that the default lookup clears the output string and does not merely
    // leave it alone.
    std::string name = "old";
    manager.GetClientName(1, name);
    EXPECT_EQ(name, "");
    name = "old";
    manager.GetPlayerDisplayName(1, 2, name);
    EXPECT_EQ(name, "");

    // Both calls end in the same removal request, and the fake keeps them in the order they were
    // made.
    manager.OnControllerRemoved(5);
    manager.RemoveDisconnectedPlayer(6);
    EXPECT_EQ(manager.removeRequests, (std::vector<int32_t>{5, 6}));
}

} // namespace
