// The OpenGL backend drawn through directly: where pixels land, what clears
// touch, how layouts meet vertex stages, and what the device refuses.
#include <thread>

#include <gtest/gtest.h>

#include "GlTestShaders.h"
#include "ImageCompare.h"
#include "platform/gl/GlObjects.h"
#include "platform/gl/GlSwapChain.h"
#include "platform/gl/ShaderContainer.h"

namespace gltest
{
namespace
{

using GlBackendTest = GlBedTest;

constexpr std::array<float, 4> kGlBackendRed{1, 0, 0, 1};
constexpr std::array<float, 4> kBlack{0, 0, 0, 1};

bool IsColor(const fjtest::RgbaImage& image, uint32_t x, uint32_t y, std::array<int, 4> color)
{
    const uint8_t* t = image.At(x, y);
    for (int c = 0; c < 4; ++c)
    {
        if (std::abs(int(t[c]) - color[c]) > 2)
        {
            return false;
        }
    }
    return true;
}

// Which rows and columns are lit: every texel either red or black.
std::vector<std::string> Rows(const fjtest::RgbaImage& image)
{
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < image.height; ++y)
    {
        std::string row;
        for (uint32_t x = 0; x < image.width; ++x)
        {
            row += IsColor(image, x, y, {255, 0, 0, 255})   ? 'R'
                   : IsColor(image, x, y, {0, 0, 0, 255})   ? '.'
                   : IsColor(image, x, y, {0, 0, 255, 255}) ? 'B'
                                                            : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

gpu::Ref<gpu::RasterState> Raster(gpu::Device& device, bool scissor, gpu::CullMode cull,
                                  bool frontCounterClockwise = false, bool depthClip = true)
{
    gpu::RasterDesc desc;
    desc.cull = cull;
    desc.scissor = scissor;
    desc.frontCounterClockwise = frontCounterClockwise;
    desc.depthClip = depthClip;
    return device.NewRasterState(desc);
}

TEST_F(GlBackendTest, ViewportsAndScissorsLandOnTheRowsTheyName)
{
    Target target = bed->MakeTarget(8, 8);
    ASSERT_TRUE(target.view);
    const Program solid = bed->Build(SolidShader());
    ASSERT_TRUE(solid.vertex && solid.pixel && solid.layout);
    gpu::GlContext& context = bed->Context();

    // NDC y = +1 is row 0: the upper half of NDC fills rows 0 to 3.
    bed->BindTarget(target);
    context.ClearTarget(target.view.get(), kBlack.data());
    auto raster = Raster(bed->Device(), false, gpu::CullMode::None);
    context.SetRasterState(raster.get());
    DrawSolid(solid, Rectangle(-1, 1, 1, 0, 0.5f, kGlBackendRed));
    EXPECT_EQ(Rows(bed->Read(target.view.get())),
              (std::vector<std::string>{"RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "........",
                                        "........", "........", "........"}));

    // A viewport of rows 0-1 and a scissor of columns 0-3 pass straight
    // through, top-left based.
    context.ClearTarget(target.view.get(), kBlack.data());
    auto scissored = Raster(bed->Device(), true, gpu::CullMode::None);
    context.SetRasterState(scissored.get());
    const gpu::Viewport viewport{0, 0, 8, 2, 0, 1};
    context.SetViewports(1, &viewport);
    const gpu::Rect scissor{0, 0, 4, 2};
    context.SetScissors(1, &scissor);
    DrawSolid(solid, Rectangle(-1, 1, 1, -1, 0.5f, kGlBackendRed));
    EXPECT_EQ(Rows(bed->Read(target.view.get())),
              (std::vector<std::string>{"RRRR....", "RRRR....", "........", "........", "........",
                                        "........", "........", "........"}));
}

// GL clears obey the scissor and the write masks; the hardware interface's
// do not, and the renderer clears with a scissor set.
TEST_F(GlBackendTest, ClearsCoverTheWholeTargetWhateverTheScissorAndMasks)
{
    Target target = bed->MakeTarget(8, 8, gpu::Format::Rgba8Unorm, 1, true);
    const Program solid = bed->Build(SolidShader());
    gpu::GlContext& context = bed->Context();
    bed->BindTarget(target);

    auto scissored = Raster(bed->Device(), true, gpu::CullMode::None);
    const gpu::Rect scissor{0, 0, 2, 2};
    context.SetScissors(1, &scissor);
    context.SetRasterState(scissored.get());
    gpu::BlendDesc noWrites;
    noWrites.writeMask = 0;
    auto blend = bed->Device().NewBlendState(noWrites);
    context.SetBlendState(blend.get(), nullptr, 0xFFFFFFFFu);
    gpu::DepthStencilDesc noDepthWrites;
    noDepthWrites.depthWrite = false;
    noDepthWrites.stencilEnable = true;
    noDepthWrites.stencilWriteMask = 0;
    auto depthState = bed->Device().NewDepthState(noDepthWrites);
    context.SetDepthState(depthState.get(), 0);
    // A draw makes GL hold the scissor and masks before the clears.
    DrawSolid(solid, Rectangle(-1, 1, 1, -1, 0.5f, kGlBackendRed));

    const float blue[4] = {0, 0, 1, 1};
    context.ClearTarget(target.view.get(), blue);
    context.ClearDepth(target.depth.get(), gpu::kClearDepth | gpu::kClearStencil, 0.25f, 7);
    for (const std::string& row : Rows(bed->Read(target.view.get())))
    {
        EXPECT_EQ(row, "BBBBBBBB");
    }
    std::vector<float> depth;
    std::vector<uint8_t> stencil;
    ASSERT_TRUE(context.ReadDepthStencil(target.depth.get(), depth, stencil));
    EXPECT_EQ(std::count_if(depth.begin(), depth.end(),
                            [](float d) { return std::abs(d - 0.25f) > 1e-6f; }),
              0);
    EXPECT_EQ(std::count(stencil.begin(), stencil.end(), uint8_t{7}), 64);

    // And the draw state is back afterwards: the masked draw still writes
    // nothing.
    DrawSolid(solid, Rectangle(-1, 1, 1, -1, 0.5f, kGlBackendRed));
    for (const std::string& row : Rows(bed->Read(target.view.get())))
    {
        EXPECT_EQ(row, "BBBBBBBB");
    }
}

// The default raster state clips depth to 0..1 as the hardware interface
// does (clip control gives GL the same range); without depth clip the
// fragment is clamped instead.
TEST_F(GlBackendTest, DepthBelowZeroIsClippedUnlessDepthClipIsOff)
{
    Target target = bed->MakeTarget(8, 8, gpu::Format::Rgba8Unorm, 1, true);
    const Program solid = bed->Build(SolidShader());
    gpu::GlContext& context = bed->Context();
    bed->BindTarget(target);
    gpu::DepthStencilDesc always;
    always.depthFunction = gpu::Comparison::Always;
    auto depthState = bed->Device().NewDepthState(always);
    context.SetDepthState(depthState.get(), 0);
    auto noCull = Raster(bed->Device(), false, gpu::CullMode::None);
    auto clamped = Raster(bed->Device(), false, gpu::CullMode::None, false, false);

    struct Case
    {
        float z;
        gpu::RasterState* raster;
        bool drawn;
    };
    const Case cases[] = {{-0.01f, noCull.get(), false},
                          {0.0f, noCull.get(), true},
                          {1.0f, noCull.get(), true},
                          {1.01f, noCull.get(), false},
                          {-0.01f, clamped.get(), true}};
    for (const Case& c : cases)
    {
        context.ClearTarget(target.view.get(), kBlack.data());
        context.ClearDepth(target.depth.get(), gpu::kClearDepth, 1.0f, 0);
        context.SetRasterState(c.raster);
        DrawSolid(solid, Rectangle(-1, 1, 1, -1, c.z, kGlBackendRed));
        EXPECT_EQ(Rows(bed->Read(target.view.get()))[4], c.drawn ? "RRRRRRRR" : "........")
            << "z " << c.z;
    }
}

// A layout is matched to the inputs the vertex stage reads, by semantic and
// index; elements the stage does not read only take their room in the
// vertex.
TEST_F(GlBackendTest, LayoutsMatchTheStageByEveryInputItReads)
{
    tools::ShaderDescription description = SolidShader();
    // An unread element first: the position starts 8 bytes in.
    description.inputs.insert(description.inputs.begin(),
                              {"TEXCOORD", 3, gpu::Format::Rg32Float, false});
    const Program padded = bed->Build(description);
    ASSERT_TRUE(padded.layout);

    struct PaddedVertex
    {
        float u, v;
        SolidVertex solid;
    };
    std::vector<PaddedVertex> vertices;
    for (const SolidVertex& v : Rectangle(-1, 1, 1, -1, 0.5f, kGlBackendRed))
    {
        vertices.push_back({9.0f, 9.0f, v});
    }
    Target target = bed->MakeTarget(4, 4);
    bed->BindTarget(target);
    bed->Context().ClearTarget(target.view.get(), kBlack.data());
    auto buffer = bed->VertexBuffer(vertices.data(), vertices.size() * sizeof(PaddedVertex));
    bed->Use(padded);
    gpu::Buffer* buffers[1] = {buffer.get()};
    const uint32_t stride = sizeof(PaddedVertex);
    const uint32_t offset = 0;
    bed->Context().BindVertexBuffers(0, 1, buffers, &stride, &offset);
    bed->Context().SetTopology(gpu::Topology::TriangleList);
    bed->Context().Draw(6, 0);
    for (const std::string& row : Rows(bed->Read(target.view.get())))
    {
        EXPECT_EQ(row, "RRRR");
    }

    // A layout without an input the stage reads is refused, as the hardware
    // interface refuses it; so is code that is no container of the stage.
    const std::vector<uint8_t> vertexCode =
        tools::BuildStageCode(SolidShader(), gpu::Stage::Vertex);
    gpu::VertexElement onlyPosition;
    onlyPosition.semantic = "POSITION";
    onlyPosition.format = gpu::Format::Rgb32Float;
    EXPECT_FALSE(
        bed->Device().NewVertexLayout(&onlyPosition, 1, vertexCode.data(), vertexCode.size()));
    gpu::VertexElement both[2] = {onlyPosition, onlyPosition};
    both[1].semantic = "color"; // semantics match whatever their case
    both[1].format = gpu::Format::Rgba32Float;
    EXPECT_TRUE(bed->Device().NewVertexLayout(both, 2, vertexCode.data(), vertexCode.size()));

    const std::vector<uint8_t> pixelCode = tools::BuildStageCode(SolidShader(), gpu::Stage::Pixel);
    EXPECT_FALSE(bed->Device().NewVertexShader(pixelCode.data(), pixelCode.size()));
    EXPECT_FALSE(bed->Device().NewPixelShader(vertexCode.data(), vertexCode.size()));
    const uint8_t text[] = "void main() {}";
    EXPECT_FALSE(bed->Device().NewPixelShader(text, sizeof(text)));
}

TEST_F(GlBackendTest, ComputeProgramsCompileAndBindWithoutDrawing)
{
    tools::ShaderDescription compute;
    compute.name = "Compute";
    compute.blocks = {{gpu::Stage::Compute, 0, {{"Scale", tools::ShaderValueType::Float}}}};
    compute.computeBody = "float unused = Scale * 2.0;\n";
    ASSERT_EQ(tools::CheckDescription(compute), "");
    const std::vector<uint8_t> code = tools::BuildStageCode(compute, gpu::Stage::Compute);
    gpu::Ref<gpu::ComputeShader> shader = bed->Device().NewComputeShader(code.data(), code.size());
    ASSERT_TRUE(shader);
    bed->Context().BindComputeShader(shader.get());
    bed->Context().BindComputeShader(nullptr);
}

TEST_F(GlBackendTest, GlslThatDoesNotCompileGivesNoShader)
{
    tools::ShaderDescription broken = SolidShader();
    broken.pixelBody = "outColor = undeclaredValue;\n";
    const std::vector<uint8_t> code = tools::BuildStageCode(broken, gpu::Stage::Pixel);
    EXPECT_FALSE(bed->Device().NewPixelShader(code.data(), code.size()));
}

// Requests the driver cannot meet are refused, not half made.
TEST_F(GlBackendTest, DescriptionsADriverWouldRefuseGiveNoObject)
{
    gpu::Device& device = bed->Device();
    gpu::TextureDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = gpu::Format::Rgba8Unorm;
    desc.bindFlags = gpu::kBindShaderResource;

    struct Case
    {
        const char* what;
        void (*change)(gpu::TextureDesc&);
    };
    const Case cases[] = {
        {"no size", [](gpu::TextureDesc& d) { d.width = 0; }},
        {"an unknown format", [](gpu::TextureDesc& d) { d.format = gpu::Format(999); }},
        {"more mips than the size has", [](gpu::TextureDesc& d) { d.mipLevels = 4; }},
        {"an array", [](gpu::TextureDesc& d) { d.arraySize = 2; }},
        {"immutable without data", [](gpu::TextureDesc& d) { d.usage = gpu::Usage::Immutable; }},
        {"a sample count the driver lacks", [](gpu::TextureDesc& d) { d.sampleCount = 3; }},
        {"a compressed render target",
         [](gpu::TextureDesc& d)
         {
             d.format = gpu::Format::Bc1Unorm;
             d.bindFlags |= gpu::kBindRenderTarget;
         }},
        {"depth without the depth binding",
         [](gpu::TextureDesc& d) { d.format = gpu::Format::Depth24Stencil8; }},
    };
    for (const Case& c : cases)
    {
        gpu::TextureDesc wrong = desc;
        c.change(wrong);
        EXPECT_FALSE(device.NewTexture(wrong, nullptr)) << c.what;
    }
    EXPECT_TRUE(device.NewTexture(desc, nullptr));

    gpu::BufferDesc buffer;
    buffer.byteWidth = 20;
    buffer.usage = gpu::Usage::Dynamic;
    buffer.cpuAccess = gpu::kCpuWrite;
    buffer.bindFlags = gpu::kBindConstantBuffer;
    EXPECT_FALSE(device.NewBuffer(buffer, nullptr)) << "constant buffers are 16-byte registers";
    buffer.byteWidth = 32;
    EXPECT_TRUE(device.NewBuffer(buffer, nullptr));
}

// Shaders can be made off the context's thread too: they compile on it
// before the next draw.
TEST_F(GlBackendTest, ShadersMadeOnAnotherThreadCompileBeforeTheyDraw)
{
    Program solid;
    std::thread maker([&] { solid = bed->Build(SolidShader()); });
    maker.join();
    ASSERT_TRUE(solid.vertex && solid.pixel && solid.layout);
    Target target = bed->MakeTarget(2, 2);
    bed->BindTarget(target);
    bed->Context().ClearTarget(target.view.get(), kBlack.data());
    auto noCull = Raster(bed->Device(), false, gpu::CullMode::None);
    bed->Context().SetRasterState(noCull.get());
    DrawSolid(solid, Rectangle(-1, 1, 1, -1, 0.5f, kGlBackendRed));
    EXPECT_EQ(Rows(bed->Read(target.view.get()))[1], "RR");
    EXPECT_NE(static_cast<gpu::GlPixelShader*>(solid.pixel.get())->GetProgram(), 0u);
}

// Debug groups nest for graphics debuggers; an end without a begin is
// dropped rather than made a GL error.
TEST_F(GlBackendTest, AnnotationGroupsBalance)
{
    gpu::Ref<gpu::Annotation> annotation = bed->Context().GetAnnotation();
    ASSERT_TRUE(annotation);
    annotation->BeginGroup("frame");
    annotation->BeginGroup("scene");
    annotation->EndGroup();
    annotation->EndGroup();
    annotation->EndGroup();
    EXPECT_EQ(bed->Context().TakeErrorCount(), 0);
}

// GL errors reach the log and the count the tests check.
TEST_F(GlBackendTest, GlErrorsAreCounted)
{
    ASSERT_TRUE(bed->SharedState().MakeCurrent());
    glBindTexture(0x1234, 0); // no such target
    EXPECT_GE(bed->Context().TakeErrorCount(), 1);
    EXPECT_EQ(bed->Context().TakeErrorCount(), 0);
}

// SDL's offscreen driver draws into a surface of the window's first size.
// A swap chain going full screen or to another display mode there keeps the
// window's size, or SDL would report a drawable the surface does not have,
// and the present and the read-back would miss rows.
TEST_F(GlBackendTest, WithoutADisplayModeChangesKeepTheWindowsSize)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    SDL_Window* sdlWindow = bed->SharedState().GetWindow();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    gpu::GlWindow window(sdlWindow);
    gpu::SwapChainDesc desc;
    desc.window = &window;
    gpu::GlSwapChain swapChain(bed->Device().GetShared(), desc);
    gpu::DisplayMode mode;
    mode.width = 640;
    mode.height = 480;
    mode.refresh = {60, 1};
    EXPECT_TRUE(swapChain.SetFullscreen(true, nullptr));
    EXPECT_TRUE(swapChain.IsFullscreen());
    EXPECT_TRUE(swapChain.ChangeDisplayMode(mode));
    EXPECT_TRUE(swapChain.SetFullscreen(false, nullptr));
    EXPECT_TRUE(swapChain.ChangeDisplayMode(mode));
    int after[2] = {0, 0};
    SDL_GetWindowSize(sdlWindow, &after[0], &after[1]);
    EXPECT_EQ(after[0], width);
    EXPECT_EQ(after[1], height);
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    const gpu::Rect area = window.GetClientArea();
    EXPECT_EQ(area.right - area.left, width);
    EXPECT_EQ(area.bottom - area.top, height);
}

} // namespace
} // namespace gltest
