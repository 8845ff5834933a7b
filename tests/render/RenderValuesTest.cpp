/*
 * Tests the small value types of the renderer: object ids, bounding boxes, render state records
 * and preload events. Types with a file form are written to a memory stream, or built there as raw
 * bytes, then read back and compared. The id cases share a process-wide counter, which their
 * fixture saves and restores; the other cases work on local values only. The box cases use exact
 * comparison where the arithmetic is exact, and a tolerance where rotation or very large values
 * bring rounding.
 */
#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MathsExpect.h"
#include "core/MemoryStream.h"
#include "render/BoundingBox.h"
#include "render/ObjectId.h"
#include "render/RenderObjectId.h"
#include "render/RenderStateDesc.h"
#include "render/RenderThreadEvent.h"

namespace
{

using fjtest::ExpectNear;

// Restores the process-wide counter after each case.
class RenderObjectIdTest : public ::testing::Test
{
protected:
    // GoogleTest runs TearDown even after a failed assertion, so a failing case cannot leave its
    // counter value to later ones.
    void SetUp() override { m_saved = GetRenderObjectIdCounter(); }
    void TearDown() override { SetRenderObjectIdCounterForTesting(m_saved); }

private:
    uint32_t m_saved = 1;
};

TEST_F(RenderObjectIdTest, IdsAreTheCountersLow31Bits)
{
    SetRenderObjectIdCounterForTesting(1);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 1u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 2u);

    SetRenderObjectIdCounterForTesting(0x80000000u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 0u);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 1u);

    SetRenderObjectIdCounterForTesting(0xFFFFFFFFu);
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 0x7FFFFFFFu);
    EXPECT_EQ(GetRenderObjectIdCounter(), 0u);
}

TEST_F(RenderObjectIdTest, IdsReadFromAStreamAreNotHandedOutAgain)
{
    SetRenderObjectIdCounterForTesting(10);
    MemoryStream stream;
    BinaryWriter writer(stream);
    ObjectId(5).Write(writer);
    ObjectId(500).Write(writer);
    // An all-ones id is the one value whose successor does not fit in 32 bits: adding 1 gives 0,
    // and ids already used would come round again.
    ObjectId(0xFFFFFFFFu).Write(writer);
    stream.SetPosition(0);
    BinaryReader reader(stream);

    ObjectId id;
    id.Read(reader);
    EXPECT_EQ(id, ObjectId(5));
    EXPECT_EQ(GetRenderObjectIdCounter(), 10u) << "below the counter: no change";
    id.Read(reader);
    EXPECT_EQ(id.GetValue(), 500u);
    // Having read 500, the counter stands at 501; allocating that id leaves 502, the value the
    // last check expects to find unchanged.
    EXPECT_EQ(AllocateRenderObjectId().GetValue(), 501u);
    id.Read(reader);
    EXPECT_EQ(GetRenderObjectIdCounter(), 502u) << "an all-ones id would wrap the counter";
}

TEST(ObjectIdTest, ValueSemantics)
{
    const ObjectId empty;
    EXPECT_FALSE(empty.IsValid());
    const ObjectId seven = ObjectId::Set(7);
    ObjectId copy;
    copy.Assign(seven);
    EXPECT_EQ(copy, seven);
    EXPECT_TRUE(copy.IsValid());
    // Ids are ordered, and an empty id sorts before 7.
    EXPECT_LT(empty, seven);
}

