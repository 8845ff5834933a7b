#include "game/simulation/NavGraph.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/simulation/EntityManager.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;

TEST(NavGraphTest, NeighboursJoinAcrossSmallGapsAndKeepTheirSharedEnds)
{
    NavGraph graph;
    graph.AddNode(0, 0.0f, 4.0f);
    graph.AddNode(0, 4.005f, 8.0f);
    graph.Build(0.5f, 0.0f);
    ASSERT_EQ(graph.GetLane(0).size(), 2u);
    const Lane* a = graph.GetLane(0)[0];
    const Lane* b = graph.GetLane(0)[1];
    EXPECT_EQ(a->rightNeighbour, b);
    EXPECT_EQ(b->leftNeighbour, a);
    EXPECT_FLOAT_EQ(a->start, 0.5f);
    EXPECT_FLOAT_EQ(a->end, 4.0f);
    EXPECT_FLOAT_EQ(b->end, 7.5f);
    graph.Clear();
    EXPECT_EQ(GetNavNodesInUse(), 0);
    EXPECT_EQ(GetNavLinksInUse(), 0);
}

// Nodes come in whatever order the floor and the cuts give them: the build
// orders each lane by start, equal starts keeping the order they came in, and
// joins the neighbours; for a few nodes and for many.
TEST(NavGraphTest, ALanesNodesAreOrderedByStartAndJoinedWhateverOrderTheyCameIn)
{
    for (const int count : {4, 40})
    {
        SCOPED_TRACE(count);
        NavGraph graph;
        // Touching nodes [2i, 2i + 2] from the right end down, and a second
        // node starting where the first does (shorter, so the margin of 0
        // keeps both) added after it.
        for (int i = count - 1; i >= 0; --i)
        {
            graph.AddNode(0, 2.0f * static_cast<float>(i), 2.0f * static_cast<float>(i) + 2.0f);
        }
        graph.AddNode(0, 0.0f, 1.0f);
        graph.Build(0.0f, 0.0f);
        const std::vector<Lane*>& lane = graph.GetLane(0);
        ASSERT_EQ(lane.size(), static_cast<size_t>(count) + 1);
        EXPECT_FLOAT_EQ(lane[0]->end, 2.0f);
        EXPECT_FLOAT_EQ(lane[1]->start, 0.0f);
        EXPECT_FLOAT_EQ(lane[1]->end, 1.0f);
        // The short one ends 1 short of the next node: no neighbour there.
        EXPECT_EQ(lane[0]->rightNeighbour, lane[1]);
        EXPECT_EQ(lane[1]->rightNeighbour, nullptr);
        for (size_t i = 2; i < lane.size(); ++i)
        {
            EXPECT_FLOAT_EQ(lane[i]->start, 2.0f * static_cast<float>(i - 1));
            if (i > 2)
            {
                EXPECT_EQ(lane[i - 1]->rightNeighbour, lane[i]);
            }
        }
        NavPath path;
        ASSERT_TRUE(graph.FindPath(0, 3.0f, 0, 2.0f * static_cast<float>(count) - 1.0f, path));
        EXPECT_FLOAT_EQ(path.GetLength(), 2.0f * static_cast<float>(count) - 4.0f);
        graph.Clear();
    }
}

TEST(NavGraphTest, ObstaclesRemoveOrSplitNodes)
{
    NavGraph graph;
    graph.AddNode(1, 0.0f, 10.0f);
    graph.AddNode(1, 12.0f, 14.0f);
    graph.CutObstacle(1, 4.0f, 6.0f);
    graph.CutObstacle(1, 11.0f, 15.0f);
    graph.CutObstacle(7, 0.0f, 100.0f);
    ASSERT_EQ(graph.GetLane(1).size(), 2u);
    EXPECT_FLOAT_EQ(graph.GetLane(1)[0]->end, 4.0f);
    EXPECT_FLOAT_EQ(graph.GetLane(1)[1]->start, 6.0f);
    graph.Clear();
}

