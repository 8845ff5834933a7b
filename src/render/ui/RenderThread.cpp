/*
 * Turns the table of UI elements into one finished image per frame. PrepareFrame fixes the output
 * size, aspect, camera and sorted draw list; DrawFrame walks that list into an off-screen target,
 * collecting quads in one shared batch that is flushed wherever GPU state changes, and ends by
 * stretching the target over the window. The quad batch and effect list are made by the first
 * PrepareFrame, so DrawFrame does nothing before it. The draw list and the one-entry scene cache
 * hold raw pointers into the table, so elements are destroyed through ReleaseAndDelete, which
 * clears both.
 */
#include "render/ui/RenderThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ConsoleFileSystem.h"
#include "render/QuadBatch.h"
#include "render/RenderGlobals.h"
#include "render/RenderInterface.h"
#include "render/RenderShader.h"
#include "render/RenderTarget.h"
#include "render/SharedDeviceContext.h"
#include "render/scene/RenderModules.h"
#include "render/scene/RenderScene.h"
#include "render/ui/RenderUI3DScene.h"
#include "render/ui/RenderUILabel.h"
#include "render/ui/RenderUITexture.h"
#include "render/ui/RenderUIWidgets.h"
#include "render/ui/UIAnimationInstanceFactory.h"
#include "visfx/VisualEffectList.h"

namespace
{

// The maximum is applied last, so it wins if the limits are ever set with the minimum above the
// maximum. NaN, as from a 0 x 0 window, becomes the minimum.
float ClampAspect(float aspect, float minimum, float maximum)
{
    if (std::isnan(aspect) || aspect < minimum)
    {
        aspect = minimum;
    }
    if (aspect > maximum)
    {
        aspect = maximum;
    }
    return aspect;
}

// Clamped to 0..1; a value not above 0 (NaN among them) is 0.
float Unit(float value)
{
    // Written as a negated test because every comparison with NaN is false; `value <= 0.0f` would
    // let NaN through.
    if (!(value > 0.0f))
    {
        return 0.0f;
    }
    return value < 1.0f ? value : 1.0f;
}

// Zero marks an id not yet looked up, so the path is handed to GetFilenameId only while the static
// is still zero.
uint32_t FXAAShaderId()
{
    static uint32_t id = 0;
    if (id == 0)
    {
        GetFilenameId(id, kFXAAShaderPath);
    }
    return id;
}

} // namespace

// `modules` is dereferenced at once and must not be null, though its device may be.
// m_instanceFactory borrows from m_animationInstances, which works because the header declares the
// owner first and members are built in declaration order.
RenderThread::RenderThread(RenderModules* modules, ShaderSource* shaders)
    : m_modules(modules), m_shaders(shaders != nullptr ? shaders : &modules->shaders),
      m_skin(std::make_unique<DefaultSkin>()),
      m_target(std::make_unique<RenderTarget>(modules->Device())),
      m_animationInstances(std::make_unique<UIAnimationInstanceFactory>(&modules->animation)),
      m_instanceFactory(m_animationInstances.get())
{
    m_fxaaShader = m_shaders->GetShader(FXAAShaderId());
}

RenderThread::~RenderThread()
{
    // Must run in the body, while the skin, quad batch and effect list are still alive: each
    // element's Release receives a draw context pointing at them.
    ClearAll();
    // The effect list's effects may hold quads of nothing but themselves; the
    // batch and target go with their members.
}

int32_t RenderThread::SampleCountFor(int32_t antiAliasLevel)
{
    // Levels 0, 1, 2, 3 give 1, 2, 4, 8 samples; a level of 7 is held to 8 and -1 to 1.
    return 1 << std::clamp(antiAliasLevel, 0, 3);
}

void RenderThread::SetGamma(float gamma)
{
    if (gamma != m_gamma)
    {
        m_gamma = gamma;
    }
}

// The old skin is destroyed here, so a draw context made earlier must not be used afterwards. A
// new skin receives the UI time at the next PrepareFrame.
void RenderThread::SetSkin(std::unique_ptr<UISkin> skin)
{
    m_skin = skin ? std::move(skin) : std::make_unique<DefaultSkin>();
}

