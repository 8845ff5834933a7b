#include "game/simulation/PathPlanning.h"

#include <algorithm>

#include "game/objects/Entity.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr float kWalkerMarginFactor = 0.99f;
} // namespace

float WalkerMargin(const Entity& walker)
{
    const PhysicsBodyShape* shape = GetBodyShape(walker);
    return shape != nullptr ? kWalkerMarginFactor * shape->GetHalfWidth() : 0.0f;
}

namespace
{
bool PlanWithin(NavGraph& graph, const Entity& from, const Entity& to, const float (&goals)[2],
                float low, float high, NavPath (&sides)[2], NavPath& path)
{
    const NavPath* best = nullptr;
    for (int32_t i = 0; i < 2; ++i)
    {
        sides[i].Clear();
        if (goals[i] < low || goals[i] > high)
        {
            continue;
        }
        if (graph.FindPath(from.GetLane(), from.GetPosition().x, to.GetLane(), goals[i],
                           sides[i]) &&
            (best == nullptr || sides[i].GetLength() <= best->GetLength()))
        {
            best = &sides[i];
        }
    }
    if (best != nullptr)
    {
        path = *best;
    }
    return best != nullptr;
}
} // namespace

bool PlanPathBeside(Simulation& simulation, const Entity& from, const Entity& to, float offset,
                    float low, float high, NavPath& path)
{
    path.Clear();
    static NavGraph graph;
    static NavPath sides[2];
    const float targetX = to.GetPosition().x;
    simulation.BuildNavGraph(from, WalkerMargin(from), targetX, graph);
    // The far side first: on equal lengths the goal at target x - offset wins.
    const float goals[2] = {targetX + offset, targetX - offset};
    bool found = PlanWithin(graph, from, to, goals, low, high, sides, path);
    // A walker already outside the bounds (knocked out of the view, say)
    // whose target has no reachable side inside them would otherwise stand
    // there for good. It may take a goal no further out than it stands: the
    // walk only ever brings it back towards the bounds.
    const float x = from.GetPosition().x;
    if (!found && (x < low || x > high))
    {
        found =
            PlanWithin(graph, from, to, goals, std::min(low, x), std::max(high, x), sides, path);
    }
    // The graph's nodes come from a pool that may go before this static at
    // exit: hold none between calls.
    graph.Clear();
    return found;
}
