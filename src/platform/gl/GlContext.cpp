/*
 * Carries out the immediate context's calls on OpenGL and keeps GL's state in step with what the
 * caller has set. Setters for targets, blend, depth, raster, viewports, samplers and layout only
 * store; shaders, constant buffers, textures and vertex buffers go to GL when bound. PrepareDraw
 * then compares the stored state with m_applied, the record of what GL holds, and issues the
 * differences. Clears, resolves and blits work on named framebuffers and lift the masks while they
 * run. Code that changes tracked GL state must update m_applied too, or a later draw will skip a
 * call it needs.
 */
#include "platform/gl/GlContext.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/GlFormats.h"
#include "platform/gl/GlObjects.h"

namespace gpu
{

namespace
{

// Passes named groups to GL's debug output. m_depth counts the groups opened through this object
// and not yet closed.
class GlAnnotation : public Annotation
{
public:
    explicit GlAnnotation(std::shared_ptr<GlShared> shared) : m_shared(std::move(shared)) {}

    void BeginGroup(const char* name) override
    {
        if (m_shared->Enter())
        {
            glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name ? name : "");
            ++m_depth;
        }
    }
    void EndGroup() override
    {
        // An end without a begin would be a GL error; it is dropped instead.
        if (m_depth > 0 && m_shared->Enter())
        {
            glPopDebugGroup();
            --m_depth;
        }
    }

private:
    std::shared_ptr<GlShared> m_shared;
    int m_depth = 0;
};

// Describes one mip level of a resource for FramebufferFor; a resource without an image gives an
// empty attachment. GL can hand a deleted texture's name out again, so the name alone would not
// identify the image, and the serial goes with it.
GlAttachment AttachmentOf(Resource* resource, uint32_t level)
{
    GlImage* image = GlImageOf(resource);
    if (!image)
    {
        return {};
    }
    return {image->GetSerial(), image->GetName(), level};
}

uint32_t UnitOf(Stage stage, uint32_t slot)
{
    return ShaderContainer::BindingOf(stage, slot);
}

bool ValidStage(Stage stage)
{
    return stage == Stage::Vertex || stage == Stage::Pixel || stage == Stage::Compute;
}

// The GL program of a vertex or pixel shader. Null and other objects give 0, which empties the
// stage it is bound to.
GLuint ProgramOf(Object* shader)
{
    if (auto* vertex = dynamic_cast<GlVertexShader*>(shader))
    {
        return vertex->GetProgram();
    }
    if (auto* pixel = dynamic_cast<GlPixelShader*>(shader))
    {
        return pixel->GetProgram();
    }
    return 0;
}

const ShaderContainer* ContainerOf(Object* shader)
{
    if (auto* vertex = dynamic_cast<GlVertexShader*>(shader))
    {
        return &vertex->GetContainer();
    }
    if (auto* pixel = dynamic_cast<GlPixelShader*>(shader))
    {
        return &pixel->GetContainer();
    }
    return nullptr;
}

// Turns the caller's raw pointer into an owning reference, so that a bound object lives at least
// as long as the context holds it. The object must already be owned by a shared_ptr, or
// shared_from_this throws. Null stays null.
template <class T> Ref<T> RefOf(T* object)
{
    return object ? std::static_pointer_cast<T>(object->shared_from_this()) : nullptr;
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
    {
        glEnable(capability);
    }
    else
    {
        glDisable(capability);
    }
}

} // namespace

// Opens the scissor and every write mask for its lifetime, then puts back
// what the draw state had.
class GlContext::UnmaskedScope
{
public:
    // GL clears obey the scissor and the write masks, so after a draw with depth writes off a
    // depth clear would change nothing. Only what m_applied records as closed is opened; the rest
    // costs no call.
    explicit UnmaskedScope(const Applied& applied) : m_applied(applied)
    {
        if (m_applied.scissorTest)
        {
            glDisable(GL_SCISSOR_TEST);
        }
        if (m_applied.colorMask != kWriteAll)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        if (!m_applied.depthMask)
        {
            glDepthMask(GL_TRUE);
        }
        if (m_applied.stencilWriteMask != 0xFFu)
        {
            glStencilMask(0xFFu);
        }
    }
    // Repeats the constructor's tests on the same record, so m_applied must not change while the
    // scope lives; otherwise a mask would stay open or be put back wrongly.
    ~UnmaskedScope()
    {
        if (m_applied.scissorTest)
        {
            glEnable(GL_SCISSOR_TEST);
        }
        if (m_applied.colorMask != kWriteAll)
        {
            const uint8_t mask = m_applied.colorMask;
            glColorMask((mask & kWriteRed) != 0, (mask & kWriteGreen) != 0,
                        (mask & kWriteBlue) != 0, (mask & kWriteAlpha) != 0);
        }
        if (!m_applied.depthMask)
        {
            glDepthMask(GL_FALSE);
        }
        if (m_applied.stencilWriteMask != 0xFFu)
        {
            glStencilMask(m_applied.stencilWriteMask);
        }
    }
    UnmaskedScope(const UnmaskedScope&) = delete;
    UnmaskedScope& operator=(const UnmaskedScope&) = delete;

private:
    const Applied& m_applied;
};

