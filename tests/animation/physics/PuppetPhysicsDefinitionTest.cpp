/*
 * Writes puppet physics records to bytes and checks what PuppetPhysicsDefinition::Read makes of
 * them. Elements described through MakeElement and the PhysicsKind builders go into a
 * PuppetPhysicsWriter, and ReadRecord hands the built bytes to a definition whose getters are then
 * compared. Many records carry a trailer byte behind them, which shows whether the reader stopped
 * exactly at the record's end. The tests separate three outcomes: a read that succeeds with
 * defaults in place of what it could not take, a later version that leaves the definition
 * untouched, and a refusal that fails the reader and empties the definition.
 */
#include "animation/physics/PuppetPhysicsDefinition.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "animation/physics/PhysicsBodyElements.h"
#include "animation/physics/PhysicsJointElements.h"
#include "animation/physics/PuppetLinkElements.h"
#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/PuppetPhysicsWriter.h"
#include "support/LogCapture.h"

namespace
{

using formats::PhysicsElementDesc;
using formats::PhysicsKind;
using formats::PuppetPhysicsWriter;

// Differs from the 0 that `next` starts with and from the -1 of an exhausted stream, so neither
// can pass for a reader that stopped in the right place.
constexpr uint8_t kTrailer = 0xA5;

// Reads the record into `definition`; `next` is the byte the template
// loader would read after it (-1 at the end).
bool ReadRecord(const std::vector<uint8_t>& bytes, PuppetPhysicsDefinition& definition,
                int32_t* next = nullptr, bool* failed = nullptr)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    const bool ok = definition.Read(reader);
    // Taken before the extra ReadByte below, so that the flag speaks for the definition's own read
    // alone.
    if (failed != nullptr)
    {
        *failed = reader.Failed();
    }
    // This moves the reader one byte on, so it has to come last. It also runs when Read returned
    // false.
    if (next != nullptr)
    {
        *next = reader.ReadByte();
    }
    return ok;
}

// Wraps the common fields around an already encoded kind; callers add pose and tracks afterwards.
// Version 2 is the default because the group is not taken from versions 0 and 1. The name is the
// same for each element, so tests tell elements apart by index and type.
PhysicsElementDesc MakeElement(int32_t typeId, std::vector<uint8_t> kind, uint8_t version = 2,
                               int32_t group = 0)
{
    PhysicsElementDesc recipe;
    recipe.typeId = typeId;
    recipe.version = version;
    recipe.group = group;
    recipe.name = "element";
    recipe.kind = std::move(kind);
    return recipe;
}

// Goes with type id 5. The indices 0 and 1 are only stored by the read: several tests use this
// joint in a record without any body, and the read still succeeds.
std::vector<uint8_t> Weld()
{
    return PhysicsKind::WeldJoint(0, 1, {0.5f, 0.25f}, 1);
}

// A record that uses every part of the format once.
PuppetPhysicsWriter FullRecord()
{
    formats::PhysicsRigidBodyDesc body;
    body.shapes.push_back({});
    PhysicsElementDesc bodyDesc = MakeElement(0, PhysicsKind::RigidBody(body));
    // The track runs from (0, 0) to (1, 2) and from angle 0 to 1 over 2 seconds, the same length
    // that the "Fall" animation gets below.
    bodyDesc.tracks.push_back({"Fall", {0.0f, 0.0f}, {1.0f, 2.0f}, 0.0f, 1.0f, 2.0f});
    // Returned unbuilt so that a test can still add an animation or override a count. Such
    // additions work although the trailer is already set: it ends up behind the record, not at the
    // point of the call.
    PuppetPhysicsWriter writer;
    writer.Element(bodyDesc)
        .Element(MakeElement(5, Weld()))
        .Material("flesh", 1000.0f, 0.1f, 0.9f)
        .Animation("Fall", 2.0f, 1)
        .Trailer({kTrailer});
    return writer;
}

TEST(PuppetPhysicsDefinitionTest, AnEmptyRecordGivesAnEmptyDefinition)
{
    PuppetPhysicsDefinition definition;
    int32_t next = 0;
    ASSERT_TRUE(ReadRecord(PuppetPhysicsWriter().Version(0).Trailer({kTrailer}).Build(), definition,
                           &next));
    EXPECT_TRUE(definition.GetElements().empty());
    EXPECT_TRUE(definition.GetMaterials().empty());
    EXPECT_TRUE(definition.GetAnimations().empty());
    // -1 means that the record has no such animation, which keeps it apart from an entry whose
    // length is 0.
    EXPECT_EQ(definition.GetAnimationLength(HashName("Idle")), -1.0f);
    EXPECT_EQ(next, kTrailer);
}