TEST(BoundingBoxTest, CornersInAnyOrder)
{
    // The corners are sorted per axis: y takes -1 from the second corner as its minimum and 5 from
    // the first as its maximum. Half extents are half the size, so y gives (5 - -1) / 2 = 3.
    const BoundingBox box(Vector3(1, 5, -2), Vector3(3, -1, 0));
    EXPECT_EQ(box.min, Vector3(1, -1, -2));
    EXPECT_EQ(box.max, Vector3(3, 5, 0));
    ExpectNear(box.GetCenter(), Vector3(2, 2, -1));
    ExpectNear(box.GetHalfExtents(), Vector3(1, 3, 1));
    // The third argument widens the box by that amount on both sides of each axis, so the edge
    // grows from 1 to 2.
    const BoundingBox margin(Vector3(0, 0, 0), Vector3(1, 1, 1), 0.5f);
    EXPECT_EQ(margin.min, Vector3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(margin.max, Vector3(1.5f, 1.5f, 1.5f));
}

TEST(BoundingBoxTest, TheEmptyBoxBecomesTheFirstPoint)
{
    BoundingBox box;
    // An empty box starts with its minimum far above ordinary coordinates, so the first point
    // added replaces it without a special "is empty" flag.
    EXPECT_EQ(box.min, Vector3(1e10f, 1e10f, 1e10f));
    box.AddPoint(Vector3(2, 2, 2));
    EXPECT_EQ(box.min, Vector3(2, 2, 2));
    EXPECT_EQ(box.max, Vector3(2, 2, 2));
    // Each axis is extended on its own: x lowers the minimum to -1, y raises the maximum to 4, and
    // z stays at 2.
    box.AddPoint(Vector3(-1, 4, 2));
    EXPECT_EQ(box.min, Vector3(-1, 2, 2));
    EXPECT_EQ(box.max, Vector3(2, 4, 2));

    const BoundingBox other(Vector3(0, 0, 0), Vector3(5, 1, 1));
    const BoundingBox both = BoundingBox::Union(box, other);
    EXPECT_EQ(both.min, Vector3(-1, 0, 0));
    EXPECT_EQ(both.max, Vector3(5, 4, 2));
    // A box can also be joined with a single point; only x reaches beyond the box here, so y and z
    // keep their maximum of 1.
    EXPECT_EQ(BoundingBox::Union(other, Vector3(9, 0, 0)).max, Vector3(9, 1, 1));
    box.Union(BoundingBox());
    EXPECT_EQ(box.min, Vector3(-1, 2, 2)) << "the empty box adds nothing";
}

TEST(BoundingBoxTest, GrowInPlaceMayCrossWhileGrownReorders)
{
    // Growing by -2 moves the minimum from 0 to 2 and the maximum from 1 to -1. Grown sorts the
    // corners again and yields -1 to 2, while Grow leaves them crossed, so a caller that shrinks
    // in place must expect minimum above maximum.
    BoundingBox grown = BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1)).Grown(-2.0f);
    EXPECT_EQ(grown.min, Vector3(-1, -1, -1));
    EXPECT_EQ(grown.max, Vector3(2, 2, 2));
    BoundingBox inPlace(Vector3(0, 0, 0), Vector3(1, 1, 1));
    inPlace.Grow(-2.0f);
    EXPECT_EQ(inPlace.min, Vector3(2, 2, 2));
    EXPECT_EQ(inPlace.max, Vector3(-1, -1, -1));
    inPlace = BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1));
    // Separate amounts per axis: the maximum goes from 1 to 1+1, 1+2 and 1+3.
    inPlace.Grow(1, 2, 3);
    EXPECT_EQ(inPlace.max, Vector3(2, 3, 4));
    EXPECT_EQ(BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1)).Grown(Vector3(1, 0, 0)).min,
              Vector3(-1, 0, 0));
}

TEST(BoundingBoxTest, TransformBoundsTheMovedCorners)
{
    const BoundingBox box(Vector3(0, 0, 0), Vector3(2, 1, 1));
    // The rotation applies first, then the translation. A quarter turn about Z takes (2, 1) to
    // (-1, 2), so x spans -1 to 0 and y spans 0 to 2; moving by 10 gives x from 9 to 10.
    // Transforming only the minimum and maximum would not be enough in general, since other
    // corners can become the extremes.
    const BoundingBox turned = BoundingBox::Transform(
        box, Matrix44Multiply(MatrixRotationZ(kPi / 2.0f), MatrixTranslation(10, 0, 0)));
    ExpectNear(turned.min, Vector3(9, 0, 0));
    ExpectNear(turned.max, Vector3(10, 2, 1));

    // The empty box does not stay empty: bounding its moved corners puts them in order, which
    // turns it into a huge box. Neighbouring floats near 1e10 are 1024 apart, hence the wide
    // tolerance.
    const BoundingBox huge = BoundingBox::Transform(BoundingBox(), Matrix::Identity);
    EXPECT_NEAR(huge.min.x, -1e10f, 1e4f);
    EXPECT_NEAR(huge.max.z, 1e10f, 1e4f);
}

TEST(BoundingBoxTest, FileFormIsMinThenMax)
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    BoundingBox(Vector3(1, 2, 3), Vector3(4, 5, 6)).Write(writer);
    // Six 4-byte floats, with no version byte or header.
    EXPECT_EQ(stream.GetLength(), 24);
    stream.SetPosition(0);
    BinaryReader reader(stream);
    BoundingBox read;
    read.Read(reader);
    EXPECT_EQ(read.min, Vector3(1, 2, 3));
    EXPECT_EQ(read.max, Vector3(4, 5, 6));
    EXPECT_FALSE(reader.Failed());
}

// Takes raw bytes for the switches so that tests can write records the reader must refuse. The
// order here is the file's and must match what RenderStateDesc::Read expects.
std::vector<uint8_t> StateRecord(uint8_t version, uint8_t blend, int32_t src, int32_t dest,
                                 uint8_t depthTest, uint8_t depthWrite, int32_t cull)
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    writer.WriteByte(version);
    writer.WriteByte(blend);
    writer.WriteInt32(src);
    writer.WriteInt32(dest);
    writer.WriteByte(depthTest);
    writer.WriteByte(depthWrite);
    writer.WriteInt32(cull);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

