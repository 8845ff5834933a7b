/*
 * Finds walking paths over a few parallel lanes of floor. Callers add floor intervals, cut
 * obstacles out of them, call Build once, then FindPath as often as needed; Clear comes before the
 * next graph. AddNode and CutObstacle take plain level x, while Build shifts the nodes into skewed
 * x, so neither may follow it. FindPath takes and returns level x and does the shift itself. A
 * graph owns its nodes and links, but their pools and the open list are shared by all graphs.
 */
#include "game/simulation/NavGraph.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/MemoryPool.h"

namespace
{
constexpr float kLaneSpacing = 2.0f;
constexpr float kStartStep = 0.1f;

MemoryPool& NodePool()
{
    static MemoryPool pool(static_cast<int>(sizeof(Lane)), 100, "Lane", false);
    return pool;
}

MemoryPool& LinkPool()
{
    static MemoryPool pool(static_cast<int>(sizeof(LaneLink)), 100, "Lane::LaneLinkedList", false);
    return pool;
}

// Scratch lists shared by every graph: the open list and the nodes a cut
// splits off.
std::vector<Lane*>& OpenList()
{
    static std::vector<Lane*> open;
    return open;
}

std::vector<Lane*>& SplitList()
{
    static std::vector<Lane*> split;
    return split;
}

// Orders a lane's nodes by start, equal starts keeping their order, as a
// stable sort does. A lane holds a handful of nodes and graphs are built many
// times a step (every walker's plan, every target cost): an insertion sort
// needs no buffer, where the library's stable sort allocates one per call.
void SortNodesByStart(std::vector<Lane*>& list)
{
    constexpr size_t kInsertionLimit = 32;
    if (list.size() > kInsertionLimit)
    {
        std::stable_sort(list.begin(), list.end(),
                         [](const Lane* a, const Lane* b) { return a->start < b->start; });
        return;
    }
    for (size_t i = 1; i < list.size(); ++i)
    {
        Lane* node = list[i];
        size_t j = i;
        for (; j > 0 && node->start < list[j - 1]->start; --j)
        {
            list[j] = list[j - 1];
        }
        list[j] = node;
    }
}

void FreeLinks(LaneLink* link)
{
    while (link != nullptr)
    {
        LaneLink* next = link->next;
        link->~LaneLink();
        LinkPool().Free(link);
        link = next;
    }
}
} // namespace

int32_t GetNavNodesInUse()
{
    return NodePool().InUse();
}

int32_t GetNavLinksInUse()
{
    return LinkPool().InUse();
}

NavPath::NavPath()
{
    m_waypoints.reserve(kReserved);
}

NavPath::NavPath(const NavPath& other) : NavPath()
{
    *this = other;
}

NavPath& NavPath::operator=(const NavPath& other)
{
    if (this != &other)
    {
        // The length is worked out again, not copied, because Add and PopFront leave m_length
        // alone and the source's may not match its waypoints.
        m_waypoints.assign(other.m_waypoints.begin(), other.m_waypoints.end());
        ComputeLength();
    }
    return *this;
}

void NavPath::Clear()
{
    m_waypoints.clear();
    m_length = 0.0f;
}

void NavPath::PopFront()
{
    if (!m_waypoints.empty())
    {
        m_waypoints.erase(m_waypoints.begin());
    }
}

void NavPath::Add(float x, int32_t lane)
{
    m_waypoints.push_back({x, lane});
}

void NavPath::ComputeLength()
{
    m_length = 0.0f;
    for (size_t i = 1; i < m_waypoints.size(); ++i)
    {
        const NavWaypoint& a = m_waypoints[i - 1];
        const NavWaypoint& b = m_waypoints[i];
        // From x 0 in lane 0 to x 3 in lane 1 is 2 + 3 = 5.
        m_length +=
            static_cast<float>(std::abs(b.lane - a.lane)) * kLaneSpacing + std::fabs(b.x - a.x);
    }
}

NavGraph::NavGraph()
{
    for (auto& list : m_lanes)
    {
        list.reserve(16);
    }
}

NavGraph::~NavGraph()
{
    Clear();
}

Lane* NavGraph::NewNode(int32_t lane, float start, float end)
{
    void* block = NodePool().Alloc();
    if (block == nullptr)
    {
        return nullptr;
    }
    Lane* node = new (block) Lane();
    node->lane = lane;
    node->start = start;
    node->end = end;
    node->entryX = start;
    return node;
}

// Unhooks the node from its lane neighbours, but not from links that nodes of other lanes hold to
// it, so it may only run before Build links the lanes. The caller has to drop the pointer from the
// lane list itself.
void NavGraph::DeleteNode(Lane* node)
{
    FreeLinks(node->upLinks);
    FreeLinks(node->downLinks);
    if (node->leftNeighbour != nullptr && node->leftNeighbour->rightNeighbour == node)
    {
        node->leftNeighbour->rightNeighbour = nullptr;
    }
    if (node->rightNeighbour != nullptr && node->rightNeighbour->leftNeighbour == node)
    {
        node->rightNeighbour->leftNeighbour = nullptr;
    }
    node->~Lane();
    NodePool().Free(node);
}

