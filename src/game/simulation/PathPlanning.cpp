#include "game/simulation/PathPlanning.h"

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
    // The graph's nodes come from a pool that may go before this static at
    // exit: hold none between calls.
    graph.Clear();
    return best != nullptr;
}
