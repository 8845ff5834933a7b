#include "game/simulation/PathPlanning.h"

#include <gtest/gtest.h>

#include "game/simulation/EntityManager.h"
#include "support/KitSimulationTest.h"

namespace
{

using namespace fjtest;

using PathPlanningTest = KitSimulationTest;

// The target stands at the right bound, its left side walled off by a post:
// no goal beside it is both inside the bounds and reachable. A walker
// knocked out past the bound walks back to the target's outer side; one
// inside the bounds is never sent out of them, nor one outside further out
// than it stands; and a walker outside keeps to
// a reachable goal inside the bounds while there is one.
TEST_F(PathPlanningTest, AWalkerOutsideTheBoundsComesBackWhenNoSideInsideIsReachable)
{
    constexpr float kLow = 10.0f;
    constexpr float kHigh = 21.0f;
    constexpr float kOffset = 1.5f;
    Entity* target = Spawn(SimulationKit::kPlayer, Vector3(20.0f, 2.0f, 0.0f));
    Entity* post = Spawn(SimulationKit::kPost, Vector3(17.0f, 2.0f, 0.0f));
    Step(2);
    ASSERT_NEAR(target->GetPosition().x, 20.0f, 0.01f);

    struct Case
    {
        const char* what;
        Vector3 walker;
        bool walled;
        bool found;
        float goal;
    };
    const Case cases[] = {
        {"outside, in the target's lane", Vector3(27.0f, 2.0f, 0.0f), true, true, 21.5f},
        {"outside, another lane", Vector3(30.0f, 6.0f, 0.0f), true, true, 21.5f},
        {"inside the bounds", Vector3(12.0f, 6.0f, 0.0f), true, false, 0.0f},
        // The outer side (21.5) lies further out than the walker stands.
        {"just outside, only a farther side", Vector3(21.3f, 6.0f, 0.0f), true, false, 0.0f},
        {"outside, the near side open", Vector3(27.0f, 6.0f, 0.0f), false, true, 18.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.walled && post != nullptr)
        {
            simulation->RemoveEntity(post->GetId());
            post = nullptr;
            Step(1);
        }
        Entity* walker = Spawn(SimulationKit::kGrunt, c.walker);
        ASSERT_NE(walker, nullptr);
        NavPath path;
        EXPECT_EQ(PlanPathBeside(*simulation, *walker, *target, kOffset, kLow, kHigh, path),
                  c.found);
        EXPECT_EQ(path.IsEmpty(), !c.found);
        if (c.found && !path.IsEmpty())
        {
            EXPECT_NEAR(path.GetWaypoints().back().x, c.goal, 0.01f);
            EXPECT_EQ(path.GetWaypoints().back().lane, target->GetLane());
        }
        // Unbounded, the shorter side wins as before.
        EXPECT_TRUE(
            PlanPathBeside(*simulation, *walker, *target, kOffset, -1000.0f, 1000.0f, path));
        simulation->RemoveEntity(walker->GetId());
        Step(1);
    }
}

} // namespace