TEST(RenderStateDescTest, ReadsTheFileOrderIntoTheMemoryOrder)
{
    for (uint8_t version : {0, 1})
    {
        const std::vector<uint8_t> bytes = StateRecord(version, 1, 1, 7, 1, 2, 1);
        // A wrong size would make the checks below meaningless, so the test stops here if the
        // record is not 16 bytes.
        ASSERT_EQ(bytes.size(), 16u);
        MemoryStream stream(bytes.data(), 16);
        BinaryReader reader(stream);
        RenderStateDesc desc;
        ASSERT_TRUE(desc.Read(reader));
        EXPECT_EQ(desc.blendEnable, RenderStateDesc::kOn);
        EXPECT_EQ(desc.srcBlend, kBlendOne);
        EXPECT_EQ(desc.destBlend, kBlendInvSrcAlpha);
        EXPECT_EQ(desc.depthTest, RenderStateDesc::kOn);
        EXPECT_EQ(desc.depthWrite, RenderStateDesc::kOff);
        EXPECT_EQ(desc.cullMode, 1);
    }
}

TEST(RenderStateDescTest, RefusedRecordsLeaveTheValuesAlone)
{
    RenderStateDesc desc;
    // A value that differs from the cull mode 1 in both records, so any partial write would show.
    desc.cullMode = 3;
    {
        const std::vector<uint8_t> bytes = StateRecord(2, 1, 1, 7, 1, 1, 1);
        MemoryStream stream(bytes.data(), 16);
        BinaryReader reader(stream);
        EXPECT_FALSE(desc.Read(reader));
        // The version is checked before anything else is read, so the 15 bytes after it stay in
        // the stream.
        EXPECT_EQ(stream.GetPosition(), 1) << "only the version byte is consumed";
    }
    {
        const std::vector<uint8_t> bytes = StateRecord(1, 1, 1, 7, 1, 1, 1);
        // Cuts the record after the second blend factor. Unlike the version case, the reader
        // itself ends up in the failed state.
        MemoryStream stream(bytes.data(), 10);
        BinaryReader reader(stream);
        EXPECT_FALSE(desc.Read(reader));
        EXPECT_TRUE(reader.Failed());
    }
    EXPECT_EQ(desc.cullMode, 3);
    EXPECT_EQ(desc.blendEnable, RenderStateDesc::kKeep);
    desc.Reset();
    EXPECT_EQ(desc, RenderStateDesc());
}

TEST(RenderStateDescTest, NormalisedValuesKeepTheirMeaning)
{
    RenderStateDesc wild;
    wild.blendEnable = 255;
    wild.depthTest = -3;
    wild.depthWrite = 1;
    wild.srcBlend = 15;
    wild.destBlend = -1;
    wild.cullMode = 4;
    const RenderStateDesc n = wild.Normalized();
    EXPECT_EQ(n.blendEnable, RenderStateDesc::kOff);
    EXPECT_EQ(n.depthTest, RenderStateDesc::kOff);
    EXPECT_EQ(n.depthWrite, RenderStateDesc::kOn);
    EXPECT_EQ(n.srcBlend, kBlendOne);
    EXPECT_EQ(n.destBlend, RenderStateDesc::kKeepFactor);
    EXPECT_EQ(n.cullMode, 1);
    // Normalising the defaults changes nothing, so "keep" values survive it.
    EXPECT_EQ(RenderStateDesc().Normalized(), RenderStateDesc());
}

TEST(RenderThreadEventTest, PreloadPercent)
{
    EXPECT_EQ(ComputePreloadPercent(0, 0), 100);
    // One of three items is done, and 33.3 is reported as the whole number 33.
    EXPECT_EQ(ComputePreloadPercent(3, 2), 33);
    EXPECT_EQ(ComputePreloadPercent(3, 0), 100);
    EXPECT_EQ(ComputePreloadPercent(4, 4), 0);
    // A negative total counts as nothing to load, so the result is 100 and no division by it takes
    // place.
    EXPECT_EQ(ComputePreloadPercent(-2, 1), 100);

    const RenderThreadPreloadProgressEvent progress(33, ObjectId(9));
    EXPECT_EQ(progress.GetType(), RenderThreadEvent::kPreloadProgress);
    EXPECT_EQ(RenderThreadAspectRatioChangedEvent(1.5f).GetType(),
              RenderThreadEvent::kAspectRatioChanged);
}

} // namespace
