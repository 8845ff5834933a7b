// The renderer on the OpenGL backend: the render interface's cull, depth,
// stencil and blend modes on real pixels, render targets with multisampling,
// the present, the quad batch drawing quads and distance-field text, and the
// post-effect chain, with the engine's own shader files.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "GlTestShaders.h"
#include "ImageCompare.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "formats/ByteBuilder.h"
#include "formats/FontWriter.h"
#include "formats/ModelWriter.h"
#include "formats/TextureWriter.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "render/RenderTarget.h"
#include "render/SceneLighting.h"
#include "render/scene/ModelInformation.h"
#include "render/scene/PostEffectChain.h"
#include "render/scene/RenderModules.h"
#include "resources/FontResource.h"
#include "resources/ModelResource.h"
#include "resources/ShaderResource.h"
#include "resources/TextureResource.h"
#include "support/gl/GlRenderWorld.h"

namespace gltest
{
namespace
{

const char* const kShaderNames[] = {"AlbedoTexture",
                                    "Lava",
                                    "LightShaft",
                                    "ModelDepthShader",
                                    "PostProcessFullScreen",
                                    "PostProcessFullScreenAlpha",
                                    "PostProcessFullScreenBlurHAndTint",
                                    "PostProcessFullScreenBlurV",
                                    "PostProcessFullScreenColorGrade",
                                    "PostProcessFullScreenColorGradeAndBloom",
                                    "PostProcessFullScreenDistort",
                                    "PostProcessFullScreenDistortAndColorGrade",
                                    "PostProcessFullScreenDistortAndTint",
                                    "PostProcessFullScreenDistortColorGradeAndBloom",
                                    "PostProcessFullScreenDistortTintAndBloom",
                                    "PostProcessFullScreenDownscaleThreshold",
                                    "PostProcessFullScreenFXAA",
                                    "QuadBatchDepthShader",
                                    "QuadBatchShader",
                                    "QuadBatchShaderDistort",
                                    "QuadBatchShaderWithLighting",
                                    "TriangleBatchShader",
                                    "TriangleBatchShaderWithLighting",
                                    "Water"};

// Five-by-seven letters, '#' inked.
const char* const kLetters[4][7] = {
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}, // F
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}, // J
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}, // E
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}, // L
};
const char kLetterCodes[4] = {'F', 'J', 'E', 'L'};
constexpr uint32_t kCell = 16;

