#include "render/scene/VisibleObjectBase.h"

#include <algorithm>
#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace
{

class Record : public VisibleObjectBase
{
public:
    Record(uint32_t handle, float depth, int32_t priority) : VisibleObjectBase(ObjectId(handle))
    {
        SetDepth(depth);
        SetSortPriority(priority);
    }
    bool IsVisible(const Frustum&) const override { return true; }
    uint32_t GetRenderFlags() const override { return 1; }
    bool IsBatched() const override { return true; }
    const Matrix& GetWorldMatrix() const override { return Matrix::Identity; }
};

TEST(CompareDrawOrder, DeeperFirstThenHigherPriorityThenHigherHandle)
{
    struct Case
    {
        const char* what;
        Record a;
        Record b;
        bool aFirst;
    };
    const Case cases[] = {
        {"deeper first", {1, 5.0f, 0}, {2, 4.0f, 9}, true},
        {"shallower second", {1, 4.0f, 9}, {2, 5.0f, 0}, false},
        {"within 0.001: priority", {1, 5.0f, 0}, {2, 5.0005f, 1}, false},
        {"within 0.001: priority, other side", {2, 5.0005f, 1}, {1, 5.0f, 0}, true},
        {"equal priority: higher handle", {7, 5.0f, 0}, {3, 5.0009f, 0}, true},
        {"equal priority: lower handle second", {3, 5.0009f, 0}, {7, 5.0f, 0}, false},
        {"itself", {3, 1.0f, 0}, {3, 1.0f, 0}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CompareDrawOrder(c.a, c.b), c.aFirst) << c.what;
    }
}

std::vector<uint32_t> Sorted(std::vector<std::unique_ptr<Record>>& records)
{
    std::vector<VisibleObjectBase*> list;
    for (auto& r : records)
    {
        list.push_back(r.get());
    }
    std::vector<VisibleObjectBase*> scratch;
    SortByDrawOrder(list, scratch);
    std::vector<uint32_t> handles;
    for (const VisibleObjectBase* r : list)
    {
        handles.push_back(r->GetHandle().GetValue());
    }
    return handles;
}

TEST(SortByDrawOrder, OrdersAConsistentListAcrossManyRuns)
{
    // More records than a small-run insertion sort would take, with ties in
    // depth broken by priority and handle.
    std::vector<std::unique_ptr<Record>> records;
    for (uint32_t h = 1; h <= 40; ++h)
    {
        records.push_back(std::make_unique<Record>(h, static_cast<float>(h % 4), 0));
    }
    const std::vector<uint32_t> order = Sorted(records);
    ASSERT_EQ(order.size(), 40u);
    // Depth 3 first (handles 39, 35, ..., 3), then depth 2, 1, 0.
    EXPECT_EQ(order.front(), 39u);
    EXPECT_EQ(order[9], 3u);
    EXPECT_EQ(order[10], 38u);
    EXPECT_EQ(order.back(), 4u);
}

TEST(SortByDrawOrder, ATolerantComparisonThatLoopsStillGivesEveryRecordOnce)
{
    // Depths 0.0006 apart fall within the tolerance of their neighbours but
    // not of the next but one, and the priorities make the comparison go in
    // a circle: 1 before 2 (priority), 2 before 3 (priority), 3 before 1
    // (depth).
    std::vector<std::unique_ptr<Record>> cycle;
    cycle.push_back(std::make_unique<Record>(1, 0.0f, 1));
    cycle.push_back(std::make_unique<Record>(2, 0.0006f, 0));
    cycle.push_back(std::make_unique<Record>(3, 0.0012f, -1));
    ASSERT_TRUE(CompareDrawOrder(*cycle[0], *cycle[1]));
    ASSERT_TRUE(CompareDrawOrder(*cycle[1], *cycle[2]));
    ASSERT_TRUE(CompareDrawOrder(*cycle[2], *cycle[0]));
    // The merge takes the right run's head only when it strictly draws
    // first: [1 2] with [3] gives 3 (before 1), then 1, 2.
    EXPECT_EQ(Sorted(cycle), (std::vector<uint32_t>{3, 1, 2}));

    // Many such records: a permutation of the input, however the circles
    // fall.
    uint32_t state = 12345;
    for (int round = 0; round < 50; ++round)
    {
        std::vector<std::unique_ptr<Record>> records;
        for (uint32_t h = 1; h <= 200; ++h)
        {
            state = state * 1103515245u + 12345u;
            records.push_back(
                std::make_unique<Record>(h, static_cast<float>((state >> 16) % 40) * 0.0006f,
                                         static_cast<int32_t>((state >> 8) % 5) - 2));
        }
        const std::vector<uint32_t> order = Sorted(records);
        const std::set<uint32_t> unique(order.begin(), order.end());
        ASSERT_EQ(order.size(), 200u);
        ASSERT_EQ(unique.size(), 200u);
        ASSERT_EQ(*unique.begin(), 1u);
        ASSERT_EQ(*unique.rbegin(), 200u);
    }
}

} // namespace
