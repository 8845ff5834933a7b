/*
 * Holds what one scene shows in tables keyed by caller-supplied handles and turns them into a
 * picture each frame. Spawn calls store records and Update, Set and Remove calls find them again
 * by handle. Update moves time, animations, camera shake and effects on; Draw then renders the
 * shadow maps and fills the effect layers; RenderToTarget gives the scene to the post-effect
 * chain, which calls back into RenderPass and RenderDistortion for the actual drawing. Draw has to
 * come before RenderToTarget, because it makes the quad batches without which the object list is
 * not drawn. Colour and depth passes share m_quadBatch, m_passList and m_transparent, so one pass
 * must end before the next begins.
 */
#include "render/scene/RenderScene.h"

#include <algorithm>
#include <array>

#include "render/Frustum.h"
#include "render/QuadBatch.h"
#include "render/RenderInterface.h"
#include "render/SceneLighting.h"
#include "render/scene/RenderModules.h"
#include "resources/CustomModelData.h"
#include "resources/FontResource.h"
#include "resources/ModelResource.h"
#include "resources/TextureResource.h"
#include "resources/VisualEffectResource.h"

namespace
{

// The effect layers the scene keeps a batch for, in drawing order.
constexpr std::array<uint32_t, 3> kEffectLayerKeys = {1, 2, 4};

// Returns a borrowed pointer, or null for an unknown handle; it dangles once the record is
// replaced or removed. The table is const but the record is not, since a const unique_ptr still
// gives a mutable object: that is how the const Find methods below hand out records their callers
// change.
template <class Record>
Record* Find(const std::map<ObjectId, std::unique_ptr<Record>>& table, ObjectId handle)
{
    auto it = table.find(handle);
    return it != table.end() ? it->second.get() : nullptr;
}

// For tables that hold the entries themselves. A std::map never moves its nodes, so the pointer
// survives changes to other handles; insert_or_assign on the same handle overwrites the object it
// points to.
template <class Value> Value* FindValue(std::map<ObjectId, Value>& table, ObjectId handle)
{
    auto it = table.find(handle);
    return it != table.end() ? &it->second : nullptr;
}

// Stores the record under the handle. A record already there is deleted
// before the new one takes its place, so that nothing it owned or linked
// (a puppet's children, a model's instance) outlives it unaddressed.
template <class Record>
void Store(std::map<ObjectId, std::unique_ptr<Record>>& table, ObjectId handle,
           std::unique_ptr<Record> record)
{
    // emplace leaves an existing entry as it is, so without this erase a second spawn under the
    // same handle would lose the new record.
    table.erase(handle);
    table.emplace(handle, std::move(record));
}

// Takes a record out and destroys it; an unknown handle is ignored, so removing twice does nothing
// the second time.
template <class Record>
void Remove(std::map<ObjectId, std::unique_ptr<Record>>& table, ObjectId handle)
{
    auto it = table.find(handle);
    if (it != table.end())
    {
        // Out of the table before the destructor runs, so that nothing it
        // triggers can find the half-destroyed record.
        std::unique_ptr<Record> record = std::move(it->second);
        // Erases a node whose pointer is already empty. The record itself is destroyed at the
        // closing brace, when the table is consistent again.
        table.erase(it);
    }
}

// Signed distance along the view direction, used as the sort depth. With the camera at (0, 0, 2)
// looking along (0, 0, 1), the point (5, 0, 10) gives 8: the sideways 5 does not count. Points
// behind the camera come out negative.
float DepthAlong(const Vector3& point, const Camera& camera)
{
    return Dot3(point - camera.GetPosition(), camera.GetForward());
}

// The entry with the largest weight, ties to the lowest handle; one of
// weight 0 never wins.
template <class Override>
Override ChooseOverride(const std::map<ObjectId, Override>& overrides, Override none)
{
    Override chosen = none;
    float weight = 0.0f;
    for (const auto& [handle, entry] : overrides)
    {
        // The strict comparison and the map's ascending handles decide ties: weights 0.3, 0.8 and
        // 0.8 under rising handles pick the second entry. Starting from 0 also keeps out negative
        // weights, so `none` comes back when no entry counts.
        if (entry.weight > weight)
        {
            weight = entry.weight;
            chosen = entry;
        }
    }
    return chosen;
}

} // namespace

// Keeps a reference to the modules, and the post-effect chain keeps their address, so they must
// outlive the scene. The quad batches are not made here but by the first Draw.
RenderScene::RenderScene(RenderModules& modules, uint32_t sceneFlags)
    : m_modules(modules), m_sceneFlags(sceneFlags), m_rng(0), m_postEffects(&modules)
{
    // Replaces the fixed seed of 0, so that the camera shake does not follow the same sequence in
    // every run.
    m_rng.SeedFromTime();
    // This also writes to the shared modules: making a scene puts the level there back to 1.
    SetContentFilterLevel(1);
}

RenderScene::~RenderScene()
{
    ReleaseQuadBatches();
    Clear();
}