// A page of four 16 x 16 distance-field glyphs: white, with alpha 0.5 on the
// letter's outline rising inwards (8 texels from edge to full).
std::vector<uint8_t> GlyphPage()
{
    const uint32_t width = kCell * 4;
    std::vector<uint8_t> texels(static_cast<size_t>(width) * kCell * 4);
    for (uint32_t letter = 0; letter < 4; ++letter)
    {
        auto inked = [&](int x, int y)
        {
            // Each letter pixel is 2 x 2 texels, the letter at (3, 1).
            const int lx = (x - 3) / 2;
            const int ly = (y - 1) / 2;
            return x >= 3 && y >= 1 && lx < 5 && ly < 7 && kLetters[letter][ly][lx] == '#';
        };
        for (int y = 0; y < int(kCell); ++y)
        {
            for (int x = 0; x < int(kCell); ++x)
            {
                const bool inside = inked(x, y);
                float nearest = 16.0f;
                for (int oy = 0; oy < int(kCell); ++oy)
                {
                    for (int ox = 0; ox < int(kCell); ++ox)
                    {
                        if (inked(ox, oy) != inside)
                        {
                            nearest = std::min(nearest, std::hypot(float(ox - x), float(oy - y)));
                        }
                    }
                }
                const float signedDistance = (inside ? 1.0f : -1.0f) * (nearest - 0.5f);
                const float alpha = std::clamp(0.5f + signedDistance / 8.0f, 0.0f, 1.0f);
                uint8_t* texel = &texels[(static_cast<size_t>(y) * width + letter * kCell + x) * 4];
                texel[0] = texel[1] = texel[2] = 255;
                texel[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
            }
        }
    }
    formats::ByteBuilder payload;
    payload.U16(width).U16(kCell).U16(1).Bytes(texels);
    return formats::TextureWriter().Build(1, payload.Get());
}

std::vector<uint8_t> GlRenderWhiteTexture()
{
    formats::ByteBuilder payload;
    payload.U16(1).U16(1).U16(1).Bytes({255, 255, 255, 255});
    return formats::TextureWriter().Build(1, payload.Get());
}

std::vector<uint8_t> GlyphFont()
{
    formats::FontWriter font;
    font.blendFlag = 1; // distance-field text
    font.pages = {"DATA:Textures\\Glyphs.tex"};
    font.nominalSize = 16.0f;
    font.lineHeight = 16.0f;
    for (uint32_t i = 0; i < 4; ++i)
    {
        formats::FontWriterGlyph glyph;
        glyph.codePoint = static_cast<uint32_t>(kLetterCodes[i]);
        glyph.leftU = float(i) / 4.0f;
        glyph.rightU = float(i + 1) / 4.0f;
        glyph.topV = 0.0f;
        glyph.bottomV = 1.0f;
        glyph.width = 16.0f;
        glyph.height = 16.0f;
        glyph.advance = 13.0f;
        font.glyphs.push_back(glyph);
    }
    return font.Build();
}

// A bar of two quads along x, 0.2 high, drawn white with the sky box's
// shader: the left half (-1 to 0) on bone "Root", the right half (0 to 1)
// on bone "Arm", both binds the identity, so the arm turns about the joint
// at the origin.
std::vector<uint8_t> SkinnedBarModel()
{
    struct Vertex
    {
        float x, y, z, u, v;
    };
    const Vertex vertices[8] = {
        {-1.0f, -0.1f, 0, 0, 0}, {0.0f, -0.1f, 0, 1, 0}, {0.0f, 0.1f, 0, 1, 1},
        {-1.0f, 0.1f, 0, 0, 1},  {0.0f, -0.1f, 0, 0, 0}, {1.0f, -0.1f, 0, 1, 0},
        {1.0f, 0.1f, 0, 1, 1},   {0.0f, 0.1f, 0, 0, 1},
    };
    formats::ModelDesc recipe;
    recipe.radius = 2.0f;
    recipe.vertexCount = 8;
    recipe.declaration = {{3, 0, 0}, {2, 2, 0}};
    recipe.boneIndices = {0, 0, 0, 0, 1, 1, 1, 1};
    formats::SubMeshDesc part;
    part.vertexCount = 8;
    part.triangleCount = 4;
    part.shaderPath = "DATA:Shaders\\AlbedoTexture.shader";
    part.material.textures = {{"TextureMap", "DATA:Textures\\White.tex"}};
    recipe.subMeshes = {part};
    recipe.bones.resize(2); // identity binds
    recipe.bones[0].name = "Root";
    recipe.bones[1].name = "Arm";
    recipe.geometry = true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(vertices);
    recipe.vertexBytes.assign(bytes, bytes + sizeof(vertices));
    recipe.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    return formats::WriteModelFile(recipe);
}

// A camera like the renderer context's UI camera: 1080 units high, y down,
// the z = 0 plane filling the view. It looks from behind the plane: with the
// right-handed look-at, an eye in front of it (as the context's camera is
// written) would show the plane mirrored left to right.
Camera GlRenderUiCamera(float aspect)
{
    const float distance = 540.0f / std::tan(0.5235988f * 0.5f);
    Camera camera;
    camera.SetDefaults();
    camera.SetPosition(Vector3(540.0f * aspect, 540.0f, -distance));
    camera.SetTarget(Vector3(540.0f * aspect, 540.0f, 0.0f));
    camera.SetUp(Vector3(0.0f, -1.0f, 0.0f));
    camera.SetFieldOfView(0.5235988f);
    camera.SetNear(std::max(distance - 150.0f, 1.0f));
    camera.SetFar(distance + 150.0f);
    camera.SetAspects(aspect, aspect);
    return camera;
}

class GlRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_world = new GlRenderWorld(TestWindow(), {{"Textures\\Glyphs.tex", GlyphPage()},
                                                   {"Textures\\White.tex", GlRenderWhiteTexture()},
                                                   {"Fonts\\Glyphs.font", GlyphFont()},
                                                   {"Models\\Bar.Model", SkinnedBarModel()}});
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
        ri = &s_world->Interface();
        solid = BuildProgram(*ri->GetDevice(), SolidShader());
        ASSERT_TRUE(solid.vertex && solid.pixel && solid.layout);
    }
    void TearDown() override
    {
        if (context)
        {
            EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
        }
    }

    void Draw(const std::vector<SolidVertex>& vertices)
    {
        ContextLock lock;
        ri->LockContext(lock);
        DrawVertices(*ri->GetDevice(), *lock.GetContext(), solid, vertices);
    }

    fjtest::RgbaImage Read(gpu::Resource* texture)
    {
        gpu::GlContext::Pixels pixels;
        EXPECT_TRUE(context->ReadTexture(texture, 0, pixels));
        return {pixels.width, pixels.height, std::move(pixels.rgba)};
    }

    fjtest::RgbaImage Read(const RenderTarget& target)
    {
        return Read(target.GetTexture()->GetResource());
    }

    static GlRenderWorld* s_world;
    RenderInterface* ri = nullptr;
    gpu::GlContext* context = nullptr;
    Program solid;
};

