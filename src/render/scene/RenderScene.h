#pragma once
// One render-side 3D world: everything a game view shows (cameras, lights,
// models, sprites, puppets, texts, indicators, draw buffers, visual effects,
// screen-effect sources and overrides) in one table per kind, keyed by the
// render object handle the game side chose when it sent the spawn. The 3D
// scene element of the render UI creates it, forwards its update and drawing
// to it and deletes it; the render commands call the handlers below.
//
// Handlers: a handle missing from its table makes an update, set or remove
// do nothing; a spawn whose resource the manager cannot give stores nothing.
// The scene is also where the effects that puppet and sprite nodes spawn
// (shakes, aberrations, omni lights, overrides) are kept.
//
// A spawn onto a handle already in use replaces the entry and deletes the
// displaced record first, so nothing it owned is left behind.
//
// A frame: handlers, Update (dt), Draw (the off-screen preparation: shadow
// maps, effect layers), RenderToTarget (the scene into a rectangle of the
// bound target), RemoveFinishedEffects.
//
// Drawing order: the visible records of a pass are collected into an
// opaque list (models without the transparent flag, draw buffers) and a
// transparent list (everything else), each sorted back to front by
// CompareDrawOrder with a stable merge sort; the transparent list follows
// the opaque one. Batched records share the scene's quad batch, which is
// flushed whenever a directly drawn record comes between them.
//
// Main thread only, inside the render step.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/EffectScene.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Rng.h"
#include "core/Transform2D.h"
#include "core/Vector.h"
#include "render/Camera.h"
#include "render/ObjectId.h"
#include "render/SceneEffectSources.h"
#include "render/SceneLights.h"
#include "render/scene/AnimatedRecords.h"
#include "render/scene/DrawBuffer.h"
#include "render/scene/ModelInformation.h"
#include "render/scene/PostEffectChain.h"
#include "render/scene/SceneRecords.h"
#include "render/scene/VisibleObjectBase.h"
#include "visfx/VisualEffectList.h"

class CustomModelData;
class QuadBatch;
class RenderInterface;
class VisFXCollisionShape;
struct RenderModules;
struct SceneLighting;

// Flags a scene is made with.
enum RenderSceneFlag : uint32_t
{
    // Lit quad-batch shaders, ambient, directional and omni lighting.
    kRenderSceneLit = 4,
};

// Pass masks the scene's passes are asked with.
enum RenderPassMask : uint32_t
{
    // Every record (a chain without post effects, the shadow pass).
    kRenderPassAll = 0x7FFFFFFF,
    // Also the effect layers and the indicators.
    kRenderPassEffectLayers = 0x1000,
};

class RenderScene : public EffectScene
{
public:
    // The passes the post-effect chain asks the scene for, and the depth of
    // the depth-writing records for a light's shadow map.
    class PostEffectsCallback : public ScenePostEffectManagerCallbacks, public ShadowDepthRenderer
    {
    public:
        explicit PostEffectsCallback(RenderScene& scene) : m_scene(scene) {}

        // The records of the pass mask into (x, y, width, height) of the
        // bound target; with the effect-layer bit also the effect layers
        // and the indicators. Nothing below a pixel, without a camera or
        // without a device.
        void RenderPass(RenderInterface* device, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t passMask) override;
        // The distortion quads of effect layer 1.
        void RenderDistortion(RenderInterface* device, int32_t x, int32_t y, int32_t width,
                              int32_t height) override;
        void RenderShadowDepth(RenderInterface* device, Camera& camera) override;
        void RenderShadowDepth(RenderInterface& device, Camera& camera) override;
        void RenderDepth(RenderInterface* device, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t passMask) override;

    private:
        void DrawDepthOf(RenderInterface& device, const Camera& camera, uint32_t passMask);

        RenderScene& m_scene;
    };