// Empties the scene so that it can be filled again. The scene time, the speed multiplier, the quad
// batches and the settings stored in the post-effect chain are kept, so a caller that wants those
// fresh has to set them itself.
void RenderScene::Clear()
{
    m_effects.Clear();
    m_models.clear();
    m_sprites3D.clear();
    m_texts.clear();
    m_sprites.clear();
    // Children first would be fine too; each puppet unhooks its links as it
    // goes.
    m_puppets.clear();
    m_drawBuffers.clear();
    m_ambientLights.clear();
    for (auto& [handle, light] : m_directionalLights)
    {
        // The shadow target is given back explicitly before the light goes, as
        // RemoveDirectionalLight does; clearing the table alone would skip this call.
        light->ReleaseRenderTarget();
    }
    m_directionalLights.clear();
    m_omniLights.clear();
    m_cameras.clear();
    m_shakes.clear();
    m_aberrations.clear();
    m_indicators.clear();
    m_vignettes.clear();
    m_gradings.clear();
    m_oneOffShake = 0.0f;
    m_oneOffAberration = 0.0f;
    // With the cameras gone, the current handle must not go on naming one that a later spawn could
    // bring back by accident. Until a camera is spawned or chosen, RenderPass returns without
    // drawing.
    m_currentCamera = ObjectId();
    m_skyBox.reset();
    m_clearColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Update and drawing

void RenderScene::Update(float dt)
{
    const float s = dt * m_updateSpeedMultiplier;
    // Only the scene clock is limited to 0.1 per call. After a long frame with s = 0.5 the clock
    // moves by 0.1, while sprites, puppets and effects below get the full 0.5.
    m_sceneTime += std::min(s, 0.1f);
    while (m_sceneTime >= 1000.0f)
    {
        // Subtracting instead of resetting to 0 keeps the remainder: 999.95 + 0.1 becomes 0.05.
        // The wrap keeps the float small enough to resolve short steps.
        m_sceneTime -= 1000.0f;
    }

    for (auto it = m_sprites.begin(); it != m_sprites.end();)
    {
        if (it->second->Advance(s))
        {
            // The record is moved out first and erase supplies the next iterator, so the sprite is
            // destroyed only after the table and the loop no longer refer to it.
            std::unique_ptr<SpriteInformation> record = std::move(it->second);
            it = m_sprites.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (auto it = m_puppets.begin(); it != m_puppets.end();)
    {
        // Only roots are handled here. A puppet with a parent is skipped, so this loop neither
        // advances nor removes it while the link lasts.
        if (it->second->GetParent() == nullptr && it->second->Update(s))
        {
            // Its children become roots: those later in the table are
            // advanced by this pass, those earlier by the next.
            std::unique_ptr<PuppetInformation> record = std::move(it->second);
            it = m_puppets.erase(it);
        }
        else
        {
            ++it;
        }
    }

    // A step of 0, as in a paused scene, leaves the shake transform and both one-off strengths
    // exactly as they were, instead of drawing new random offsets.
    if (s > 0.0f)
    {
        Camera* camera = GetCurrentCamera();
        if (camera == nullptr)
        {
            // Strengths are measured at the camera's target, so without a camera there is nothing
            // to carry over and leftovers are dropped.
            m_oneOffShake = 0.0f;
            m_oneOffAberration = 0.0f;
        }
        else
        {
            const Vector3& target = camera->GetTarget();
            float k = m_oneOffShake;
            for (const auto& [handle, source] : m_shakes)
            {
                // The strongest source wins; strengths are not added up. A one-off of 0.3 next to
                // lasting sources of 0.5 and 0.2 gives 0.5. Distance is taken from the camera's
                // target, not from its position.
                k = std::max(k, source.GetStrengthAt(target));
            }
            const float l = k * m_modules.cameraShakeGlobalStrength;
            if (l > 0.0f)
            {
                const float r1 = m_rng.NextFloat();
                const float r2 = m_rng.NextFloat();
                const float r3 = m_rng.NextFloat();
                // Each axis moves by up to half of l either way: with l = 0.4, a draw of 0.75
                // shifts its axis by (0.75 - 0.5) * 0.4 = 0.1. The offset is new in each update
                // and replaces the last one, so it does not build up.
                camera->SetShakeTransform(
                    MatrixTranslation((r3 - 0.5f) * l, (r2 - 0.5f) * l, (r1 - 0.5f) * l));
                // What is stored includes the lasting sources, so the shake dies down after one is
                // removed rather than stopping at once. At a global strength of 1 it falls by s
                // per update: 0.5 with s = 0.1 leaves 0.4, and it ends at 0.
                m_oneOffShake = std::max(l - s, 0.0f);
            }
            else
            {
                // Without this the camera would stay at the last random offset after the shake has
                // ended.
                camera->SetShakeTransform(Matrix::Identity);
                m_oneOffShake = 0.0f;
            }
            float a = m_oneOffAberration;
            for (const auto& [handle, source] : m_aberrations)
            {
                a = std::max(a, source.GetStrengthAt(target));
            }
            // Same fade as the shake, but without the global strength. This one value also carries
            // the lasting sources, since it is all RenderToTarget passes on to the chain.
            m_oneOffAberration = std::max(a - s, 0.0f);
        }
    }
    // Stands outside the block above, so effects are updated even without a camera or with a step
    // of 0.
    m_effects.Update(s);
}

// Makes whatever batches are absent, so it can run at every Draw and brings them back after
// ReleaseQuadBatches. IsLit is read only when a batch is made: a batch that exists keeps the
// choice it was made with.
void RenderScene::EnsureQuadBatches()
{
    RenderInterface* device = m_modules.Device();
    if (!m_quadBatch)
    {
        m_quadBatch = std::make_unique<QuadBatch>(device, &m_modules.shaders, IsLit(), false);
    }
    if (m_effectLayers.empty())
    {
        for (uint32_t key : kEffectLayerKeys)
        {
            m_effectLayers.emplace(
                key, std::make_unique<QuadBatch>(device, &m_modules.shaders, IsLit(), false));
        }
    }
}

void RenderScene::ReleaseQuadBatches()
{
    m_quadBatch.reset();
    m_effectLayers.clear();
}

// Drops what depends on the device while keeping the scene's contents. The batches come back with
// the next Draw; until then DrawObjectList, DrawIndicators and DrawDepthOf stop at their own check
// for a missing batch.
void RenderScene::ReleaseDeviceObjects()
{
    ReleaseQuadBatches();
    for (auto& [handle, model] : m_models)
    {
        model->ReleaseDeviceObjects();
    }
}

void RenderScene::RemoveFinishedEffects()
{
    m_effects.RemoveFinished();
}

// Prepares a frame without drawing any colour output: shadow maps first, then the effect quads,
// sorted for the current camera. RenderToTarget uses the results.
void RenderScene::Draw(RenderInterface& device)
{
    // Has to come first: the shadow maps below draw through m_quadBatch, and the code after them
    // uses it without a null check.
    EnsureQuadBatches();
    device.SetDepthStencilState(1, 1, kStencilKeep);
    // With a shadow pass each puppet is drawn at least twice this frame:
    // it keeps the quads of its first drawing for the others.
    const bool shadows = !m_directionalLights.empty();
    for (auto& [handle, puppet] : m_puppets)
    {
        if (shadows)
        {
            puppet->KeepNextPose();
        }
        else
        {
            // Also ends the keeping begun in an earlier frame, when there still was a directional
            // light.
            puppet->ForgetPose();
        }
    }
    PostEffectsCallback callbacks(*this);
    for (auto& [handle, light] : m_directionalLights)
    {
        light->RenderShadowMap(&device, callbacks);
    }
    // The shadow passes queue their quads in this same batch, so it is emptied before the colour
    // passes start to fill it.
    m_quadBatch->Clear();
    m_quadBatch->ClearDistort();
    Camera* camera = GetCurrentCamera();
    // RenderPass and RenderDistortion return early without a camera too, so the layers need no
    // refill in that case.
    if (camera == nullptr)
    {
        return;
    }
    if (m_effectLayers.empty())
    {
        return;
    }
    // Sorting the effects for the camera does not depend on the layer.
    m_effects.Draw(*camera);
    for (auto& [key, batch] : m_effectLayers)
    {
        batch->Clear();
        batch->ClearDistort();
        // This only queues quads. They are drawn later, when FlushEffectLayers finds the layer's
        // key in the pass mask and when RenderDistortion flushes the distortion of layer 1.
        m_effects.DrawLayer(*camera, *batch, key);
    }
}

// Exactly one override takes effect at a time; several are never blended with each other. The
// fallback has weight 0, which stands for no override.
VignetteOverride RenderScene::ChooseVignetteOverride() const
{
    return ChooseOverride(m_vignettes, VignetteOverride(0.0f, 0.0f, 0.0f, 0.0f));
}

// Picks by weight like the vignette choice; with no active entry the result is table id 0 at
// weight 0.
ColorGradingOverride RenderScene::ChooseColorGradingOverride() const
{
    return ChooseOverride(m_gradings, ColorGradingOverride(0, 0.0f));
}

// Sends the finished frame through the post-effect chain into one rectangle of the current output.
// The callback object lives on this stack frame, so it is valid only until Apply returns.
void RenderScene::RenderToTarget(RenderInterface& device, int32_t x, int32_t y, int32_t width,
                                 int32_t height)
{
    if (width <= 0 || height <= 0)
    {
        return;
    }
    // The chain keeps what it was last given, so the aberration and both overrides are handed over
    // every time, even when none is active: a weight of 0 is what switches off the override of an
    // earlier frame. They must go in before Apply, which reads them.
    m_postEffects.SetOneOffAberration(m_oneOffAberration);
    const VignetteOverride vignette = ChooseVignetteOverride();
    m_postEffects.SetVignetteOverride(vignette.radius, vignette.softness, vignette.opacity,
                                      vignette.weight);
    const ColorGradingOverride grading = ChooseColorGradingOverride();
    m_postEffects.SetColorGradingOverride(grading.lutId, grading.weight);
    PostEffectsCallback callbacks(*this);
    m_postEffects.Apply(&device, x, y, width, height, m_clearColor, callbacks);
}

// One colour pass over the objects that match the mask. The chain may call it several times in a
// frame with different masks, so everything it needs is collected afresh: visible objects,
// lighting and viewport.
void RenderScene::PostEffectsCallback::RenderPass(RenderInterface* device, int32_t x, int32_t y,
                                                  int32_t width, int32_t height, uint32_t passMask)
{
    Camera* camera = m_scene.GetCurrentCamera();
    if (width < 1 || height < 1 || camera == nullptr || device == nullptr)
    {
        return;
    }
    // Refers to a member list, so its storage is reused from pass to pass. DrawDepthOf fills the
    // same list, which is why passes cannot be nested.
    std::vector<VisibleObjectBase*>& list = m_scene.m_passList;
    m_scene.CollectVisibleObjects(*camera, passMask, list);
    SceneLighting lighting;
    m_scene.SetupLighting(*camera, lighting);
    camera->SetViewport(x, y, width, height, device->GetWidth(), device->GetHeight());
    m_scene.DrawObjectList(*device, *camera, list, lighting);
    // Effects and indicators follow the whole object list. A pass whose mask has none of these
    // bits draws neither, and DrawIndicators relies on the object list having been flushed.
    if ((passMask & kRenderPassEffectLayers) != 0)
    {
        m_scene.FlushEffectLayers(*camera, lighting, passMask);
        m_scene.DrawIndicators(*camera);
    }
}

// Only layer 1 supplies distortion; what the layers 2 and 4 have queued as distortion is not drawn
// here. Nothing is drawn before the first Draw has made the layers. The rectangle is unused, as
// the camera alone is passed on.
void RenderScene::PostEffectsCallback::RenderDistortion(RenderInterface* /*device*/, int32_t /*x*/,
                                                        int32_t /*y*/, int32_t /*width*/,
                                                        int32_t /*height*/)
{
    Camera* camera = m_scene.GetCurrentCamera();
    QuadBatch* layer = m_scene.GetEffectLayerBatch(1);
    if (camera != nullptr && layer != nullptr)
    {
        layer->FlushDistort(*camera);
    }
}

// Shared by the shadow maps, which bring a light's camera, and RenderDepth, which uses the
// scene's. It collects for the camera it is given, so each light culls against its own view.
void RenderScene::PostEffectsCallback::DrawDepthOf(RenderInterface& device, const Camera& camera,
                                                   uint32_t passMask)
{
    if (!m_scene.m_quadBatch)
    {
        return;
    }
    std::vector<VisibleObjectBase*>& list = m_scene.m_passList;
    m_scene.CollectVisibleObjects(camera, passMask, list);
    for (VisibleObjectBase* record : list)
    {
        // Depth drawing is opt-in for each record: without this render flag an object neither
        // casts a shadow nor appears in a depth pass, although its pass mask matches.
        if ((record->GetRenderFlags() & kRenderFlagDepthPasses) == 0)
        {
            continue;
        }
        if (record->IsBatched())
        {
            record->AddToBatch(camera, *m_scene.m_quadBatch);
        }
        else
        {
            record->DrawDepth(device, camera);
        }
    }
    // Unlike DrawObjectList, this gathers the quads of the whole list and flushes them once, after
    // the records that draw themselves. The order of the list is therefore not kept between the
    // two kinds.
    m_scene.m_quadBatch->FlushDepth(camera);
}

void RenderScene::PostEffectsCallback::RenderShadowDepth(RenderInterface& device, Camera& camera)
{
    DrawDepthOf(device, camera, kRenderPassAll);
}

// Takes the device by pointer, as ScenePostEffectManagerCallbacks declares it, and draws nothing
// for null. Both overloads use the mask of all passes, so a shadow does not depend on the layer an
// object is in.
void RenderScene::PostEffectsCallback::RenderShadowDepth(RenderInterface* device, Camera& camera)
{
    if (device != nullptr)
    {
        DrawDepthOf(*device, camera, kRenderPassAll);
    }
}

// Uses the current camera as it is: in contrast to RenderPass it sets no viewport from the
// rectangle.
void RenderScene::PostEffectsCallback::RenderDepth(RenderInterface* device, int32_t /*x*/,
                                                   int32_t /*y*/, int32_t /*width*/,
                                                   int32_t /*height*/, uint32_t passMask)
{
    Camera* camera = m_scene.GetCurrentCamera();
    if (camera != nullptr && device != nullptr)
    {
        DrawDepthOf(*device, *camera, passMask);
    }
}

// Builds the draw list of one pass: first the opaque objects, then the transparent ones, each
// group sorted by itself. `out` holds borrowed pointers, so no record may be removed before the
// list has been used.
void RenderScene::CollectVisibleObjects(const Camera& camera, uint32_t passMask,
                                        std::vector<VisibleObjectBase*>& out)
{
    out.clear();
    // A member used as scratch space to save allocations; what it holds has no meaning after this
    // call.
    m_transparent.clear();
    const Frustum& frustum = camera.GetFrustum();
    // One shared bit is enough for a match, and a record with a pass mask of 0 is never shown. The
    // bit test comes first, so the frustum is tested only for records the pass wants.
    auto shown = [&](const VisibleObjectBase& record)
    { return (passMask & record.GetPassMask()) != 0 && record.IsVisible(frustum); };

    for (auto& [handle, model] : m_models)
    {
        if (!shown(*model))
        {
            continue;
        }
        if ((model->GetRenderFlags() & kRenderFlagTransparent) != 0)
        {
            // Models are measured at the centre of their bounds, the other kinds below at the
            // origin of their world matrix. A model's origin can lie far from its visible middle,
            // for example at its feet.
            model->SetDepth(DepthAlong(model->GetBoundsCentre(), camera));
            m_transparent.push_back(model.get());
        }
        else
        {
            out.push_back(model.get());
        }
    }
    auto collect = [&](auto& table, std::vector<VisibleObjectBase*>& list)
    {
        for (auto& [handle, record] : table)
        {
            if (shown(*record))
            {
                record->SetDepth(DepthAlong(TranslationOf(record->GetWorldMatrix()), camera));
                list.push_back(record.get());
            }
        }
    };
    collect(m_sprites, m_transparent);
    collect(m_puppets, m_transparent);
    // Draw buffers join the opaque group, whereas sprites, puppets, 3D sprites and texts always
    // count as transparent.
    collect(m_drawBuffers, out);
    collect(m_sprites3D, m_transparent);
    collect(m_texts, m_transparent);

    // Because the groups are sorted apart, a sort priority works only within its group and cannot
    // bring a transparent object ahead of an opaque one.
    SortByDrawOrder(out, m_sortScratch);
    SortByDrawOrder(m_transparent, m_sortScratch);
    // Transparent objects go last so that they blend over the opaque picture already there.
    out.insert(out.end(), m_transparent.begin(), m_transparent.end());
}

// Draws the list in its given order although batched records are only queued. Queued quads
// therefore have to reach the device before any record that draws itself.
void RenderScene::DrawObjectList(RenderInterface& device, const Camera& camera,
                                 const std::vector<VisibleObjectBase*>& list,
                                 const SceneLighting& lighting)
{
    if (!m_quadBatch)
    {
        return;
    }
    bool batchHasContent = false;
    for (VisibleObjectBase* record : list)
    {
        if (record->IsBatched())
        {
            record->AddToBatch(camera, *m_quadBatch);
            batchHasContent = true;
            continue;
        }
        // For the list sprite, sprite, model, sprite this flushes two sprites, draws the model,
        // and leaves the last sprite to the flush after the loop. Without it the model would be
        // drawn ahead of the sprites before it.
        if (batchHasContent)
        {
            m_quadBatch->Flush(camera, lighting);
            batchHasContent = false;
        }
        record->Draw(device, camera, lighting);
    }
    // Draws the quads queued after the last self-drawing record and leaves nothing pending for the
    // next user of the batch. It also runs when nothing is queued.
    m_quadBatch->Flush(camera, lighting);
}

void RenderScene::FlushEffectLayers(const Camera& camera, const SceneLighting& lighting,
                                    uint32_t passMask)
{
    for (auto& [key, batch] : m_effectLayers)
    {
        // A layer's key is itself a mask bit. Of the chain's masks, 0x1002 selects layer 2, 0x1004
        // selects layer 4 and 0x3001 selects layer 1, while 0x7FFFFFFF selects all three, drawn in
        // ascending key order.
        if ((key & passMask) != 0)
        {
            batch->Flush(camera, lighting);
        }
    }
}

// Borrows the batch of the object list, so it may run only after DrawObjectList has flushed; quads
// still queued there would otherwise be drawn with the indicators' lighting.
void RenderScene::DrawIndicators(const Camera& camera)
{
    if (!m_quadBatch)
    {
        return;
    }
    for (auto& [handle, indicator] : m_indicators)
    {
        indicator.UpdateScreenPosition(*m_quadBatch, camera, m_indicatorSizeMultiplier);
    }
    // A reset lighting replaces the scene's, so the scene's lights are not passed on to the
    // indicators.
    SceneLighting lighting;
    lighting.Reset();
    m_quadBatch->Flush(camera, lighting);
}

// Collects plain pointers to the scene's lights for FillSceneLighting. The three lists live only
// for this call, while the lights stay owned by their tables.
void RenderScene::SetupLighting(const Camera& camera, SceneLighting& lighting)
{
    std::vector<const AmbientLight*> ambient;
    std::vector<const SceneLight*> directional;
    std::vector<const OmniLight*> omni;
    // In an unlit scene the lists stay empty, but the fill below still runs, so the caller's
    // lighting is set in both cases.
    if (IsLit())
    {
        ambient.reserve(m_ambientLights.size());
        for (const auto& [handle, light] : m_ambientLights)
        {
            ambient.push_back(light.get());
        }
        for (const auto& [handle, light] : m_directionalLights)
        {
            directional.push_back(light.get());
        }
        omni.reserve(m_omniLights.size());
        for (const auto& [handle, light] : m_omniLights)
        {
            omni.push_back(light.get());
        }
    }
    FillSceneLighting(lighting, IsLit(), ambient, directional, omni, camera.GetFrustum(),
                      m_omniLightMultiplier);
}

// The camera is looked up by handle on every call rather than kept as a pointer, so a removed
// camera gives null and not a dangling address. Callers have to check for null.
Camera* RenderScene::GetCurrentCamera()
{
    return FindCamera(m_currentCamera);
}

Camera* RenderScene::FindCamera(ObjectId handle)
{
    return FindValue(m_cameras, handle);
}

// Null for an unknown key, and also for the known ones before the first Draw or after
// ReleaseQuadBatches.
QuadBatch* RenderScene::GetEffectLayerBatch(uint32_t key) const
{
    auto it = m_effectLayers.find(key);
    return it != m_effectLayers.end() ? it->second.get() : nullptr;
}

ModelInformation* RenderScene::FindModel(ObjectId handle) const
{
    return Find(m_models, handle);
}

SpriteInformation* RenderScene::FindSprite(ObjectId handle) const
{
    return Find(m_sprites, handle);
}

Sprite3DInformation* RenderScene::FindSprite3D(ObjectId handle) const
{
    return Find(m_sprites3D, handle);
}

Text3DInformation* RenderScene::FindText3D(ObjectId handle) const
{
    return Find(m_texts, handle);
}

PuppetInformation* RenderScene::FindPuppet(ObjectId handle) const
{
    return Find(m_puppets, handle);
}

DrawBufferInformation* RenderScene::FindDrawBuffer(ObjectId handle) const
{
    return Find(m_drawBuffers, handle);
}

const Indicator3DRecord* RenderScene::FindIndicator(ObjectId handle) const
{
    auto it = m_indicators.find(handle);
    return it != m_indicators.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------
// Cameras

void RenderScene::SpawnCamera(ObjectId handle, const Vector3& position, const Vector3& target,
                              const Vector3& up)
{
    // Spawning under a handle already in use starts from a fresh Camera, so projection settings
    // made by SetCameraParameters are lost and have to be sent again. UpdateCamera keeps them.
    Camera& camera = m_cameras.insert_or_assign(handle, Camera()).first->second;
    camera.SetPosition(position);
    camera.SetTarget(target);
    camera.SetUp(up);
    // A new camera becomes the current one at once. One-off strengths were measured at the
    // previous camera's target and mean nothing for the new view, so they start again from 0.
    m_currentCamera = handle;
    m_oneOffShake = 0.0f;
    m_oneOffAberration = 0.0f;
}

void RenderScene::UpdateCamera(ObjectId handle, const Vector3& position, const Vector3& target,
                               const Vector3& up)
{
    if (Camera* camera = FindCamera(handle))
    {
        camera->SetPosition(position);
        camera->SetTarget(target);
        camera->SetUp(up);
    }
}

void RenderScene::SetCameraParameters(ObjectId handle, uint8_t perspective,
                                      float fieldOfViewDegrees, float nearDistance,
                                      float farDistance, float adjustment)
{
    if (Camera* camera = FindCamera(handle))
    {
        camera->SetPerspective(perspective != 0);
        camera->SetFieldOfViewDegrees(fieldOfViewDegrees);
        camera->SetNear(nearDistance);
        camera->SetFar(farDistance);
        camera->SetSkew(adjustment);
    }
}

void RenderScene::SetCurrentCamera(ObjectId handle)
{
    // Choosing the camera that is already current must not cut short a running shake, hence the
    // check. The handle is stored even if no such camera exists; GetCurrentCamera then returns
    // null.
    if (handle != m_currentCamera)
    {
        m_currentCamera = handle;
        m_oneOffShake = 0.0f;
        m_oneOffAberration = 0.0f;
    }
}

// Removing the current camera does not promote another one. RenderPass draws nothing until
// SetCurrentCamera or SpawnCamera names a new one.
void RenderScene::RemoveCamera(ObjectId handle)
{
    if (m_cameras.erase(handle) > 0 && handle == m_currentCamera)
    {
        m_currentCamera = ObjectId();
    }
}

// ---------------------------------------------------------------------------
// Sources and overrides

void RenderScene::SpawnCameraShake(ObjectId handle, const Vector3& position, float radius,
                                   float strength)
{
    m_shakes.insert_or_assign(handle, CameraShakeSource(position, radius, strength));
}

void RenderScene::UpdateCameraShake(ObjectId handle, const Vector3& position, float radius,
                                    float strength)
{
    // Only an existing source is changed, so an update that arrives after the removal cannot bring
    // it back.
    if (CameraShakeSource* source = FindValue(m_shakes, handle))
    {
        *source = CameraShakeSource(position, radius, strength);
    }
}

void RenderScene::RemoveCameraShake(ObjectId handle)
{
    m_shakes.erase(handle);
}

// The strength is measured once, against where the camera is aimed now; later camera movement does
// not change it. Update then lets it fade. Without a current camera the shake is dropped, not kept
// for later.
void RenderScene::SpawnOneOffCameraShake(const Vector3& position, float radius, float strength)
{
    if (Camera* camera = GetCurrentCamera())
    {
        const float value =
            CameraShakeSource(position, radius, strength).GetStrengthAt(camera->GetTarget());
        // The stronger value is kept instead of the sum: 0.5 arriving while 0.3 is left gives 0.5,
        // and a burst of weak shakes does not pile up.
        m_oneOffShake = std::max(m_oneOffShake, value);
    }
}

void RenderScene::SpawnChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                           float strength)
{
    m_aberrations.insert_or_assign(handle, ChromaticAberrationSource(position, radius, strength));
}

void RenderScene::UpdateChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                            float strength)
{
    if (ChromaticAberrationSource* source = FindValue(m_aberrations, handle))
    {
        *source = ChromaticAberrationSource(position, radius, strength);
    }
}

void RenderScene::RemoveChromaticAberration(ObjectId handle)
{
    m_aberrations.erase(handle);
}

// Works like the one-off shake: measured once at the current target, merged by maximum and lost
// without a camera.
void RenderScene::SpawnOneOffChromaticAberration(const Vector3& position, float radius,
                                                 float strength)
{
    if (Camera* camera = GetCurrentCamera())
    {
        const float value = ChromaticAberrationSource(position, radius, strength)
                                .GetStrengthAt(camera->GetTarget());
        m_oneOffAberration = std::max(m_oneOffAberration, value);
    }
}

void RenderScene::SpawnVignetteOverride(ObjectId handle, float radius, float softness,
                                        float opacity, float weight)
{
    m_vignettes.insert_or_assign(handle, VignetteOverride(radius, softness, opacity, weight));
}

// Only the weight can change after the spawn, which suits fading an override in and out. At weight
// 0 the entry stays in the table but is never chosen; other settings need a new spawn.
void RenderScene::UpdateVignetteOverride(ObjectId handle, float weight)
{
    if (VignetteOverride* entry = FindValue(m_vignettes, handle))
    {
        entry->weight = weight;
    }
}

void RenderScene::RemoveVignetteOverride(ObjectId handle)
{
    m_vignettes.erase(handle);
}

void RenderScene::SpawnColorGradingOverride(ObjectId handle, uint32_t tableId, float weight)
{
    m_gradings.insert_or_assign(handle, ColorGradingOverride(tableId, weight));
}

// As with the vignette, only the weight moves. Another table id takes a new spawn under the
// handle.
void RenderScene::UpdateColorGradingOverride(ObjectId handle, float weight)
{
    if (ColorGradingOverride* entry = FindValue(m_gradings, handle))
    {
        entry->weight = weight;
    }
}

void RenderScene::RemoveColorGradingOverride(ObjectId handle)
{
    m_gradings.erase(handle);
}

// ---------------------------------------------------------------------------
// Lights

void RenderScene::SpawnAmbientLight(ObjectId handle, const Color& color, float intensity)
{
    auto light = std::make_unique<AmbientLight>();
    light->color = color;
    light->intensity = intensity;
    Store(m_ambientLights, handle, std::move(light));
}

void RenderScene::UpdateAmbientLight(ObjectId handle, const Color& color, float intensity)
{
    if (AmbientLight* light = Find(m_ambientLights, handle))
    {
        light->color = color;
        light->intensity = intensity;
    }
}

void RenderScene::RemoveAmbientLight(ObjectId handle)
{
    Remove(m_ambientLights, handle);
}

void RenderScene::SpawnDirectionalLight(ObjectId handle, const Matrix& transform,
                                        const Color& color, float intensity, float width,
                                        float height, float depthA, float depthB,
                                        int32_t shadowMapSize, float shadowBias)
{
    auto light = std::make_unique<SceneLight>();
    light->transform = transform;
    light->color = color;
    light->intensity = intensity;
    light->width = width;
    light->height = height;
    light->depthA = depthA;
    light->depthB = depthB;
    light->shadowMapSize = shadowMapSize;
    light->shadowBias = shadowBias;
    // The old light goes through RemoveDirectionalLight and not through Store, because Store would
    // erase it without the call that releases its shadow target.
    RemoveDirectionalLight(handle);
    m_directionalLights.emplace(handle, std::move(light));
}

// Changes what may vary from frame to frame. The size, the depth values, the shadow map size and
// the bias are fixed at the spawn.
void RenderScene::UpdateDirectionalLight(ObjectId handle, const Matrix& transform,
                                         const Color& color, float intensity)
{
    if (SceneLight* light = Find(m_directionalLights, handle))
    {
        light->transform = transform;
        light->color = color;
        light->intensity = intensity;
    }
}

void RenderScene::RemoveDirectionalLight(ObjectId handle)
{
    if (SceneLight* light = Find(m_directionalLights, handle))
    {
        // Must precede the erase, which destroys the light and leaves `light` dangling.
        light->ReleaseRenderTarget();
        m_directionalLights.erase(handle);
    }
}

void RenderScene::SpawnOmniLight(ObjectId handle, const Vector3& position, const Color& color,
                                 float intensity, float radius, float falloff)
{
    // Stores a blank light, replacing any under this handle, and lets UpdateOmniLight find it and
    // fill it in, so the fields are assigned in one place only.
    Store(m_omniLights, handle, std::make_unique<OmniLight>());
    UpdateOmniLight(handle, position, color, intensity, radius, falloff);
}

void RenderScene::UpdateOmniLight(ObjectId handle, const Vector3& position, const Color& color,
                                  float intensity, float radius, float falloff)
{
    if (OmniLight* light = Find(m_omniLights, handle))
    {
        light->position = position;
        light->color = color;
        light->intensity = intensity;
        light->radius = radius;
        light->falloff = falloff;
    }
}

void RenderScene::RemoveOmniLight(ObjectId handle)
{
    Remove(m_omniLights, handle);
}

// ---------------------------------------------------------------------------
// Models

void RenderScene::SpawnModel(ObjectId handle, uint32_t modelId, const Matrix& world,
                             uint32_t renderFlags)
{
    auto* model = RequestResourceOf<ModelResource>(m_modules, ResourceType::Model, modelId);
    // Returns before Store, so a failed spawn leaves a model already under this handle in place.
    // The other resource-based spawns behave the same way.
    if (model == nullptr)
    {
        return;
    }
    // The null second argument is the owned model: here the resource belongs to the manager and
    // the record only refers to it.
    Store(m_models, handle,
          std::make_unique<ModelInformation>(model, nullptr, world, renderFlags, handle));
}

void RenderScene::SpawnCustomModel(ObjectId handle, const CustomModelData& data,
                                   const Matrix& world, uint32_t renderFlags)
{
    std::unique_ptr<ModelResource> model = CreateCustomModelResource(m_modules.engine, data);
    if (!model)
    {
        return;
    }
    // For a custom model the record receives both the plain address it uses and, through the moved
    // pointer, the ownership. The move does not relocate the resource, so `raw` stays valid as
    // long as the record lives.
    ModelResource* raw = model.get();
    Store(m_models, handle,
          std::make_unique<ModelInformation>(raw, std::move(model), world, renderFlags, handle));
}

void RenderScene::UpdateModel(ObjectId handle, const Matrix& world)
{
    if (ModelInformation* model = FindModel(handle))
    {
        model->SetWorldMatrix(world);
    }
}

// What is set is the pass mask that CollectVisibleObjects tests, not the render flags given at the
// spawn. A mask of 0 matches no pass and so hides the model without removing it. The other calls
// of this kind for sprites, texts, puppets and draw buffers do the same.
void RenderScene::SetModelFlags(ObjectId handle, uint32_t passMask)
{
    if (ModelInformation* model = FindModel(handle))
    {
        model->SetPassMask(passMask);
    }
}

void RenderScene::SetModelSortPriority(ObjectId handle, int32_t priority)
{
    if (ModelInformation* model = FindModel(handle))
    {
        model->SetSortPriority(priority);
    }
}

void RenderScene::SetModelBoneTransform(ObjectId handle, uint32_t boneNameHash, const Matrix& m)
{
    if (ModelInformation* model = FindModel(handle))
    {
        model->SetBoneMatrix(boneNameHash, m);
    }
}

// Ties a shader variable's name to an id. The SetModelExtra calls then use that id, and they
// silently ignore one that FindOverride does not know.
void RenderScene::RegisterShaderVariable(ObjectId handle, uint32_t overrideId,
                                         const std::string& name)
{
    if (ModelInformation* model = FindModel(handle))
    {
        model->RegisterShaderVariable(overrideId, name);
    }
}

void RenderScene::SetModelExtraFloatParameter(ObjectId handle, uint32_t overrideId, float value)
{
    if (ModelInformation* model = FindModel(handle))
    {
        if (MaterialOverride* entry = model->FindOverride(overrideId))
        {
            entry->SetFloat(value);
        }
    }
}

void RenderScene::SetModelExtraVector3Parameter(ObjectId handle, uint32_t overrideId,
                                                const Vector3& value)
{
    if (ModelInformation* model = FindModel(handle))
    {
        if (MaterialOverride* entry = model->FindOverride(overrideId))
        {
            entry->SetVector3(value);
        }
    }
}

void RenderScene::SetModelExtraColorParameter(ObjectId handle, uint32_t overrideId,
                                              const Color& value)
{
    if (ModelInformation* model = FindModel(handle))
    {
        if (MaterialOverride* entry = model->FindOverride(overrideId))
        {
            entry->SetColor(value);
        }
    }
}

void RenderScene::SetModelExtraMatrixParameter(ObjectId handle, uint32_t overrideId,
                                               const Matrix& value)
{
    if (ModelInformation* model = FindModel(handle))
    {
        if (MaterialOverride* entry = model->FindOverride(overrideId))
        {
            entry->SetMatrix(value);
        }
    }
}

void RenderScene::SetModelExtraTextureParameter(ObjectId handle, uint32_t overrideId,
                                                uint32_t textureId)
{
    ModelInformation* model = FindModel(handle);
    if (model == nullptr)
    {
        return;
    }
    MaterialOverride* entry = model->FindOverride(overrideId);
    auto* texture = RequestResourceOf<TextureResource>(m_modules, ResourceType::Texture, textureId);
    // Both must be found; with a missing texture the override keeps the value it had.
    if (entry != nullptr && texture != nullptr)
    {
        entry->SetTexture(texture);
    }
}

void RenderScene::RemoveModel(ObjectId handle)
{
    Remove(m_models, handle);
}

// ---------------------------------------------------------------------------
// Sprites

void RenderScene::SpawnSprite(ObjectId handle, uint32_t spriteId, const Matrix& world,
                              const Color& color, bool removeWhenFinished)
{
    auto* resource = RequestResourceOf<ResourceObject>(m_modules, ResourceType::Sprite, spriteId);
    // The instance comes from the factory in the modules, so without one no sprite is stored, even
    // if the resource exists.
    if (resource == nullptr || m_modules.instances == nullptr)
    {
        return;
    }
    // The instance is handed this scene and its effects, which ties it to this scene.
    std::unique_ptr<SceneSpriteInstance> instance =
        m_modules.instances->CreateSprite(*resource, m_effects, *this);
    if (!instance)
    {
        return;
    }
    Store(m_sprites, handle,
          std::make_unique<SpriteInformation>(std::move(instance), world, color, removeWhenFinished,
                                              handle));
}

void RenderScene::UpdateSprite(ObjectId handle, const Matrix& world, const Color& color)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->GetInstance().SetWorldMatrix(world);
        sprite->GetInstance().SetColor(color);
    }
}

