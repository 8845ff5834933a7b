#pragma once
// The OpenGL immediate context. Bindings (textures, constant buffers, vertex
// and index buffers, shader stages) reach GL when they are made; the
// fixed-function state (targets, viewport, scissor, raster, blend, depth and
// stencil, the samplers of the units the bound shaders read, the vertex
// attributes) is applied at each draw, as differences from what GL has.
//
// The hardware interface's conventions hold without shader changes: clip
// control puts NDC y = +1 on row 0 with depth 0..1, every texture and target
// keeps row 0 at the top, and viewports and scissor rectangles pass straight
// through. Facing keeps its sense too: a triangle the hardware interface
// sees counter-clockwise on its target, GL sees counter-clockwise.
//
// Clears, resolves and the present blit run with the scissor test off and
// every write mask open, then put both back: GL would clip and mask them,
// the hardware interface does not.
//
// Binding rule: constant buffer `slot` of `stage` is uniform block binding
// 16 x (stage - 1) + slot and texture slots the same units; slots from 16 up
// are ignored. Each shader states which sampler slot each of its textures
// samples with (ShaderContainer.h); the context binds that sampler to the
// texture's unit. A null texture binds textures of transparent black, which
// is what the hardware interface reads from an empty slot.
//
// Like every context, it is used under the caller's lock, on the thread that
// opened the device.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gl/GlShared.h"
#include "platform/gpu/Device.h"

namespace gpu
{

class GlImage;

class GlContext : public Context
{
public:
    static constexpr uint32_t kSlotsPerStage = 16;
    static constexpr uint32_t kStages = 3;
    static constexpr uint32_t kVertexSlots = 16;

    // Context thread, context current.
    explicit GlContext(std::shared_ptr<GlShared> shared);
    ~GlContext() override;

    void SetTargets(uint32_t count, TargetView* const* views, DepthView* depth) override;
    void GetTargets(uint32_t count, Ref<TargetView>* views, Ref<DepthView>* depth) override;
    void SetBlendState(BlendState* state, const float* factor, uint32_t sampleMask) override;
    void SetDepthState(DepthState* state, uint32_t stencilRef) override;
    void SetRasterState(RasterState* state) override;
    void SetViewports(uint32_t count, const Viewport* viewports) override;
    void GetViewports(uint32_t& count, Viewport* viewports) override;
    void SetScissors(uint32_t count, const Rect* rects) override;
    void BindVertexShader(VertexShader* shader) override;
    void BindPixelShader(PixelShader* shader) override;
    void BindComputeShader(ComputeShader* shader) override;
    void BindConstantBuffers(Stage stage, uint32_t slot, uint32_t count,
                             Buffer* const* buffers) override;
    void BindSampledViews(Stage stage, uint32_t slot, uint32_t count,
                          SampledView* const* views) override;
    void BindSamplers(Stage stage, uint32_t slot, uint32_t count,
                      Sampler* const* samplers) override;
    void BindVertexLayout(VertexLayout* layout) override;
    void BindVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers,
                           const uint32_t* strides, const uint32_t* offsets) override;
    void BindIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override;
    void SetTopology(Topology topology) override;
    void Draw(uint32_t vertexCount, uint32_t firstVertex) override;
    void DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) override;
    void ClearTarget(TargetView* view, const float color[4]) override;
    void ClearDepth(DepthView* view, uint32_t clearFlags, float depth, uint8_t stencil) override;
    // Write-discard maps of dynamic buffers and textures hand out a CPU copy;
    // the unmap uploads it.
    bool Map(Resource* resource, uint32_t subresource, MapKind kind, MappedData& mapped) override;
    void Unmap(Resource* resource, uint32_t subresource) override;
    void ResolveMultisample(Resource* dest, uint32_t destSubresource, Resource* source,
                            uint32_t sourceSubresource, Format format) override;
    // Debug groups (KHR_debug), for graphics debuggers.
    Ref<Annotation> GetAnnotation() override;

    // The swap chain's present: copies the back buffer to the window with
    // its rows flipped (the window's row 0 is its bottom).
    void BlitToWindow(GlImage& backBuffer, int32_t windowWidth, int32_t windowHeight);

    // Test read-back (the layer has no copy to CPU-readable memory): the
    // texels of a texture's mip level, of what a target view draws into, or
    // of the window's drawable, as RGBA8 rows with the top row first (other
    // formats are converted by GL). False for a resource of another backend.
    // The window read shows the last present on a single-buffered surface
    // (SDL's offscreen driver); elsewhere it is undefined.
    struct Pixels
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> rgba;
    };
    bool ReadTexture(Resource* texture, uint32_t level, Pixels& pixels);
    bool ReadTarget(TargetView* view, Pixels& pixels);
    bool ReadWindow(Pixels& pixels);
    // The depth (0..1) and stencil values of a single-sample depth target,
    // rows top first.
    bool ReadDepthStencil(DepthView* view, std::vector<float>& depth,
                          std::vector<uint8_t>& stencil);
    // GL errors the debug output reported since the last call.
    int TakeErrorCount();

    GlShared& GetShared() { return *m_shared; }

