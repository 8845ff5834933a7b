/*
 * Checks the two kinds of 2D transform, which share their fields but turn in opposite senses: a
 * positive angle takes the x axis toward negative y for a sprite and toward positive y for a
 * puppet. One table composes the same child and parent through both kinds, and later tests tie
 * points, matrices and inverses to each other. The last test writes a record, reads it back in
 * both byte orders, and then feeds the reader a later version and shortened data, neither of which
 * may alter the transform.
 */
#include "core/Transform2D.h"

#include <vector>

#include <gtest/gtest.h>

#include "MathsExpect.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"
#include "formats/BigEndianWriter.h"

namespace
{

// Rounded to float this is not quite a quarter turn: its cosine is about -4e-8 rather than 0, so
// results that depend on it are compared with a tolerance.
constexpr float kHalfPi = 1.5707964f;

// Angles are compared as plain numbers, so two that differ by a full turn do not match. Positions
// get the wider tolerance because floats near 11, the largest coordinate compared in the table,
// already lie about 1e-6 apart.
void Transform2DExpectNear(const NodeTransform2D& actual, const NodeTransform2D& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.angle, expected.angle, 1e-6f);
    EXPECT_NEAR(actual.sx, expected.sx, 1e-6f);
    EXPECT_NEAR(actual.sy, expected.sy, 1e-6f);
}