void RenderScene::SetSpriteAnimation(ObjectId handle, uint32_t nameHash, float startTime)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->SetAnimation(nameHash, startTime);
    }
}

void RenderScene::SetSpriteAnimationSpeedMultiplier(ObjectId handle, float speed)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->GetInstance().SetSpeedMultiplier(speed);
    }
}

void RenderScene::SetSpriteColor(ObjectId handle, const Color& color)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->GetInstance().SetColor(color);
    }
}

void RenderScene::SetSpriteTime(ObjectId handle, float time)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->SetTime(time);
    }
}

void RenderScene::SetSpriteTransforms(ObjectId handle, const std::vector<Transform2D>& transforms)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->GetInstance().SetNodeTransforms(transforms);
    }
}

void RenderScene::SetSpriteNodeLocalTransform(ObjectId handle, uint32_t nodeNameHash,
                                              const Transform2D& transform)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->GetInstance().SetNodeTransform(nodeNameHash, transform);
    }
}

void RenderScene::SetSpriteGroupVisibility(ObjectId handle, uint32_t group, bool visible)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->SetGroupVisibility(group, visible);
    }
}

void RenderScene::SetSpriteFlags(ObjectId handle, uint32_t passMask)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->SetPassMask(passMask);
    }
}

void RenderScene::SetSpriteSortPriority(ObjectId handle, int32_t priority)
{
    if (SpriteInformation* sprite = FindSprite(handle))
    {
        sprite->SetSortPriority(priority);
    }
}