// Creates the one vertex array and the one program pipeline that stay bound for the context's
// life; binds and draws edit them in place. The pipeline only takes effect while no program is set
// with glUseProgram.
GlContext::GlContext(std::shared_ptr<GlShared> shared) : m_shared(std::move(shared))
{
    m_shared->Enter();
    glCreateVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glCreateProgramPipelines(1, &m_pipeline);
    glBindProgramPipeline(m_pipeline);

    // Bound by BindUnit where a view is null: a single texel with all four channels 0, in a 2D and
    // a 3D form so that either sampler type finds a texture.
    const uint8_t black[4] = {0, 0, 0, 0};
    glCreateTextures(GL_TEXTURE_2D, 1, &m_blackTexture2D);
    glTextureStorage2D(m_blackTexture2D, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(m_blackTexture2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glCreateTextures(GL_TEXTURE_3D, 1, &m_blackTexture3D);
    glTextureStorage3D(m_blackTexture3D, 1, GL_RGBA8, 1, 1, 1);
    glTextureSubImage3D(m_blackTexture3D, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, black);

    // GL's state made equal to what `Applied` starts from.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // ReadDepthStencil relies on this. Stencil comes back as one byte per texel, and with GL's
    // default alignment of 4 a row of 5 texels would take 8 bytes and no longer fit a buffer of
    // width x height.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glStencilFunc(GL_ALWAYS, 0, 0xFFu);
    glStencilMask(0xFFu);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

// The pipeline and vertex array are unbound before they are deleted. When Enter fails no GL call
// is made, and the objects are left alone.
GlContext::~GlContext()
{
    if (m_shared->Enter())
    {
        glBindProgramPipeline(0);
        glBindVertexArray(0);
        glDeleteProgramPipelines(1, &m_pipeline);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteTextures(1, &m_blackTexture2D);
        glDeleteTextures(1, &m_blackTexture3D);
    }
}

// Stores references only; the framebuffer is looked up at the next draw. Null entries stay in the
// list so that later targets keep their index, and a null `views` removes all colour targets.
void GlContext::SetTargets(uint32_t count, TargetView* const* views, DepthView* depth)
{
    m_targets.clear();
    for (uint32_t i = 0; i < count && views; ++i)
    {
        m_targets.push_back(RefOf(views[i]));
    }
    m_depth = RefOf(depth);
    m_targetsChanged = true;
}

// Entries past the stored targets come back null, so the filled array can be handed to SetTargets
// later to restore what was bound.
void GlContext::GetTargets(uint32_t count, Ref<TargetView>* views, Ref<DepthView>* depth)
{
    for (uint32_t i = 0; i < count && views; ++i)
    {
        views[i] = i < m_targets.size() ? m_targets[i] : nullptr;
    }
    if (depth)
    {
        *depth = m_depth;
    }
}

void GlContext::SetBlendState(BlendState* state, const float* factor, uint32_t sampleMask)
{
    m_blendState = RefOf(state);
    for (int i = 0; i < 4; ++i)
    {
        // A null factor stands for 1 in all four channels.
        m_blendFactor[i] = factor ? factor[i] : 1.0f;
    }
    m_sampleMask = sampleMask;
}

void GlContext::SetDepthState(DepthState* state, uint32_t stencilRef)
{
    m_depthState = RefOf(state);
    m_stencilRef = stencilRef;
}

void GlContext::SetRasterState(RasterState* state)
{
    m_rasterState = RefOf(state);
}

void GlContext::SetViewports(uint32_t count, const Viewport* viewports)
{
    // With a null pointer both ends of the range are null, which empties the list whatever `count`
    // says. ApplyViewportAndScissor then leaves GL's viewport as it was.
    m_viewports.assign(viewports, viewports ? viewports + count : viewports);
}

void GlContext::GetViewports(uint32_t& count, Viewport* viewports)
{
    // Without an array this only reports how many viewports are stored. With one, `count` is the
    // capacity on entry and the number copied on return.
    if (!viewports)
    {
        count = static_cast<uint32_t>(m_viewports.size());
        return;
    }
    count = std::min(count, static_cast<uint32_t>(m_viewports.size()));
    std::copy_n(m_viewports.begin(), count, viewports);
}

void GlContext::SetScissors(uint32_t count, const Rect* rects)
{
    m_scissors.assign(rects, rects ? rects + count : rects);
}

// Puts the shader's program into its pipeline stage at once. `applied` refers to the stage's entry
// in m_applied, so rebinding the same program costs no GL call. PrepareDraw later reads the vertex
// entry to turn away draws without a vertex shader.
void GlContext::BindStage(GLbitfield stage, Object* shader, GLuint& applied)
{
    if (!Enter())
    {
        return;
    }
    const GLuint program = ProgramOf(shader);
    if (program != applied)
    {
        glUseProgramStages(m_pipeline, stage, program);
        applied = program;
    }
}

void GlContext::BindVertexShader(VertexShader* shader)
{
    m_vertexShader = RefOf(shader);
    BindStage(GL_VERTEX_SHADER_BIT, shader, m_applied.vertexProgram);
}

void GlContext::BindPixelShader(PixelShader* shader)
{
    m_pixelShader = RefOf(shader);
    BindStage(GL_FRAGMENT_SHADER_BIT, shader, m_applied.pixelProgram);
}

void GlContext::BindComputeShader(ComputeShader* shader)
{
    // Compute programs compile, but nothing dispatches them: the binding is
    // only kept.
    m_computeShader = RefOf(shader);
}

void GlContext::BindConstantBuffers(Stage stage, uint32_t slot, uint32_t count,
                                    Buffer* const* buffers)
{
    if (!ValidStage(stage) || !Enter())
    {
        return;
    }
    // Slots from kSlotsPerStage on are ignored, so a range that is too long binds only its front
    // part; views and samplers have the same limit. The stored reference keeps each buffer alive
    // while it is bound.
    for (uint32_t i = 0; i < count && slot + i < kSlotsPerStage; ++i)
    {
        const uint32_t binding = UnitOf(stage, slot + i);
        Buffer* buffer = buffers ? buffers[i] : nullptr;
        m_constantBuffers[binding] = RefOf(buffer);
        auto* gl = dynamic_cast<GlBuffer*>(buffer);
        const GLuint name = gl ? gl->GetName() : 0;
        if (name != m_applied.uniformBuffers[binding])
        {
            glBindBufferBase(GL_UNIFORM_BUFFER, binding, name);
            m_applied.uniformBuffers[binding] = name;
        }
    }
}

// Binds one texture unit, or does nothing when it already holds this view. m_unitBound separates a
// unit never touched from one set to null: both have a null entry in m_views, but the first still
// needs the black textures.
void GlContext::BindUnit(uint32_t unit, SampledView* view)
{
    if (m_unitBound[unit] && m_views[unit].get() == view)
    {
        return;
    }
    m_views[unit] = RefOf(view);
    m_unitBound[unit] = true;
    auto* gl = dynamic_cast<GlSampledView*>(view);
    const GLuint name = gl ? gl->GetName() : 0;
    if (name)
    {
        glBindTextureUnit(unit, name);
    }
    else
    {
        // A unit has a separate binding for each texture target, so the 2D and the 3D texture can
        // both sit in the same unit.
        glBindTextureUnit(unit, m_blackTexture2D);
        glBindTextureUnit(unit, m_blackTexture3D);
    }
}

void GlContext::BindSampledViews(Stage stage, uint32_t slot, uint32_t count,
                                 SampledView* const* views)
{
    if (!ValidStage(stage) || !Enter())
    {
        return;
    }
    for (uint32_t i = 0; i < count && slot + i < kSlotsPerStage; ++i)
    {
        BindUnit(UnitOf(stage, slot + i), views ? views[i] : nullptr);
    }
}

void GlContext::BindSamplers(Stage stage, uint32_t slot, uint32_t count, Sampler* const* samplers)
{
    if (!ValidStage(stage))
    {
        return;
    }
    // Only stored, which is why Enter is not needed: the units a sampler goes to depend on the
    // textures the shaders pair it with, and ApplySamplers works that out at the draw.
    for (uint32_t i = 0; i < count && slot + i < kSlotsPerStage; ++i)
    {
        m_samplers[UnitOf(stage, slot + i)] = RefOf(samplers ? samplers[i] : nullptr);
    }
}

void GlContext::BindVertexLayout(VertexLayout* layout)
{
    m_layout = RefOf(layout);
}

// Sets the buffers on the vertex array's binding points directly, without comparing; the attribute
// formats are not touched. Missing strides or offsets count as 0. ApplyAttributes reads the stored
// buffers to decide which inputs to enable.
void GlContext::BindVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers,
                                  const uint32_t* strides, const uint32_t* offsets)
{
    if (!Enter())
    {
        return;
    }
    for (uint32_t i = 0; i < count && slot + i < kVertexSlots; ++i)
    {
        VertexBufferBinding& binding = m_vertexBuffers[slot + i];
        binding.buffer = RefOf(buffers ? buffers[i] : nullptr);
        binding.stride = strides ? strides[i] : 0;
        binding.offset = offsets ? offsets[i] : 0;
        auto* gl = dynamic_cast<GlBuffer*>(binding.buffer.get());
        glVertexArrayVertexBuffer(m_vertexArray, slot + i, gl ? gl->GetName() : 0, binding.offset,
                                  static_cast<GLsizei>(binding.stride));
    }
}

// Every format other than R32Uint is read as 16-bit indices. GL's element buffer binding carries
// no offset, so the offset is kept here and added in DrawIndexed.
void GlContext::BindIndexBuffer(Buffer* buffer, Format format, uint32_t offset)
{
    m_indexBuffer = RefOf(buffer);
    m_indexType = format == Format::R32Uint ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    m_indexOffset = offset;
    if (!Enter())
    {
        return;
    }
    auto* gl = dynamic_cast<GlBuffer*>(buffer);
    glVertexArrayElementBuffer(m_vertexArray, gl ? gl->GetName() : 0);
}

void GlContext::SetTopology(Topology topology)
{
    m_topology = ToGlTopology(topology);
}

// Finds the framebuffer for the current targets and binds it for drawing. The lookup runs after
// SetTargets, or when framebufferEpoch has moved since the last bind; otherwise m_framebuffer is
// used again.
void GlContext::ApplyTargets()
{
    const uint64_t epoch = m_shared->framebufferEpoch.load();
    if (m_targetsChanged || epoch != m_applied.framebufferEpoch)
    {
        GlAttachment colors[GlShared::kMaxColorTargets];
        const auto count =
            static_cast<uint32_t>(std::min<size_t>(m_targets.size(), GlShared::kMaxColorTargets));
        // Targets past kMaxColorTargets are ignored. A null target leaves an empty attachment, so
        // those after it keep their index.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (m_targets[i])
            {
                colors[i] =
                    AttachmentOf(m_targets[i]->GetResource(), m_targets[i]->GetDesc().mipSlice);
            }
        }
        GlAttachment depth;
        if (m_depth)
        {
            depth = AttachmentOf(m_depth->GetResource(), m_depth->GetDesc().mipSlice);
        }
        m_framebuffer = m_shared->FramebufferFor(colors, count, m_depth ? &depth : nullptr);
        m_targetsChanged = false;
    }
    // A new epoch forces the bind even when the name is unchanged, since GL can reuse a deleted
    // framebuffer's name for another object.
    if (m_framebuffer != m_applied.framebuffer || epoch != m_applied.framebufferEpoch)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
        m_applied.framebuffer = m_framebuffer;
        m_applied.framebufferEpoch = epoch;
    }
}