GlRenderWorld* GlRenderTest::s_world = nullptr;

constexpr std::array<float, 4> kRed{1, 0, 0, 1};

char GlRenderTexel(const fjtest::RgbaImage& image, uint32_t x, uint32_t y)
{
    const uint8_t* t = image.At(x, y);
    if (t[0] > 200 && t[1] < 50 && t[2] < 50)
    {
        return 'R';
    }
    if (t[0] < 50 && t[1] < 50 && t[2] > 200)
    {
        return 'B';
    }
    return t[0] < 50 && t[1] < 50 && t[2] < 50 ? '.' : '?';
}

TEST_F(GlRenderTest, EveryEngineShaderLoadsThroughTheResourceManager)
{
    for (const char* name : kShaderNames)
    {
        s_world->Shader(name)->IsReady();
    }
    EXPECT_TRUE(s_world->LoadAll());
    for (const char* name : kShaderNames)
    {
        EXPECT_TRUE(s_world->Shader(name)->IsReady()) << name;
    }
}

// The render interface's rasterizer states have counter-clockwise front
// faces, as the renderer's meshes are wound.
TEST_F(GlRenderTest, CullModesDropTheFacesTheyName)
{
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(8, 2, 0, 1));
    // Left half wound clockwise on the screen (a back face here), right half
    // counter-clockwise (a front face).
    std::vector<SolidVertex> back = Rectangle(-1, 1, 0, -1, 0.5f, kRed);
    std::vector<SolidVertex> front = Rectangle(0, 1, 1, -1, 0.5f, kRed);
    std::swap(front[1], front[2]);
    std::swap(front[4], front[5]);
    std::vector<SolidVertex> both = back;
    both.insert(both.end(), front.begin(), front.end());

    // Mode 2 drops the front faces (the right half), mode 3 the back faces.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "RRRRRRRR"}, {2, "RRRR...."}, {3, "....RRRR"}};
    for (const auto& [cull, expected] : cases)
    {
        target.Bind(Color(0.0f, 0.0f, 0.0f, 1.0f));
        ri->SetDepthStencilState(2, 2, kStencilOff);
        RenderStateDesc state;
        state.blendEnable = RenderStateDesc::kOff;
        state.cullMode = cull;
        ri->SetRenderState(state);
        Draw(both);
        target.Unbind();
        const fjtest::RgbaImage image = Read(target);
        std::string row;
        for (uint32_t x = 0; x < 8; ++x)
        {
            row += GlRenderTexel(image, x, 1);
        }
        EXPECT_EQ(row, expected) << "cull mode " << cull;
    }
}

// Depth runs 0..1 as the camera's projection makes it: z = 0 is kept, a
// hair below is clipped. Stencil modes 2 and 3 count depth failures up on
// front faces and down on back faces.
TEST_F(GlRenderTest, DepthRangeAndStencilModesMatchTheHardwareInterface)
{
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(4, 4, 0, 1));
    RenderStateDesc noCull;
    noCull.blendEnable = RenderStateDesc::kOff;
    noCull.cullMode = 1;

    for (const float z : {0.0f, -0.01f})
    {
        target.Bind(Color(0.0f, 0.0f, 0.0f, 1.0f));
        ri->SetRenderState(noCull);
        ri->SetDepthStencilState(1, 1, kStencilOff);
        Draw(Rectangle(-1, 1, 1, -1, z, kRed));
        target.Unbind();
        EXPECT_EQ(GlRenderTexel(Read(target), 2, 2), z == 0.0f ? 'R' : '.') << "z " << z;
    }

    for (const StencilMode mode : {kStencilCount, kStencilCountAlt})
    {
        target.Bind(Color(0.0f, 0.0f, 0.0f, 1.0f));
        ri->ClearDepthStencil(0, 1.0f, 1, 0);
        {
            ContextLock lock;
            ri->LockContext(lock);
            lock.GetContext()->ClearDepth(target.GetDepthView(), gpu::kClearStencil, 1.0f, 0);
        }
        ri->SetRenderState(noCull);
        // A near quad over the left half writes depth.
        ri->SetDepthStencilState(1, 1, kStencilOff);
        Draw(Rectangle(-1, 1, 0, -1, 0.2f, kRed));
        // Far quads fail there: front faces over everything count up, back
        // faces over the top half count down again.
        ri->SetDepthStencilState(1, 2, mode);
        std::vector<SolidVertex> front = Rectangle(-1, 1, 1, -1, 0.8f, kRed);
        std::swap(front[1], front[2]);
        std::swap(front[4], front[5]);
        Draw(front);
        Draw(Rectangle(-1, 1, 1, 0, 0.8f, kRed));
        target.Unbind();
        std::vector<float> depth;
        std::vector<uint8_t> stencil;
        ASSERT_TRUE(context->ReadDepthStencil(target.GetDepthView(), depth, stencil));
        const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
        EXPECT_EQ(stencil, expected) << "stencil mode " << mode;
        ri->SetStencilMode(kStencilOff);
    }
}