OutputSize RenderThread::ComputeOutputSize(int32_t windowWidth, int32_t windowHeight) const
{
    OutputSize out;
    // Dividing as floats keeps a zero height from being an integer division by zero: 100 x 0 gives
    // infinity, which ends at the maximum aspect.
    out.aspect = ClampAspect(static_cast<float>(windowWidth) / static_cast<float>(windowHeight),
                             m_minAspectRatio, m_maxAspectRatio);
    // The size limit is applied after the minimum of 8, so a limit below 8 wins.
    int32_t w = std::min(std::max(windowWidth, kMinOutputSize), m_maxTargetWidth);
    int32_t h = std::min(std::max(windowHeight, kMinOutputSize), m_maxTargetHeight);
    // Shrinks just one side, so the result stays inside the window. A 2000 x 1000 window with a
    // maximum aspect of 1.5 keeps its height and gets width 1500; a 1000 x 1000 window with a
    // minimum of 2 keeps its width and gets height 500.
    if (w < TruncateToInt32(static_cast<float>(h) * out.aspect))
    {
        h = TruncateToInt32(static_cast<float>(w) / out.aspect);
    }
    else
    {
        w = TruncateToInt32(static_cast<float>(h) * out.aspect);
    }
    out.width = w;
    out.height = h;
    return out;
}

// Undoes the letterbox. With a 2000 x 1000 window and aspect 1.5 the image is 1500 wide with
// 250-pixel bars: x = 0.5 is pixel 1000, (1000 - 250) / 1500 = 0.5, hence 0.5 * 1080 * 1.5 = 810
// UI units. The final scale uses m_aspectRatio as PrepareFrame last stored it, not the aspect
// worked out here, so the two differ until the next PrepareFrame after a resize.
Vector2 RenderThread::WindowToUIPosition(RenderInterfaceBase& renderInterface,
                                         const Vector2& position) const
{
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    renderInterface.GetWindowSize(windowWidth, windowHeight);
    const auto w = static_cast<float>(windowWidth);
    const auto h = static_cast<float>(windowHeight);
    float aspect = w / h;
    if (aspect < m_minAspectRatio)
    {
        aspect = m_minAspectRatio;
    }
    if (aspect > m_maxAspectRatio)
    {
        aspect = m_maxAspectRatio;
    }
    const int32_t px = TruncateToInt32(position.x * w);
    const int32_t py = TruncateToInt32(position.y * h);
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    if (h * aspect > w)
    {
        imageWidth = windowWidth;
        imageHeight = TruncateToInt32(w / aspect);
    }
    else
    {
        imageWidth = TruncateToInt32(h * aspect);
        imageHeight = windowHeight;
    }
    const int32_t mx = (windowWidth - imageWidth) / 2;
    const int32_t my = (windowHeight - imageHeight) / 2;
    // An empty window or image gives NaN or infinity here, which Unit maps
    // to an edge.
    const float u = Unit(static_cast<float>(px - mx) / static_cast<float>(imageWidth));
    const float v = Unit(static_cast<float>(py - my) / static_cast<float>(imageHeight));
    return Vector2(u * kUIHeight * m_aspectRatio, v * kUIHeight);
}

// The context holds borrowed pointers and the current time, so make a fresh one for each use
// rather than keeping it.
RenderUIDrawContext RenderThread::MakeDrawContext()
{
    return RenderUIDrawContext(&m_uiCamera, m_skin.get(), m_uiTime, m_quadBatch.get(),
                               m_effectList.get());
}

void RenderThread::UpdateUIElements(float dt, float elapsed)
{
    // Wrapping keeps the clock small, so a float still resolves short steps after hours of
    // running. At 999.9 a step of 0.2 leads to about 0.1, so users of the time must tolerate the
    // jump back.
    m_uiTime =
        static_cast<float>(std::fmod(static_cast<double>(m_uiTime) + static_cast<double>(elapsed),
                                     static_cast<double>(kUITimeWrap)));
    for (auto& entry : m_elements)
    {
        entry.second->Update(dt);
    }
    if (m_effectList)
    {
        m_effectList->Update(dt);
    }
}

