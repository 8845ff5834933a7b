/*
 * Runs lane mesh elements along straight paths and checks the images they leave: their order,
 * textures, places, sizes and cuts. Each of the 16 texture slots gets its own path, so an image
 * can be traced back to its slot. Dressed does the loading and running in its constructor, and the
 * tests then look only at the images. Further tests cover the record versions, repeated runs and
 * the preloading of textures.
 */
#include "game/procedural/LaneMeshElement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneryTestHelpers.h"

namespace
{

using namespace formats;
using namespace scenerytest;

// Height of the back strip quads, about 0.295.
constexpr float kBack = 2.0f * 32.0f / 217.0f;
// How far before its point a middle tile starts.
constexpr float kLead = 0.001220703125f * 1.0024474f;

// The number in the path is the texture slot, which IndexOf later searches for.
std::string TexturePath(int i)
{
    return "DATA:Textures\\Lane" + std::to_string(i) + ".png";
}

// A body whose four heights all differ, so a quad's height shows which part of the mesh it belongs
// to. The lengths keep the record's defaults.
LaneMeshBody NumberedBody(int32_t version = 4)
{
    LaneMeshBody body;
    body.version = version;
    for (int i = 0; i < 16; ++i)
    {
        body.textures[static_cast<size_t>(i)] = TexturePath(i);
    }
    body.startFrontHeight = 1.5f;
    body.middleFrontHeight = 2.5f;
    body.endFrontHeight = 3.5f;
    body.endFaceHeight = 4.5f;
    body.frontOffset = 0.5f;
    return body;
}

// The texture index of an image, or -1.
int IndexOf(const ImageElement& image)
{
    for (int i = 0; i < 16; ++i)
    {
        if (image.texture == FilenameIdOf(TexturePath(i).c_str()))
        {
            return i;
        }
    }
    return -1;
}

// A lane mesh of that body run along a straight piece in that lane.
struct Dressed
{
    // Loads a procedural with this single record and runs it with the fixed seed 11, which lets a
    // test compare the generator's state afterwards.
    Dressed(const LaneMeshBody& body, float length, int32_t lane)
    {
        const auto procedural =
            LoadProcedural({ProceduralRecord(ProceduralKind::LaneMesh, BuildLaneMeshBody(body))});
        ProceduralContext context = ContextOn(StraightPath(0.0f, length, 2, 2.0f), 11);
        context.lane = lane;
        run.Execute(*procedural, context);
        images = run.Images();
    }