TEST_F(GlRenderTest, BlendModesFollowTheirFormulas)
{
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(2, 2, 0, 1));
    const float dst[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    const std::array<float, 4> src{0.5f, 0.25f, 0.75f, 0.5f};
    struct Case
    {
        BlendMode mode;
        std::array<float, 4> expected;
    };
    // Colour: the mode's factors; alpha: source + destination.
    const auto over = [&](int c) { return src[c] + dst[c] * (1.0f - src[3]); };
    const Case cases[] = {
        {kBlendModeAlpha, {over(0), over(1), std::min(over(2), 1.0f), 1.0f}},
        {kBlendModeMultiply, {dst[0] * src[0], dst[1] * src[1], dst[2] * src[2], 1.0f}},
        {kBlendModeAdditive,
         {dst[0] + src[0], dst[1] + src[1], std::min(dst[2] + src[2], 1.0f), 1.0f}},
        {kBlendModeOpaque, {src[0], src[1], src[2], src[3]}},
        {kBlendModeDistanceField, {over(0), over(1), std::min(over(2), 1.0f), 1.0f}},
    };
    for (const Case& c : cases)
    {
        target.Bind(Color(dst[0], dst[1], dst[2], dst[3]));
        RenderStateDesc noCull;
        noCull.cullMode = 1;
        ri->SetRenderState(noCull);
        ri->SetDepthStencilState(2, 2, kStencilOff);
        ri->SetBlendMode(c.mode);
        Draw(Rectangle(-1, 1, 1, -1, 0.5f, src));
        target.Unbind();
        const fjtest::RgbaImage image = Read(target);
        for (int channel = 0; channel < 4; ++channel)
        {
            EXPECT_NEAR(image.At(1, 1)[channel], c.expected[channel] * 255.0f, 3.0f)
                << "blend mode " << c.mode << ", channel " << channel;
        }
    }
}

// The resolve runs while the renderer's scissor is still on (the UI pass
// unbinds its target that way); it must still cover the whole target.
TEST_F(GlRenderTest, AMultisampleResolveUnderAScissorCoversTheWholeTarget)
{
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(16, 16, 0, 4));
    ASSERT_EQ(target.GetSampleCount(), 4);
    target.Bind(Color(0.0f, 0.0f, 1.0f, 1.0f));
    RenderStateDesc noCull;
    noCull.blendEnable = RenderStateDesc::kOff;
    noCull.cullMode = 1;
    ri->SetRenderState(noCull);
    ri->SetDepthStencilState(2, 2, kStencilOff);
    ri->SetRasterMode(kRasterScissor);
    ri->SetScissor(0, 0, 4, 4);
    Draw(Rectangle(-1, 1, 1, -1, 0.5f, kRed));
    target.Unbind();
    ri->SetRasterMode(kRasterNoScissor);

    const fjtest::RgbaImage image = Read(target);
    for (uint32_t y = 0; y < 16; ++y)
    {
        std::string row;
        for (uint32_t x = 0; x < 16; ++x)
        {
            row += GlRenderTexel(image, x, y);
        }
        EXPECT_EQ(row, y < 4 ? "RRRRBBBBBBBBBBBB" : "BBBBBBBBBBBBBBBB") << "row " << y;
    }
}

// A sample count the driver does not list is reported unavailable, so the
// target halves its request to one the driver can give.
TEST_F(GlRenderTest, UnavailableSampleCountsFallBackToOnesTheDriverHas)
{
    gpu::Device& device = *ri->GetDevice();
    for (const int32_t requested : {2, 4, 8})
    {
        RenderTarget target(ri);
        ASSERT_TRUE(target.Resize(8, 8, 0, requested));
        const int32_t got = target.GetSampleCount();
        uint32_t levels = 0;
        ASSERT_TRUE(device.QueryMultisampleLevels(gpu::Format::Rgba8Unorm, uint32_t(got), levels));
        EXPECT_GE(levels, 1u) << "got " << got << " samples for " << requested;
        for (int32_t skipped = got * 2; skipped <= requested; skipped *= 2)
        {
            ASSERT_TRUE(
                device.QueryMultisampleLevels(gpu::Format::Rgba8Unorm, uint32_t(skipped), levels));
            EXPECT_EQ(levels, 0u) << skipped << " samples were passed over";
        }
    }
    // Mesa's software rasterizer lists only 4 samples: 8 becomes 4, 2
    // becomes 1.
    uint32_t eight = 0;
    ASSERT_TRUE(device.QueryMultisampleLevels(gpu::Format::Rgba8Unorm, 8, eight));
    uint32_t four = 0;
    ASSERT_TRUE(device.QueryMultisampleLevels(gpu::Format::Rgba8Unorm, 4, four));
    if (eight == 0 && four == 1)
    {
        RenderTarget target(ri);
        target.Resize(8, 8, 0, 8);
        EXPECT_EQ(target.GetSampleCount(), 4);
    }
}