TEST(PuppetPhysicsDefinitionTest, AFullRecordReadsEveryPart)
{
    PuppetPhysicsDefinition definition;
    int32_t next = 0;
    ASSERT_TRUE(ReadRecord(FullRecord().Build(), definition, &next));
    EXPECT_EQ(next, kTrailer);
    ASSERT_EQ(definition.GetElements().size(), 2u);
    EXPECT_EQ(definition.GetElement(0)->GetType(), TwoDElementType::RigidBody);
    EXPECT_EQ(definition.GetElement(1)->GetType(), TwoDElementType::WeldJoint);
    // Access is checked on both sides: with two elements, 2 is one past the end, and a negative
    // index such as an unset link gives null as well.
    EXPECT_EQ(definition.GetElement(2), nullptr);
    EXPECT_EQ(definition.GetElement(-1), nullptr);
    const auto* weld = static_cast<const PhysicsWeldJoint*>(definition.GetElement(1));
    EXPECT_EQ(weld->GetBodyB(), 1);
    // Exact comparison works here because the value is only stored and loaded, with no arithmetic
    // in between.
    EXPECT_EQ(weld->GetAnchor().x, 0.5f);
    EXPECT_TRUE(weld->GetCollideConnected());
    EXPECT_EQ(weld->GetNameHash(), HashName("element"));
    ASSERT_EQ(definition.GetMaterials().size(), 1u);
    EXPECT_EQ(definition.GetMaterials()[0]->density, 1000.0f);
    EXPECT_EQ(definition.GetMaterials()[0]->restitution, 0.1f);
    EXPECT_EQ(definition.GetMaterials()[0]->friction, 0.9f);
    EXPECT_EQ(definition.GetAnimationLength(HashName("Fall")), 2.0f);
    // The 1 passed as the last argument of Animation in FullRecord is the stored mode.
    EXPECT_EQ(definition.GetAnimations()[0].mode, PhysicsAnimationMode::OnceHold);
}

// Elements are kept densely, so the puppet written third is found at index 1, not 2. That it reads
// correctly also shows that the reader finds the right place to go on after an unknown id.
TEST(PuppetPhysicsDefinitionTest, UnknownTypeIdsLeaveNoGap)
{
    PuppetPhysicsDefinition definition;
    const std::vector<uint8_t> bytes =
        PuppetPhysicsWriter()
            .Element(MakeElement(2, PhysicsKind::FrictionJoint(3, 4, {}, {}, 2.0f, 3.0f, 0)))
            .UnknownTypeId(9)
            .Element(MakeElement(250, PhysicsKind::Puppet(1, "", 0.0f, {})))
            .Build();
    ASSERT_TRUE(ReadRecord(bytes, definition));
    ASSERT_EQ(definition.GetElements().size(), 2u);
    EXPECT_EQ(definition.GetElement(0)->GetType(), TwoDElementType::FrictionJoint);
    EXPECT_EQ(definition.GetElement(1)->GetType(), TwoDElementType::PuppetElement);
}

TEST(PuppetPhysicsDefinitionTest, GroupsAreClampedAndReadOnlyFromVersionTwo)
{
    struct Case
    {
        uint8_t version;
        int32_t group;
        int32_t expected;
    };
    // The group is held within 0 to 31, so 40 becomes 31 and -5 becomes 0. Versions 1 and 0 give 0
    // although the recipe asks for 7.
    const Case cases[] = {{2, 40, 31}, {2, -5, 0}, {2, 0, 0}, {2, 7, 7}, {1, 7, 0}, {0, 7, 0}};
    for (const Case& c : cases)
    {
        PuppetPhysicsDefinition definition;
        PhysicsElementDesc recipe = MakeElement(5, Weld(), c.version, c.group);
        // A recognisable pose: taking a group from a version without one, or missing it in version
        // 2, would shift the fields behind it, and either this value or the trailer would no
        // longer match.
        recipe.x = 1.5f;
        int32_t next = 0;
        ASSERT_TRUE(ReadRecord(PuppetPhysicsWriter().Element(recipe).Trailer({kTrailer}).Build(),
                               definition, &next));
        const TwoDElement* element = definition.GetElement(0);
        EXPECT_EQ(element->GetGroup(), c.expected) << int(c.version) << " " << c.group;
        EXPECT_EQ(element->GetPose().x, 1.5f);
        // The upper limit of 31 keeps this shift defined: 31 selects the top bit of a 32-bit mask,
        // while a shift by 40 would be undefined.
        EXPECT_EQ(element->IsInGroupMask(1u << c.expected), true);
        EXPECT_EQ(next, kTrailer);
    }
}