    // Kept for as long as the images, which are pointers obtained from this run.
    ProceduralRun run;
    std::vector<const ImageElement*> images;
};

// The caps take 0.768 at either end, and the middle reaches 0.01 under each, from 0.758 to 9.242.
// That is 8.484 long, so tiles of 3.072 are needed three times. With three quads per tile and cap
// and one end face this makes 16 images.
TEST(LaneMeshElementTest, APieceOfLengthTenGetsThreeTilesTwoCapsAndAnEndFace)
{
    const Dressed dressed(NumberedBody(), 10.0f, 0);
    const auto& images = dressed.images;
    ASSERT_EQ(images.size(), 16u);
    struct Quad
    {
        int texture;
        float x;
        float width;
        float height;
        float cut;
    };
    // The third tile starts at 6.902 and only 2.340 of it is left before 9.242, so it is cut at
    // about 0.762 of its width.
    const float lastCut = 2.340f / 3.072f;
    // In the order the images are added: the tiles from start to end, then the start cap, the end
    // face and the end cap. Within a tile the top and front start a little early by kLead, the
    // back strip does not.
    const Quad quads[] = {
        {6, 0.758f - kLead, 3.072f, 2.0f, 0.0f},
        {1, 0.758f - kLead, 3.072f, 2.5f, 0.0f},
        {12, 0.758f, 3.072f, kBack, 0.0f},
        {6, 3.830f - kLead, 3.072f, 2.0f, 0.0f},
        {1, 3.830f - kLead, 3.072f, 2.5f, 0.0f},
        {12, 3.830f, 3.072f, kBack, 0.0f},
        {6, 6.902f - kLead, 3.072f, 2.0f, lastCut},
        {1, 6.902f - kLead, 3.072f, 2.5f, lastCut},
        {12, 6.902f, 3.072f, kBack, lastCut},
        {4, 0.0f, 0.768f, 2.0f, 0.0f},
        {0, 0.0f, 0.768f, 1.5f, 0.0f},
        {10, 0.0f, 0.768f, kBack, 0.0f},
        {3, 10.0f - 0.0015f, 2.0f, 4.5f, 0.0f},
        {8, 9.232f, 0.768f, 2.0f, 0.0f},
        {2, 9.232f, 0.768f, 3.5f, 0.0f},
        {14, 9.232f, 0.768f, kBack, 0.0f},
    };
    for (size_t i = 0; i < images.size(); ++i)
    {
        const ImageElement& image = *images[i];
        const Quad& quad = quads[i];
        EXPECT_EQ(IndexOf(image), quad.texture) << i;
        // The tolerance is far smaller than kLead, which is about 0.0012, so a tile without its
        // lead would fail.
        EXPECT_NEAR(image.transform.m[12], quad.x, 1e-4f) << i;
        EXPECT_FLOAT_EQ(image.width, quad.width) << i;
        EXPECT_FLOAT_EQ(image.height, quad.height) << i;
        EXPECT_EQ(image.blendMode, 3);
        EXPECT_EQ(image.color, Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(image.color1, Color());
        if (quad.cut > 0.0f)
        {
            ASSERT_EQ(image.cutLines.size(), 1u) << i;
            // The cut is given as a fraction of the quad's width, which itself stays at the full
            // 3.072.
            EXPECT_NEAR(image.cutLines[0].offset, quad.cut, 1e-4f) << i;
            EXPECT_FLOAT_EQ(image.cutLines[0].nx, -1.0f);
        }
        else
        {
            EXPECT_TRUE(image.cutLines.empty()) << i;
        }
    }
    // The middle front hangs from the front offset at the lane's near edge
    // (lane 1 lies at y 2); the cap fronts 0.001 higher and nearer.
    EXPECT_NEAR(images[1]->transform.m[13], 1.0f, 1e-5f);
    // An image is placed by its lower edge: the upper edge lies at the front offset 0.5, and a
    // height of 2.5 puts the origin at -2.
    EXPECT_NEAR(images[1]->transform.m[14], 0.5f - 2.5f, 1e-5f);
    EXPECT_NEAR(images[1]->transform.m[10], 0.0f, 1e-5f);
    EXPECT_NEAR(images[10]->transform.m[14], 0.001f + 0.5f - 1.5f, 1e-5f);
    EXPECT_NEAR(images[10]->transform.m[13], 1.0f - 0.001f, 1e-5f);
    EXPECT_NEAR(images[12]->transform.m[14], 0.001f + 0.5f - 4.5f, 1e-5f);
    // The back strip leans back from the far edge.
    EXPECT_NEAR(images[2]->transform.m[13], 3.0f, 1e-5f);
    EXPECT_LT(images[2]->transform.m[6], 0.0f);
    // No draws.
    EXPECT_EQ(dressed.run.after, Rng(11).GetState());
}

// Tops and back strips come in pairs of slots, the even one for even lanes and the next for odd
// lanes. The fronts and the end face, slots 0 to 3, are shared by both.
TEST(LaneMeshElementTest, EvenAndOddLanesUseTheirOwnTopAndBackTextures)
{
    const std::vector<int> even = {6, 1, 12, 6, 1, 12, 6, 1, 12, 4, 0, 10, 3, 8, 2, 14};
    std::vector<int> odd = even;
    for (int& index : odd)
    {
        // Slot 6 becomes 7 and 12 becomes 13, while the shared slots below 4 stay.
        if (index >= 4)
        {
            ++index;
        }
    }
    // Negative lanes and both ends of the integer range are included, where a parity test or a
    // change of sign can go wrong.
    for (const int32_t lane : {0, 1, 2, 3, -1, -2, 5, -20, INT32_MIN, INT32_MAX})
    {
        const Dressed dressed(NumberedBody(), 10.0f, lane);
        const auto& images = dressed.images;
        ASSERT_EQ(images.size(), 16u);
        // The remainder of a negative odd lane is -1 in C++, so the test is against 0 and not
        // against 1.
        const std::vector<int>& expected = lane % 2 == 0 ? even : odd;
        for (size_t i = 0; i < images.size(); ++i)
        {
            EXPECT_EQ(IndexOf(*images[i]), expected[i]) << "lane " << lane << " quad " << i;
        }
    }
}

TEST(LaneMeshElementTest, ShortPathsVersionsAndMissingTextures)
{
    // Too short for an end cap or a middle tile: start cap and end face.
    const Dressed shortPiece(NumberedBody(), 0.5f, 0);
    std::vector<int> indices;
    for (const auto* image : shortPiece.images)
    {
        indices.push_back(IndexOf(*image));
    }
    // At 0.5 the path is shorter than a single cap, yet the start cap's three quads and the end
    // face are still added.
    EXPECT_EQ(indices, (std::vector<int>{4, 0, 10, 3}));

    // Version 3: no front offset, the fronts' upper edges at the path.
    const Dressed dressedV3(NumberedBody(3), 10.0f, 0);
    const auto& v3 = dressedV3.images;
    ASSERT_EQ(v3.size(), 16u);
    // The body asks for an offset of 0.5, which version 3 does not take: the origin lies at -2.5
    // where version 4 puts it at -2.
    EXPECT_NEAR(v3[1]->transform.m[14], -2.5f, 1e-5f);
    EXPECT_NEAR(v3[10]->transform.m[14], 0.001f - 1.5f, 1e-5f);

    // Other versions keep the defaults: no textures, no start or end
    // lengths, heights of 1; quads without textures are added all the same.
    for (const int32_t version : {2, 5})
    {
        const auto procedural = LoadProcedural(
            {ProceduralRecord(ProceduralKind::LaneMesh, BuildLaneMeshBody(NumberedBody(version)))});
        // The cast holds because the procedural was built from one lane mesh record and nothing
        // else.
        const auto& lane = static_cast<const LaneMeshElement&>(*procedural->GetElements()->at(0));
        EXPECT_FLOAT_EQ(lane.startLength, 0.0f);
        EXPECT_FLOAT_EQ(lane.endLength, 0.0f);
        EXPECT_FLOAT_EQ(lane.middleFrontHeight, 1.0f);
        EXPECT_FLOAT_EQ(lane.frontOffset, 0.0f);
        for (const uint32_t texture : lane.textures)
        {
            EXPECT_EQ(texture, 0u);
        }
        const Dressed dressed(NumberedBody(version), 3.0f, 0);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(dressed.images.empty());
        for (const auto* image : dressed.images)
        {
            EXPECT_EQ(image->texture, 0u);
        }
    }
}

// Two separate runs with equal input must place the same quads. Preloading is checked apart from
// them, since it needs no run.
TEST(LaneMeshElementTest, TheSameQuadsEveryRunAndEveryTexturePreloaded)
{
    const Dressed first(NumberedBody(), 17.0f, 1);
    std::vector<Matrix> transforms;
    for (const auto* image : first.images)
    {
        transforms.push_back(image->transform);
    }
    const Dressed second(NumberedBody(), 17.0f, 1);
    ASSERT_EQ(second.images.size(), transforms.size());
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        EXPECT_TRUE(CompareTransforms(second.images[i]->transform, transforms[i])) << i;
    }

    const auto procedural = LoadProcedural(
        {ProceduralRecord(ProceduralKind::LaneMesh, BuildLaneMeshBody(NumberedBody()))});
    fjtest::SceneryRecordingBuffer buffer;
    // Preloads are collected without a path or lane, so the textures of even and odd lanes are
    // both asked for.
    procedural->CollectPreloads(ObjectId(2), buffer, nullptr);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    ASSERT_EQ(preloads.size(), 16u);
    // The shared slots first, then the whole even set, then the whole odd set.
    const int order[] = {0, 1, 2, 3, 4, 6, 8, 10, 12, 14, 5, 7, 9, 11, 13, 15};
    for (size_t i = 0; i < preloads.size(); ++i)
    {
        EXPECT_EQ(preloads[i].resource, FilenameIdOf(TexturePath(order[i]).c_str())) << i;
        EXPECT_EQ(preloads[i].ints[0], 1u);
    }
}

} // namespace
