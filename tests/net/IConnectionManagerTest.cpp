#include "net/IConnectionManager.h"

#include <gtest/gtest.h>

namespace
{

// The smallest manager: every pure operation does nothing, and remove
// requests are recorded so the base forwarding can be seen.
class StubManager : public IConnectionManager
{
public:
    void Disconnect() override {}
    void RequestAddPlayer(int32_t) override {}
    void RequestRemovePlayer(int32_t key) override { removed.push_back(key); }
    void KickPlayer(int32_t) override {}
    void SendMessage(uint8_t, std::shared_ptr<NetMessage>, int32_t) override {}
    void BroadcastMessage(std::shared_ptr<NetMessage>, int32_t) override {}
    void UpdateBlob(int32_t, const PacketBuffer&, float) override {}
    bool GetBlob(uint8_t, int32_t, PacketBuffer&) override { return false; }
    void PollEvents(std::vector<NetEvent>&) override {}
    void SendMessageNow(uint8_t, std::shared_ptr<NetMessage>, int32_t,
                        std::vector<NetEvent>&) override
    {
    }
    bool IsHost() override { return true; }
    uint8_t GetLocalClientId() override { return 0; }
    State GetState() override { return Offline; }
    bool IsDisconnected() override { return false; }
    void GetLobbyName(std::string& out) override { out = "lobby"; }
    void SetBadConnectionSimulatorParameters(int32_t, int32_t, int32_t, int32_t) override {}
    bool GetConnectionStats(uint8_t, ConnectionStats&) override { return false; }
    float GetNetworkThreadTime() override { return 0.0f; }
    uint32_t GetBytesSent() override { return 0; }
    float GetSendKbps() override { return 0.0f; }
    float GetPacketsPerSecond() override { return 0.0f; }
    float GetQueuedBytes() override { return 0.0f; }
    bool IsLocalPlayer(int32_t) override { return false; }
    bool IsOnline() override { return false; }

    std::vector<int32_t> removed;
};

TEST(IConnectionManagerTest, FirstErrorStaysUntilCleared)
{
    StubManager manager;
    int32_t value = 0;
    int32_t info = 0;
    EXPECT_EQ(manager.GetError(), 0);
    manager.GetErrorDetail(value, info);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(info, 0);

    manager.SetError(4, 11, 22);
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
    StubManager manager;
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_TRUE(manager.Start("Build 1.2"));
    EXPECT_TRUE(manager.IsRunning());
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());

    EXPECT_TRUE(manager.CanJoin());
    EXPECT_FALSE(manager.IsCurrentLobby(PeerId(1, 2)));
    EXPECT_FALSE(manager.IsInLobby(0));
    EXPECT_FALSE(manager.CanMakeLobbyPublic(0));
    std::string name = "old";
    manager.GetClientName(1, name);
    EXPECT_EQ(name, "");
    name = "old";
    manager.GetPlayerDisplayName(1, 2, name);
    EXPECT_EQ(name, "");

    manager.OnControllerRemoved(5);
    manager.RemoveDisconnectedPlayer(6);
    EXPECT_EQ(manager.removed, (std::vector<int32_t>{5, 6}));
}

} // namespace