// The exclusive view modes are the modes SDL lists for the window's display
// (those with a size: the offscreen driver lists a 0 x 0 one), after the
// seven presets.
TEST_F(GlRenderTest, ViewModesListTheDisplaysModes)
{
    const int display = SDL_GetWindowDisplayIndex(TestWindow());
    ASSERT_GE(display, 0);
    std::vector<SDL_DisplayMode> sized;
    for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
        {
            sized.push_back(mode);
        }
    }
    ASSERT_EQ(ri->GetDisplayModes().size(), sized.size());
    for (size_t i = 0; i < sized.size(); ++i)
    {
        EXPECT_EQ(ri->GetDisplayModes()[i].width, uint32_t(sized[i].w));
        EXPECT_EQ(ri->GetDisplayModes()[i].height, uint32_t(sized[i].h));
    }
    EXPECT_EQ(ri->GetViewModes().size(), 7 + sized.size());
}

// The back buffer keeps row 0 at the top like every target; the present
// flips it onto the window, whose row 0 is at the bottom.
TEST_F(GlRenderTest, ThePresentShowsRowZeroAtTheTopOfTheWindow)
{
    ri->ClearBackBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
    const int32_t width = static_cast<int32_t>(ri->GetBackBufferDesc().width);
    const int32_t height = static_cast<int32_t>(ri->GetBackBufferDesc().height);
    RenderStateDesc noCull;
    noCull.blendEnable = RenderStateDesc::kOff;
    noCull.cullMode = 1;
    ri->SetRenderState(noCull);
    ri->SetDepthStencilState(2, 2, kStencilOff);
    ri->SetViewport(0, 0, width, 4);
    Draw(Rectangle(-1, 1, 1, -1, 0.5f, kRed));
    ri->SetViewport(0, 0, width, height);
    ri->Present();
    gpu::GlContext::Pixels window;
    ASSERT_TRUE(context->ReadWindow(window));
    ASSERT_EQ(int32_t(window.width), width);
    const fjtest::RgbaImage image{window.width, window.height, window.rgba};
    for (uint32_t y = 0; y < window.height; ++y)
    {
        EXPECT_EQ(GlRenderTexel(image, 1, y), y < 4 ? 'R' : '.') << "window row " << y;
    }
}

// Quads of every blend mode and a line of distance-field text, through the
// quad batch and the engine's QuadBatchShader, into the UI pass's kind of
// target.
TEST_F(GlRenderTest, QuadBatchDrawsQuadsAndDistanceFieldText)
{
    auto* white = static_cast<TextureResource*>(s_world->Manager().GetResource(
        ResourceType::Texture, GlRenderWorld::IdOf("Textures\\White.tex")));
    auto* font = static_cast<FontResource*>(s_world->Manager().GetResource(
        ResourceType::Font, GlRenderWorld::IdOf("Fonts\\Glyphs.font")));
    QuadBatch batch(ri, s_world, false, false);
    ASSERT_TRUE(s_world->LoadAll());
    ASSERT_TRUE(white->IsReady() && font->IsReady());
    gpu::SampledView* whiteView = white->GetShaderResourceView();
    ASSERT_NE(whiteView, nullptr);

    const int32_t width = 64;
    const int32_t height = 36;
    const float aspect = float(width) / float(height);
    RenderTarget target(ri);
    ASSERT_TRUE(target.Resize(width, height, 0, 1));
    target.Bind(Color(0.1f, 0.1f, 0.2f, 1.0f));

    auto quad = [&](float x0, float y0, float x1, float y1, const Color& color, int32_t mode)
    {
        batch.AddQuad(whiteView, Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x1, y1, 0),
                      Vector3(x0, y1, 0), Vector3(0, 0, 1), Vector2(0, 0), Vector2(1, 0),
                      Vector2(1, 1), Vector2(0, 1), color, Color(), 1.0f, mode, 0.5f, 0.0f);
    };
    quad(60, 60, 600, 480, Color(0.9f, 0.1f, 0.1f, 1.0f), kBlendModeOpaque);
    quad(420, 120, 960, 420, Color(0.1f, 0.9f, 0.1f, 0.5f), kBlendModeAlpha);
    quad(840, 60, 1380, 480, Color(0.1f, 0.2f, 0.9f, 1.0f), kBlendModeAdditive);
    quad(1260, 150, 1860, 390, Color(1.0f, 1.0f, 0.2f, 1.0f), kBlendModeMultiply);
    batch.AddGradientQuad(whiteView, Vector3(1500, 60, 0), Vector3(1860, 60, 0),
                          Vector3(1860, 480, 0), Vector3(1500, 480, 0), Vector3(0, 0, 1),
                          Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1),
                          Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f),
                          Color(0.0f, 0.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 0.5f), Color(),
                          1.0f, kBlendModeAlpha, 0.5f, 0.0f);
    Matrix place;
    place.m[12] = 90.0f;
    place.m[13] = 540.0f;
    font->DrawText("FJELL", place, 420.0f, 1800.0f, 540.0f, 0, 0, Color(1.0f, 0.9f, 0.6f, 1.0f),
                   Color(), 1.0f, batch);
    EXPECT_GT(batch.GetTransparentList().GetRanges().size(), 1u);

    ri->SetRasterMode(kRasterNoScissor);
    batch.Flush(GlRenderUiCamera(aspect), SceneLighting());
    target.Unbind();
    EXPECT_TRUE(MatchesGolden(Read(target), "quadbatch_quads_and_text", 3));
}