TEST(PuppetPhysicsDefinitionTest, LaterVersionsConsumeOnlyTheirVersionByte)
{
    // A definition of a later version: only its version byte, and what was
    // read before stays.
    PuppetPhysicsDefinition definition;
    ASSERT_TRUE(ReadRecord(FullRecord().Build(), definition));
    int32_t next = 0;
    const std::vector<uint8_t> later = {2, kTrailer};
    // Read reports success although it took nothing, so a true result does not prove that the
    // definition was replaced.
    EXPECT_TRUE(ReadRecord(later, definition, &next));
    EXPECT_EQ(next, kTrailer);
    EXPECT_EQ(definition.GetElements().size(), 2u);
    EXPECT_EQ(definition.GetAnimationLength(HashName("Fall")), 2.0f);

    // Materials, animations and poses of a later version keep their defaults
    // and the records after them read normally.
    PhysicsElementDesc laterPose = MakeElement(5, Weld());
    laterPose.poseVersion = 2;
    laterPose.x = 9.0f;
    PuppetPhysicsDefinition defaults;
    ASSERT_TRUE(ReadRecord(PuppetPhysicsWriter()
                               .Element(laterPose)
                               .Material("new", 1.0f, 1.0f, 1.0f, 2)
                               .Material("old", 2.0f, 0.25f, 0.75f)
                               .Animation("new", 5.0f, 1, 2)
                               .Animation("Idle", 3.0f, 0)
                               .Build(),
                           defaults));
    // The written values were all 1, so these can only be the defaults. Unlike an element of
    // unknown type, a material of a later version keeps its slot, and "old" therefore stays at
    // index 1.
    EXPECT_EQ(defaults.GetMaterials()[0]->density, 4000.0f);
    EXPECT_EQ(defaults.GetMaterials()[0]->restitution, 0.5f);
    EXPECT_EQ(defaults.GetMaterials()[0]->friction, 0.5f);
    EXPECT_EQ(defaults.GetMaterials()[1]->density, 2.0f);
    // The skipped animation also keeps its slot, but with a name hash of 0, so a search for "new"
    // does not find it.
    EXPECT_EQ(defaults.GetAnimations()[0].nameHash, 0u);
    EXPECT_EQ(defaults.GetAnimations()[0].length, 0.0f);
    EXPECT_EQ(defaults.GetAnimationLength(HashName("Idle")), 3.0f);
    const TwoDElement* weld = defaults.GetElement(0);
    EXPECT_EQ(weld->GetPose().x, 0.0f);
    // The joint's own data is still read in step after the skipped pose, so only the pose falls
    // back to defaults.
    EXPECT_EQ(static_cast<const PhysicsWeldJoint*>(weld)->GetAnchor().x, 0.5f);
}

TEST(PuppetPhysicsDefinitionTest, AFailedElementEndsTheElementRecords)
{
    // Each case fails element 0; element 1 keeps its defaults and the
    // animation count is read right where element 0 stopped.
    formats::PhysicsRigidBodyDesc badShape;
    badShape.version = 2; // no link target after the shapes
    badShape.shapes.push_back({});
    badShape.shapes.push_back({});
    // The first shape keeps its default kind and reads normally; kind 4 on the second stops the
    // body midway, after one shape has been stored.
    badShape.shapes[1].kind = 4;
    const std::vector<PuppetPhysicsWriter> failing = {
        PuppetPhysicsWriter().RawElement(0, {3}), // common version past 2
        PuppetPhysicsWriter().Element(MakeElement(0, PhysicsKind::VersionOnly(5))), // kind past 4
        PuppetPhysicsWriter().Element(MakeElement(0, PhysicsKind::RigidBody(badShape))),
    };
    for (size_t i = 0; i < failing.size(); ++i)
    {
        PuppetPhysicsDefinition definition;
        int32_t next = 0;
        // Adding to a writer changes it, so each case extends a copy and the entries of the const
        // list stay as they are.
        PuppetPhysicsWriter writer = failing[i];
        // A failed element does not fail the record, in contrast to a count that does not fit or
        // bytes that run out. Element 1 still comes out as a revolute joint, because its type was
        // known before the element data was read.
        ASSERT_TRUE(ReadRecord(
            writer.RawElement(4, {}).Animation("Idle", 3.0f, 0).Trailer({kTrailer}).Build(),
            definition, &next))
            << i;
        ASSERT_EQ(definition.GetElements().size(), 2u);
        const auto* revolute = static_cast<const PhysicsRevoluteJoint*>(definition.GetElement(1));
        // -1 is the default for a joint that links to no body.
        EXPECT_EQ(revolute->GetBodyA(), -1);
        EXPECT_EQ(definition.GetAnimationLength(HashName("Idle")), 3.0f) << i;
        EXPECT_EQ(next, kTrailer);
        if (i == 2)
        {
            // The shape read before the bad one stays with the body.
            const auto* body = static_cast<const PhysicsRigidBody*>(definition.GetElement(0));
            EXPECT_EQ(body->GetShapes().size(), 1u);
        }
    }
}