void NavGraph::Clear()
{
    for (auto& list : m_lanes)
    {
        for (Lane* node : list)
        {
            FreeLinks(node->upLinks);
            FreeLinks(node->downLinks);
            node->~Lane();
            NodePool().Free(node);
        }
        list.clear();
    }
    m_built = false;
    m_startNode = nullptr;
    m_goalNode = nullptr;
}

void NavGraph::AddNode(int32_t lane, float start, float end)
{
    if (lane < 0 || lane >= kLaneCount)
    {
        return;
    }
    if (Lane* node = NewNode(lane, start, end))
    {
        m_lanes[lane].push_back(node);
    }
}

// Compacts the lane's list in place while cutting. Right-hand pieces wait in the split list, since
// appending them during the loop would upset the indices; they go on the end unsorted, and Build
// sorts later. Cutting 4 to 6 from a node 0 to 10 leaves 0 to 4 and 6 to 10.
void NavGraph::CutObstacle(int32_t lane, float a, float b)
{
    if (lane < 0 || lane >= kLaneCount)
    {
        return;
    }
    std::vector<Lane*>& list = m_lanes[lane];
    std::vector<Lane*>& split = SplitList();
    split.clear();
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        Lane* node = list[i];
        const float s = node->start;
        const float e = node->end;
        if (b <= s || a >= e)
        {
            list[kept++] = node;
            continue;
        }
        if (a <= s && b >= e)
        {
            DeleteNode(node);
            continue;
        }
        if (a <= s)
        {
            node->start = b;
            node->entryX = b;
        }
        else if (b >= e)
        {
            node->end = a;
        }
        else
        {
            // The node keeps the left piece; if the pool has no block, the right piece is left
            // out.
            node->end = a;
            if (Lane* rest = NewNode(lane, b, e))
            {
                split.push_back(rest);
            }
        }
        list[kept++] = node;
    }
    list.resize(kept);
    list.insert(list.end(), split.begin(), split.end());
    split.clear();
}

void NavGraph::Link(Lane* lower, Lane* upper)
{
    void* up = LinkPool().Alloc();
    void* down = LinkPool().Alloc();
    if (up == nullptr || down == nullptr)
    {
        return;
    }
    // Recorded on both nodes, so the search can cross either way.
    lower->upLinks = new (up) LaneLink{upper, lower->upLinks};
    upper->downLinks = new (down) LaneLink{lower, upper->downLinks};
}

// The steps depend on each other: joining needs sorted nodes, trimming needs to know which ends
// are joined, and linking needs the final intervals. A second call would shift the nodes again.
void NavGraph::Build(float margin, float skew)
{
    m_laneSkew = skew;
    for (int32_t lane = 1; lane < kLaneCount; ++lane)
    {
        // With skew 0.5, lane 3 moves by 3 x 0.5 x 2 = 3.
        const float shift = static_cast<float>(lane) * skew * kLaneSpacing;
        for (Lane* node : m_lanes[lane])
        {
            node->start += shift;
            node->end += shift;
            node->entryX += shift;
        }
    }
    for (auto& list : m_lanes)
    {
        SortNodesByStart(list);
        for (size_t i = 0; i + 1 < list.size(); ++i)
        {
            // Pieces that meet or overlap also pass, as their gap is zero or negative.
            if (list[i + 1]->start - list[i]->end <= kJoinGap)
            {
                list[i]->rightNeighbour = list[i + 1];
                list[i + 1]->leftNeighbour = list[i];
            }
        }
    }
    for (auto& list : m_lanes)
    {
        for (Lane* node : list)
        {
            // Only open ends give way, so paths keep their distance from edges and obstacles but
            // can cross a seam. With margin 0.5, joined nodes 0 to 4 and 4 to 10 become 0.5 to 4
            // and 4 to 9.5.
            if (node->leftNeighbour == nullptr)
            {
                node->start += margin;
            }
            if (node->rightNeighbour == nullptr)
            {
                node->end -= margin;
            }
        }
        size_t kept = 0;
        for (Lane* node : list)
        {
            // Nothing is left once trimmed: with margin 0.5, a lone node 4 to 4.8 would run from
            // 4.5 to 4.3.
            if (node->start >= node->end)
            {
                DeleteNode(node);
            }
            else
            {
                list[kept++] = node;
            }
        }
        list.resize(kept);
    }
    for (int32_t lane = 0; lane + 1 < kLaneCount; ++lane)
    {
        const std::vector<Lane*>& lower = m_lanes[lane];
        const std::vector<Lane*>& upper = m_lanes[lane + 1];
        // One pass over both sorted lists: u never goes back, and stays on an upper node that
        // reaches past the current lower one. Lower nodes 0 to 4 and 4 to 10 both link to an upper
        // node 1 to 6.
        size_t u = 0;
        for (size_t l = 0; l < lower.size() && u < upper.size(); ++l)
        {
            Lane* low = lower[l];
            while (u < upper.size())
            {
                Lane* up = upper[u];
                if (up->start < low->end && up->end > low->start)
                {
                    Link(low, up);
                }
                if (up->end > low->end)
                {
                    // Reaches past this lower node: the next lower node may
                    // meet it too.
                    break;
                }
                ++u;
            }
        }
    }
    m_built = true;
}