void GlContext::ApplyViewportAndScissor()
{
    if (!m_viewports.empty())
    {
        // Only the first viewport is used. Negative sizes are raised to 0, because GL answers them
        // with an error and would keep the old viewport.
        Viewport v = m_viewports.front();
        v.width = std::max(v.width, 0.0f);
        v.height = std::max(v.height, 0.0f);
        if (!(v == m_applied.viewport))
        {
            glViewportIndexedf(0, v.x, v.y, v.width, v.height);
            glDepthRangeIndexed(0, v.minDepth, v.maxDepth);
            m_applied.viewport = v;
        }
    }
    if (!m_scissors.empty())
    {
        Rect r = m_scissors.front();
        // An inverted rectangle becomes an empty one: left 100 and right 40 give right 100, so the
        // width is 0 and no pixel passes. GL would reject a width of -60.
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        if (!(r == m_applied.scissor))
        {
            glScissorIndexed(0, r.left, r.top, r.right - r.left, r.bottom - r.top);
            m_applied.scissor = r;
        }
    }
}

void GlContext::ApplyRaster()
{
    // Without a state object the defaults of RasterDesc apply; the blend and depth steps do the
    // same with their own descriptions.
    const RasterDesc desc = m_rasterState ? m_rasterState->GetDesc() : RasterDesc{};
    const bool cull = desc.cull != CullMode::None;
    if (cull != m_applied.cull)
    {
        SetCapability(GL_CULL_FACE, cull);
        m_applied.cull = cull;
    }
    const GLenum face = desc.cull == CullMode::Front ? GL_FRONT : GL_BACK;
    // The face matters only while culling is on. A change made with culling off is neither sent
    // nor recorded, and is picked up by the next draw that culls.
    if (cull && face != m_applied.cullFace)
    {
        glCullFace(face);
        m_applied.cullFace = face;
    }
    const GLenum front = desc.frontCounterClockwise ? GL_CCW : GL_CW;
    if (front != m_applied.frontFace)
    {
        glFrontFace(front);
        m_applied.frontFace = front;
    }
    if (desc.scissor != m_applied.scissorTest)
    {
        SetCapability(GL_SCISSOR_TEST, desc.scissor);
        m_applied.scissorTest = desc.scissor;
    }
    // GL has no switch named for depth clipping; turning depth clamping on is what stops clipping
    // at the near and far planes.
    const bool clamp = !desc.depthClip;
    if (clamp != m_applied.depthClamp)
    {
        SetCapability(GL_DEPTH_CLAMP, clamp);
        m_applied.depthClamp = clamp;
    }
    const GLenum mode = desc.fill == FillMode::Wireframe ? GL_LINE : GL_FILL;
    if (mode != m_applied.polygonMode)
    {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        m_applied.polygonMode = mode;
    }
    const auto units = static_cast<float>(desc.depthBias);
    if (units != m_applied.offsetUnits || desc.slopeScaledDepthBias != m_applied.offsetFactor)
    {
        // Either term alone is enough to need the offset. glPolygonOffset takes the slope factor
        // first and the constant units second.
        const bool on = units != 0.0f || desc.slopeScaledDepthBias != 0.0f;
        SetCapability(GL_POLYGON_OFFSET_FILL, on);
        glPolygonOffset(desc.slopeScaledDepthBias, units);
        m_applied.offsetUnits = units;
        m_applied.offsetFactor = desc.slopeScaledDepthBias;
    }
}

