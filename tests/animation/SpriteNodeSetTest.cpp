#include "animation/SpriteNodeSet.h"

#include <gtest/gtest.h>

#include "core/BitArray.h"
#include "core/Hash.h"
#include "core/MathsExpect.h"

namespace
{

// A node set built in memory: nodes at x 1 from their parent, white, all
// inherit flags, in group `group`.
struct SetFixture
{
    SpriteNodeSet set;

    SpriteNode* Add(int parent, uint32_t flags = 31, uint32_t group = 0,
                    const Color& color = Color(1.0f, 1.0f, 1.0f, 1.0f))
    {
        auto node = std::make_unique<SpriteNode>();
        node->GetPositionCurve().AddKey(0.0f, Vector2(1.0f, 0.0f));
        node->GetAngleCurve().AddKey(0.0f, 0.0f);
        node->GetScaleCurve().AddKey(0.0f, Vector2(1.0f, 1.0f));
        node->GetColorCurve().AddKey(0.0f, color);
        node->SetFlags(flags | (group << 8));
        return set.AddNode(std::move(node), parent);
    }
};

TEST(SpriteNodeSetTest, AnOverrideReplacesTheNodesTransformAndItsChildrenComposeOnIt)
{
    SetFixture f;
    f.Add(-1);   // 0 at x 1
    f.Add(0);    // 1 at x 2
    f.Add(1);    // 2 at x 3, or 1 past the override
    f.Add(0, 0); // 3 inherits nothing: stays at its local x 1
    std::vector<Transform2D> transforms(4);
    std::vector<Color> colours(4);
    std::vector<Transform2D> overrides(4);
    BitArray overrideBits(4, false);

    f.set.EvaluateLocal(0.0f, transforms, colours);
    f.set.EvaluateTransforms(Transform2D(0, 0, 0, 1, 1), transforms, colours, overrideBits,
                             overrides);
    EXPECT_FLOAT_EQ(transforms[2].x, 3.0f);
    EXPECT_FLOAT_EQ(transforms[3].x, 1.0f);

    overrides[1] = Transform2D(10, 5, 0, 2, 2);
    overrideBits.Set(1);
    f.set.EvaluateLocal(0.0f, transforms, colours);
    f.set.EvaluateTransforms(Transform2D(0, 0, 0, 1, 1), transforms, colours, overrideBits,
                             overrides);
    EXPECT_EQ(transforms[1], Transform2D(10, 5, 0, 2, 2));
    EXPECT_FLOAT_EQ(transforms[2].x, 12.0f); // 1 scaled by 2 from the override
    EXPECT_FLOAT_EQ(transforms[2].y, 5.0f);

    // The side paths: the animated locals (none animated here unless forced)
    // and a subtree's world transforms without overrides.
    std::vector<Transform2D> locals;
    f.set.EvaluateAnimatedLocals(0.0f, locals, false);
    EXPECT_EQ(locals.size(), 4u);
    EXPECT_EQ(locals[0], Transform2D());
    f.set.EvaluateAnimatedLocals(0.0f, locals, true);
    EXPECT_FLOAT_EQ(locals[0].x, 1.0f);
    f.set.EvaluateWorldRecursive(0.0f, *f.set.GetNode(0), Transform2D(0, 0, 0, 1, 1), locals);
    EXPECT_FLOAT_EQ(locals[2].x, 3.0f);
}

TEST(SpriteNodeSetTest, ColoursAndGroupsFollowTheirFlagsNodeByNode)
{
    SetFixture f;
    f.Add(-1, 31, 0, Color(0.5f, 0.5f, 0.5f, 0.5f));
    f.Add(0, 7 | 8, 5, Color(1.0f, 1.0f, 1.0f, 1.0f)); // colour without alpha
    f.Add(1, 31, 0, Color(1.0f, 1.0f, 1.0f, 1.0f));    // under a hidden node
    std::vector<Transform2D> transforms(3);
    std::vector<Color> colours(3);
    BitArray none(3, false);
    f.set.EvaluateLocal(0.0f, transforms, colours);
    f.set.EvaluateTransforms(Transform2D(0, 0, 0, 1, 1), transforms, colours, none, {});
    EXPECT_EQ(colours[1], Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(colours[2], Color(0.5f, 0.5f, 0.5f, 1.0f));

    // Hiding group 5 hides node 1 only; group 0 hides the others. The bits
    // grow to the node count.
    BitArray visible(0, false);
    f.set.ComputeGroupVisibility({5}, visible);
    EXPECT_EQ(visible.Count(), 3);
    EXPECT_TRUE(visible.IsSet(0));
    EXPECT_FALSE(visible.IsSet(1));
    EXPECT_TRUE(visible.IsSet(2));
    f.set.ComputeGroupVisibility({0}, visible);
    EXPECT_FALSE(visible.IsSet(0));
    EXPECT_TRUE(visible.IsSet(1));
    EXPECT_FALSE(visible.IsSet(2));
}

} // namespace
