// The puppet builder: a small entry read back through the engine's reader
// (ids, draw order, skins, bounds, tracks and their values), figures made
// from the rig and the motion tables, and every table fault refused with the
// puppet and the part named.
#include "tools/PuppetBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "animation/PuppetAnimation.h"
#include "animation/PuppetData.h"
#include "animation/PuppetNodeKinds.h"
#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "tools/data/PartMakers.h"

namespace
{

using namespace tools::sample;

const char* const kTexture = "DATA:Textures\\Test\\Part.png";

// The key is normalised with the builder's own function, so the lookup does not hang on how a path
// is spelled. The texture is 32 wide and 64 high, and the image widths below follow from that
// ratio.
tools::TextureSizes Sizes()
{
    return {{tools::NormalisedPath(kTexture), {32, 64}}};
}

// A puppet with one part of each kind the tests need. Arm hangs on the root, Hat on the skin
// selector HatRed, and the rest on Arm. The fault table changes parts and tracks by index, so a
// new entry belongs at the end of its list.
PuppetEntry SmallPuppet()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Test.puppet";
    // The arm stands at y 1, turned by 90 degrees. Its image sits 0.25 along it and is turned back
    // by 90, so the picture is upright again, centred at y 1.25.
    p.parts = {
        BonePart("Arm", "", 0.0f, 1.0f, 90.0f, 0.5f),
        ImagePart("ArmImage", "Arm", kTexture, 0.25f, 0.0f, -90.0f, 0.6f),
        SkinPart("HatRed", "Arm", "hat", "red"),
        ImagePart("Hat", "HatRed", kTexture, 0.5f, 0.0f, 0.0f, 0.2f, 2.0f),
        SoundPart("Clang", "Arm", "event:/test"),
    };
    // Not the order of the parts, so a builder that ignored this list would be noticed.
    p.drawOrder = {"Hat", "ArmImage"};
    // The index counts from 0, so 1 makes "red" the default.
    p.skins = {{"hat", {"blue", "red"}, 1}};
    p.animations = {{"Wave",
                     0.25f,
                     {Track("Arm", Channel::Turn, Ease::Smooth, {K(0, 0), K(0.5f, 90)}),
                      Track("Clang", Channel::Visible, Ease::Step, {K(0, 0), K(0.4f, 1)}),
                      Track("ArmImage", Channel::Colour, Ease::Linear,
                            {K(0, 1, 1, 1, 1), K(0.5f, 1, 0, 0, 1)})}}};
    return p;
}

// A failed read is reported but does not stop the test, and the puppet is returned all the same.
// The caller therefore checks the root before it uses anything else.
std::unique_ptr<PuppetData> PuppetBuilderReadBack(const std::vector<uint8_t>& file)
{
    MemoryStream stream(file.data(), static_cast<int32_t>(file.size()));
    BinaryReader reader(stream);
    auto puppet = std::make_unique<PuppetData>();
    EXPECT_TRUE(puppet->Read(reader, nullptr));
    return puppet;
}