void RenderThread::SetupUICamera()
{
    RenderInterface* device = m_modules->Device();
    // The distance at which 1080 units fill the 30-degree view height: 540 / tan(15 degrees),
    // about 2015. UI units on the plane z = 0 therefore map exactly onto the output height.
    const float distance = (kUIHeight * 0.5f) / std::tan(kUIFieldOfView * 0.5f);
    const float centreX = kUIHeight * 0.5f * m_aspectRatio;
    const float centreY = kUIHeight * 0.5f;
    m_uiCamera.SetDefaults();
    if (device != nullptr)
    {
        const int32_t w = device->GetWidth();
        const int32_t h = device->GetHeight();
        m_uiCamera.SetViewport(0, 0, w, h, w, h);
    }
    // The eye sits at negative z of the camera's world. The view is
    // right-handed: with y growing downwards, an eye on the positive side
    // would see the plane mirrored left to right, and the camera's right
    // axis would point at decreasing x. From this side x grows to the right
    // and y downwards, so UI (0, 0) is the top-left corner of the output and
    // billboards facing the camera read the right way round. UI positions
    // reach this world reflected in z (UISpaceToCamera), so in UI space the
    // eye is in front of the plane, on the side toward which later elements
    // are lifted: they draw nearer, and the depth test keeps them on top.
    m_uiCamera.SetPosition(Vector3(centreX, centreY, -distance));
    m_uiCamera.SetTarget(Vector3(centreX, centreY, 0.0f));
    m_uiCamera.SetUp(Vector3(0.0f, -1.0f, 0.0f));
    m_uiCamera.SetFieldOfView(kUIFieldOfView);
    // Only a slab of 150 units either side of the UI plane is visible, roughly 1865 to 2165 from
    // the eye; anything lifted further is clipped. Widening it spreads the depth buffer's
    // precision thinner.
    m_uiCamera.SetNear(std::max(distance - 150.0f, 1.0f));
    m_uiCamera.SetFar(distance + 150.0f);
    m_uiCamera.SetAspects(m_aspectRatio, m_aspectRatio);
}

void RenderThread::PrepareFrame(RenderThreadEventList& events)
{
    RenderInterface* device = m_modules->Device();
    if (device == nullptr)
    {
        return;
    }
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    device->GetWindowSize(windowWidth, windowHeight);
    const OutputSize output = ComputeOutputSize(windowWidth, windowHeight);
    // Storing the aspect makes the event go out once per change. The exact comparison works
    // because an unchanged window and limits compute the same value again. The member starts at 1,
    // so an aspect of exactly 1 posts nothing at start-up.
    if (output.aspect != m_aspectRatio || std::isnan(output.aspect))
    {
        m_aspectRatio = output.aspect;
        events.push_back(std::make_unique<RenderThreadAspectRatioChangedEvent>(output.aspect));
    }
    // Comes before SetupUICamera, which reads the width and height back from the device for its
    // viewport.
    device->SetOutputSize(output.width, output.height);
    SetupUICamera();
    device->SetRasterMode(kRasterNoScissor);

    // Off-screen work is done here, before DrawFrame binds the main target, and after the camera
    // has this frame's values.
    for (auto& entry : m_elements)
    {
        entry.second->RenderOffscreen(*m_modules, m_uiCamera);
    }

    // Rebuilt every frame, so elements added or given a new priority since the last one take their
    // place now.
    m_drawList.clear();
    for (auto& entry : m_elements)
    {
        m_drawList.push_back(entry.second.get());
    }
    // Equal priorities have no defined order between them.
    std::sort(m_drawList.begin(), m_drawList.end(),
              [](const RenderUIElement* a, const RenderUIElement* b)
              { return a->GetPriority() < b->GetPriority(); });

    if (!m_quadBatch)
    {
        m_quadBatch = std::make_unique<QuadBatch>(device, m_shaders, false, false);
    }
    if (!m_effectList)
    {
        m_effectList = std::make_unique<VisualEffectList>();
    }
    m_effectList->Draw(m_uiCamera);
    m_skin->SetTime(m_uiTime);
}