TEST(PuppetPhysicsDefinitionTest, FirstMatchesWinForAnimationsAndTracks)
{
    PhysicsElementDesc recipe = MakeElement(5, Weld());
    // Start and end are equal in both tracks, so the pose does not depend on the time and x tells
    // which track answered: 1 for the first, 7 for the second.
    recipe.tracks.push_back({"Wave", {1.0f, 0.0f}, {1.0f, 0.0f}, 0.0f, 0.0f, 1.0f});
    recipe.tracks.push_back({"Wave", {7.0f, 0.0f}, {7.0f, 0.0f}, 0.0f, 0.0f, 1.0f});
    PuppetPhysicsDefinition definition;
    ASSERT_TRUE(ReadRecord(PuppetPhysicsWriter()
                               .Element(recipe)
                               .Animation("Wave", 1.0f, 0)
                               .Animation("Wave", 4.0f, 0)
                               .Build(),
                           definition));
    EXPECT_EQ(definition.GetAnimationLength(HashName("Wave")), 1.0f);
    const Pose2D pose = definition.GetElement(0)->GetAnimatedPose({}, HashName("Wave"), 0.5f);
    EXPECT_EQ(pose.x, 1.0f);
}

TEST(PuppetPhysicsDefinitionTest, AnimatedPosesAreCarriedIntoTheFrame)
{
    PhysicsElementDesc recipe = MakeElement(5, Weld());
    recipe.x = 100.0f; // the element's own pose is not the answer
    recipe.tracks.push_back({"Swing", {0.0f, 0.0f}, {2.0f, 0.0f}, 0.0f, 1.0f, 2.0f});
    // A second track, so that the alternating searches at the end find something each time.
    recipe.tracks.push_back({"Rest", {0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 0.0f, 1.0f});
    PuppetPhysicsDefinition definition;
    ASSERT_TRUE(ReadRecord(PuppetPhysicsWriter().Element(recipe).Build(), definition));
    TwoDElement& element = *definition.GetElement(0);

    // Half way: (1, 0) and 0.5 rad, in a frame at (10, 20) turned a quarter.
    const float quarter = 1.5707964f;
    const Pose2D pose = element.GetAnimatedPose({10.0f, 20.0f, quarter}, HashName("Swing"), 1.0f);
    // A quarter turn takes (1, 0) to (0, 1); adding the frame's (10, 20) gives (10, 21). The
    // angles simply add up.
    EXPECT_NEAR(pose.x, 10.0f, 1e-5f);
    EXPECT_NEAR(pose.y, 21.0f, 1e-5f);
    EXPECT_NEAR(pose.angle, 0.5f + quarter, 1e-6f);

    // No track for the animation: zero, not the element's pose or the frame.
    const Pose2D none = element.GetAnimatedPose({10.0f, 20.0f, 1.0f}, HashName("Jump"), 0.5f);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.angle, 0.0f);

    // One hash searches once; alternating hashes search on every change.
    const int32_t before = element.GetTrackSearchCount();
    for (int i = 0; i < 5; ++i)
    {
        element.GetAnimatedPose({}, HashName("Jump"), 0.0f);
    }
    EXPECT_EQ(element.GetTrackSearchCount(), before);
    for (int i = 0; i < 4; ++i)
    {
        element.GetAnimatedPose({}, HashName(i % 2 == 0 ? "Swing" : "Rest"), 0.0f);
    }
    EXPECT_EQ(element.GetTrackSearchCount(), before + 4);
}

