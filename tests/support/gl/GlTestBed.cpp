/*
 * Owns the process-wide SDL window and the shared test bed, both made on demand and kept in
 * file-level variables. A bed opens a device and context on the window, and its methods make
 * targets, bind them and copy pixels out. Programs and vertex buffers come from free functions
 * that work on any device, which the bed's own inline methods wrap.
 */
#include "support/gl/GlTestBed.h"

#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <link.h>

#include "platform/gl/GlObjects.h"
#include "tools/ShaderBuilder.h"

namespace gltest
{

namespace
{

SDL_Window* g_window = nullptr;
// Kept apart from g_window so that SDL is still shut down when it started but the window could not
// be made.
bool g_sdlStarted = false;
std::unique_ptr<GlTestBed> g_shared;
// Stays true after the first attempt, so a failed opening is not repeated for each test, and
// Shared() returns null once CloseShared() has run.
bool g_sharedTried = false;

// Finds the directory a loaded module came from by asking the dynamic linker for its path:
// /a/b/libx.so gives /a/b. The result is empty for a null handle, a failed query or a path without
// a slash.
std::string FolderOf(void* handle)
{
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
    {
        return {};
    }
    const std::string path = map->l_name;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

void PinDriverModules()
{
    const char* const modules[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libgbm.so.1"};
    std::string folder;
    for (const char* module : modules)
    {
        // RTLD_NODELETE keeps the module mapped whatever is closed later. A module that is not
        // installed gives a null handle, and the folder is then taken from the next one that
        // loads.
        void* handle = dlopen(module, RTLD_NOW | RTLD_NODELETE);
        if (folder.empty())
        {
            folder = FolderOf(handle);
        }
    }
    // The software rasterizer lies in the dri folder beside them.
    if (!folder.empty())
    {
        dlopen((folder + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
}

SDL_Window* TestWindow(int width, int height)
{
    if (g_window)
    {
        return g_window;
    }
    // Headless by default, and the same rasterizer everywhere.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The last argument 0 leaves a value already in the environment alone, so a user can choose
    // another driver or rasterizer. Both variables are set before SDL starts.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (!g_sdlStarted)
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
        {
            return nullptr;
        }
        g_sdlStarted = true;
    }
    gpu::GlBackend::PrepareWindow();
    g_window = SDL_CreateWindow("Fjellbrand GL test", 0, 0, width, height,
                                SDL_WINDOW_HIDDEN | gpu::GlBackend::kWindowFlags);
    return g_window;
}

// Destroys the window before SDL quits and resets both variables, so calling this twice is
// harmless and a later TestWindow() starts afresh.
void CloseTestWindow()
{
    if (g_window)
    {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
    }
    if (g_sdlStarted)
    {
        SDL_Quit();
        g_sdlStarted = false;
    }
}

GlTestBed::GlTestBed(SDL_Window* window, const gpu::GlBackend::Options& options)
    : m_backend(window, options)
{
    gpu::FeatureLevel level = gpu::FeatureLevel::Level11_0;
    const gpu::FeatureLevel wanted = gpu::FeatureLevel::Level11_0;
    if (window && m_backend.OpenDevice(&wanted, 1, m_deviceRef, m_contextRef, level))
    {
        // The plain pointers are typed views of objects that the two references own. They stay
        // null when there is no window or the device does not open, which is what IsOpen()
        // reports.
        m_device = static_cast<gpu::GlDevice*>(m_deviceRef.get());
        m_context = static_cast<gpu::GlContext*>(m_contextRef.get());
    }
}

GlTestBed::~GlTestBed() = default;

GlTestBed* GlTestBed::Shared()
{
    if (!g_sharedTried)
    {
        g_sharedTried = true;
        // TestWindow() may give null; the bed is then still built, but it is not open and Shared()
        // returns null.
        g_shared = std::make_unique<GlTestBed>(TestWindow());
    }
    return g_shared && g_shared->IsOpen() ? g_shared.get() : nullptr;
}

void GlTestBed::CloseShared()
{
    g_shared.reset();
}

Target GlTestBed::MakeTarget(uint32_t width, uint32_t height, gpu::Format format, uint32_t samples,
                             bool withDepth)
{
    Target target;
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.sampleCount = samples;
    desc.bindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource;
    target.texture = m_device->NewTexture(desc, nullptr);
    // On failure the caller gets a Target with every reference empty, so texture is the member to
    // test.
    if (!target.texture)
    {
        return target;
    }
    target.view = m_device->NewTargetView(target.texture, nullptr);
    // A multisampled target keeps an empty sampled reference.
    if (samples == 1)
    {
        target.sampled = m_device->NewSampledView(target.texture, nullptr);
    }
    if (withDepth)
    {
        // The description is reused, so the depth texture has the same width, height and sample
        // count as the colour texture it is bound with.
        desc.format = gpu::Format::Depth24Stencil8;
        desc.bindFlags = gpu::kBindDepthStencil;
        target.depthTexture = m_device->NewTexture(desc, nullptr);
        target.depth = m_device->NewDepthView(target.depthTexture, nullptr);
    }
    return target;
}

Program BuildProgram(gpu::Device& device, const tools::ShaderDescription& description)
{
    Program program;
    const std::vector<uint8_t> vertex = tools::BuildStageCode(description, gpu::Stage::Vertex);
    const std::vector<uint8_t> pixel = tools::BuildStageCode(description, gpu::Stage::Pixel);
    program.vertex = device.NewVertexShader(vertex.data(), vertex.size());
    program.pixel = device.NewPixelShader(pixel.data(), pixel.size());
    std::vector<gpu::VertexElement> elements;
    for (const tools::ShaderInput& input : description.inputs)
    {
        gpu::VertexElement element;
        // This points into the description's own string, not a copy, so the description must
        // outlive the NewVertexLayout call below.
        element.semantic = input.semantic.c_str();
        element.semanticIndex = input.semanticIndex;
        element.format = input.format;
        elements.push_back(element);
    }
    // A description without inputs gets no layout, and UseProgram then binds null for it.
    if (!elements.empty())
    {
        program.layout = device.NewVertexLayout(
            elements.data(), static_cast<uint32_t>(elements.size()), vertex.data(), vertex.size());
    }
    return program;
}

void UseProgram(gpu::Context& context, const Program& program)
{
    context.BindVertexShader(program.vertex.get());
    context.BindPixelShader(program.pixel.get());
    context.BindVertexLayout(program.layout.get());
}

gpu::Ref<gpu::Buffer> MakeVertexBuffer(gpu::Device& device, const void* data, size_t size)
{
    gpu::BufferDesc desc;
    desc.byteWidth = static_cast<uint32_t>(size);
    // The contents are handed over at creation, so data must hold at least size bytes during this
    // call.
    desc.usage = gpu::Usage::Immutable;
    desc.bindFlags = gpu::kBindVertexBuffer;
    const gpu::SubresourceData initial{data, 0, 0};
    return device.NewBuffer(desc, &initial);
}

void GlTestBed::BindTarget(const Target& target)
{
    gpu::TargetView* view = target.view.get();
    // The target needs a valid texture, whose size is read below. Without a depth part, null is
    // passed for the depth view.
    m_context->SetTargets(1, &view, target.depth.get());
    const auto& desc = target.texture->GetDesc();
    // A 64 by 32 target gets a viewport from 0,0 that is 64 wide and 32 high, with depth from 0 to
    // 1.
    const gpu::Viewport viewport{0.0f, 0.0f, float(desc.width), float(desc.height), 0.0f, 1.0f};
    m_context->SetViewports(1, &viewport);
}

fjtest::RgbaImage GlTestBed::Read(gpu::TargetView* view)
{
    gpu::GlContext::Pixels pixels;
    m_context->ReadTarget(view, pixels);
    return {pixels.width, pixels.height, std::move(pixels.rgba)};
}

fjtest::RgbaImage GlTestBed::ReadTexture(gpu::Resource* texture, uint32_t level)
{
    gpu::GlContext::Pixels pixels;
    m_context->ReadTexture(texture, level, pixels);
    return {pixels.width, pixels.height, std::move(pixels.rgba)};
}

} // namespace gltest