// Update may already have taken out a sprite that finished; the handle is then unknown and the
// call does nothing.
void RenderScene::RemoveSprite(ObjectId handle)
{
    Remove(m_sprites, handle);
}

// ---------------------------------------------------------------------------
// 3D sprites and texts

void RenderScene::SpawnSprite3D(ObjectId handle, uint32_t textureId, const Matrix& world,
                                float width, float height, const Color& color)
{
    auto* texture = RequestResourceOf<TextureResource>(m_modules, ResourceType::Texture, textureId);
    if (texture == nullptr)
    {
        return;
    }
    Store(m_sprites3D, handle,
          std::make_unique<Sprite3DInformation>(texture, world, width, height, color, handle));
}

void RenderScene::UpdateSprite3D(ObjectId handle, const Matrix& world, float width, float height,
                                 const Color& color)
{
    if (Sprite3DInformation* sprite = FindSprite3D(handle))
    {
        sprite->SetTransform(world, width, height, color);
    }
}

// Sets the render flags and the mesh layer; the pass mask has its own call, SetSprite3DFlags.
void RenderScene::SetSprite3DSettings(ObjectId handle, uint32_t renderFlags, int32_t meshLayer)
{
    if (Sprite3DInformation* sprite = FindSprite3D(handle))
    {
        sprite->SetSettings(renderFlags, meshLayer);
    }
}