// A quad's add colour (a puppet's hit flash, its overlay) is added to what
// the quad draws, lit (after the light) or not, and only where it draws: a
// clear quad stays clear.
TEST_F(GlRenderTest, QuadBatchAddsTheAddColourWhereTheQuadDraws)
{
    auto* white = static_cast<TextureResource*>(s_world->Manager().GetResource(
        ResourceType::Texture, GlRenderWorld::IdOf("Textures\\White.tex")));
    for (bool lit : {false, true})
    {
        SCOPED_TRACE(lit ? "lit" : "unlit");
        QuadBatch batch(ri, s_world, lit, false);
        ASSERT_TRUE(s_world->LoadAll());
        ASSERT_TRUE(white->IsReady());
        gpu::SampledView* whiteView = white->GetShaderResourceView();
        const int32_t width = 64;
        const int32_t height = 36;
        const float aspect = float(width) / float(height);
        RenderTarget target(ri);
        ASSERT_TRUE(target.Resize(width, height, 0, 1));
        target.Bind(Color(0.0f, 0.0f, 0.4f, 1.0f));
        // Left to right: grey with nothing added, grey with red added, and
        // a clear quad with white added.
        const Color grey(0.2f, 0.2f, 0.2f, 1.0f);
        const Color clear(0.2f, 0.2f, 0.2f, 0.0f);
        const struct
        {
            float x0;
            Color color;
            Color add;
        } quads[] = {{0.0f, grey, Color()},
                     {640.0f, grey, Color(0.6f, 0.0f, 0.0f, 0.0f)},
                     {1280.0f, clear, Color(1.0f, 1.0f, 1.0f, 1.0f)}};
        for (const auto& q : quads)
        {
            batch.AddQuad(whiteView, Vector3(q.x0, 0, 0), Vector3(q.x0 + 640.0f, 0, 0),
                          Vector3(q.x0 + 640.0f, 1080.0f, 0), Vector3(q.x0, 1080.0f, 0),
                          Vector3(0, 0, -1), Vector2(0, 0), Vector2(1, 0), Vector2(1, 1),
                          Vector2(0, 1), q.color, q.add, 1.0f, kBlendModeAlpha, 0.5f, 0.0f);
        }
        ri->SetRasterMode(kRasterNoScissor);
        batch.Flush(GlRenderUiCamera(aspect), SceneLighting());
        target.Unbind();
        const fjtest::RgbaImage image = Read(target);
        const uint8_t* plain = image.At(uint32_t(width / 6), uint32_t(height / 2));
        const uint8_t* added = image.At(uint32_t(width / 2), uint32_t(height / 2));
        const uint8_t* none = image.At(uint32_t(width * 5 / 6), uint32_t(height / 2));
        EXPECT_NEAR(int(added[0]) - int(plain[0]), 153, 4);
        EXPECT_NEAR(int(added[1]), int(plain[1]), 2);
        EXPECT_NEAR(int(added[2]), int(plain[2]), 2);
        EXPECT_EQ(std::vector<int>({none[0], none[1], none[2]}), std::vector<int>({0, 0, 102}));
    }
}

