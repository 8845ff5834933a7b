#pragma once
// Paths across lanes for movers that must walk to an entity or a point: a
// small graph rebuilt for each request around the mover, of walkable floor
// intervals per lane (Lane nodes) cut where other bodies stand, joined to
// their neighbours in the same lane where the floor continues and linked to
// the overlapping intervals of the lanes in front and behind, searched with
// A*. Lanes are compared in screen space: while the graph is built and
// searched every lane's x is shifted by lane x 2.0 x the camera skew, and the
// path is shifted back.
//
// Nodes and links come from the fixed-block pools "Lane" and
// "Lane::LaneLinkedList" and go back on Clear. The open list is
// process-wide. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

struct LaneLink;

struct Lane
{
    float start = 0.0f;
    float end = 0.0f;
    LaneLink* upLinks = nullptr;
    LaneLink* downLinks = nullptr;
    Lane* leftNeighbour = nullptr;
    Lane* rightNeighbour = nullptr;
    int32_t lane = 0;
    Lane* parent = nullptr;
    float cost = -1.0f;
    float estimate = -1.0f;
    float entryX = 0.0f;
};

struct LaneLink
{
    Lane* node = nullptr;
    LaneLink* next = nullptr;
};

struct NavWaypoint
{
    float x = 0.0f;
    int32_t lane = 0;
};

class NavPath
{
public:
    static constexpr size_t kReserved = 16;

    NavPath();
    NavPath(const NavPath& other);
    NavPath& operator=(const NavPath& other);

    void Clear();
    void PopFront();
    void Add(float x, int32_t lane);
    // The sum over consecutive waypoints of |dlane| x 2.0 + |dx|.
    void ComputeLength();

    const std::vector<NavWaypoint>& GetWaypoints() const { return m_waypoints; }
    float GetLength() const { return m_length; }
    bool IsEmpty() const { return m_waypoints.empty(); }

private:
    std::vector<NavWaypoint> m_waypoints;
    float m_length = 0.0f;
};

class NavGraph
{
public:
    static constexpr int32_t kLaneCount = 4;
    static constexpr float kJoinGap = 0.01f;
    // How far a start point off the floor is looked for: 0.1 steps up to this.
    static constexpr int32_t kStartTries = 4;

    NavGraph();
    ~NavGraph();
    NavGraph(const NavGraph&) = delete;
    NavGraph& operator=(const NavGraph&) = delete;

    // Returns every node and link to its pool.
    void Clear();
    // A lane outside 0-3 adds nothing.
    void AddNode(int32_t lane, float start, float end);
    // Removes [a, b] from the nodes of the lane (splitting a node that holds
    // it inside).
    void CutObstacle(int32_t lane, float a, float b);
    void Build(float margin, float skew);
    bool FindPath(int32_t startLane, float startX, int32_t goalLane, float goalX, NavPath& path);

    const std::vector<Lane*>& GetLane(int32_t lane) const { return m_lanes[lane]; }
    bool IsBuilt() const { return m_built; }
    const Lane* GetStartNode() const { return m_startNode; }
    const Lane* GetGoalNode() const { return m_goalNode; }

private:
    Lane* NewNode(int32_t lane, float start, float end);
    void DeleteNode(Lane* node);
    void Link(Lane* lower, Lane* upper);
    Lane* NodeAt(int32_t lane, float x) const;

    std::vector<Lane*> m_lanes[kLaneCount];
    bool m_built = false;
    Lane* m_startNode = nullptr;
    Lane* m_goalNode = nullptr;
    float m_laneSkew = 0.0f;
};

// The pools' blocks in use, for tests of the return to the pools.
int32_t GetNavNodesInUse();
int32_t GetNavLinksInUse();
