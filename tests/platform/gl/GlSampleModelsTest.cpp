// The sample data's models drawn on the OpenGL backend with the lit model
// shader, as the render scene draws a model record: the scene's lights shade
// a shield's face (and its back, seen from behind, faces away from a light
// in front), and a bone matrix sent to the serpent moves its head through
// the skinning. The models are the data tool's own files; their textures are
// plain white here, so what shows is the light times the material's colour.
#include <algorithm>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "core/Hash.h"
#include "formats/ByteBuilder.h"
#include "formats/TextureWriter.h"
#include "render/Camera.h"
#include "render/RenderTarget.h"
#include "render/SceneLighting.h"
#include "render/scene/ModelInformation.h"
#include "resources/ModelResource.h"
#include "resources/ShaderResource.h"
#include "support/gl/GlRenderWorld.h"
#include "support/gl/GlTestBed.h"
#include "tools/data/Models.h"

namespace gltest
{
namespace
{

namespace sample = tools::sample;

std::vector<uint8_t> White()
{
    formats::ByteBuilder payload;
    payload.U16(1).U16(1).U16(1).Bytes({255, 255, 255, 255});
    return formats::TextureWriter().Build(1, payload.Get());
}

// An archive path after "DATA:".
std::string GlSampleModelsInArchive(const std::string& path)
{
    return path.substr(5);
}

class GlSampleModelsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
            {"Textures\\Ground\\planks.png", White()},
            {"Textures\\Puppets\\Weapons\\Shield.png", White()}};
        for (sample::ModelEntry& model : sample::Models())
        {
            files.emplace_back(GlSampleModelsInArchive(model.path), std::move(model.file));
        }
        s_world = new GlRenderWorld(TestWindow(), files);
    }
    static void TearDownTestSuite()
    {
        delete s_world;
        s_world = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_world && s_world->IsOpen()) << "no OpenGL render interface";
        context = s_world->Context();
        ASSERT_NE(context, nullptr);
        context->TakeErrorCount();
    }
    void TearDown() override
    {
        if (context)
        {
            EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
        }
    }

    ModelResource* Model(const char* path)
    {
        auto* model = static_cast<ModelResource*>(s_world->Manager().GetResource(
            ResourceType::Model, GlRenderWorld::IdOf(GlSampleModelsInArchive(path))));
        EXPECT_TRUE(s_world->LoadAll());
        return model;
    }

    // The record drawn into a 32 x 32 target cleared to black.
    fjtest::RgbaImage Draw(ModelInformation& record, const Camera& camera,
                           const SceneLighting& lighting)
    {
        RenderInterface& ri = s_world->Interface();
        RenderTarget target(&ri);
        EXPECT_TRUE(target.Resize(32, 32, 0, 1));
        target.Bind(Color(0.0f, 0.0f, 0.0f, 1.0f));
        ri.SetRasterMode(kRasterNoScissor);
        ri.SetDepthStencilState(1, 1, kStencilKeep);
        record.Draw(ri, camera, lighting);
        target.Unbind();
        gpu::GlContext::Pixels pixels;
        EXPECT_TRUE(context->ReadTexture(target.GetTexture()->GetResource(), 0, pixels));
        return {pixels.width, pixels.height, std::move(pixels.rgba)};
    }

    static GlRenderWorld* s_world;
    gpu::GlContext* context = nullptr;
};

GlRenderWorld* GlSampleModelsTest::s_world = nullptr;

Camera LookingAt(const Vector3& eye, const Vector3& target)
{
    Camera camera;
    camera.SetDefaults();
    camera.SetPosition(eye);
    camera.SetTarget(target);
    camera.SetUp(Vector3(0.0f, 0.0f, 1.0f));
    camera.SetFieldOfView(0.7853982f);
    camera.SetNear(1.0f);
    camera.SetFar(10.0f);
    camera.SetAspects(1.0f, 1.0f);
    return camera;
}

// A dim ambient light and, when `lit`, a warm directional light shining
// along +y, away from a camera on the -y side. No shadow map.
SceneLighting Lights(bool lit)
{
    SceneLighting lighting;
    lighting.ambientColor = Color(0.1f, 0.1f, 0.1f, 1.0f);
    lighting.directionalTransform = Matrix();
    std::fill(std::begin(lighting.directionalTransform.m),
              std::end(lighting.directionalTransform.m), 0.0f);
    lighting.directionalDirection = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    lighting.directionalColor =
        lit ? Color(1.0f, 0.5f, 0.25f, 1.0f) : Color(0.0f, 0.0f, 0.0f, 0.0f);
    return lighting;
}