void RenderScene::SetSprite3DFlags(ObjectId handle, uint32_t passMask)
{
    if (Sprite3DInformation* sprite = FindSprite3D(handle))
    {
        sprite->SetPassMask(passMask);
    }
}

void RenderScene::SetSprite3DSortPriority(ObjectId handle, int32_t priority)
{
    if (Sprite3DInformation* sprite = FindSprite3D(handle))
    {
        sprite->SetSortPriority(priority);
    }
}

void RenderScene::RemoveSprite3D(ObjectId handle)
{
    Remove(m_sprites3D, handle);
}

void RenderScene::SpawnText3D(ObjectId handle, uint32_t fontId, const std::string& text,
                              const Matrix& world, float size, float boxWidth, float boxHeight,
                              int32_t hAlign, int32_t vAlign, int32_t flag, const Color& color,
                              float value)
{
    auto* font = RequestResourceOf<FontResource>(m_modules, ResourceType::Font, fontId);
    if (font == nullptr)
    {
        return;
    }
    Store(m_texts, handle,
          std::make_unique<Text3DInformation>(font, text, world, size, boxWidth, boxHeight, hAlign,
                                              vAlign, flag, color, value, handle));
}

void RenderScene::UpdateText3DPosition(ObjectId handle, const Matrix& world, float boxWidth,
                                       float boxHeight, const Color& color, float value)
{
    if (Text3DInformation* text = FindText3D(handle))
    {
        text->SetPlacement(world, boxWidth, boxHeight, color, value);
    }
}