void GlContext::ApplyBlend()
{
    const BlendDesc desc = m_blendState ? m_blendState->GetDesc() : BlendDesc{};
    if (desc.enable != m_applied.blend)
    {
        SetCapability(GL_BLEND, desc.enable);
        m_applied.blend = desc.enable;
    }
    // With blending off these values have no effect, so they are neither sent nor recorded. The
    // next state that blends is then compared with what GL really holds.
    if (desc.enable)
    {
        const GLenum terms[4] = {ToGlBlend(desc.srcColor), ToGlBlend(desc.destColor),
                                 ToGlBlend(desc.srcAlpha), ToGlBlend(desc.destAlpha)};
        if (!std::equal(terms, terms + 4, m_applied.blendTerms))
        {
            glBlendFuncSeparate(terms[0], terms[1], terms[2], terms[3]);
            std::copy_n(terms, 4, m_applied.blendTerms);
        }
        const GLenum ops[2] = {ToGlBlendOp(desc.colorOp), ToGlBlendOp(desc.alphaOp)};
        if (!std::equal(ops, ops + 2, m_applied.blendOps))
        {
            glBlendEquationSeparate(ops[0], ops[1]);
            std::copy_n(ops, 2, m_applied.blendOps);
        }
        if (!std::equal(m_blendFactor, m_blendFactor + 4, m_applied.blendColor))
        {
            glBlendColor(m_blendFactor[0], m_blendFactor[1], m_blendFactor[2], m_blendFactor[3]);
            std::copy_n(m_blendFactor, 4, m_applied.blendColor);
        }
    }
    // The write mask, alpha to coverage and the sample mask work without blending, so they stay
    // outside the block above.
    const uint8_t mask = desc.writeMask & kWriteAll;
    if (mask != m_applied.colorMask)
    {
        glColorMask((mask & kWriteRed) != 0, (mask & kWriteGreen) != 0, (mask & kWriteBlue) != 0,
                    (mask & kWriteAlpha) != 0);
        m_applied.colorMask = mask;
    }
    if (desc.alphaToCoverage != m_applied.alphaToCoverage)
    {
        SetCapability(GL_SAMPLE_ALPHA_TO_COVERAGE, desc.alphaToCoverage);
        m_applied.alphaToCoverage = desc.alphaToCoverage;
    }
    if (m_sampleMask != m_applied.sampleMask)
    {
        // With all bits set no sample is masked out, so the test can be switched off.
        SetCapability(GL_SAMPLE_MASK, m_sampleMask != 0xFFFFFFFFu);
        glSampleMaski(0, m_sampleMask);
        m_applied.sampleMask = m_sampleMask;
    }
}

