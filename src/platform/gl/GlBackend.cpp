/*
 * Opens an OpenGL 4.5 core context on an SDL window and builds the device and immediate context
 * that draw through it. OpenDevice sets SDL's attributes, creates the context, checks its version,
 * installs the message callback, sets the clip conventions and reads the driver's limits; only
 * then does it make the GlDevice and GlContext, which share one GlShared. The callback counts
 * errors in that same GlShared. PrepareWindow has to run before the window is created as well,
 * since SDL picks the window's pixel format at that point.
 */
#include "platform/gl/GlBackend.h"

#include <cstring>

#include "core/Log.h"
#include "platform/gl/GlApi.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlFormats.h"
#include "platform/gl/GlShared.h"

namespace gpu
{

namespace
{

// Runs inside the GL call that raised the message, because OpenDevice turns synchronous output on.
// `user` is the GlShared passed there as a raw pointer, so it must stay alive while the context
// can report. Errors are counted and logged whatever their severity; other messages are logged
// only at high severity.
void APIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint /*id*/, GLenum severity,
                             GLsizei /*length*/, const GLchar* message, const void* user)
{
    auto* shared = static_cast<GlShared*>(const_cast<void*>(user));
    // Compiler messages are no API errors: a shader that fails is logged
    // and refused where it is made.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER)
    {
        return;
    }
    if (type == GL_DEBUG_TYPE_ERROR)
    {
        shared->CountError();
        Log(kLogAlways, kLogGraphics, "OpenGL error: %s", message ? message : "");
    }
    else if (severity == GL_DEBUG_SEVERITY_HIGH)
    {
        Log(kLogInfo, kLogGraphics, "OpenGL: %s", message ? message : "");
    }
}

// A core profile has no single extension string, so the names are fetched by index and compared
// whole.
bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const auto* extension =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0)
        {
            return true;
        }
    }
    return false;
}

void ReadCaps(GlShared::Caps& caps)
{
    caps.blockCompression = HasExtension("GL_EXT_texture_compression_s3tc");
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnits);
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &caps.maxUniformBindings);
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &caps.maxVertexAttributes);
    // Without either extension the query is not made and maxAnisotropy keeps its initial value.
    if (HasExtension("GL_ARB_texture_filter_anisotropic") ||
        HasExtension("GL_EXT_texture_filter_anisotropic"))
    {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &caps.maxAnisotropy);
    }
    const Format formats[] = {Format::Rgba32Float, Format::Rgb32Float,      Format::Rgba16Float,
                              Format::Rg32Float,   Format::Rgba8Unorm,      Format::Rgba8Uint,
                              Format::Rg16Float,   Format::R32Float,        Format::R32Uint,
                              Format::R16Float,    Format::Depth24Stencil8, Format::R16Uint,
                              Format::Bgra8Unorm};
    for (Format format : formats)
    {
        const GlTextureFormat* gl = FindGlTextureFormat(format);
        GLint count = 0;
        // Asked in two steps: how many sample counts the format has, then the list itself. A
        // format with none still gets an entry, holding an empty list.
        glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, gl->internalFormat, GL_NUM_SAMPLE_COUNTS,
                              1, &count);
        std::vector<GLint> counts(static_cast<size_t>(std::max(count, 0)));
        if (!counts.empty())
        {
            glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, gl->internalFormat, GL_SAMPLES,
                                  static_cast<GLsizei>(counts.size()), counts.data());
        }
        caps.sampleCounts[format] = std::move(counts);
    }
}

} // namespace

void GlBackend::PrepareWindow()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

GlBackend::GlBackend(SDL_Window* window) : GlBackend(window, Options{}) {}

GlBackend::GlBackend(SDL_Window* window, const Options& options)
    : m_window(window), m_options(options)
{
}

GlBackend::~GlBackend() = default;

bool GlBackend::OpenDevice(const FeatureLevel* levels, uint32_t levelCount, Ref<Device>& device,
                           Ref<Context>& context, FeatureLevel& obtained)
{
    // Cleared first, so that a failing return leaves the caller with null references.
    device.reset();
    context.reset();
    if (!m_window)
    {
        return false;
    }
    // SDL's attributes are global and may have changed since the window was made, so they are set
    // again. The context flags are written even when 0, which clears a debug flag left by an
    // earlier call.
    PrepareWindow();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS,
                        m_options.debugContext ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GLContext glContext = SDL_GL_CreateContext(m_window);
    if (!glContext)
    {
        Log(kLogAlways, kLogGraphics, "OpenGL: no 4.5 core context: %s", SDL_GetError());
        return false;
    }
    auto shared = std::make_shared<GlShared>(m_window, glContext);
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 4.4 is refused and 4.6 passes. The check comes before any 4.5 entry point, such as
    // glClipControl, is used.
    if (major < 4 || (major == 4 && minor < 5))
    {
        Log(kLogAlways, kLogGraphics, "OpenGL: version %d.%d is below 4.5", major, minor);
        return false;
    }
    Log(kLogVerbose, kLogGraphics, "OpenGL: %s on %s",
        reinterpret_cast<const char*>(glGetString(GL_VERSION)),
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // Installed before the calls below, so errors they raise are logged too.
    glDebugMessageCallback(OnDebugMessage, shared.get());
    // The hardware interface's conventions: NDC y = +1 on row 0, depth 0..1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    ReadCaps(shared->caps);
    shared->decodeBlocksOnCpu = m_options.decodeBlocksOnCpu;

    auto glDevice = std::make_shared<GlDevice>(shared);
    auto glContextObject = std::make_shared<GlContext>(shared);
    shared->context = glContextObject;
    device = glDevice;
    context = glContextObject;
    // A null or empty list is reported as Level11_0.
    obtained = levelCount > 0 && levels ? levels[0] : FeatureLevel::Level11_0;
    return true;
}

} // namespace gpu