void RenderScene::UpdateText3DSize(ObjectId handle, float size)
{
    if (Text3DInformation* text = FindText3D(handle))
    {
        text->SetSize(size);
    }
}

void RenderScene::UpdateText3DText(ObjectId handle, const std::string& text)
{
    if (Text3DInformation* record = FindText3D(handle))
    {
        record->SetText(text);
    }
}

void RenderScene::SetText3DFlags(ObjectId handle, uint32_t passMask)
{
    if (Text3DInformation* text = FindText3D(handle))
    {
        text->SetPassMask(passMask);
    }
}

void RenderScene::SetText3DSortPriority(ObjectId handle, int32_t priority)
{
    if (Text3DInformation* text = FindText3D(handle))
    {
        text->SetSortPriority(priority);
    }
}

void RenderScene::RemoveText3D(ObjectId handle)
{
    Remove(m_texts, handle);
}

// ---------------------------------------------------------------------------
// Puppets

void RenderScene::SpawnPuppet(ObjectId handle, uint32_t puppetId, const Matrix& world,
                              const Color& color, const Color& overlayColor, float value,
                              bool removeWhenFinished, uint32_t renderFlags)
{
    auto* resource = RequestResourceOf<ResourceObject>(m_modules, ResourceType::Puppet, puppetId);
    // Needs the resource and the instance factory, like a sprite; the factory may still return
    // null, which is checked separately below.
    if (resource == nullptr || m_modules.instances == nullptr)
    {
        return;
    }
    std::unique_ptr<ScenePuppetInstance> instance =
        m_modules.instances->CreatePuppet(*resource, m_effects, *this);
    if (!instance)
    {
        return;
    }
    // Replacing a puppet destroys the old record together with its links, so the new one starts
    // unlinked and LinkPuppets has to be called again.
    Store(m_puppets, handle,
          std::make_unique<PuppetInformation>(std::move(instance), world, color, overlayColor,
                                              value, removeWhenFinished, renderFlags, handle));
}