TEST_F(GlRenderTest, ABentBoneBendsTheSkinnedMesh)
{
    auto* model = static_cast<ModelResource*>(s_world->Manager().GetResource(
        ResourceType::Model, GlRenderWorld::IdOf("Models\\Bar.Model")));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(s_world->LoadAll());
    ASSERT_TRUE(model->IsReady());
    ASSERT_TRUE(model->GetSubMeshes()[0].shader->IsReady());

    // Looking at the bar from 4 units away, y up on screen.
    Camera camera;
    camera.SetDefaults();
    camera.SetPosition(Vector3(0.0f, 0.0f, 4.0f));
    camera.SetTarget(Vector3(0.0f, 0.0f, 0.0f));
    camera.SetUp(Vector3(0.0f, 1.0f, 0.0f));
    camera.SetFieldOfView(0.7853982f);
    camera.SetNear(1.0f);
    camera.SetFar(10.0f);
    camera.SetAspects(1.0f, 1.0f);
    ModelInformation record(model, nullptr, Matrix::Identity, 0, ObjectId(1));
    auto draw = [&]
    {
        RenderTarget target(ri);
        EXPECT_TRUE(target.Resize(32, 32, 0, 1));
        target.Bind(Color(0.0f, 0.0f, 0.0f, 1.0f));
        ri->SetRasterMode(kRasterNoScissor);
        ri->SetDepthStencilState(0, 0, kStencilKeep);
        record.Draw(*ri, camera, SceneLighting());
        target.Unbind();
        return Read(target);
    };
    auto lit = [](const fjtest::RgbaImage& image, uint32_t x, uint32_t y)
    { return image.At(x, y)[0] > 200; };

    const fjtest::RgbaImage straight = draw();
    record.SetBoneMatrix(HashName("Arm"), MatrixRotationZ(1.5707964f));
    const fjtest::RgbaImage bent = draw();

    // Straight, the bar crosses the middle row from side to side; bent, its
    // arm leaves that row and stands up from the joint in the middle.
    EXPECT_TRUE(lit(straight, 8, 16) && lit(straight, 23, 16)) << TexelText(straight, 23, 16);
    EXPECT_FALSE(lit(straight, 16, 8));
    EXPECT_TRUE(lit(bent, 8, 16)) << "the root half stays";
    EXPECT_FALSE(lit(bent, 23, 16)) << TexelText(bent, 23, 16);
    EXPECT_TRUE(lit(bent, 16, 8) || lit(bent, 15, 8)) << TexelText(bent, 16, 8);
    EXPECT_TRUE(MatchesGolden(bent, "skinned_bar_bent", 2));
}

// A scene of a few flat rectangles and a grey ramp from black to white, so
// that the grading table is read across its whole range.
class RampScene : public ScenePostEffectManagerCallbacks
{
public:
    explicit RampScene(const Program& program) : m_program(program) {}

    void RenderPass(RenderInterface* device, int32_t, int32_t, int32_t, int32_t,
                    uint32_t /*passMask*/) override
    {
        RenderStateDesc state;
        state.blendEnable = RenderStateDesc::kOff;
        state.cullMode = 1;
        device->SetRenderState(state);
        device->SetDepthStencilState(2, 2, kStencilOff);

        std::vector<SolidVertex> vertices = Rectangle(-0.9f, 0.9f, -0.3f, 0.1f, 0.5f, {1, 0, 0, 1});
        for (const auto& more : {Rectangle(-0.2f, 0.9f, 0.4f, 0.1f, 0.5f, {0.2f, 0.8f, 0.3f, 1}),
                                 Rectangle(0.5f, 0.9f, 0.9f, 0.1f, 0.5f, {0.1f, 0.2f, 0.9f, 1})})
        {
            vertices.insert(vertices.end(), more.begin(), more.end());
        }
        // Left black, right white, over the lower half.
        const SolidVertex tl{-1.0f, -0.1f, 0.5f, 0, 0, 0, 1};
        const SolidVertex tr{1.0f, -0.1f, 0.5f, 1, 1, 1, 1};
        const SolidVertex br{1.0f, -1.0f, 0.5f, 1, 1, 1, 1};
        const SolidVertex bl{-1.0f, -1.0f, 0.5f, 0, 0, 0, 1};
        vertices.insert(vertices.end(), {tl, tr, br, tl, br, bl});

        ContextLock lock;
        device->LockContext(lock);
        DrawVertices(*device->GetDevice(), *lock.GetContext(), m_program, vertices);
    }
    void RenderDistortion(RenderInterface*, int32_t, int32_t, int32_t, int32_t) override {}
    void RenderShadowDepth(RenderInterface*, Camera&) override {}
    void RenderDepth(RenderInterface*, int32_t, int32_t, int32_t, int32_t, uint32_t) override {}

private:
    const Program& m_program;
};

