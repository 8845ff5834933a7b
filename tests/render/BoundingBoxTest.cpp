/*
 * Checks the axis-aligned box from construction to file form. Each test builds its own boxes and
 * compares min and max, exactly where the arithmetic allows it and with a tolerance after a
 * rotation. A default box is inside out, with min far above any ordinary point, and the growing,
 * union and transform tests each show what follows from that.
 */
#include "render/BoundingBox.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MathsExpect.h"
#include "core/MemoryStream.h"

namespace
{

using fjtest::ExpectNear;

TEST(BoundingBoxTest, CornersInAnyOrder)
{
    const BoundingBox box(Vector3(1, 5, -2), Vector3(3, -1, 0));
    EXPECT_EQ(box.min, Vector3(1, -1, -2));
    EXPECT_EQ(box.max, Vector3(3, 5, 0));
    ExpectNear(box.GetCenter(), Vector3(2, 2, -1));
    ExpectNear(box.GetHalfExtents(), Vector3(1, 3, 1));
    // The third argument is a margin that moves both corners outward by the same amount on each
    // axis.
    const BoundingBox margin(Vector3(0, 0, 0), Vector3(1, 1, 1), 0.5f);
    EXPECT_EQ(margin.min, Vector3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(margin.max, Vector3(1.5f, 1.5f, 1.5f));
}

TEST(BoundingBoxTest, TheEmptyBoxBecomesTheFirstPoint)
{
    BoundingBox box;
    // Starting min this high lets the first point replace it without a separate flag for
    // emptiness.
    EXPECT_EQ(box.min, Vector3(1e10f, 1e10f, 1e10f));
    box.AddPoint(Vector3(2, 2, 2));
    EXPECT_EQ(box.min, Vector3(2, 2, 2));
    EXPECT_EQ(box.max, Vector3(2, 2, 2));
    box.AddPoint(Vector3(-1, 4, 2));
    EXPECT_EQ(box.min, Vector3(-1, 2, 2));
    EXPECT_EQ(box.max, Vector3(2, 4, 2));

    const BoundingBox other(Vector3(0, 0, 0), Vector3(5, 1, 1));
    const BoundingBox both = BoundingBox::Union(box, other);
    EXPECT_EQ(both.min, Vector3(-1, 0, 0));
    EXPECT_EQ(both.max, Vector3(5, 4, 2));
    EXPECT_EQ(BoundingBox::Union(other, Vector3(9, 0, 0)).max, Vector3(9, 1, 1));
    box.Union(BoundingBox());
    EXPECT_EQ(box.min, Vector3(-1, 2, 2)) << "the empty box adds nothing";
}

TEST(BoundingBoxTest, GrowInPlaceMayCrossWhileGrownReorders)
{
    // Shrinking by 2 gives corners 0 + 2 = 2 and 1 - 2 = -1, which the returned copy sorts back
    // into min -1, max 2.
    BoundingBox grown = BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1)).Grown(-2.0f);
    EXPECT_EQ(grown.min, Vector3(-1, -1, -1));
    EXPECT_EQ(grown.max, Vector3(2, 2, 2));
    BoundingBox inPlace(Vector3(0, 0, 0), Vector3(1, 1, 1));
    // The in-place form keeps the crossed corners, so the box is now inside out.
    inPlace.Grow(-2.0f);
    EXPECT_EQ(inPlace.min, Vector3(2, 2, 2));
    EXPECT_EQ(inPlace.max, Vector3(-1, -1, -1));
    inPlace = BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1));
    inPlace.Grow(1, 2, 3);
    EXPECT_EQ(inPlace.max, Vector3(2, 3, 4));
    EXPECT_EQ(BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1)).Grown(Vector3(1, 0, 0)).min,
              Vector3(-1, 0, 0));
}

TEST(BoundingBoxTest, TransformBoundsTheMovedCorners)
{
    const BoundingBox box(Vector3(0, 0, 0), Vector3(2, 1, 1));
    // Rotation applies first, then the shift: corner (2, 1) turns to (-1, 2) and moves to (9, 2).
    const BoundingBox turned = BoundingBox::Transform(
        box, Matrix44Multiply(MatrixRotationZ(kPi / 2.0f), MatrixTranslation(10, 0, 0)));
    ExpectNear(turned.min, Vector3(9, 0, 0));
    ExpectNear(turned.max, Vector3(10, 2, 1));

    const BoundingBox huge = BoundingBox::Transform(BoundingBox(), Matrix::Identity);
    // Bounding the moved corners of an empty box sorts them, so the result is huge and no longer
    // empty. Floats near 1e10 lie 1024 apart, hence the wide tolerance.
    EXPECT_NEAR(huge.min.x, -1e10f, 1e4f);
    EXPECT_NEAR(huge.max.z, 1e10f, 1e4f);
}

TEST(BoundingBoxTest, FileFormIsMinThenMax)
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    BoundingBox(Vector3(1, 2, 3), Vector3(4, 5, 6)).Write(writer);
    EXPECT_EQ(stream.GetLength(), 24);
    stream.SetPosition(0);
    BinaryReader reader(stream);
    BoundingBox read;
    read.Read(reader);
    EXPECT_EQ(read.min, Vector3(1, 2, 3));
    EXPECT_EQ(read.max, Vector3(4, 5, 6));
    EXPECT_FALSE(reader.Failed());
}

} // namespace
