/*
 * Checks that a lobby join request posted to the shared callback pump reaches the game as a
 * platform event, and that a destroyed handler receives nothing more.
 */
#include "app/NotificationHandler.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/CallbackPump.h"

namespace
{

class RecordingGame : public PlatformEventReceiver
{
public:
    void OnPlatformEvent(const PlatformEvent& event) override { events.push_back(event); }
    std::vector<PlatformEvent> events;
};

TEST(NotificationHandlerTest, ALobbyJoinRequestBecomesPlatformEvent13InThePump)
{
    RecordingGame game;
    auto handler = std::make_unique<NotificationHandler>(&game);
    EXPECT_TRUE(handler->IsRegistered());
    online::CallbackPump::Instance().Post(online::LobbyJoinRequested{0x0123456789ABCDEFull, 7});
    // Post merely queues the request; delivery happens inside Run.
    EXPECT_TRUE(game.events.empty());
    online::CallbackPump::Instance().Run();
    ASSERT_EQ(game.events.size(), 1u);
    EXPECT_EQ(game.events[0].type, PlatformEventType::LobbyJoinRequested);
    EXPECT_EQ(game.events[0].data, 0x0123456789ABCDEFull);

    handler->OnStep();
    handler.reset();
    // The pump outlives the handler, so without unregistering on destruction this request would
    // reach a dead object.
    online::CallbackPump::Instance().Post(online::LobbyJoinRequested{1, 0});
    online::CallbackPump::Instance().Run();
    EXPECT_EQ(game.events.size(), 1u);
}

} // namespace