void GlContext::ApplyDepthStencil()
{
    const DepthStencilDesc desc = m_depthState ? m_depthState->GetDesc() : DepthStencilDesc{};
    if (desc.depthEnable != m_applied.depthTest)
    {
        SetCapability(GL_DEPTH_TEST, desc.depthEnable);
        m_applied.depthTest = desc.depthEnable;
    }
    if (desc.depthWrite != m_applied.depthMask)
    {
        glDepthMask(desc.depthWrite ? GL_TRUE : GL_FALSE);
        m_applied.depthMask = desc.depthWrite;
    }
    const GLenum depthFunc = ToGlComparison(desc.depthFunction);
    if (depthFunc != m_applied.depthFunc)
    {
        glDepthFunc(depthFunc);
        m_applied.depthFunc = depthFunc;
    }
    if (desc.stencilEnable != m_applied.stencilTest)
    {
        SetCapability(GL_STENCIL_TEST, desc.stencilEnable);
        m_applied.stencilTest = desc.stencilEnable;
    }
    // With the test off GL ignores the values below, so neither they nor their records are
    // touched. The old write mask still acts on clears, though, which is why UnmaskedScope goes by
    // m_applied and not by the current state object.
    if (!desc.stencilEnable)
    {
        return;
    }
    const StencilFaceDesc* faces[2] = {&desc.front, &desc.back};
    const GLenum glFaces[2] = {GL_FRONT, GL_BACK};
    // The reference is cut to 8 bits: 0x1FF is used as 0xFF.
    const auto ref = static_cast<GLint>(m_stencilRef & 0xFFu);
    const GLuint readMask = desc.stencilReadMask;
    // glStencilFuncSeparate sets the function, reference and read mask together, so a new
    // reference or mask has to be sent for both faces even where the function stays the same.
    bool funcChanged = ref != m_applied.stencilRef || readMask != m_applied.stencilReadMask;
    for (int f = 0; f < 2; ++f)
    {
        const GLenum func = ToGlComparison(faces[f]->function);
        if (funcChanged || func != m_applied.stencilFuncs[f])
        {
            glStencilFuncSeparate(glFaces[f], func, ref, readMask);
            m_applied.stencilFuncs[f] = func;
        }
        const GLenum ops[3] = {ToGlStencilOp(faces[f]->fail), ToGlStencilOp(faces[f]->depthFail),
                               ToGlStencilOp(faces[f]->pass)};
        if (!std::equal(ops, ops + 3, m_applied.stencilOps[f]))
        {
            glStencilOpSeparate(glFaces[f], ops[0], ops[1], ops[2]);
            std::copy_n(ops, 3, m_applied.stencilOps[f]);
        }
    }
    m_applied.stencilRef = ref;
    m_applied.stencilReadMask = readMask;
    if (desc.stencilWriteMask != m_applied.stencilWriteMask)
    {
        glStencilMask(desc.stencilWriteMask);
        m_applied.stencilWriteMask = desc.stencilWriteMask;
    }
}