// Batched quads are drawn with the state in force at the flush, not when they were added, so
// callers flush before changing that state. Clearing afterwards keeps quads from being drawn
// twice. The batch must exist; DrawFrame checks that.
void RenderThread::FlushUIQuads(const SceneLighting& lighting)
{
    m_quadBatch->Draw(UISpaceToCamera(), m_uiCamera, lighting);
    m_quadBatch->Clear();
}

// The shader may become ready long after the constructor asked for it, so DrawFrame tries this
// every frame until the indices are found once.
void RenderThread::ResolveBlitVariables()
{
    if (m_blitVariablesResolved || m_fxaaShader == nullptr || !m_fxaaShader->IsReady() ||
        m_textureVariable != -1)
    {
        return;
    }
    m_textureVariable = m_fxaaShader->GetVariableIndex("TextureMap");
    m_gammaVariable = m_fxaaShader->GetVariableIndex("Gamma");
    m_blitVariablesResolved = true;
}

void RenderThread::DrawFrame()
{
    RenderInterface* device = m_modules->Device();
    if (device == nullptr || !m_quadBatch)
    {
        return;
    }
    ResolveBlitVariables();
    const int32_t width = device->GetWidth();
    const int32_t height = device->GetHeight();
    // Asked for each frame, so the target follows a new output size or anti-alias level without
    // any separate notice.
    m_target->Resize(width, height, RenderTarget::kFormatColor,
                     SampleCountFor(m_modules->antiAliasLevel));
    m_target->Bind(m_clearColor);
    device->SetRasterMode(kRasterScissor);
    // Starts from the full output, so no clip rectangle from the previous frame carries over.
    device->ResetScissorStack(0, 0, width, height);

    RenderUIDrawContext context = MakeDrawContext();
    const SceneLighting& lighting = GetUILighting();
    for (RenderUIElement* element : m_drawList)
    {
        // Priority 0 hides an element that still lives in the table and is still updated. The loop
        // goes on because higher priorities follow; negative ones are drawn, before the rest.
        if (element->GetPriority() == 0)
        {
            continue;
        }
        const RenderUIType type = element->GetType();
        if (type == kRenderUI3DScene)
        {
            // The scene draws over the UI drawn so far and under what follows.
            FlushUIQuads(lighting);
            // Depth left by the UI quads just flushed would otherwise hide parts of the scene, so
            // the clear has to come after the flush.
            device->ClearDepthStencil(1, 1.0f, 1, 0);
            device->SetRasterMode(kRasterNoScissor);
        }
        else if (type == kRenderUIScissor)
        {
            // Quads added so far keep the clipping they were added under.
            FlushUIQuads(lighting);
        }
        element->Draw(*m_modules, context);
        if (type == kRenderUI3DScene)
        {
            // Puts back what the UI needs: scissoring, and a cleared depth buffer so that the
            // scene's depths cannot hide the elements that follow.
            device->SetRasterMode(kRasterScissor);
            device->ClearDepthStencil(1, 1.0f, 1, 0);
            device->SetDepthStencilState(0, 2, kStencilKeep);
        }
    }
    // Effects go into the batch after all elements, and the last flush must come before Unbind so
    // that the quads land in the off-screen target.
    m_effectList->DrawLayer(m_uiCamera, *m_quadBatch, VisualEffectList::kAllLayers);
    FlushUIQuads(lighting);

    // Unbound first because the blit samples this target's texture, which cannot be read while it
    // is the output.
    m_target->Unbind();
    device->SetRasterMode(kRasterNoScissor);
    BlitToBackBuffer();
}