TEST_F(GlSampleModelsTest, TheScenesLightsShadeAShieldsFaceAndNotItsBack)
{
    ModelResource* shield = Model(sample::kShieldModel);
    ASSERT_TRUE(shield != nullptr && shield->IsReady());
    ASSERT_TRUE(shield->GetSubMeshes()[0].shader->IsReady());
    ModelInformation record(shield, nullptr, Matrix::Identity, 6, ObjectId(1));
    const Camera front = LookingAt(Vector3(0.0f, -3.0f, 0.0f), Vector3());
    const Camera back = LookingAt(Vector3(0.0f, 3.0f, 0.0f), Vector3());

    const fjtest::RgbaImage dark = Draw(record, front, Lights(false));
    const fjtest::RgbaImage lit = Draw(record, front, Lights(true));
    const fjtest::RgbaImage behind = Draw(record, back, Lights(true));
    // A texel of the face between the boss and the rim.
    const uint8_t* d = dark.At(16, 13);
    const uint8_t* l = lit.At(16, 13);
    const uint8_t* b = behind.At(16, 13);
    EXPECT_TRUE(d[0] > 10 && d[0] < 50 && d[1] == d[0]) << TexelText(dark, 16, 13);
    // The warm light plus the ambient: red saturates, green about 60%,
    // blue about 35%.
    EXPECT_GT(l[0], 240) << TexelText(lit, 16, 13);
    EXPECT_TRUE(l[1] > 130 && l[1] < 180) << TexelText(lit, 16, 13);
    EXPECT_TRUE(l[2] > 70 && l[2] < 110) << TexelText(lit, 16, 13);
    // The back, seen from behind, faces away from the light: ambient only.
    EXPECT_TRUE(b[0] > 10 && b[0] < 50) << TexelText(behind, 16, 13);
    // Outside the rim nothing is drawn.
    EXPECT_EQ(lit.At(2, 2)[0], 0);
}

TEST_F(GlSampleModelsTest, AHeadBoneMatrixLiftsTheSerpentsHead)
{
    ModelResource* serpent = Model(sample::kSerpentModel);
    ASSERT_TRUE(serpent != nullptr && serpent->IsReady());
    ModelInformation record(serpent, nullptr, Matrix::Identity, 6, ObjectId(2));
    const Camera side = LookingAt(Vector3(0.5f, -5.0f, 0.7f), Vector3(0.5f, 0.0f, 0.7f));
    // The highest row that shows the serpent, in each half of the picture.
    auto top = [](const fjtest::RgbaImage& image, uint32_t from, uint32_t to)
    {
        for (uint32_t y = 0; y < 32; ++y)
        {
            for (uint32_t x = from; x < to; ++x)
            {
                if (image.At(x, y)[0] > 10)
                {
                    return static_cast<int>(y);
                }
            }
        }
        return 32;
    };
    auto bottom = [](const fjtest::RgbaImage& image, uint32_t from, uint32_t to)
    {
        for (int y = 31; y >= 0; --y)
        {
            for (uint32_t x = from; x < to; ++x)
            {
                if (image.At(x, static_cast<uint32_t>(y))[0] > 10)
                {
                    return y;
                }
            }
        }
        return -1;
    };
    const fjtest::RgbaImage rest = Draw(record, side, Lights(true));
    record.SetBoneMatrix(HashName(sample::kSerpentHeadBone), MatrixTranslation(0.0f, 0.0f, 0.6f));
    const fjtest::RgbaImage lifted = Draw(record, side, Lights(true));
    ASSERT_LT(top(rest, 16, 32), 32) << "the serpent is not in the picture";
    // The head (ahead, on the right) rises by some 0.6 / 0.13 texels; the
    // neck's foot (on the left) stays.
    EXPECT_LE(top(lifted, 16, 32), top(rest, 16, 32) - 3);
    EXPECT_EQ(bottom(lifted, 0, 16), bottom(rest, 0, 16));
    EXPECT_GE(bottom(rest, 0, 16), 0);
}

} // namespace
} // namespace gltest