void RenderScene::UpdatePuppet(ObjectId handle, const Matrix& world, const Color& color,
                               const Color& overlayColor, float value)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->SetPlacement(world, color, overlayColor, value);
    }
}

void RenderScene::SetPuppetAnimation(ObjectId handle, uint32_t nameHash, int32_t mode,
                                     float blendTime, int32_t layer)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->GetInstance().SetAnimation(nameHash, mode, blendTime, layer);
    }
}

void RenderScene::SetPuppetAnimationSpeedMultiplier(ObjectId handle, float speed, int32_t layer)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->GetInstance().SetAnimationSpeedMultiplier(speed, layer);
    }
}

void RenderScene::SetPuppetColor(ObjectId handle, const Color& color, const Color& overlayColor,
                                 float value)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->GetInstance().SetColors(color, overlayColor, value);
    }
}

void RenderScene::SetPuppetNodeLocalTransform(ObjectId handle, uint32_t nodeNameHash,
                                              const PuppetTransform2D& transform)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->GetInstance().SetNodeLocalTransform(nodeNameHash, transform);
    }
}

void RenderScene::SetPuppetSkin(ObjectId handle, uint32_t selectorHash, uint32_t skinHash)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->GetInstance().SetSkin(selectorHash, skinHash);
    }
}

void RenderScene::SetPuppetTargetTime(ObjectId handle, float time, int32_t layer)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->GetInstance().SetTargetTime(time, layer);
    }
}

void RenderScene::SetPuppetTime(ObjectId handle, float time, int32_t layer)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->GetInstance().SetTime(time, layer);
    }
}

void RenderScene::SetPuppetFlags(ObjectId handle, uint32_t passMask)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->SetPassMask(passMask);
    }
}

void RenderScene::SetPuppetSortPriority(ObjectId handle, int32_t priority)
{
    if (PuppetInformation* puppet = FindPuppet(handle))
    {
        puppet->SetSortPriority(priority);
    }
}

// Both puppets must exist by now: a link to one not yet spawned is dropped, not remembered. From
// then on Update skips the child as a root of its own.
void RenderScene::LinkPuppets(ObjectId parent, ObjectId child, uint32_t nodeNameHash,
                              float verticalOffset, uint32_t inheritFlags)
{
    PuppetInformation* parentRecord = FindPuppet(parent);
    PuppetInformation* childRecord = FindPuppet(child);
    if (parentRecord != nullptr && childRecord != nullptr)
    {
        PuppetInformation::Link(*parentRecord, *childRecord, nodeNameHash, verticalOffset,
                                inheritFlags);
    }
}

