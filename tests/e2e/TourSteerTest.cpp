// The steered player's rule for a way blocked: walking toward the aim
// without moving for a while is being blocked, unless the fighter is still
// finishing its own blows, which hold it where it stands.
#include "TourSteer.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace
{

using namespace e2e;

// What a player does when they first stop walking at the aim: nothing yet,
// strike what is in the way, or step back from the view's edge.
enum class Gives
{
    Nothing,
    Bash,
    StepBack,
};

struct Outcome
{
    // The first frame on which the player no longer walks at the aim; -1
    // when they walk at it every frame.
    int32_t frame = -1;
    Gives gives = Gives::Nothing;
};

// Steers a pad's player standing at x 5 (its body moving by `moves` each
// frame) at an aim far ahead in its lane, for `frames` frames, the fighter
// playing an attack of its own on the frames `attacking` names.
Outcome Steer(int32_t frames, const std::function<bool(int32_t)>& attacking, float moves = 0.0f,
              bool makeRoom = false)
{
    Steering st{0};
    PlayerSample player;
    player.slot = 0;
    player.controller = 0;
    player.lane = 1;
    player.x = 5.0f;
    player.edge = 1;
    st.lastX = player.x;
    SteerAim aim;
    aim.x = 500.0f;
    aim.lane = 1;
    aim.makeRoom = makeRoom;
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        player.attacking = attacking(frame);
        const SteerFrame out = SteerPlayerFrame(st, player, aim);
        if (out.along != 1)
        {
            Outcome outcome{frame, Gives::Nothing};
            // What the next frames hold.
            for (int32_t next = 0; next < kBashFrames; ++next)
            {
                const SteerFrame later = SteerPlayerFrame(st, player, aim);
                if (later.strike && later.along == 0)
                {
                    outcome.gives = Gives::Bash;
                    break;
                }
                if (later.along == -1)
                {
                    outcome.gives = Gives::StepBack;
                    break;
                }
            }
            return outcome;
        }
        player.x += moves;
    }
    return {};
}

TEST(TourSteerTest, AFighterFinishingItsOwnBlowsIsNotBlocked)
{
    const auto never = [](int32_t) { return false; };
    const auto always = [](int32_t) { return true; };
    constexpr int32_t kLong = 20 * kBlockedFrames;
    struct Case
    {
        const char* what;
        Outcome outcome;
        Outcome expected;
    };
    const Case cases[] = {
        {"still, not attacking: blocked, it strikes what is in the way",
         Steer(kLong, never),
         {kBlockedFrames - 1, Gives::Bash}},
        {"still, not attacking, held at the view's edge with an aim that asks for room",
         Steer(kLong, never, 0.0f, true),
         {kBlockedFrames - 1, Gives::StepBack}},
        {"walking on", Steer(kLong, never, 0.05f), {}},
        {"still, but a chain of its own blows all along", Steer(kLong, always), {}},
        // Counted from the last blow's end, not from the first blow.
        {"still, its blows over after 45 frames",
         Steer(kLong, [](int32_t frame) { return frame < 45; }),
         {45 + kBlockedFrames - 1, Gives::Bash}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.outcome.frame, c.expected.frame);
        EXPECT_EQ(c.outcome.gives, c.expected.gives);
    }
}

} // namespace