// Joins two models: callers bind samplers to slots of their own, while GL pairs a sampler with a
// texture unit. The shader's container lists, for each texture register, the sampler slot it is
// read with. If register 3 names sampler slot 0, the sampler in slot 0 is bound to the unit of
// register 3, and another register may name slot 0 as well. This runs at each draw because a new
// shader can change the pairing without any sampler being bound.
void GlContext::ApplySamplers()
{
    Object* stages[2] = {m_vertexShader.get(), m_pixelShader.get()};
    const Stage stageCodes[2] = {Stage::Vertex, Stage::Pixel};
    for (int s = 0; s < 2; ++s)
    {
        const ShaderContainer* container = ContainerOf(stages[s]);
        if (!container)
        {
            continue;
        }
        for (const ShaderContainer::TextureSlot& texture : container->textures)
        {
            const uint32_t unit = UnitOf(stageCodes[s], texture.registerIndex);
            auto* sampler = dynamic_cast<GlSampler*>(
                m_samplers[UnitOf(stageCodes[s], texture.samplerSlot)].get());
            // Sampler 0 makes GL use the texture's own filtering parameters.
            const GLuint name = sampler ? sampler->GetName() : 0;
            if (name != m_applied.samplers[unit])
            {
                glBindSampler(unit, name);
                m_applied.samplers[unit] = name;
            }
        }
    }
}

// Writes the layout into the vertex array when it has changed, then enables the inputs whose slot
// has a buffer. The second part runs at each draw, since buffers can come and go under the same
// layout.
void GlContext::ApplyAttributes()
{
    auto* layout = dynamic_cast<GlVertexLayout*>(m_layout.get());
    if (m_layout != m_applied.layout && layout)
    {
        for (const GlVertexLayout::Attribute& attribute : layout->GetAttributes())
        {
            if (attribute.format.integer)
            {
                glVertexArrayAttribIFormat(m_vertexArray, attribute.location, attribute.format.size,
                                           attribute.format.type, attribute.offset);
            }
            else
            {
                glVertexArrayAttribFormat(
                    m_vertexArray, attribute.location, attribute.format.size, attribute.format.type,
                    attribute.format.normalized ? GL_TRUE : GL_FALSE, attribute.offset);
            }
            // Ties the input to a slot and not to a buffer, so binding another vertex buffer does
            // not need the formats set again.
            glVertexArrayAttribBinding(m_vertexArray, attribute.location, attribute.slot);
        }
    }
    // Holding a reference keeps the last layout alive, so a new one cannot turn up at the same
    // address and be taken for it.
    m_applied.layout = m_layout;
    // An input whose slot has no buffer stays off: it reads a constant
    // instead of memory that is not there.
    uint32_t mask = 0;
    if (layout)
    {
        for (const GlVertexLayout::Attribute& attribute : layout->GetAttributes())
        {
            if (m_vertexBuffers[attribute.slot].buffer)
            {
                mask |= 1u << attribute.location;
            }
        }
    }
    // Only bits that differ cause a call: 0b0111 before and 0b0101 now give 0b0010, so location 1
    // alone is disabled.
    const uint32_t changed = mask ^ m_applied.attributeMask;
    for (GLuint location = 0; location < 32; ++location)
    {
        if (changed & (1u << location))
        {
            if (mask & (1u << location))
            {
                glEnableVertexArrayAttrib(m_vertexArray, location);
            }
            else
            {
                glDisableVertexArrayAttrib(m_vertexArray, location);
            }
        }
    }
    m_applied.attributeMask = mask;
}

// Brings GL up to date for a draw; false means the draw must be skipped. ApplyTargets has to come
// before the check, because it sets m_framebuffer. A missing pixel shader does not stop the draw,
// which lets depth-only passes through.
bool GlContext::PrepareDraw()
{
    if (!Enter())
    {
        return false;
    }
    ApplyTargets();
    // Nothing to draw into, or no vertex stage: the draw has no effect.
    if (!m_framebuffer || !m_applied.vertexProgram || m_topology == 0)
    {
        return false;
    }
    ApplyViewportAndScissor();
    ApplyRaster();
    ApplyBlend();
    ApplyDepthStencil();
    ApplySamplers();
    ApplyAttributes();
    return true;
}

void GlContext::Draw(uint32_t vertexCount, uint32_t firstVertex)
{
    // An empty draw returns before any state is applied, so pending changes wait for the next draw
    // that gets this far.
    if (vertexCount == 0 || !PrepareDraw())
    {
        return;
    }
    glDrawArrays(m_topology, static_cast<GLint>(firstVertex), static_cast<GLsizei>(vertexCount));
}

void GlContext::DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex)
{
    if (indexCount == 0 || !m_indexBuffer || !PrepareDraw())
    {
        return;
    }
    const uint64_t indexSize = m_indexType == GL_UNSIGNED_INT ? 4 : 2;
    // GL takes the start as a byte offset into the bound index buffer, passed in the form of a
    // pointer. With 16-bit indices, an offset of 100 and a first index of 6 give 100 + 6 * 2 =
    // 112. The 64-bit sum cannot wrap.
    const uint64_t start = m_indexOffset + static_cast<uint64_t>(firstIndex) * indexSize;
    glDrawElementsBaseVertex(m_topology, static_cast<GLsizei>(indexCount), m_indexType,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(start)),
                             baseVertex);
}