    // `modules` must outlive the scene. Sets the modules' content-filter
    // level to 1.
    RenderScene(RenderModules& modules, uint32_t sceneFlags);
    ~RenderScene() override;
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    // Removes every effect and record, light, camera, source and override;
    // multipliers, scene time, content-filter level, debugging mode, quad
    // batches and the post-effect settings stay.
    void Clear();

    // Per frame.
    void Update(float dt);
    void Draw(RenderInterface& device);
    void RenderToTarget(RenderInterface& device, int32_t x, int32_t y, int32_t width,
                        int32_t height);
    void RemoveFinishedEffects();
    // Lets go of the quad batches and every custom model's device data; the
    // next draw makes them again.
    void ReleaseDeviceObjects();

    // Drawing pieces (the callbacks and tests use them).
    // The visible records of the pass in drawing order.
    void CollectVisibleObjects(const Camera& camera, uint32_t passMask,
                               std::vector<VisibleObjectBase*>& out);
    void SetupLighting(const Camera& camera, SceneLighting& lighting);
    void DrawObjectList(RenderInterface& device, const Camera& camera,
                        const std::vector<VisibleObjectBase*>& list, const SceneLighting& lighting);
    void FlushEffectLayers(const Camera& camera, const SceneLighting& lighting, uint32_t passMask);
    void DrawIndicators(const Camera& camera);

    // Cameras.
    void SpawnCamera(ObjectId handle, const Vector3& position, const Vector3& target,
                     const Vector3& up);
    void UpdateCamera(ObjectId handle, const Vector3& position, const Vector3& target,
                      const Vector3& up);
    // Field of view in degrees; `adjustment` is the camera's skew.
    void SetCameraParameters(ObjectId handle, uint8_t perspective, float fieldOfViewDegrees,
                             float nearDistance, float farDistance, float adjustment);
    // A handle without a camera is accepted (and draws nothing).
    void SetCurrentCamera(ObjectId handle);
    void RemoveCamera(ObjectId handle);