TEST(NavGraphTest, FindsAPathAcrossLanesAndToleratesAStartOffTheFloor)
{
    NavGraph graph;
    graph.AddNode(0, 0.0f, 10.0f);
    graph.AddNode(1, 8.0f, 12.0f);
    graph.AddNode(2, 10.0f, 20.0f);
    graph.Build(0.0f, 0.0f);
    NavPath path;
    ASSERT_TRUE(graph.FindPath(0, 2.0f, 2, 15.0f, path));
    ASSERT_EQ(path.GetWaypoints().size(), 3u);
    EXPECT_EQ(path.GetWaypoints()[1].lane, 1);
    EXPECT_FLOAT_EQ(path.GetLength(), 13.0f + 4.0f);
    // 0.3 off the floor still starts; a goal off the floor never ends.
    EXPECT_TRUE(graph.FindPath(0, -0.3f, 0, 5.0f, path));
    EXPECT_FALSE(graph.FindPath(0, -0.5f, 0, 5.0f, path));
    EXPECT_FALSE(graph.FindPath(0, 2.0f, 0, 10.5f, path));
    // Start and goal in one node.
    ASSERT_TRUE(graph.FindPath(0, 2.0f, 0, 5.0f, path));
    EXPECT_EQ(path.GetWaypoints().size(), 2u);
    graph.Clear();
}

TEST(NavGraphTest, ASkewedSearchWalksLeftAcrossLanesAndReturnsUnskewedWaypoints)
{
    // Lanes shift by lane x 2 x 0.25 while searched: lane 1 by 0.5, lane 2
    // by 1.0.
    NavGraph graph;
    graph.AddNode(0, 10.0f, 20.0f);
    graph.AddNode(1, 4.0f, 12.0f);
    graph.AddNode(2, 0.0f, 8.0f);
    graph.Build(0.0f, 0.25f);
    NavPath path;
    ASSERT_TRUE(graph.FindPath(0, 18.0f, 2, 2.0f, path));
    // Walking left, the path enters lane 1 at its right end (12, searched as
    // 12.5) and lane 2 likewise (8, searched as 9).
    const std::vector<NavWaypoint> expected = {{18.0f, 0}, {12.0f, 1}, {2.0f, 2}};
    ASSERT_EQ(path.GetWaypoints().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(path.GetWaypoints()[i].x, expected[i].x) << "waypoint " << i;
        EXPECT_EQ(path.GetWaypoints()[i].lane, expected[i].lane) << "waypoint " << i;
    }
    EXPECT_FLOAT_EQ(path.GetLength(), 6.0f + 2.0f + 10.0f + 2.0f);
    // The search's cost counts 2 per lane changed: 18 to 12.5 in lane 0, up
    // to lane 1, 12.5 to 9, up to lane 2.
    ASSERT_NE(graph.GetGoalNode(), nullptr);
    EXPECT_FLOAT_EQ(graph.GetGoalNode()->cost, 5.5f + 2.0f + 3.5f + 2.0f);
    EXPECT_FLOAT_EQ(graph.GetGoalNode()->entryX, 9.0f);
    graph.Clear();
}

TEST(NavGraphTest, TiesGoToTheEarliestOpenNodeAndTheStartIsLookedForUpToFourTenthsAway)
{
    // Round a gap in lane 1 through lane 2 or lane 0, both equally long:
    // lane 2 is reached first (up links before down links), and the earlier
    // of two equal estimates is taken.
    NavGraph graph;
    graph.AddNode(1, 0.0f, 5.0f);
    graph.AddNode(1, 10.0f, 15.0f);
    graph.AddNode(2, 4.0f, 11.0f);
    graph.AddNode(0, 4.0f, 11.0f);
    graph.Build(0.0f, 0.0f);
    NavPath path;
    ASSERT_TRUE(graph.FindPath(1, 1.0f, 1, 14.0f, path));
    ASSERT_EQ(path.GetWaypoints().size(), 3u);
    EXPECT_EQ(path.GetWaypoints()[1].lane, 2);
    EXPECT_FLOAT_EQ(path.GetWaypoints()[1].x, 4.0f);
    // A start 0.38 off the floor is found at the fourth try; 0.45 off is
    // not.
    EXPECT_TRUE(graph.FindPath(1, -0.38f, 1, 14.0f, path));
    EXPECT_FALSE(graph.FindPath(1, -0.45f, 1, 14.0f, path));
    graph.Clear();

    // Off the floor between two nodes, the start looks right before left.
    graph.AddNode(3, 0.0f, 4.85f);
    graph.AddNode(3, 5.15f, 10.0f);
    graph.Build(0.0f, 0.0f);
    ASSERT_TRUE(graph.FindPath(3, 5.0f, 3, 9.0f, path));
    EXPECT_FLOAT_EQ(graph.GetStartNode()->start, 5.15f);
    EXPECT_FALSE(graph.FindPath(3, 5.0f, 3, 1.0f, path));
    graph.Clear();
}