// Clears through a framebuffer that holds just this level, so the view need not be a current
// target and the draw binding stays as it is.
void GlContext::ClearTarget(TargetView* view, const float color[4])
{
    if (!view || !Enter())
    {
        return;
    }
    const GlAttachment attachment = AttachmentOf(view->GetResource(), view->GetDesc().mipSlice);
    const GLuint framebuffer = m_shared->FramebufferFor(&attachment, 1, nullptr);
    if (!framebuffer)
    {
        return;
    }
    UnmaskedScope unmasked(m_applied);
    glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, color);
}

void GlContext::ClearDepth(DepthView* view, uint32_t clearFlags, float depth, uint8_t stencil)
{
    if (!view || !(clearFlags & (kClearDepth | kClearStencil)) || !Enter())
    {
        return;
    }
    const GlAttachment attachment = AttachmentOf(view->GetResource(), view->GetDesc().mipSlice);
    const GLuint framebuffer = m_shared->FramebufferFor(nullptr, 0, &attachment);
    if (!framebuffer)
    {
        return;
    }
    UnmaskedScope unmasked(m_applied);
    // Both parts are cleared in one call when both are asked for. A single flag clears its own
    // part and leaves the other's contents alone.
    if ((clearFlags & kClearDepth) && (clearFlags & kClearStencil))
    {
        glClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, depth, stencil);
    }
    else if (clearFlags & kClearDepth)
    {
        glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &depth);
    }
    else
    {
        // The integer clear reads a GLint through the pointer, so the byte is widened first.
        const GLint value = stencil;
        glClearNamedFramebufferiv(framebuffer, GL_STENCIL, 0, &value);
    }
}

bool GlContext::Map(Resource* resource, uint32_t subresource, MapKind kind, MappedData& mapped)
{
    mapped = MappedData{};
    // Only write-discard maps: the engine never reads back.
    if (kind != MapKind::WriteDiscard || !Enter())
    {
        return false;
    }
    // A buffer has only subresource 0, and any other number is refused. For an image the number is
    // passed on. A refusal before this point leaves `mapped` in its default state.
    if (auto* buffer = dynamic_cast<GlBuffer*>(resource))
    {
        return subresource == 0 && buffer->Map(mapped);
    }
    GlImage* image = GlImageOf(resource);
    return image && image->Map(subresource, mapped);
}

// Dispatches on the resource's type as Map does; a resource that is neither a buffer nor an image
// is ignored.
void GlContext::Unmap(Resource* resource, uint32_t subresource)
{
    if (!Enter())
    {
        return;
    }
    if (auto* buffer = dynamic_cast<GlBuffer*>(resource))
    {
        buffer->Unmap();
    }
    else if (GlImage* image = GlImageOf(resource))
    {
        image->Unmap(subresource);
    }
}