// The post-effect chain with the engine's post-effect shaders: the graded
// mode with every effect at its neutral value (identity grading table, no
// bloom, vignette, grain, aberration or distortion) shows the scene as the
// direct mode does.
TEST_F(GlRenderTest, GradedPostEffectsWithNeutralParametersShowTheSceneAsDrawnDirectly)
{
    RenderModules modules(&s_world->Modules());
    modules.antiAliasLevel = 0;
    PostEffectChain chain(&modules);
    ASSERT_TRUE(s_world->LoadAll());
    RampScene scene(solid);

    constexpr int32_t kWidth = 64;
    constexpr int32_t kHeight = 32;
    const Color clear(0.25f, 0.1f, 0.4f, 1.0f);
    RenderTarget output(ri);
    ASSERT_TRUE(output.Resize(kWidth, kHeight, RenderTarget::kFormatColor, 1));
    auto draw = [&]
    {
        output.Bind(clear);
        chain.Apply(ri, 0, 0, kWidth, kHeight, clear, scene);
        output.Unbind();
        return Read(output);
    };

    const fjtest::RgbaImage direct = draw();
    // The ramp really spans the range, and the flat colours are there.
    EXPECT_LE(direct.At(0, kHeight - 1)[0], 8) << TexelText(direct, 0, kHeight - 1);
    EXPECT_GE(direct.At(kWidth - 1, kHeight - 1)[0], 247);
    EXPECT_GE(direct.At(8, 4)[0], 250) << TexelText(direct, 8, 4);

    chain.SetMode(PostEffectChain::kModeDistortGradeAndBloom);
    chain.SetBloomParameters(0.25f, 3.0f, 0.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
    chain.SetVignetteParameters(0.7f, 0.4f, 0.0f);
    chain.SetVignetteOverride(0.0f, 0.0f, 0.0f, 0.0f);
    chain.SetFilmGrainAmount(0.0f);
    chain.SetChromaticAberrationParameters(0.0f, 0.0f, 0.4f);
    chain.SetOneOffAberration(0.0f);
    // The distortion pass draws nothing, so the default distort amount moves
    // nothing either.
    for (int frame = 0; frame < 2; ++frame)
    {
        const fjtest::RgbaImage graded = draw();
        EXPECT_EQ(chain.GetMode(), PostEffectChain::kModeDistortGradeAndBloom);
        EXPECT_TRUE(ImagesMatch(graded, direct, 2, "post_mode4_identity")) << "frame " << frame;
    }

    // The comparison can tell: a visible vignette darkens the corners.
    chain.SetVignetteParameters(0.3f, 0.2f, 1.0f);
    const fjtest::RgbaImage vignetted = draw();
    EXPECT_LT(vignetted.At(kWidth - 1, kHeight - 1)[0] + 40, direct.At(kWidth - 1, kHeight - 1)[0]);
}

// A scene drawn through the offscreen chain into a rectangle smaller than
// the output changes the output inside the rectangle only: the last pass
// is clipped to it, whatever scissoring was on before.
TEST_F(GlRenderTest, APostEffectSceneSmallerThanTheOutputLeavesTheRestOfIt)
{
    RenderModules modules(&s_world->Modules());
    modules.antiAliasLevel = 0;
    PostEffectChain chain(&modules);
    ASSERT_TRUE(s_world->LoadAll());
    RampScene scene(solid);
    chain.SetMode(PostEffectChain::kModeDistortGradeAndBloom);

    constexpr int32_t kWidth = 64;
    constexpr int32_t kHeight = 32;
    RenderTarget output(ri);
    ASSERT_TRUE(output.Resize(kWidth, kHeight, RenderTarget::kFormatColor, 1));
    output.Bind(Color(0.0f, 1.0f, 0.0f, 1.0f)); // the UI drawn so far: green
    ri->SetRasterMode(kRasterNoScissor);        // as around every 3D scene
    chain.Apply(ri, 16, 8, 32, 16, Color(0.25f, 0.1f, 0.4f, 1.0f), scene);
    EXPECT_EQ(ri->GetCurrentRasterMode(), kRasterNoScissor);
    output.Unbind();
    const fjtest::RgbaImage image = Read(output);

    auto green = [&](uint32_t x, uint32_t y)
    {
        const uint8_t* t = image.At(x, y);
        return t[0] < 8 && t[1] > 247 && t[2] < 8;
    };
    for (const auto& [x, y] :
         {std::pair{2u, 2u}, {15u, 16u}, {48u, 16u}, {32u, 7u}, {32u, 24u}, {63u, 31u}})
    {
        EXPECT_TRUE(green(x, y)) << x << "," << y << ": " << TexelText(image, x, y);
    }
    for (const auto& [x, y] : {std::pair{16u, 8u}, {32u, 16u}, {47u, 23u}})
    {
        EXPECT_FALSE(green(x, y)) << x << "," << y << ": " << TexelText(image, x, y);
    }
}

} // namespace
} // namespace gltest
