/*
 * Checks how a draw buffer turns its collected images, textures and texts into one static quad
 * batch. Elements are added first; Draw then asks for their resources and builds once these have
 * settled, after which the same batch is reused. Most tests call Build directly, with the
 * resources already loaded, and inspect bounds, element order or vertices.
 */
#include "render/scene/DrawBuffer.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "SceneTestWorld.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/SceneLighting.h"

namespace
{

using scenetest::IdOf;
using scenetest::SceneWorld;

const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

class DrawBufferTest : public ::testing::Test
{
protected:
    // Skips the waiting that Draw does, so a test has to load the resources it needs beforehand.
    void Build(DrawBuffer& buffer)
    {
        buffer.Build(world.resources.renderInterface.get(), world.modules->Resources(),
                     &world.modules->shaders);
    }
    void Draw(DrawBuffer& buffer)
    {
        buffer.Draw(world.resources.renderInterface.get(), world.modules->Resources(),
                    &world.modules->shaders, camera, Matrix::Identity, lighting);
    }
    void LoadTextures()
    {
        world.Load(ResourceType::Texture, scenetest::kTexture);
        world.Load(ResourceType::Texture, scenetest::kTexture2);
    }
    // Every vertex of the built batch.
    std::vector<QuadBatchVertex> Vertices(DrawBuffer& buffer)
    {
        // Needs a built buffer, since the batch is used without a check. Opaque vertices come
        // first, then transparent ones, so indices into the result follow draw order only within
        // one list.
        std::vector<QuadBatchVertex> all;
        for (QuadBatchVertexList* list : {&buffer.GetQuadBatch()->GetOpaqueList(),
                                          &buffer.GetQuadBatch()->GetTransparentList()})
        {
            const auto& v = list->GetVertices();
            for (size_t i = 0; i < v.size(); ++i)
            {
                all.push_back(v[i]);
            }
        }
        return all;
    }