// Lets GL combine the samples by blitting a multisampled image to a single-sampled one. The sizes
// must match because a blit from a multisampled source cannot scale. The subresource numbers are
// used as mip levels, and the bound draw targets are not disturbed.
void GlContext::ResolveMultisample(Resource* dest, uint32_t destSubresource, Resource* source,
                                   uint32_t sourceSubresource, Format /*format*/)
{
    GlImage* to = GlImageOf(dest);
    GlImage* from = GlImageOf(source);
    if (!to || !from || !Enter() || to->GetWidth() != from->GetWidth() ||
        to->GetHeight() != from->GetHeight())
    {
        return;
    }
    const GlAttachment read = AttachmentOf(source, sourceSubresource);
    const GlAttachment draw = AttachmentOf(dest, destSubresource);
    const GLuint readFramebuffer = m_shared->FramebufferFor(&read, 1, nullptr);
    const GLuint drawFramebuffer = m_shared->FramebufferFor(&draw, 1, nullptr);
    if (!readFramebuffer || !drawFramebuffer)
    {
        return;
    }
    const auto width = static_cast<GLint>(from->GetWidth());
    const auto height = static_cast<GLint>(from->GetHeight());
    UnmaskedScope unmasked(m_applied);
    glBlitNamedFramebuffer(readFramebuffer, drawFramebuffer, 0, 0, width, height, 0, 0, width,
                           height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Each call makes a new object with its own group count, so a group has to be ended through the
// object that began it.
Ref<Annotation> GlContext::GetAnnotation()
{
    return std::make_shared<GlAnnotation>(m_shared);
}

// Copies the back buffer to framebuffer 0, the window's own, without swapping the window's
// buffers. The destination's top and bottom are exchanged: row 0 is the top of the image here,
// while GL counts a window's rows from the bottom, so row 0 has to land at y = windowHeight.
void GlContext::BlitToWindow(GlImage& backBuffer, int32_t windowWidth, int32_t windowHeight)
{
    if (!Enter())
    {
        return;
    }
    const GlAttachment attachment{backBuffer.GetSerial(), backBuffer.GetName(), 0};
    const GLuint framebuffer = m_shared->FramebufferFor(&attachment, 1, nullptr);
    if (!framebuffer || windowWidth <= 0 || windowHeight <= 0)
    {
        return;
    }
    const auto width = static_cast<GLint>(backBuffer.GetWidth());
    const auto height = static_cast<GLint>(backBuffer.GetHeight());
    // Equal sizes are copied texel for texel; anything else is scaled with linear filtering.
    const bool sameSize = width == windowWidth && height == windowHeight;
    UnmaskedScope unmasked(m_applied);
    glBlitNamedFramebuffer(framebuffer, 0, 0, 0, width, height, 0, windowHeight, windowWidth, 0,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
}

bool GlContext::ReadTarget(TargetView* view, Pixels& pixels)
{
    return view && ReadTexture(view->GetResource(), view->GetDesc().mipSlice, pixels);
}

// Reads one level as RGBA8. The slices of a volume are stacked downwards, so 4 x 4 x 4 texels come
// back as an image of 4 x 16. Depth images are refused here and belong to ReadDepthStencil. A
// refusal leaves `pixels` unchanged.
bool GlContext::ReadTexture(Resource* texture, uint32_t level, Pixels& pixels)
{
    GlImage* image = GlImageOf(texture);
    if (!image || !Enter() || !image->GetName() || level >= image->GetMipLevels() ||
        image->IsDepth())
    {
        return false;
    }
    pixels.width = image->GetWidth(level);
    pixels.height = image->GetHeight(level) * image->GetDepth(level);
    pixels.rgba.assign(static_cast<size_t>(pixels.width) * pixels.height * 4, 0);
    const auto size = static_cast<GLsizei>(pixels.rgba.size());
    // glGetTextureImage cannot read a multisampled texture, so only single-sampled ones take this
    // direct path.
    if (image->GetSampleCount() <= 1)
    {
        glGetTextureImage(image->GetName(), static_cast<GLint>(level), GL_RGBA, GL_UNSIGNED_BYTE,
                          size, pixels.rgba.data());
        return true;
    }
    // A multisampled texture is resolved into a scratch texture first.
    const auto width = static_cast<GLint>(pixels.width);
    const auto height = static_cast<GLint>(pixels.height);
    GLuint scratch = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &scratch);
    glTextureStorage2D(scratch, 1, GL_RGBA8, width, height);
    GLuint framebuffers[2] = {};
    glCreateFramebuffers(2, framebuffers);
    // Level 0 is the only level a multisampled texture has.
    glNamedFramebufferTexture(framebuffers[0], GL_COLOR_ATTACHMENT0, image->GetName(), 0);
    glNamedFramebufferTexture(framebuffers[1], GL_COLOR_ATTACHMENT0, scratch, 0);
    {
        // An active scissor would cut the blit. The inner braces end the scope, and so restore the
        // state, before the read and the deletes.
        UnmaskedScope unmasked(m_applied);
        glBlitNamedFramebuffer(framebuffers[0], framebuffers[1], 0, 0, width, height, 0, 0, width,
                               height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glGetTextureImage(scratch, 0, GL_RGBA, GL_UNSIGNED_BYTE, size, pixels.rgba.data());
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(1, &scratch);
    return true;
}

// Fetches depth as floats and stencil as bytes in two separate reads, one value per texel with row
// 0 first. Multisampled images are refused, as nothing here resolves them.
bool GlContext::ReadDepthStencil(DepthView* view, std::vector<float>& depth,
                                 std::vector<uint8_t>& stencil)
{
    GlImage* image = view ? GlImageOf(view->GetResource()) : nullptr;
    if (!image || !image->IsDepth() || image->GetSampleCount() > 1 || !Enter())
    {
        return false;
    }
    const size_t count = static_cast<size_t>(image->GetWidth()) * image->GetHeight();
    depth.assign(count, 0.0f);
    stencil.assign(count, 0);
    glGetTextureImage(image->GetName(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                      static_cast<GLsizei>(count * sizeof(float)), depth.data());
    glGetTextureImage(image->GetName(), 0, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(count), stencil.data());
    return true;
}

// Reads the window's framebuffer and turns it so that row 0 is the top. The size comes from SDL's
// drawable, which is measured in pixels and can differ from the window size on high-density
// displays.
bool GlContext::ReadWindow(Pixels& pixels)
{
    if (!Enter())
    {
        return false;
    }
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_shared->GetWindow(), &width, &height);
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    pixels.width = static_cast<uint32_t>(width);
    pixels.height = static_cast<uint32_t>(height);
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    // The read binding is not put back: the blits and texture reads of this class name their
    // objects, and m_applied records only the draw binding.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadnPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                  static_cast<GLsizei>(bottomUp.size()), bottomUp.data());
    pixels.rgba.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
    {
        // With a height of 3, output row 0 comes from row 2, row 1 from row 1 and row 2 from row
        // 0.
        std::memcpy(pixels.rgba.data() + static_cast<size_t>(y) * row,
                    bottomUp.data() + static_cast<size_t>(height - 1 - y) * row, row);
    }
    return true;
}

// One error can show up both in glGetError and in the count kept by the debug callback, so the
// larger number is returned; a sum would count it twice. The limit of 100 ends the loop even if
// glGetError never reports a clean state.
int GlContext::TakeErrorCount()
{
    int drained = 0;
    if (Enter())
    {
        while (glGetError() != GL_NO_ERROR && drained < 100)
        {
            ++drained;
        }
    }
    return std::max(drained, m_shared->TakeErrorCount());
}

} // namespace gpu