TEST(Transform2DTest, ComposeUnderInheritFlags)
{
    // An inherited position is the child's position scaled and turned by the parent, then added to
    // the parent's, even when scale and rotation are not inherited themselves. In the
    // position-only row (2, 0) scales by 3 to (6, 0), turns to (0, -6) for a sprite or (0, 6) for
    // a puppet, and lands on (5, -1) or (5, 11).
    const struct
    {
        const char* what;
        NodeTransform2D child;
        NodeTransform2D parent;
        TransformInheritFlags flags;
        NodeTransform2D sprite;        // ComposeTransform2D
        NodeTransform2D puppet;        // ComposePuppetTransform2D, uniform scale
        NodeTransform2D puppetPerAxis; // ComposePuppetTransform2D, scale per axis
    } cases[] = {
        {"everything, parent turned a quarter",
         {1, 0, 0, 1, 1},
         {10, 0, kHalfPi, 2, 2},
         7,
         {10, -2, kHalfPi, 2, 2},
         {10, 2, kHalfPi, 2, 2},
         {10, 2, kHalfPi, 2, 2}},
        {"nothing: the child as it is",
         {3, 4, 0.5f, 1, 2},
         {10, 20, 0.25f, 2, 3},
         0,
         {3, 4, 0.5f, 1, 2},
         {3, 4, 0.5f, 1, 2},
         {3, 4, 0.5f, 1, 2}},
        {"rotation alone keeps the child's own position",
         {3, 4, 0.5f, 1, 2},
         {10, 20, 0.25f, 2, 3},
         kInheritRotation,
         {3, 4, 0.75f, 1, 2},
         {3, 4, 0.75f, 1, 2},
         {3, 4, 0.75f, 1, 2}},
        {"scale (1, 3): position per axis, scale by the mean",
         {1, 1, 0, 1, 1},
         {0, 0, 0, 1, 3},
         kInheritPosition | kInheritScale,
         {1, 3, 0, 2, 2},
         {1, 3, 0, 2, 2},
         {1, 3, 0, 1, 3}},
        {"position alone: moved, not turned or scaled itself",
         {2, 0, 0.5f, 1, 1},
         {5, 5, kHalfPi, 3, 3},
         kInheritPosition,
         {5, -1, 0.5f, 1, 1},
         {5, 11, 0.5f, 1, 1},
         {5, 11, 0.5f, 1, 1}},
        {"the colour bits move nothing",
         {3, 4, 0.5f, 1, 2},
         {10, 20, 0.25f, 2, 3},
         kInheritColor | kInheritAlpha,
         {3, 4, 0.5f, 1, 2},
         {3, 4, 0.5f, 1, 2},
         {3, 4, 0.5f, 1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Transform2D child(c.child.x, c.child.y, c.child.angle, c.child.sx, c.child.sy);
        const Transform2D parent(c.parent.x, c.parent.y, c.parent.angle, c.parent.sx, c.parent.sy);
        Transform2DExpectNear(ComposeTransform2D(child, parent, c.flags), c.sprite);

        const PuppetTransform2D puppetChild(c.child.x, c.child.y, c.child.angle, c.child.sx,
                                            c.child.sy);
        const PuppetTransform2D puppetParent(c.parent.x, c.parent.y, c.parent.angle, c.parent.sx,
                                             c.parent.sy);
        // The last argument chooses how the parent's scale is inherited: true multiplies both axes
        // by its mean, so (1, 3) gives (2, 2), and false multiplies each axis by its own factor.
        // The position is scaled per axis in both cases.
        Transform2DExpectNear(ComposePuppetTransform2D(puppetChild, puppetParent, c.flags, true),
                              c.puppet);
        Transform2DExpectNear(ComposePuppetTransform2D(puppetChild, puppetParent, c.flags, false),
                              c.puppetPerAxis);
    }
}

TEST(Transform2DTest, MatricesAgreeWithTransformPoint)
{
    const Transform2D plain(3, 4, 0, 2, 5);
    // The translation sits in the last row, as for row vectors multiplied from the left, and the
    // optional argument becomes its z.
    fjtest::ExpectNear(plain.ToMatrix(0.25f),
                       Matrix(2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 3, 4, 0.25f, 1));
    fjtest::ExpectNear(plain.ToMatrix(), Matrix(2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1));

    // The two senses of rotation: a quarter turn takes the x axis down for a
    // sprite node and up for a puppet node.
    fjtest::ExpectNear(Transform2D(0, 0, kHalfPi, 1, 1).TransformPoint({1, 0}), Vector2(0, -1));
    fjtest::ExpectNear(PuppetTransform2D(0, 0, kHalfPi, 1, 1).TransformPoint({1, 0}),
                       Vector2(0, 1));

    const Vector2 points[] = {{0, 0}, {1, 0}, {0, 1}, {-2.5f, 3}};
    const Transform2D sprite(1.5f, -2, 0.7f, 2, 0.5f);
    const PuppetTransform2D puppet(1.5f, -2, 0.7f, 2, 0.5f);
    for (const Vector2& p : points)
    {
        fjtest::ExpectNear(TransformCoord2D(p, sprite.ToMatrix()), sprite.TransformPoint(p));
        fjtest::ExpectNear(TransformCoord2D(p, puppet.ToMatrix()), puppet.TransformPoint(p));
        // A vector is scaled and turned but not moved, so it equals the transformed point less the
        // position.
        fjtest::ExpectNear(puppet.TransformVector(p),
                           puppet.TransformPoint(p) - Vector2(puppet.x, puppet.y));
    }

    // All zeros, the scale included: every point lands on the position.
    Transform2D unset;
    // The default scale is 0, not 1, so a default transform is no identity and needs a scale
    // before it can place points apart.
    EXPECT_EQ(unset.GetScale(), Vector2(0, 0));
    unset.SetPosition({5, 6});
    EXPECT_EQ(unset.TransformPoint({3, 4}), Vector2(5, 6));
    EXPECT_EQ(PuppetTransform2D().TransformPoint({3, 4}), Vector2(0, 0));
}

TEST(Transform2DTest, PuppetInverses)
{
    const PuppetTransform2D t(1.5f, -2, 0.7f, 2, 0.5f);
    for (const Vector2& p : {Vector2(0, 0), Vector2(1, 0), Vector2(-2.5f, 3)})
    {
        // The round trip works because both scales are positive; an axis with a scale of 0 or less
        // does not come back.
        fjtest::ExpectNear(t.InverseTransformPoint(t.TransformPoint(p)), p);
        fjtest::ExpectNear(t.InverseTransformVector(t.TransformVector(p)), p);
    }

    // A zero or negative scale gives 0 on that axis, not a division.
    const PuppetTransform2D mirrored(0, 0, 0, -1, 1);
    EXPECT_EQ(mirrored.InverseTransformPoint({3, 4}), Vector2(0, 4));
    const PuppetTransform2D flat(1, 1, 0, 2, 0);
    // The point first loses the position, so x is (3 - 1) / 2 = 1, while the vector below skips
    // that step and gives 3 / 2 = 1.5.
    EXPECT_EQ(flat.InverseTransformPoint({3, 4}), Vector2(1, 0));
    EXPECT_EQ(flat.InverseTransformVector({3, 4}), Vector2(1.5f, 0));

    const PuppetTransform2D turned(10, 0, kHalfPi, 2, 2);
    // The offset (0, 4) turned back a quarter is (4, 0), and divided by the scale 2 it is (2, 0).
    // The angle is the plain difference, and the scale comes out as 1.
    const PuppetTransform2D local = turned.InverseTransformPose(Pose2D(10, 4, 1.0f));
    Transform2DExpectNear(local, {2, 0, 1.0f - kHalfPi, 1, 1});

    fjtest::ExpectNear(turned.GetDirection(), Vector2(0, 1));
    fjtest::ExpectNear(turned.GetPerpendicular(), Vector2(-1, 0));
}

TEST(Transform2DTest, LookAtsAndHelpers)
{
    // The offset (0, 2) points along positive y, hence the quarter turn; its length has no effect
    // on the scale, which is the third argument.
    const PuppetTransform2D look = MakeLookAtTransform2D({1, 1}, {1, 3}, {2, 3});
    Transform2DExpectNear(look, {1, 1, kHalfPi, 2, 3});
    fjtest::ExpectNear(look.GetDirection(), Vector2(0, 1));

    // The upright form points its y axis at the target.
    const PuppetTransform2D upright = MakeUprightLookAtTransform2D({1, 1}, {4, 1});
    // The target lies along positive x, so the angle is a quarter turn less than the direction to
    // it.
    Transform2DExpectNear(upright, {1, 1, -kHalfPi, 1, 1});
    fjtest::ExpectNear(upright.GetPerpendicular(), Vector2(1, 0));

    // The offset from the pivot, (1, 0), turns to (0, 1) and is added back to the pivot.
    fjtest::ExpectNear(RotatePointAboutPivot({2, 1}, {1, 1}, kHalfPi), Vector2(1, 2));
    fjtest::ExpectNear(RotatePointAboutPivot({1, 1}, {1, 1}, 2.0f), Vector2(1, 1));

    Vector2 v(2, -3);
    MultiplyVector2(v, {4, 0.5f});
    EXPECT_EQ(v, Vector2(8, -1.5f));

    EXPECT_EQ(Transform2D(0, 0, 0, 1, 3).GetMeanScale(), 2.0f);
    Transform2D set;
    set.SetAngle(0.5f);
    set.SetScale({2, 4});
    EXPECT_EQ(set, Transform2D(Vector2(0, 0), 0.5f, Vector2(2, 4)));
}

TEST(Transform2DTest, Record)
{
    // Written and read back in the little-endian files.
    MemoryStream stream;
    BinaryWriter writer(stream);
    const PuppetTransform2D written(1.5f, -2, 0.7f, 2, 0.5f);
    written.Write(writer);
    // A 4-byte version followed by five 4-byte floats.
    EXPECT_EQ(stream.GetLength(), 24);
    EXPECT_EQ(stream.GetBuffer()[0], 1); // the version, low byte first
    // Writing left the position at the end, so without this the reader would find nothing to read.
    stream.SetPosition(0);
    BinaryReader reader(stream);
    PuppetTransform2D read;
    read.Read(reader);
    EXPECT_EQ(read, written);
    EXPECT_FALSE(reader.Failed());

    // The same fields in a big-endian file.
    formats::BigEndianWriter big;
    big.WriteI32(1);
    // In record order: x, y, angle, then the scale on x and y.
    for (float f : {1.5f, -2.0f, 0.7f, 2.0f, 0.5f})
    {
        big.WriteFloat(f);
    }
    MemoryStream bigStream(big.Bytes().data(), static_cast<int32_t>(big.Size()));
    BinaryReaderEndianSwapped bigReader(bigStream);
    Transform2D fromBig;
    fromBig.Read(bigReader);
    EXPECT_EQ(fromBig, written);

    // A later version: only the version is consumed and nothing changes.
    const std::vector<uint8_t> later = {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    MemoryStream laterStream(later.data(), static_cast<int32_t>(later.size()));
    BinaryReader laterReader(laterStream);
    Transform2D kept(1, 2, 3, 4, 5);
    kept.Read(laterReader);
    EXPECT_EQ(kept, Transform2D(1, 2, 3, 4, 5));
    // The eight bytes after the version stay unread, and the reader does not report a failure, so
    // a caller cannot tell from Failed that the record was skipped.
    EXPECT_EQ(laterStream.GetPosition(), 4);
    EXPECT_FALSE(laterReader.Failed());

    // Cut short anywhere: the reader fails and the transform stays whole.
    for (int32_t cut = 0; cut < 24; ++cut)
    {
        // Cuts of 0 to 3 bytes break the version and 4 to 23 break the floats. Even with four
        // floats read, no field may change, so Read must not store them one at a time as they
        // arrive.
        MemoryStream cutStream(stream.GetBuffer(), cut);
        BinaryReader cutReader(cutStream);
        PuppetTransform2D whole(9, 9, 9, 9, 9);
        whole.Read(cutReader);
        EXPECT_TRUE(cutReader.Failed()) << cut;
        EXPECT_EQ(whole, PuppetTransform2D(9, 9, 9, 9, 9)) << cut;
    }
}

} // namespace