    SceneWorld world;
    Camera camera;
    SceneLighting lighting;
};

TEST_F(DrawBufferTest, AnEmptyBufferNeverBuilds)
{
    DrawBuffer buffer;
    Draw(buffer);
    Draw(buffer);
    EXPECT_FALSE(buffer.IsBuilt());
    // Nor does one whose elements name no resource at all.
    buffer.AddImage(Matrix::Identity, 1, 1, 0, kWhite, Color(), 0, 0);
    Draw(buffer);
    EXPECT_FALSE(buffer.IsBuilt());
}

TEST_F(DrawBufferTest, WaitsForItsTexturesThenBuildsOnce)
{
    DrawBuffer buffer;
    buffer.AddImage(Matrix::Identity, 1, 1, IdOf(scenetest::kTexture), kWhite, Color(), 0, 3);
    Draw(buffer); // asks for the texture, which is now only queued
    EXPECT_FALSE(buffer.IsBuilt());
    EXPECT_EQ(buffer.GetResources().size(), 1u);
    LoadTextures();
    Draw(buffer);
    ASSERT_TRUE(buffer.IsBuilt());
    // Kept to compare addresses: a second build would replace the batch.
    QuadBatch* built = buffer.GetQuadBatch();
    EXPECT_TRUE(built->IsStatic());
    Draw(buffer);
    EXPECT_EQ(buffer.GetQuadBatch(), built);
}

// Mode 1 reorders the elements themselves by rising y, so 5, -1, 3 becomes -1, 3, 5. Mode 0 keeps
// the order in which they were added.
TEST_F(DrawBufferTest, SortModeOneBuildsByYTranslation)
{
    LoadTextures();
    const uint32_t texture = IdOf(scenetest::kTexture);
    for (int32_t mode : {0, 1})
    {
        DrawBuffer buffer;
        buffer.SetSortMode(mode);
        for (float y : {5.0f, -1.0f, 3.0f})
        {
            buffer.AddImage(MatrixTranslation(0, y, 0), 1, 1, texture, kWhite, Color(), 0, 0);
        }
        Build(buffer);
        std::vector<float> order;
        for (const auto& element : buffer.GetElements())
        {
            order.push_back(element->transform.m[13]);
        }
        const std::vector<float> expected =
            mode == 1 ? std::vector<float>{-1, 3, 5} : std::vector<float>{5, -1, 3};
        EXPECT_EQ(order, expected) << mode;
    }
}

TEST_F(DrawBufferTest, ImageBoundsCarryTheHalfTexelCorrection)
{
    LoadTextures();
    DrawBuffer buffer;
    buffer.AddImage(Matrix::Identity, 2, 1, IdOf(scenetest::kTexture), kWhite, Color(), 0, 0);
    Build(buffer);
    const BoundingBox& bounds = buffer.GetBounds();
    // The correction grows with the size of the image: at width 2 the left edge moves by about
    // 0.0159, at height 1 the lower edge by about half of that, 0.0079. The far edges move
    // outwards in the same proportion.
    EXPECT_NEAR(bounds.min.x, -0.0159f, 1e-4f);
    EXPECT_NEAR(bounds.min.y, -0.0079f, 1e-4f);
    EXPECT_NEAR(bounds.max.x, 2.0175f, 1e-4f);
    EXPECT_NEAR(bounds.max.y, 1.0087f, 1e-4f);
}

TEST_F(DrawBufferTest, ACutLineKeepsOnlyItsSide)
{
    LoadTextures();
    DrawBuffer buffer;
    // The three numbers are a constant and the factors of x and y. A point stays where -0.5 + 1 *
    // x + 0 * y is positive.
    buffer.AddClippedImage(Matrix::Identity, 1, 1, IdOf(scenetest::kTexture), kWhite, Color(), 0, 3,
                           {{-0.5f, 1.0f, 0.0f}});
    Build(buffer);
    const std::vector<QuadBatchVertex> vertices = Vertices(buffer);
    ASSERT_FALSE(vertices.empty());
    // Starts above any possible x, so the first vertex replaces it.
    float low = 1e9f;
    for (const QuadBatchVertex& v : vertices)
    {
        low = std::min(low, v.position.x);
    }
    // x > 0.5 of the unit square, moved by the half-texel correction.
    EXPECT_NEAR(low, 0.5f, 0.01f);
}

TEST_F(DrawBufferTest, TextureElementStepsInByHalfATexel)
{
    LoadTextures();
    DrawBuffer buffer;
    buffer.AddTexture(Matrix::Identity, 4, 2, IdOf(scenetest::kTexture2), kWhite, Color(), 0, 0,
                      Matrix::Identity);
    Build(buffer);
    const std::vector<QuadBatchVertex> v = Vertices(buffer);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].position.y, 2.0f);
    // Half a texel of a side of 128 is 1/256 = 0.00390625, and of a side of 64 it is 1/128 =
    // 0.0078125. The far corner has 1 minus the same amounts. Only the texture coordinates step
    // in; the quad keeps its full 4 by 2.
    EXPECT_FLOAT_EQ(v[0].uv.x, 0.00390625f);
    EXPECT_FLOAT_EQ(v[0].uv.y, 0.0078125f);
    EXPECT_FLOAT_EQ(v[2].position.x, 4.0f);
    EXPECT_FLOAT_EQ(v[2].uv.x, 0.99609375f);
    EXPECT_FLOAT_EQ(v[2].uv.y, 0.9921875f);
    EXPECT_FLOAT_EQ(buffer.GetBounds().max.x, 4.0f);
}

// A font that failed counts as settled, so the build goes ahead. The bounds come from the given
// box, not from glyphs: 3 by 2 placed at (1, 1) spans x from 1 to 4 and y from 1 to 3.
TEST_F(DrawBufferTest, TextWithAFailedFontStillHasBounds)
{
    DrawBuffer buffer;
    buffer.AddText(MatrixTranslation(1, 1, 0), 3, 2, "AB", IdOf("DATA:Fonts/Missing.font"), 1, 0, 0,
                   kWhite, 0);
    world.Load(ResourceType::Font, "DATA:Fonts/Missing.font");
    Build(buffer);
    ASSERT_TRUE(buffer.IsBuilt());
    EXPECT_FLOAT_EQ(buffer.GetBounds().min.x, 1.0f);
    EXPECT_FLOAT_EQ(buffer.GetBounds().max.x, 4.0f);
    EXPECT_FLOAT_EQ(buffer.GetBounds().max.y, 3.0f);
}

} // namespace