TEST(PuppetBuilderTest, APuppetReadsBackThroughTheEngine)
{
    std::vector<uint8_t> file;
    // BuildPuppetFile returns the problem as text, and an empty string means success.
    ASSERT_EQ(tools::BuildPuppetFile(SmallPuppet(), Sizes(), file), "");
    std::unique_ptr<PuppetData> puppet = PuppetBuilderReadBack(file);
    // The table has no root part; the builder adds one. It takes id 1, which leaves 2 for Arm.
    ASSERT_NE(puppet->GetRoot(), nullptr);
    // Ids in tree order from the root.
    EXPECT_EQ(puppet->GetRoot()->GetNodeId(), 1);
    PuppetNode* arm = puppet->FindNodeByNameHash(HashName("Arm"));
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->GetNodeId(), 2);
    // 90 degrees in the table are pi / 2 radians in the file.
    EXPECT_NEAR(arm->GetLocalTransform().angle, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(static_cast<PuppetNodeBone*>(arm)->GetLength(), 0.5f);
    // The image's width comes from its texture: 32 by 64.
    auto* image = static_cast<PuppetNodeImage*>(puppet->FindNodeByNameHash(HashName("ArmImage")));
    ASSERT_NE(image, nullptr);
    // The table gives only the height, 0.6. The width is 0.6 * 32 / 64 = 0.3.
    EXPECT_NEAR(image->GetQuadMatrix().m[0], 0.3f, 1e-6f);
    EXPECT_NEAR(image->GetQuadMatrix().m[5], 0.6f, 1e-6f);
    // The draw order as given.
    ASSERT_EQ(puppet->GetDrawList().size(), 2u);
    EXPECT_EQ(puppet->GetDrawList()[0]->GetNameHash(), HashName("Hat"));
    EXPECT_TRUE(puppet->GetDefaultSkins().Matches(HashName("hat"), HashName("red")));
    // Bounds around the arm's picture at rest: centred 0.25 above the arm's
    // root at y 1.
    EXPECT_LT(puppet->GetBounds().min.y, 1.25f - 0.3f);
    EXPECT_GT(puppet->GetBounds().max.y, 1.25f + 0.3f);
    // The tracks with their values: degrees became radians, the colour a
    // packed word.
    const PuppetAnimation* wave = puppet->FindAnimation(HashName("Wave"));
    ASSERT_NE(wave, nullptr);
    // The table states no length for the animation. It comes out as the time of the latest key,
    // 0.5, and not the 0.4 at which the Clang track ends.
    EXPECT_FLOAT_EQ(wave->GetLength(), 0.5f);
    EXPECT_FLOAT_EQ(wave->GetLoopStart(), 0.25f);
    EXPECT_EQ(wave->GetNodeTracks().size(), 3u);
    // Tracks are looked up by node pointer, and at() throws if the node has none.
    const PuppetNodeTracks& armTracks = *wave->GetNodeTracks().at(arm);
    float angle = 0.0f;
    ASSERT_TRUE(armTracks.rotation->Evaluate(0.5f, angle));
    EXPECT_NEAR(angle, 1.5707964f, 1e-6f);
    EXPECT_EQ(armTracks.rotation->GetKeys()[0].mode, kKeySmooth);
    const PuppetNodeTracks& imageTracks = *wave->GetNodeTracks().at(image);
    // The key at 0.5 is 1, 0, 0, 1, so y is the green that has faded to 0 and w is the alpha that
    // stays 1.
    Vector4 colour;
    ASSERT_TRUE(imageTracks.color->Evaluate(0.5f, colour));
    EXPECT_FLOAT_EQ(colour.y, 0.0f);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);
}