    // Shake and aberration sources, vignette and colour-grading overrides.
    void SpawnCameraShake(ObjectId handle, const Vector3& position, float radius,
                          float strength) override;
    void UpdateCameraShake(ObjectId handle, const Vector3& position, float radius,
                           float strength) override;
    void RemoveCameraShake(ObjectId handle) override;
    // Raises the one-off shake to the source's strength at the current
    // camera's target when larger; nothing without a current camera.
    void SpawnOneOffCameraShake(const Vector3& position, float radius, float strength) override;
    void SpawnChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                  float strength) override;
    void UpdateChromaticAberration(ObjectId handle, const Vector3& position, float radius,
                                   float strength) override;
    void RemoveChromaticAberration(ObjectId handle) override;
    void SpawnOneOffChromaticAberration(const Vector3& position, float radius,
                                        float strength) override;
    void SpawnVignetteOverride(ObjectId handle, float radius, float softness, float opacity,
                               float weight) override;
    void UpdateVignetteOverride(ObjectId handle, float weight) override;
    void RemoveVignetteOverride(ObjectId handle) override;
    void SpawnColorGradingOverride(ObjectId handle, uint32_t tableId, float weight) override;
    void UpdateColorGradingOverride(ObjectId handle, float weight) override;
    void RemoveColorGradingOverride(ObjectId handle) override;

    // Lights.
    void SpawnAmbientLight(ObjectId handle, const Color& color, float intensity);
    void UpdateAmbientLight(ObjectId handle, const Color& color, float intensity);
    void RemoveAmbientLight(ObjectId handle);
    void SpawnDirectionalLight(ObjectId handle, const Matrix& transform, const Color& color,
                               float intensity, float width, float height, float depthA,
                               float depthB, int32_t shadowMapSize, float shadowBias);
    void UpdateDirectionalLight(ObjectId handle, const Matrix& transform, const Color& color,
                                float intensity);
    void RemoveDirectionalLight(ObjectId handle);
    void SpawnOmniLight(ObjectId handle, const Vector3& position, const Color& color,
                        float intensity, float radius, float falloff) override;
    void UpdateOmniLight(ObjectId handle, const Vector3& position, const Color& color,
                         float intensity, float radius, float falloff) override;
    void RemoveOmniLight(ObjectId handle) override;
    void SetOmniLightMultiplier(float multiplier) { m_omniLightMultiplier = multiplier; }

    // Models.
    void SpawnModel(ObjectId handle, uint32_t modelId, const Matrix& world, uint32_t renderFlags);
    void SpawnCustomModel(ObjectId handle, const CustomModelData& data, const Matrix& world,
                          uint32_t renderFlags);
    void UpdateModel(ObjectId handle, const Matrix& world);
    void SetModelFlags(ObjectId handle, uint32_t passMask);
    void SetModelSortPriority(ObjectId handle, int32_t priority);
    void SetModelBoneTransform(ObjectId handle, uint32_t boneNameHash, const Matrix& m);
    void RegisterShaderVariable(ObjectId handle, uint32_t overrideId, const std::string& name);
    void SetModelExtraFloatParameter(ObjectId handle, uint32_t overrideId, float value);
    void SetModelExtraVector3Parameter(ObjectId handle, uint32_t overrideId, const Vector3& value);
    void SetModelExtraColorParameter(ObjectId handle, uint32_t overrideId, const Color& value);
    void SetModelExtraMatrixParameter(ObjectId handle, uint32_t overrideId, const Matrix& value);
    // A texture id the manager has no resource for keeps the previous value.
    void SetModelExtraTextureParameter(ObjectId handle, uint32_t overrideId, uint32_t textureId);
    void RemoveModel(ObjectId handle);

    // Sprites.
    void SpawnSprite(ObjectId handle, uint32_t spriteId, const Matrix& world, const Color& color,
                     bool removeWhenFinished);
    void UpdateSprite(ObjectId handle, const Matrix& world, const Color& color);
    void SetSpriteAnimation(ObjectId handle, uint32_t nameHash, float startTime);
    void SetSpriteAnimationSpeedMultiplier(ObjectId handle, float speed);
    void SetSpriteColor(ObjectId handle, const Color& color);
    void SetSpriteTime(ObjectId handle, float time);
    void SetSpriteTransforms(ObjectId handle, const std::vector<Transform2D>& transforms);
    void SetSpriteNodeLocalTransform(ObjectId handle, uint32_t nodeNameHash,
                                     const Transform2D& transform);
    void SetSpriteGroupVisibility(ObjectId handle, uint32_t group, bool visible);
    void SetSpriteFlags(ObjectId handle, uint32_t passMask);
    void SetSpriteSortPriority(ObjectId handle, int32_t priority);
    void RemoveSprite(ObjectId handle);

    // 3D sprites.
    void SpawnSprite3D(ObjectId handle, uint32_t textureId, const Matrix& world, float width,
                       float height, const Color& color);
    void UpdateSprite3D(ObjectId handle, const Matrix& world, float width, float height,
                        const Color& color);
    void SetSprite3DSettings(ObjectId handle, uint32_t renderFlags, int32_t meshLayer);
    void SetSprite3DFlags(ObjectId handle, uint32_t passMask);
    void SetSprite3DSortPriority(ObjectId handle, int32_t priority);
    void RemoveSprite3D(ObjectId handle);

    // 3D texts. The five layout values go to the font's text drawing.
    void SpawnText3D(ObjectId handle, uint32_t fontId, const std::string& text, const Matrix& world,
                     float size, float boxWidth, float boxHeight, int32_t hAlign, int32_t vAlign,
                     int32_t flag, const Color& color, float value);
    void UpdateText3DPosition(ObjectId handle, const Matrix& world, float boxWidth, float boxHeight,
                              const Color& color, float value);
    void UpdateText3DSize(ObjectId handle, float size);
    void UpdateText3DText(ObjectId handle, const std::string& text);
    void SetText3DFlags(ObjectId handle, uint32_t passMask);
    void SetText3DSortPriority(ObjectId handle, int32_t priority);
    void RemoveText3D(ObjectId handle);

    // Puppets.
    void SpawnPuppet(ObjectId handle, uint32_t puppetId, const Matrix& world, const Color& color,
                     const Color& overlayColor, float value, bool removeWhenFinished,
                     uint32_t renderFlags);
    void UpdatePuppet(ObjectId handle, const Matrix& world, const Color& color,
                      const Color& overlayColor, float value);
    void SetPuppetAnimation(ObjectId handle, uint32_t nameHash, int32_t mode, float blendTime,
                            int32_t layer);
    void SetPuppetAnimationSpeedMultiplier(ObjectId handle, float speed, int32_t layer);
    void SetPuppetColor(ObjectId handle, const Color& color, const Color& overlayColor,
                        float value);
    void SetPuppetNodeLocalTransform(ObjectId handle, uint32_t nodeNameHash,
                                     const PuppetTransform2D& transform);
    void SetPuppetSkin(ObjectId handle, uint32_t selectorHash, uint32_t skinHash);
    void SetPuppetTargetTime(ObjectId handle, float time, int32_t layer);
    void SetPuppetTime(ObjectId handle, float time, int32_t layer);
    void SetPuppetFlags(ObjectId handle, uint32_t passMask);
    void SetPuppetSortPriority(ObjectId handle, int32_t priority);
    // Nothing when either is missing, the child already hangs somewhere, or
    // the link would close a loop.
    void LinkPuppets(ObjectId parent, ObjectId child, uint32_t nodeNameHash, float verticalOffset,
                     uint32_t inheritFlags);
    void UnlinkPuppets(ObjectId parent, ObjectId child);
    void RemovePuppet(ObjectId handle);

    // Indicators: stored only when both textures exist.
    void SpawnIndicator3D(ObjectId handle, uint32_t markerTextureId, uint32_t arrowTextureId,
                          float size, float edgeFactor, const Vector3& position,
                          const Color& color);
    void UpdateIndicator3D(ObjectId handle, const Vector3& position, const Color& color);
    void SetIndicator3DSizeMultiplier(float multiplier) { m_indicatorSizeMultiplier = multiplier; }
    void RemoveIndicator3D(ObjectId handle);

    // Draw buffers: the scene takes the buffer. A null buffer stores nothing.
    void SpawnDrawBuffer(ObjectId handle, std::unique_ptr<DrawBuffer> buffer, const Matrix& world,
                         uint32_t renderFlags);
    void UpdateDrawBuffer(ObjectId handle, const Matrix& world);
    void SetDrawBufferFlags(ObjectId handle, uint32_t passMask);
    void SetDrawBufferSortPriority(ObjectId handle, int32_t priority);
    void RemoveDrawBuffer(ObjectId handle);

    // Visual effects: dropped unless the effect resource is loaded.
    void SpawnVisFX(ObjectId handle, uint32_t effectId, const Matrix& sourceMatrix,
                    const Vector3& sourceVelocity, const Matrix& targetMatrix,
                    const Vector3& targetVelocity, float parameter, uint32_t layerFlags);
    void SpawnOneOffVisFX(uint32_t effectId, const Matrix& sourceMatrix,
                          const Vector3& sourceVelocity, const Matrix& targetMatrix,
                          const Vector3& targetVelocity, float parameter, uint32_t layerFlags);
    void UpdateVisFX(ObjectId handle, const Matrix& sourceMatrix, const Vector3& sourceVelocity,
                     const Matrix& targetMatrix, const Vector3& targetVelocity, float parameter);
    void SetVisFXFlags(ObjectId handle, uint32_t layerFlags);
    void RemoveVisFX(ObjectId handle);
    void StopAllVisFX();
    void SpawnVisFXCollisionObject(ObjectId handle, std::unique_ptr<VisFXCollisionShape> shape,
                                   const Matrix& world, const Vector3& velocity,
                                   const Vector3& extra);
    void RemoveVisFXCollisionObject(ObjectId handle);

    // Sky box and scene settings.
    void SpawnSkyBox(uint32_t textureId, int32_t flag);
    void RemoveSkyBox();
    void SetClearColor(const Color& color) { m_clearColor = color; }
    // Also the modules' level, which puppets and effects read.
    void SetContentFilterLevel(int32_t level);
    void SetSceneUpdateSpeedMultiplier(float multiplier) { m_updateSpeedMultiplier = multiplier; }
    // Kept for the scene's debugging views; 0 at creation.
    void SetDebuggingMode(int32_t mode) { m_debuggingMode = mode; }

    // Post-effect settings, stored in the scene's chain.
    void SetPostEffectMode(int32_t mode) { m_postEffects.SetMode(mode); }
    void SetPostEffectBloomParameters(float threshold, float blurDeviation, float mixAmount,
                                      const Color& color)
    {
        m_postEffects.SetBloomParameters(threshold, blurDeviation, mixAmount, color);
    }
    void SetPostEffectBloomDivider(float divider) { m_postEffects.SetBloomDivider(divider); }
    void SetPostEffectDistortAmount(float amount) { m_postEffects.SetDistortAmount(amount); }
    void SetPostEffectDistortDivider(float divider) { m_postEffects.SetDistortionDivider(divider); }
    void SetPostEffectChromaticAberrationParameters(float inner, float outer, float curvePower)
    {
        m_postEffects.SetChromaticAberrationParameters(inner, outer, curvePower);
    }
    void SetPostEffectColorGradingLUT(uint32_t tableId, float blendRate)
    {
        m_postEffects.SetColorGradingLUT(tableId, blendRate);
    }
    void SetPostEffectColourTint(const Vector3& color, float saturation, float brightness,
                                 float contrast)
    {
        m_postEffects.SetColourTint(color, saturation, brightness, contrast);
    }
    void SetPostEffectFilmGrainParameters(float amount)
    {
        m_postEffects.SetFilmGrainAmount(amount);
    }
    void SetPostEffectTargetSizeMultiplier(float multiplier)
    {
        m_postEffects.SetTargetSizeMultiplier(multiplier);
    }
    void SetPostEffectVignetteParameters(float radius, float softness, float opacity)
    {
        m_postEffects.SetVignetteParameters(radius, softness, opacity);
    }
    void SetPostEffectFjellbrandBlur(float amount, float value)
    {
        m_postEffects.SetLayerBlur(amount, value);
    }

    // Inspection.
    RenderModules& GetModules() const { return m_modules; }
    uint32_t GetSceneFlags() const { return m_sceneFlags; }
    bool IsLit() const { return (m_sceneFlags & kRenderSceneLit) != 0; }
    VisualEffectList& GetEffectList() { return m_effects; }
    float GetSceneTime() const { return m_sceneTime; }
    const Color& GetClearColor() const { return m_clearColor; }
    int32_t GetContentFilterLevel() const { return m_contentFilterLevel; }
    int32_t GetDebuggingMode() const { return m_debuggingMode; }
    ObjectId GetCurrentCameraHandle() const { return m_currentCamera; }
    // The current camera, or null.
    Camera* GetCurrentCamera();
    Camera* FindCamera(ObjectId handle);
    float GetOneOffShakeStrength() const { return m_oneOffShake; }
    float GetOneOffAberrationStrength() const { return m_oneOffAberration; }
    float GetOmniLightMultiplier() const { return m_omniLightMultiplier; }
    float GetIndicatorSizeMultiplier() const { return m_indicatorSizeMultiplier; }
    float GetUpdateSpeedMultiplier() const { return m_updateSpeedMultiplier; }
    ModelInformation* FindModel(ObjectId handle) const;
    SpriteInformation* FindSprite(ObjectId handle) const;
    Sprite3DInformation* FindSprite3D(ObjectId handle) const;
    Text3DInformation* FindText3D(ObjectId handle) const;
    PuppetInformation* FindPuppet(ObjectId handle) const;
    DrawBufferInformation* FindDrawBuffer(ObjectId handle) const;
    const Indicator3DRecord* FindIndicator(ObjectId handle) const;
    const std::map<ObjectId, CameraShakeSource>& GetCameraShakes() const { return m_shakes; }
    const std::map<ObjectId, ChromaticAberrationSource>& GetAberrations() const
    {
        return m_aberrations;
    }
    const std::map<ObjectId, VignetteOverride>& GetVignetteOverrides() const { return m_vignettes; }
    const std::map<ObjectId, ColorGradingOverride>& GetColorGradingOverrides() const
    {
        return m_gradings;
    }
    const std::map<ObjectId, std::unique_ptr<AmbientLight>>& GetAmbientLights() const
    {
        return m_ambientLights;
    }
    const std::map<ObjectId, std::unique_ptr<SceneLight>>& GetDirectionalLights() const
    {
        return m_directionalLights;
    }
    const std::map<ObjectId, std::unique_ptr<OmniLight>>& GetOmniLights() const
    {
        return m_omniLights;
    }
    const SkyBox* GetSkyBox() const { return m_skyBox.get(); }
    // Null before the first Draw and after ReleaseDeviceObjects.
    QuadBatch* GetQuadBatch() const { return m_quadBatch.get(); }
    QuadBatch* GetEffectLayerBatch(uint32_t key) const;
    PostEffectChain& GetPostEffectChain() { return m_postEffects; }
    // The override choices RenderToTarget hands the post-effect chain.
    VignetteOverride ChooseVignetteOverride() const;
    ColorGradingOverride ChooseColorGradingOverride() const;

