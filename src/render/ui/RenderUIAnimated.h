#pragma once
// The animated content of the UI: a sprite (RenderUISprite) or a puppet
// (RenderUIPuppet) drawn into the UI quad batch, and a visual effect
// (RenderUIVisualEffect) running in the renderer context's UI effect list,
// which the context draws above every element.
//
// Instances are made lazily: at the first draw after the resource id was set
// or changed, so a change takes effect on the next drawn frame (an element
// of priority 0 is not drawn and keeps its old content). A missing resource
// leaves the element empty until its id changes again.
//
// Sprites and puppets place their content, centred and y-up in its own
// space, by: offset, uniform scale, stretch to (width, -height), move to the
// rectangle's centre, then the element's transform.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/scene/AnimatedInstances.h"
#include "render/ui/RenderUIElement.h"

class RenderThread;
class ResourceObject;

// Makes the sprite and puppet instances of the UI elements from the
// resource manager's sprite and puppet resources (the animation library
// implements it). Without one, UI sprites and puppets stay empty.
class UIInstanceFactory
{
public:
    virtual ~UIInstanceFactory() = default;
    virtual std::unique_ptr<SceneSpriteInstance>
    CreateSprite(ResourceObject& resource, RenderModules& modules, VisualEffectList& effects) = 0;
    virtual std::unique_ptr<ScenePuppetInstance>
    CreatePuppet(ResourceObject& resource, RenderModules& modules, VisualEffectList& effects) = 0;
};

// translation (offset) x scale x scaling (width, -height, 1) x translation
// (width / 2, height / 2, 0) x transform.
Matrix UIContentPlacement(const Matrix& transform, float width, float height, float offsetX,
                          float offsetY, float scale);

class RenderUISprite : public RenderUIElement
{
public:
    // `owner` (the context that spawned it) must outlive the element.
    RenderUISprite(RenderThread& owner, uint32_t spriteId, const Matrix& transform, float width,
                   float height, const Color& color, uint32_t animation);

    RenderUIType GetType() const override { return kRenderUISprite; }
    void Update(float dt) override;
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    void SetPlacement(const Matrix& transform, const Color& color);
    // Marks the resource changed only when the id differs.
    void SetFull(uint32_t spriteId, const Matrix& transform, float width, float height,
                 const Color& color);
    // Marks the animation changed only when it differs.
    void SetAnimation(uint32_t animation);
    void SetPositioning(float offsetX, float offsetY, float scale);

    SceneSpriteInstance* GetInstance() const { return m_instance.get(); }

private:
    RenderThread& m_owner;
    uint32_t m_spriteId;
    Matrix m_transform;
    float m_width;
    float m_height;
    Color m_color;
    uint32_t m_animation;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_scale = 1.0f;
    bool m_resourceChanged = true;
    bool m_animationChanged = true;
    std::unique_ptr<SceneSpriteInstance> m_instance;
};

class RenderUIPuppet : public RenderUIElement
{
public:
    // `owner` (the context that spawned it) must outlive the element.
    RenderUIPuppet(RenderThread& owner, uint32_t puppetId, const Matrix& transform, float width,
                   float height, const Color& color, const Color& secondColor);

    RenderUIType GetType() const override { return kRenderUIPuppet; }
    void Update(float dt) override;
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    void SetPlacement(const Matrix& transform, const Color& color, const Color& secondColor);
    // Marks the resource changed only when the id differs.
    void SetFull(uint32_t puppetId, const Matrix& transform, float width, float height,
                 const Color& color, const Color& secondColor);
    // Restarts the animation at the next draw; `mode` and `blendTime` go to
    // the instance unchanged.
    void SetAnimation(uint32_t animation, int32_t mode, float blendTime);
    void SetTime(float time);
    void SetTargetTime(float time);
    void SetPositioning(float offsetX, float offsetY, float scale);
    // Kept until an instance exists; applied in key order, after which the
    // animation restarts.
    void SetSkin(uint32_t selectorKey, uint32_t skinValue);

    ScenePuppetInstance* GetInstance() const { return m_instance.get(); }
    const std::map<uint32_t, uint32_t>& GetPendingSkins() const { return m_skins; }

private:
    RenderThread& m_owner;
    uint32_t m_puppetId;
    Matrix m_transform;
    float m_width;
    float m_height;
    Color m_color;
    Color m_secondColor;
    uint32_t m_animation = 0;
    int32_t m_animationMode = 0;
    float m_blendTime = 0.0f;
    float m_time = 0.0f;
    bool m_timePending = false;
    float m_targetTime = 0.0f;
    bool m_targetTimePending = false;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_scale = 1.0f;
    bool m_resourceChanged = true;
    bool m_animationChanged = true;
    std::unique_ptr<ScenePuppetInstance> m_instance;
    std::map<uint32_t, uint32_t> m_skins;
    bool m_skinsChanged = false;
};

class RenderUIVisualEffect : public RenderUIElement
{
public:
    // `owner` (the context that spawned it) must outlive the element.
    RenderUIVisualEffect(RenderThread& owner, uint32_t effectId, const Matrix& transform,
                         float width, float height, const Matrix& secondMatrix, const Color& color);

    RenderUIType GetType() const override { return kRenderUIVisualEffect; }
    // Starts (or moves) the effect; the context draws the effect list after
    // every element, so nothing is added here.
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;
    // Stops the running effect.
    void Release(RenderModules& modules, RenderUIDrawContext& context) override;

    void SetPlacement(const Matrix& transform, const Matrix& secondMatrix, const Color& color);
    // Marks the resource changed only when the id differs.
    void SetFull(uint32_t effectId, const Matrix& transform, float width, float height,
                 const Matrix& secondMatrix, const Color& color);

    // 0 while no effect runs.
    ObjectId GetEffectHandle() const { return m_effectHandle; }

private:
    Matrix WorldMatrix() const;

    RenderThread& m_owner;
    uint32_t m_effectId;
    Matrix m_transform;
    Matrix m_secondMatrix;
    float m_width;
    float m_height;
    Color m_color;
    ObjectId m_effectHandle;
    bool m_resourceChanged = true;
};