// Takes skewed x. Both ends count, so at a shared seam the left node wins.
Lane* NavGraph::NodeAt(int32_t lane, float x) const
{
    if (lane < 0 || lane >= kLaneCount)
    {
        return nullptr;
    }
    for (Lane* node : m_lanes[lane])
    {
        if (node->start <= x && x <= node->end)
        {
            return node;
        }
    }
    return nullptr;
}

// Failure returns false with an empty path; a found path has at least the start and the goal.
bool NavGraph::FindPath(int32_t startLane, float startX, int32_t goalLane, float goalX,
                        NavPath& path)
{
    path.Clear();
    for (auto& list : m_lanes)
    {
        for (Lane* node : list)
        {
            // Wiping the last search's marks lets one built graph answer several requests.
            node->entryX = node->start;
            node->parent = nullptr;
            node->cost = -1.0f;
            node->estimate = -1.0f;
        }
    }
    const float k = m_laneSkew;
    const float sx = startX + static_cast<float>(startLane) * k * kLaneSpacing;
    const float gx = goalX + static_cast<float>(goalLane) * k * kLaneSpacing;
    m_startNode = NodeAt(startLane, sx);
    // Tries 0.1 to 0.4 away, right before left at each distance, for a start just off the floor.
    // The goal gets no such leeway.
    for (int32_t i = 1; m_startNode == nullptr && i <= kStartTries; ++i)
    {
        const float offset = static_cast<float>(i) * kStartStep;
        m_startNode = NodeAt(startLane, sx + offset);
        if (m_startNode == nullptr)
        {
            m_startNode = NodeAt(startLane, sx - offset);
        }
    }
    m_goalNode = NodeAt(goalLane, gx);
    if (m_startNode == nullptr || m_goalNode == nullptr)
    {
        return false;
    }
    std::vector<Lane*>& open = OpenList();
    open.clear();
    m_startNode->cost = 0.0f;
    m_startNode->estimate = 0.0f;
    m_startNode->entryX = sx;
    open.push_back(m_startNode);

    const auto reach = [&](Lane* from, Lane* to)
    {
        // A cost of 0 or more marks a node as already reached. It keeps its first parent and cost,
        // and enters the open list just once.
        if (to == nullptr || to->cost >= 0.0f)
        {
            return;
        }
        // The entry point is the spot in the new node nearest to where the old one was entered.
        // From 2 into a node 5 to 9 one lane away, entry is 5 and the step costs 2 + 3 = 5.
        float entry = from->entryX;
        float d = 0.0f;
        if (from->entryX < to->start)
        {
            entry = to->start;
            d = to->start - from->entryX;
        }
        else if (from->entryX > to->end)
        {
            entry = to->end;
            d = from->entryX - to->end;
        }
        to->parent = from;
        to->cost =
            from->cost + static_cast<float>(std::abs(from->lane - to->lane)) * kLaneSpacing + d;
        to->entryX = entry;
        const float dl = static_cast<float>(to->lane - goalLane) * kLaneSpacing;
        // The straight line to the goal is never longer than lane and x distance added: 3 in x and
        // 4 across lanes gives 5, not 7.
        to->estimate = to->cost + std::sqrt((entry - gx) * (entry - gx) + dl * dl);
        open.push_back(to);
    };

    while (true)
    {
        size_t best = 0;
        for (size_t i = 1; i < open.size(); ++i)
        {
            if (open[i]->estimate < open[best]->estimate)
            {
                best = i;
            }
        }
        Lane* n = open[best];
        // The search ends when the goal is the best open node, not when it is first reached. The
        // list is never empty here, as the check at the loop's end returns first.
        if (n == m_goalNode)
        {
            break;
        }
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
        reach(n, n->leftNeighbour);
        reach(n, n->rightNeighbour);
        for (LaneLink* link = n->upLinks; link != nullptr; link = link->next)
        {
            reach(n, link->node);
        }
        for (LaneLink* link = n->downLinks; link != nullptr; link = link->next)
        {
            reach(n, link->node);
        }
        if (open.empty())
        {
            return false;
        }
    }
    open.clear();

    // Collected from goal to start, then reversed. The ends use the caller's exact x, so the goal
    // node's entry point is left out; if start and goal share a node, the path is just those two
    // ends.
    std::vector<NavWaypoint> reversed;
    reversed.push_back({goalX, goalLane});
    for (const Lane* node = m_goalNode->parent; node != nullptr && node != m_startNode;
         node = node->parent)
    {
        // Back to level x: entry 7 in lane 2 with skew 0.5 becomes 7 - 2 = 5.
        reversed.push_back(
            {node->entryX - static_cast<float>(node->lane) * k * kLaneSpacing, node->lane});
    }
    reversed.push_back({startX, startLane});
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
    {
        path.Add(it->x, it->lane);
    }
    path.ComputeLength();
    return true;
}