// Relies on ResolveBlitVariables having set the texture index, which DrawFrame does at its start.
// While the shader is not ready nothing is drawn and the back buffer keeps its contents.
void RenderThread::BlitToBackBuffer()
{
    RenderInterface* device = m_modules->Device();
    if (device == nullptr || m_fxaaShader == nullptr || !m_fxaaShader->IsReady() ||
        device->GetDevice() == nullptr)
    {
        return;
    }
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    device->GetWindowSize(windowWidth, windowHeight);
    const int32_t renderWidth = device->GetWidth();
    const int32_t renderHeight = device->GetHeight();
    // Without a window or an image there is nothing to stretch over it.
    if (windowWidth < 1 || windowHeight < 1 || renderWidth < 1 || renderHeight < 1)
    {
        return;
    }
    // Made on the first blit and reused. If creation fails the pointer stays null, so the next
    // frame tries again.
    if (!m_blitVertices)
    {
        gpu::BufferDesc desc;
        desc.byteWidth = kBlitVertexBytes * kBlitVertexCount;
        desc.usage = gpu::Usage::Dynamic;
        desc.bindFlags = gpu::kBindVertexBuffer;
        desc.cpuAccess = gpu::kCpuWrite;
        ContextLock lock;
        device->LockContext(lock);
        m_blitVertices = device->GetDevice()->NewBuffer(desc, nullptr);
    }
    if (!m_blitVertices)
    {
        return;
    }
    const auto w = static_cast<float>(windowWidth);
    const auto h = static_cast<float>(windowHeight);
    const float e = static_cast<float>(renderWidth) / static_cast<float>(renderHeight);
    // Fits the image to the window and turns the bars into clip-space margins. Window 2000 x 1000
    // with a 1500 x 1000 image: e = 1.5 is below 2, so imageWidth = 1500, fx = 500 / 2000 = 0.25,
    // and the quad spans x from -0.75 to 0.75. No division by 2 is needed, as clip space is 2 wide
    // and there are two bars.
    const float imageWidth = w / h > e ? h * e : w;
    const float imageHeight = e > w / h ? w / e : h;
    const float fx = (w - imageWidth) / w;
    const float fy = (h - imageHeight) / h;
    // Two triangles, each row x, y, z, u, v. Clip-space y points up while v points down, so the
    // top edge carries v = 0.
    const float vertices[kBlitVertexCount][5] = {
        {fx - 1.0f, fy - 1.0f, 0.0f, 0.0f, 1.0f}, {1.0f - fx, 1.0f - fy, 0.0f, 1.0f, 0.0f},
        {1.0f - fx, fy - 1.0f, 0.0f, 1.0f, 1.0f}, {1.0f - fx, 1.0f - fy, 0.0f, 1.0f, 0.0f},
        {fx - 1.0f, fy - 1.0f, 0.0f, 0.0f, 1.0f}, {fx - 1.0f, 1.0f - fy, 0.0f, 0.0f, 0.0f},
    };
    static_assert(sizeof(vertices) == kBlitVertexBytes * kBlitVertexCount);
    {
        // WriteDiscard hands out memory whose old contents are lost, so the whole buffer is
        // written each time. The lock lasts only to the end of this block.
        ContextLock lock;
        device->LockContext(lock);
        gpu::Context* context = lock.GetContext();
        gpu::MappedData mapped;
        if (context == nullptr ||
            !context->Map(m_blitVertices.get(), 0, gpu::MapKind::WriteDiscard, mapped) ||
            mapped.data == nullptr)
        {
            return;
        }
        std::memcpy(mapped.data, vertices, sizeof(vertices));
        context->Unmap(m_blitVertices.get(), 0);
    }
    m_fxaaShader->Begin();
    {
        ContextLock lock;
        device->LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            gpu::Buffer* buffer = m_blitVertices.get();
            const uint32_t stride = kBlitVertexBytes;
            const uint32_t offset = 0;
            context->BindVertexBuffers(0, 1, &buffer, &stride, &offset);
            context->SetTopology(gpu::Topology::TriangleList);
        }
    }
    m_fxaaShader->SetTexture(m_textureVariable, m_target->GetTexture());
    if (m_gammaVariable >= 0)
    {
        m_fxaaShader->SetVariable(m_gammaVariable, m_gamma);
    }
    // Has to follow SetVariable and precede the draw, or the draw would miss this frame's gamma.
    m_fxaaShader->CommitConstantBuffers();
    device->SetDepthStencilState(2, 2, kStencilOff);
    {
        ContextLock lock;
        device->LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            context->Draw(kBlitVertexCount, 0);
        }
    }
    m_fxaaShader->End();
}