// Each case spoils a fresh copy of the small puppet in one place, so the message can only come
// from that fault. The lambdas capture nothing, which lets them be held as plain function
// pointers.
TEST(PuppetBuilderTest, TableFaultsAreRefusedByName)
{
    struct Case
    {
        const char* what;
        void (*spoil)(PuppetEntry&);
        const char* expected;
    };
    // The indices refer to SmallPuppet: part 0 is Arm, 1 is ArmImage, 4 is Clang, and track 0
    // turns Arm. The skin has two options, so a default index of 2 is one past the last.
    const Case cases[] = {
        {"a missing parent", [](PuppetEntry& p) { p.parts[1].parent = "Leg"; }, "'Leg'"},
        {"a name used twice", [](PuppetEntry& p) { p.parts[4].name = "Arm"; }, "used twice"},
        {"the root's name", [](PuppetEntry& p) { p.parts[0].name = "Root"; }, "reserved"},
        {"a part drawn that draws nothing", [](PuppetEntry& p) { p.drawOrder.push_back("Clang"); },
         "'Clang'"},
        {"a track of no part", [](PuppetEntry& p) { p.animations[0].tracks[0].part = "Tail"; },
         "'Tail'"},
        {"a track of a skin selector",
         [](PuppetEntry& p) { p.animations[0].tracks[0].part = "HatRed"; }, "nothing poses"},
        {"a channel keyed twice",
         [](PuppetEntry& p) { p.animations[0].tracks.push_back(p.animations[0].tracks[0]); },
         "twice"},
        {"keys out of order",
         [](PuppetEntry& p) { p.animations[0].tracks[0].keys[1].time = -1.0f; }, "time order"},
        {"an animation listed twice",
         [](PuppetEntry& p) { p.animations.push_back(p.animations[0]); }, "listed twice"},
        {"an unknown texture", [](PuppetEntry& p) { p.parts[1].resource = "DATA:Gone.png"; },
         "DATA:Gone.png"},
        {"a skin selector without a default", [](PuppetEntry& p) { p.skins[0].defaultIndex = 2; },
         "no default"},
        {"parts that hang on each other",
         [](PuppetEntry& p)
         {
             // Arm now hangs on Clang and Clang on Arm. Both parents exist, so looking up names
             // finds no fault, but neither part can be reached from the root.
             p.parts[0].parent = "Clang";
             p.parts[4].parent = "Arm";
         },
         "one tree"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PuppetEntry entry = SmallPuppet();
        c.spoil(entry);
        std::vector<uint8_t> file;
        const std::string problem = tools::BuildPuppetFile(entry, Sizes(), file);
        // The message must open with the puppet's path, so that a fault can be traced to its entry
        // among many.
        EXPECT_EQ(problem.rfind("DATA:Puppets\\Test.puppet: ", 0), 0u) << problem;
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
        // A refused entry must not leave a half-built file in the caller's buffer.
        EXPECT_TRUE(file.empty());
    }
}

// A figure has the rig's joints and a track for every joint its motion
// moves, scaled body moves, and its moves under their own names; a motion
// naming a pose the table lacks is refused.
TEST(PuppetBuilderTest, FiguresTakeTheRigAndTheirMotions)
{
    FigureEntry figure;
    figure.path = "DATA:Puppets\\Test\\Figure.puppet";
    figure.scale = 2.0f;
    figure.textureFolder = "DATA:Textures\\Test\\";
    // The motion "Swing" is given to this figure under the name "Attack01".
    figure.moves = {{"Attack01", "Swing"}};
    // "Zero" keeps every value at its default. "Up" raises the body by 0.1 and turns the front arm
    // by 90 degrees.
    const std::vector<FigurePose> poses = {{"Zero"}, {"Up", 0, 0.1f, 0, 0, 0, 90}};
    // Idle goes from "Zero" to "Zero", so no joint changes and no track should be made. Swing also
    // brings a track for a cape, a part that this figure lacks.
    std::vector<FigureMotion> motions = {
        {"Idle", true, Ease::Smooth, 0, {{0, "Zero"}, {1, "Zero"}}, {}},
        {"Swing",
         false,
         Ease::Linear,
         0,
         {{0, "Zero"}, {0.3f, "Up"}},
         {Track("Cape1", Channel::Flags, Ease::Step, {K(0, 0)})}},
    };
    PuppetEntry puppet;
    ASSERT_EQ(tools::MakeFigurePuppet(figure, poses, motions, puppet), "");
    EXPECT_EQ(puppet.path, figure.path);
    // The figure lists one move, yet two animations come out, since Idle is made without being
    // listed.
    ASSERT_EQ(puppet.animations.size(), 2u);
    EXPECT_EQ(puppet.animations[0].name, "Idle");
    EXPECT_TRUE(puppet.animations[0].tracks.empty()) << "nothing moves";
    const AnimationEntry& attack = puppet.animations[1];
    EXPECT_EQ(attack.name, "Attack01");
    // The body's rise (scaled by 2) and the front arm; not the cape, which
    // this figure (no fighter) does not have.
    ASSERT_EQ(attack.tracks.size(), 2u);
    EXPECT_EQ(attack.tracks[0].part, "Body");
    // 0.1 from the pose times the figure's scale of 2.
    EXPECT_FLOAT_EQ(attack.tracks[0].keys[1].v[1], 0.2f);
    EXPECT_EQ(attack.tracks[1].part, "ArmFront");
    // The scale applies to distances only, so the angle stays at 90 and is still in degrees at
    // this stage.
    EXPECT_FLOAT_EQ(attack.tracks[1].keys[1].v[0], 90.0f);
    for (const char* joint : {"Body", "Torso", "Head", "ArmFront", "ForearmBack", "LegBack",
                              "ShinFront", "Weapon", "GrabRootBone"})
    {
        EXPECT_TRUE(std::any_of(puppet.parts.begin(), puppet.parts.end(),
                                [&](const PartEntry& p) { return p.name == joint; }))
            << joint;
    }

    // Everything else is as in the call that succeeded above, so the unknown pose is the only
    // possible cause of the refusal.
    motions[1].poses[1].second = "Down";
    const std::string problem = tools::MakeFigurePuppet(figure, poses, motions, puppet);
    EXPECT_NE(problem.find("'Down'"), std::string::npos) << problem;
}

} // namespace