// Both handles must still name puppets. When one has been removed there is nothing left to do, as
// a puppet unhooks its links when it is destroyed.
void RenderScene::UnlinkPuppets(ObjectId parent, ObjectId child)
{
    PuppetInformation* parentRecord = FindPuppet(parent);
    PuppetInformation* childRecord = FindPuppet(child);
    if (parentRecord != nullptr && childRecord != nullptr)
    {
        parentRecord->RemoveAttachment(*childRecord);
    }
}

// Removes this puppet only. Its children stay in the table and become roots, which Update advances
// by themselves.
void RenderScene::RemovePuppet(ObjectId handle)
{
    Remove(m_puppets, handle);
}

// ---------------------------------------------------------------------------
// Indicators and draw buffers

void RenderScene::SpawnIndicator3D(ObjectId handle, uint32_t markerTextureId,
                                   uint32_t arrowTextureId, float size, float edgeFactor,
                                   const Vector3& position, const Color& color)
{
    auto* marker =
        RequestResourceOf<TextureResource>(m_modules, ResourceType::Texture, markerTextureId);
    auto* arrow =
        RequestResourceOf<TextureResource>(m_modules, ResourceType::Texture, arrowTextureId);
    // An indicator needs both textures, the marker and the arrow. If either is missing nothing is
    // stored, and an earlier indicator under the handle stays.
    if (marker == nullptr || arrow == nullptr)
    {
        return;
    }
    m_indicators.insert_or_assign(
        handle, Indicator3DRecord(marker, arrow, size, edgeFactor, position, color));
}

void RenderScene::UpdateIndicator3D(ObjectId handle, const Vector3& position, const Color& color)
{
    if (Indicator3DRecord* indicator = FindValue(m_indicators, handle))
    {
        indicator->SetPlacement(position, color);
    }
}

void RenderScene::RemoveIndicator3D(ObjectId handle)
{
    m_indicators.erase(handle);
}

void RenderScene::SpawnDrawBuffer(ObjectId handle, std::unique_ptr<DrawBuffer> buffer,
                                  const Matrix& world, uint32_t renderFlags)
{
    // The scene takes ownership of the buffer. A null one is ignored and leaves a record already
    // under the handle as it is.
    if (!buffer)
    {
        return;
    }
    Store(m_drawBuffers, handle,
          std::make_unique<DrawBufferInformation>(&m_modules, std::move(buffer), world, renderFlags,
                                                  handle));
}

void RenderScene::UpdateDrawBuffer(ObjectId handle, const Matrix& world)
{
    if (DrawBufferInformation* record = FindDrawBuffer(handle))
    {
        record->SetWorldMatrix(world);
    }
}

void RenderScene::SetDrawBufferFlags(ObjectId handle, uint32_t passMask)
{
    if (DrawBufferInformation* record = FindDrawBuffer(handle))
    {
        record->SetPassMask(passMask);
    }
}

void RenderScene::SetDrawBufferSortPriority(ObjectId handle, int32_t priority)
{
    if (DrawBufferInformation* record = FindDrawBuffer(handle))
    {
        record->SetSortPriority(priority);
    }
}

void RenderScene::RemoveDrawBuffer(ObjectId handle)
{
    Remove(m_drawBuffers, handle);
}

// ---------------------------------------------------------------------------
// Visual effects, sky box, settings

void RenderScene::SpawnVisFX(ObjectId handle, uint32_t effectId, const Matrix& sourceMatrix,
                             const Vector3& sourceVelocity, const Matrix& targetMatrix,
                             const Vector3& targetVelocity, float parameter, uint32_t layerFlags)
{
    auto* effect =
        RequestResourceOf<VisualEffectResource>(m_modules, ResourceType::VisualEffect, effectId);
    // The effect must be ready at this moment. The request is not kept for later, so a spawn made
    // while the resource is still loading shows nothing and has to be repeated by the caller.
    if (effect == nullptr || !effect->IsReady())
    {
        return;
    }
    m_effects.Spawn(handle, effect, sourceMatrix, sourceVelocity, targetMatrix, targetVelocity,
                    parameter, layerFlags);
}

// Has the same conditions as SpawnVisFX, but takes no handle, so UpdateVisFX, SetVisFXFlags and
// RemoveVisFX have no way to address the effect afterwards.
void RenderScene::SpawnOneOffVisFX(uint32_t effectId, const Matrix& sourceMatrix,
                                   const Vector3& sourceVelocity, const Matrix& targetMatrix,
                                   const Vector3& targetVelocity, float parameter,
                                   uint32_t layerFlags)
{
    auto* effect =
        RequestResourceOf<VisualEffectResource>(m_modules, ResourceType::VisualEffect, effectId);
    if (effect == nullptr || !effect->IsReady())
    {
        return;
    }
    m_effects.SpawnOneOff(effect, sourceMatrix, sourceVelocity, targetMatrix, targetVelocity,
                          parameter, layerFlags);
}

void RenderScene::UpdateVisFX(ObjectId handle, const Matrix& sourceMatrix,
                              const Vector3& sourceVelocity, const Matrix& targetMatrix,
                              const Vector3& targetVelocity, float parameter)
{
    m_effects.UpdateInstance(handle, sourceMatrix, sourceVelocity, targetMatrix, targetVelocity,
                             parameter);
}

void RenderScene::SetVisFXFlags(ObjectId handle, uint32_t layerFlags)
{
    m_effects.SetFlags(handle, layerFlags);
}

void RenderScene::RemoveVisFX(ObjectId handle)
{
    m_effects.Remove(handle);
}

void RenderScene::StopAllVisFX()
{
    m_effects.Clear();
}

void RenderScene::SpawnVisFXCollisionObject(ObjectId handle,
                                            std::unique_ptr<VisFXCollisionShape> shape,
                                            const Matrix& world, const Vector3& velocity,
                                            const Vector3& extra)
{
    if (shape)
    {
        m_effects.GetCollisionRegistry().Add(handle, std::move(shape), world, velocity, extra);
    }
}

void RenderScene::RemoveVisFXCollisionObject(ObjectId handle)
{
    m_effects.GetCollisionRegistry().Remove(handle);
}

void RenderScene::SpawnSkyBox(uint32_t textureId, int32_t flag)
{
    // Destroys the old sky box before the new one is built. The assignment alone would build the
    // new one first, so that both existed for a moment.
    m_skyBox.reset();
    m_skyBox = std::make_unique<SkyBox>(m_modules, textureId, flag);
}

void RenderScene::RemoveSkyBox()
{
    m_skyBox.reset();
}

// Writes the level to the scene, to the shared modules with their animation part, and to this
// scene's effects. The shared values reach beyond this scene, while the effects of other scenes
// keep their own level. The casts turn a negative level into a huge one: -1 becomes 4294967295.
void RenderScene::SetContentFilterLevel(int32_t level)
{
    m_contentFilterLevel = level;
    m_modules.contentFilterLevel = level;
    m_modules.animation.contentFilterLevel = static_cast<uint32_t>(level);
    m_effects.SetContentLevel(static_cast<uint32_t>(level));
}