void RenderThread::EndFrame()
{
    for (auto& entry : m_elements)
    {
        entry.second->EndFrame(*m_modules);
    }
    // Finished effects go only after the frame is drawn.
    if (m_effectList)
    {
        m_effectList->RemoveFinished();
    }
}

// ---- the table ----

RenderUIElement* RenderThread::FindElement(ObjectId handle) const
{
    const auto found = m_elements.find(handle.GetValue());
    return found != m_elements.end() ? found->second.get() : nullptr;
}

// Call before the element is destroyed. Any new member that keeps a raw element pointer must be
// cleared here too.
void RenderThread::ForgetElement(const RenderUIElement* element)
{
    m_drawList.erase(std::remove(m_drawList.begin(), m_drawList.end(), element), m_drawList.end());
    if (m_sceneCacheElement == element)
    {
        m_sceneCacheHandle = ObjectId();
        m_sceneCacheElement = nullptr;
    }
}

// Release comes first, while the element can still be found. The table slot is left holding null,
// so callers must refill or erase it: the frame loops dereference every entry unchecked.
void RenderThread::ReleaseAndDelete(std::unique_ptr<RenderUIElement>& element)
{
    if (!element)
    {
        return;
    }
    RenderUIDrawContext context = MakeDrawContext();
    element->Release(*m_modules, context);
    ForgetElement(element.get());
    element.reset();
}

RenderUIElement* RenderThread::AddUIElement(ObjectId handle,
                                            std::unique_ptr<RenderUIElement> element)
{
    // Checked before the table is touched, since operator[] below creates an empty slot for a new
    // handle.
    if (!element)
    {
        return nullptr;
    }
    std::unique_ptr<RenderUIElement>& slot = m_elements[handle.GetValue()];
    // Ids are fresh for every spawn, so this happens only when something has
    // gone wrong upstream; the displaced element must still let go of what
    // it holds (a running UI effect, a scene) before it goes.
    ReleaseAndDelete(slot);
    slot = std::move(element);
    return slot.get();
}

void RenderThread::RemoveUIElement(ObjectId handle)
{
    const auto found = m_elements.find(handle.GetValue());
    if (found == m_elements.end())
    {
        return;
    }
    ReleaseAndDelete(found->second);
    m_elements.erase(found);
}

void RenderThread::ReleaseDeviceObjects()
{
    for (auto& [handle, element] : m_elements)
    {
        // The type test is what makes the cast below valid. The UI's own quad batch, target and
        // blit buffer are not released here.
        if (element->GetType() == kRenderUI3DScene)
        {
            static_cast<RenderUI3DScene&>(*element).GetScene().ReleaseDeviceObjects();
        }
    }
}

// Elements are deleted in one pass and the map emptied afterwards, so the iteration is never
// disturbed by an erase.
void RenderThread::ClearAll()
{
    for (auto& entry : m_elements)
    {
        ReleaseAndDelete(entry.second);
    }
    m_elements.clear();
    m_drawList.clear();
    m_sceneCacheHandle = ObjectId();
    m_sceneCacheElement = nullptr;
}

RenderScene* RenderThread::FindScene(ObjectId handle)
{
    // The cached pointer cannot outlive its element, because ForgetElement drops it on deletion.
    // Misses are not cached, so a scene spawned later under the same handle is found.
    if (m_sceneCacheElement != nullptr && handle == m_sceneCacheHandle)
    {
        return &static_cast<RenderUI3DScene*>(m_sceneCacheElement)->GetScene();
    }
    auto* element = Find<RenderUI3DScene>(handle, kRenderUI3DScene);
    if (element == nullptr)
    {
        return nullptr;
    }
    m_sceneCacheHandle = handle;
    m_sceneCacheElement = element;
    return &element->GetScene();
}

// The new order shows after the next PrepareFrame sorts, but a change to or from 0 counts at once,
// since DrawFrame reads the priority itself.
void RenderThread::UpdatePriority(ObjectId handle, int32_t priority)
{
    if (RenderUIElement* element = FindElement(handle))
    {
        element->SetPriority(priority);
    }
}