TEST(NavGraphTest, OfTwoRoutesToTheGoalTheCheaperIsTaken)
{
    // A gap in the start lane, bridged on both sides; one bridge is broken
    // and needs a further lane up and down again (two more lane changes
    // each way). The first case puts the cheap bridge below, where the
    // search looks last and ties do not reach; the second mirrors it.
    struct Case
    {
        int32_t lane;   // start and goal lane, with its gap
        int32_t cheap;  // the whole bridge
        int32_t broken; // the broken bridge
        int32_t detour; // the lane round the broken bridge's gap
    };
    for (const Case& c : {Case{1, 0, 2, 3}, Case{2, 3, 1, 0}})
    {
        SCOPED_TRACE(c.lane);
        NavGraph graph;
        graph.AddNode(c.lane, 0.0f, 5.0f);
        graph.AddNode(c.lane, 10.0f, 15.0f);
        graph.AddNode(c.cheap, 4.0f, 11.0f);
        graph.AddNode(c.broken, 4.0f, 7.0f);
        graph.AddNode(c.broken, 9.0f, 11.0f);
        graph.AddNode(c.detour, 6.0f, 10.0f);
        graph.Build(0.0f, 0.0f);
        NavPath path;
        ASSERT_TRUE(graph.FindPath(c.lane, 1.0f, c.lane, 14.0f, path));
        ASSERT_EQ(path.GetWaypoints().size(), 3u);
        EXPECT_EQ(path.GetWaypoints()[1].lane, c.cheap);
        EXPECT_FLOAT_EQ(path.GetWaypoints()[1].x, 4.0f);
        // 3 to the bridge, 6 along it, 4 to the goal; two lane changes.
        EXPECT_FLOAT_EQ(graph.GetGoalNode()->cost, 3.0f + 2.0f + 6.0f + 2.0f);
        EXPECT_FLOAT_EQ(path.GetLength(), 3.0f + 2.0f + 10.0f + 2.0f);
        graph.Clear();
    }
}

TEST(NavGraphTest, ThePathGoesAroundABodyStandingInTheWay)
{
    SimulationKit kit;
    kit.Load();
    KitLayout() = FlatLanes();
    KitVoyage voyage;
    RecordingRenderBuffer buffer;
    Simulation simulation(nullptr, nullptr, *kit.loader, voyage, kit.Settings());
    simulation.Begin(ObjectId(1), buffer, 1.0f);
    uint16_t id = 0;
    Entity* mover = nullptr;
    ASSERT_TRUE(simulation.SpawnEntityGet(id, kit.Template(SimulationKit::kGrunt),
                                          Vector3(16.0f, 2.0f, 0.0f), mover));
    // A wide post stands in lane 1 between the mover and its goal.
    ASSERT_TRUE(
        simulation.SpawnEntity(id, kit.Template(SimulationKit::kPost), Vector3(20.0f, 2.0f, 0.0f)));
    simulation.Update(ObjectId(1), buffer, 1.0f);
    NavGraph graph;
    simulation.BuildNavGraph(*mover, 0.3f, 24.0f, graph);
    NavPath path;
    ASSERT_TRUE(graph.FindPath(1, mover->GetPosition().x, 1, 24.0f, path));
    bool leftTheLane = false;
    for (const NavWaypoint& waypoint : path.GetWaypoints())
    {
        leftTheLane = leftTheLane || waypoint.lane != 1;
    }
    EXPECT_TRUE(leftTheLane);
    EXPECT_GT(path.GetLength(), 8.0f + 4.0f - 0.01f);
    graph.Clear();
    simulation.End(ObjectId(1), buffer);
}

} // namespace