TEST(PuppetPhysicsDefinitionTest, ASecondReadReplacesElementsAndShrinksAnimations)
{
    PuppetPhysicsDefinition definition;
    // The first read leaves two elements, one material and two animations, so the smaller second
    // record would expose leftovers in each of the three lists.
    ASSERT_TRUE(ReadRecord(FullRecord().Animation("Extra", 1.0f, 0).Build(), definition));
    ASSERT_EQ(definition.GetAnimations().size(), 2u);
    ASSERT_TRUE(ReadRecord(PuppetPhysicsWriter()
                               .Element(MakeElement(8, PhysicsKind::Push(2.0f, 0, {})))
                               .Animation("Only", 0.5f, 0)
                               .Build(),
                           definition));
    ASSERT_EQ(definition.GetElements().size(), 1u);
    EXPECT_EQ(definition.GetElement(0)->GetType(), TwoDElementType::Push);
    EXPECT_TRUE(definition.GetMaterials().empty());
    ASSERT_EQ(definition.GetAnimations().size(), 1u);
    EXPECT_EQ(definition.GetAnimationLength(HashName("Only")), 0.5f);
    EXPECT_EQ(definition.GetAnimationLength(HashName("Fall")), -1.0f);
}

TEST(PuppetPhysicsDefinitionTest, CountsTheBytesCannotHoldRefuseTheRecord)
{
    PhysicsElementDesc manyTracks = MakeElement(5, Weld());
    // The large counts are also chosen so that a size computed in 32 bits could wrap: 1 << 30
    // entries of 4 bytes make 2^32, which becomes 0 and would seem to fit.
    manyTracks.trackCount = 1 << 28;
    formats::PhysicsRigidBodyDesc manyShapes;
    manyShapes.shapeCount = 0x7FFFFFFF;
    formats::PhysicsRigidBodyDesc manyVertices;
    manyVertices.shapes.push_back({});
    manyVertices.shapes[0].kind = 3;
    manyVertices.shapes[0].vertexCount = 1 << 27;
    const std::vector<std::vector<uint8_t>> records = {
        FullRecord().ElementCount(1 << 29).Build(),
        FullRecord().ElementCount(-1).Build(),
        FullRecord().MaterialCount(1 << 30).Build(),
        FullRecord().AnimationCount(1 << 30).Build(),
        FullRecord().AnimationCount(-2).Build(),
        PuppetPhysicsWriter().Element(manyTracks).Build(),
        PuppetPhysicsWriter().Element(MakeElement(0, PhysicsKind::RigidBody(manyShapes))).Build(),
        PuppetPhysicsWriter().Element(MakeElement(0, PhysicsKind::RigidBody(manyVertices))).Build(),
    };
    for (size_t i = 0; i < records.size(); ++i)
    {
        // Created anew for each case, so the message found below belongs to this record and not to
        // an earlier one.
        fjtest::LogCapture log;
        PuppetPhysicsDefinition definition;
        // Filled first, because the empty lists below must come from the refused read clearing old
        // content and not from a definition that never held any.
        ASSERT_TRUE(ReadRecord(FullRecord().Build(), definition));
        bool failed = false;
        EXPECT_FALSE(ReadRecord(records[i], definition, nullptr, &failed)) << i;
        EXPECT_TRUE(failed) << i;
        EXPECT_TRUE(definition.GetElements().empty()) << i;
        EXPECT_TRUE(definition.GetMaterials().empty()) << i;
        EXPECT_TRUE(definition.GetAnimations().empty()) << i;
        EXPECT_NE(log.Text().find("does not fit"), std::string::npos) << i << log.Text();
    }
}

TEST(PuppetPhysicsDefinitionTest, EveryCutShortRecordIsRefusedWhole)
{
    const std::vector<uint8_t> full = FullRecord().Build();
    // The last byte is the trailer: every cut before it loses part of the
    // record.
    for (size_t length = 1; length + 1 < full.size(); ++length)
    {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + length);
        PuppetPhysicsDefinition definition;
        bool failed = false;
        EXPECT_FALSE(ReadRecord(cut, definition, nullptr, &failed)) << length;
        EXPECT_TRUE(failed) << length;
        // Elements that were complete before the cut are dropped too; a refused read never leaves
        // a partial definition behind.
        EXPECT_TRUE(definition.GetElements().empty()) << length;
        EXPECT_TRUE(definition.GetAnimations().empty()) << length;
    }
}

} // namespace