private:
    struct VertexBufferBinding
    {
        Ref<Buffer> buffer;
        uint32_t stride = 0;
        uint32_t offset = 0;
    };

    // What GL has, so that only differences are applied.
    struct Applied
    {
        GLuint framebuffer = 0;
        uint64_t framebufferEpoch = 0;
        Viewport viewport{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
        Rect scissor{-1, -1, -1, -1};
        bool cull = false;
        GLenum cullFace = GL_BACK;
        GLenum frontFace = GL_CCW;
        bool scissorTest = false;
        bool depthClamp = false;
        GLenum polygonMode = GL_FILL;
        float offsetFactor = 0.0f;
        float offsetUnits = 0.0f;
        bool blend = false;
        GLenum blendTerms[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
        GLenum blendOps[2] = {GL_FUNC_ADD, GL_FUNC_ADD};
        uint8_t colorMask = kWriteAll;
        float blendColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        uint32_t sampleMask = 0xFFFFFFFFu;
        bool alphaToCoverage = false;
        bool depthTest = false;
        bool depthMask = true;
        GLenum depthFunc = GL_LESS;
        bool stencilTest = false;
        GLenum stencilFuncs[2] = {GL_ALWAYS, GL_ALWAYS};
        GLint stencilRef = 0;
        GLuint stencilReadMask = 0xFFu;
        GLuint stencilWriteMask = 0xFFu;
        GLenum stencilOps[2][3] = {{GL_KEEP, GL_KEEP, GL_KEEP}, {GL_KEEP, GL_KEEP, GL_KEEP}};
        std::array<GLuint, kSlotsPerStage * kStages> samplers{};
        std::array<GLuint, kSlotsPerStage * kStages> uniformBuffers{};
        GLuint vertexProgram = 0;
        GLuint pixelProgram = 0;
        Ref<VertexLayout> layout; // held, so a new layout never reuses its address
        uint32_t attributeMask = 0;
        uint32_t vertexSlotMask = 0;
    };

    // Clears, resolves and blits ignore the scissor and the masks.
    class UnmaskedScope;

    bool Enter() { return m_shared->Enter(); }
    bool PrepareDraw();
    void ApplyTargets();
    void ApplyViewportAndScissor();
    void ApplyRaster();
    void ApplyBlend();
    void ApplyDepthStencil();
    void ApplySamplers();
    void ApplyAttributes();
    void BindUnit(uint32_t unit, SampledView* view);
    void BindStage(GLbitfield stage, Object* shader, GLuint& applied);

    std::shared_ptr<GlShared> m_shared;
    GLuint m_vertexArray = 0;
    GLuint m_pipeline = 0;
    GLuint m_blackTexture2D = 0;
    GLuint m_blackTexture3D = 0;
    GLuint m_framebuffer = 0; // what the bound targets draw into

    std::vector<Ref<TargetView>> m_targets;
    Ref<DepthView> m_depth;
    bool m_targetsChanged = true;
    Ref<BlendState> m_blendState;
    float m_blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_sampleMask = 0xFFFFFFFFu;
    Ref<DepthState> m_depthState;
    uint32_t m_stencilRef = 0;
    Ref<RasterState> m_rasterState;
    std::vector<Viewport> m_viewports;
    std::vector<Rect> m_scissors;
    Ref<VertexShader> m_vertexShader;
    Ref<PixelShader> m_pixelShader;
    Ref<ComputeShader> m_computeShader;
    std::array<Ref<Buffer>, kSlotsPerStage * kStages> m_constantBuffers{};
    std::array<Ref<SampledView>, kSlotsPerStage * kStages> m_views{};
    std::array<bool, kSlotsPerStage * kStages> m_unitBound{};
    std::array<Ref<Sampler>, kSlotsPerStage * kStages> m_samplers{};
    Ref<VertexLayout> m_layout;
    std::array<VertexBufferBinding, kVertexSlots> m_vertexBuffers{};
    Ref<Buffer> m_indexBuffer;
    GLenum m_indexType = GL_UNSIGNED_SHORT;
    uint32_t m_indexOffset = 0;
    GLenum m_topology = GL_TRIANGLES;

    Applied m_applied;
};

} // namespace gpu