private:
    void EnsureQuadBatches();
    void ReleaseQuadBatches();

    RenderModules& m_modules;
    uint32_t m_sceneFlags;
    VisualEffectList m_effects;
    int32_t m_contentFilterLevel = 1;
    int32_t m_debuggingMode = 0;
    float m_sceneTime = 0.0f;
    Color m_clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::map<ObjectId, std::unique_ptr<ModelInformation>> m_models;
    ObjectId m_currentCamera;
    float m_oneOffShake = 0.0f;
    std::map<ObjectId, Camera> m_cameras;
    Rng m_rng;
    std::map<ObjectId, CameraShakeSource> m_shakes;
    float m_oneOffAberration = 0.0f;
    std::map<ObjectId, ChromaticAberrationSource> m_aberrations;
    std::map<ObjectId, VignetteOverride> m_vignettes;
    std::map<ObjectId, ColorGradingOverride> m_gradings;
    std::unique_ptr<SkyBox> m_skyBox;
    std::map<ObjectId, std::unique_ptr<AmbientLight>> m_ambientLights;
    std::map<ObjectId, std::unique_ptr<SceneLight>> m_directionalLights;
    std::map<ObjectId, std::unique_ptr<OmniLight>> m_omniLights;
    float m_omniLightMultiplier = 1.0f;
    std::map<ObjectId, std::unique_ptr<Text3DInformation>> m_texts;
    std::map<ObjectId, std::unique_ptr<Sprite3DInformation>> m_sprites3D;
    std::map<ObjectId, Indicator3DRecord> m_indicators;
    float m_indicatorSizeMultiplier = 1.0f;
    std::map<ObjectId, std::unique_ptr<SpriteInformation>> m_sprites;
    std::map<ObjectId, std::unique_ptr<PuppetInformation>> m_puppets;
    std::map<ObjectId, std::unique_ptr<DrawBufferInformation>> m_drawBuffers;
    std::unique_ptr<QuadBatch> m_quadBatch;
    std::map<uint32_t, std::unique_ptr<QuadBatch>> m_effectLayers;
    PostEffectChain m_postEffects;
    float m_updateSpeedMultiplier = 1.0f;
    // Reused by every collection, so a frame allocates nothing once warm.
    std::vector<VisibleObjectBase*> m_transparent;
    std::vector<VisibleObjectBase*> m_sortScratch;
    std::vector<VisibleObjectBase*> m_passList;
};
