/*
 * Adapts the animation library's sprite and puppet instances to the interfaces the scene's records
 * use. The factory hands its modules and the scene to a Make function, which checks the resource
 * and builds an adapter, or returns null. From then on the record owns the adapter and the adapter
 * holds the library instance by value, so all of them end together. Most calls pass straight
 * through; placement, colours and the sprite's time are written directly to the instance's fields.
 */
#include "render/scene/AnimationInstanceFactory.h"

#include "animation/PuppetInstance.h"
#include "animation/SpriteInstance.h"
#include "render/scene/RenderScene.h"
#include "resources/PuppetResource.h"
#include "resources/SpriteResource.h"

namespace
{

// Lets SpriteInformation drive a library sprite. The caller reaches it only through the base
// class, whose virtual destructor frees the instance inside.
class SpriteAdapter : public SceneSpriteInstance
{
public:
    SpriteAdapter(SpriteResource* resource, const AnimationModules& modules,
                  VisualEffectList& effects, EffectScene* scene)
        : m_instance(resource, modules, &effects, scene)
    {
    }

    bool Advance(float dt) override { return m_instance.Advance(dt); }
    void Update(QuadBatch& batch) override { m_instance.Update(batch); }
    void SetAnimation(uint32_t nameHash, float startTime) override
    {
        m_instance.SetAnimation(nameHash, startTime);
    }
    // Only stores the clock; nodes and quads follow at the next Update. A pinned sprite relies on
    // this, storing its time again before each step of zero.
    void SetTime(float time) override { m_instance.time = time; }
    void SetSpeedMultiplier(float speed) override { m_instance.SetSpeedMultiplier(speed); }
    void SetWorldMatrix(const Matrix& world) override { m_instance.worldMatrix = world; }
    void SetColor(const Color& color) override { m_instance.tint = color; }
    void SetGroupVisible(uint32_t group, bool visible) override
    {
        m_instance.SetGroupVisible(group, visible);
    }
    void SetNodeTransform(uint32_t nodeNameHash, const Transform2D& transform) override
    {
        m_instance.SetNodeTransform(nodeNameHash, transform);
    }
    void SetNodeTransforms(const std::vector<Transform2D>& transforms) override
    {
        m_instance.SetNodeTransforms(transforms);
    }
    // Refers to the instance's own field, so a later SetWorldMatrix shows through a reference
    // already held.
    const Matrix& GetWorldMatrix() const override { return m_instance.worldMatrix; }

private:
    SpriteInstance m_instance;
};

// Lets PuppetInformation drive a library puppet. Besides forwarding, it gives back the matrix,
// colours and value last written, because a parent's record reads them to place and colour its
// children.
class PuppetAdapter : public ScenePuppetInstance
{
public:
    PuppetAdapter(PuppetResource* resource, const AnimationModules& modules,
                  VisualEffectList& effects, EffectScene* scene)
        : m_instance(resource, modules, &effects, scene)
    {
    }

    bool Update(float dt, bool removeWhenFinished) override
    {
        return m_instance.Update(dt, removeWhenFinished);
    }
    // The names differ here: the scene's UpdatePose is the library's Draw, which adds quads, while
    // Update above takes the time step.
    void UpdatePose(QuadBatch& batch) override { m_instance.Draw(batch); }
    BoundingBox GetWorldBounds() const override { return m_instance.GetWorldBounds(); }
    // The node leaves as an untyped pointer, so scene code needs no library type. Null means not
    // found, and the caller must test for it before asking for the node's matrix.
    Node FindNodeByNameHash(uint32_t nameHash) const override
    {
        return m_instance.FindNodeByNameHash(nameHash);
    }
    Matrix GetNodeWorldMatrix(Node node) const override
    {
        // The cast undoes the loss of type in FindNodeByNameHash, so only a node obtained there
        // may be passed in; a pointer to anything else would be read as a PuppetNode.
        return m_instance.GetNodeWorldMatrix(static_cast<const PuppetNode*>(node));
    }
    void SetAnimation(uint32_t nameHash, int32_t mode, float blendTime, int32_t layer) override
    {
        m_instance.SetAnimation(nameHash, mode, blendTime, layer);
    }
    void SetAnimationSpeedMultiplier(float speed, int32_t layer) override
    {
        m_instance.SetAnimationSpeedMultiplier(speed, layer);
    }
    void SetTargetTime(float time, int32_t layer) override
    {
        m_instance.SetTargetTime(time, layer);
    }
    void SetTime(float time, int32_t layer) override { m_instance.SetTime(time, layer); }
    void SetSkin(uint32_t selectorHash, uint32_t skinHash) override
    {
        m_instance.SetSkin(selectorHash, skinHash);
    }
    void SetNodeLocalTransform(uint32_t nodeNameHash, const PuppetTransform2D& transform) override
    {
        // Assigns over the whole override for that node; nothing of an earlier override is merged
        // in.
        m_instance.GetLocalTransformOverride(nodeNameHash) = transform;
    }
    // The puppet instance draws every node in every pass; in a scene the
    // record's own pass mask decides which passes it is in, and the UI has
    // only one pass.
    void SetPassMask(uint32_t /*mask*/) override {}
    void SetWorldMatrix(const Matrix& world) override { m_instance.worldMatrix = world; }
    const Matrix& GetWorldMatrix() const override { return m_instance.worldMatrix; }
    void SetColors(const Color& color, const Color& overlayColor, float value) override
    {
        // The arguments may refer to these very fields: for a colour that is not inherited,
        // PuppetInformation::Update passes the child's own GetColor result back in, and the field
        // is then assigned to itself.
        m_instance.color = color;
        m_instance.overlayColor = overlayColor;
        m_instance.vertexValue = value;
    }
    const Color& GetColor() const override { return m_instance.color; }
    const Color& GetOverlayColor() const override { return m_instance.overlayColor; }
    float GetValue() const override { return m_instance.vertexValue; }

private:
    PuppetInstance m_instance;
};

} // namespace

std::unique_ptr<SceneSpriteInstance> MakeAnimationSprite(ResourceObject& resource,
                                                         const AnimationModules* modules,
                                                         VisualEffectList& effects,
                                                         EffectScene* scene)
{
    // The type must be tested before the static_cast below, which checks nothing itself, and the
    // modules before they are dereferenced. Null tells the caller that no sprite can be made; it
    // must not be passed on to SpriteInformation, which uses its instance unchecked.
    if (resource.GetType() != ResourceType::Sprite || modules == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<SpriteAdapter>(static_cast<SpriteResource*>(&resource), *modules,
                                           effects, scene);
}

std::unique_ptr<ScenePuppetInstance> MakeAnimationPuppet(ResourceObject& resource,
                                                         const AnimationModules* modules,
                                                         VisualEffectList& effects,
                                                         EffectScene* scene)
{
    // Same conditions as for sprites, with the puppet type: a sprite resource passed here gives
    // null, not a puppet.
    if (resource.GetType() != ResourceType::Puppet || modules == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<PuppetAdapter>(static_cast<PuppetResource*>(&resource), *modules,
                                           effects, scene);
}

std::unique_ptr<SceneSpriteInstance>
AnimationInstanceFactory::CreateSprite(ResourceObject& resource, VisualEffectList& effects,
                                       RenderScene& scene)
{
    // The scene is passed on as an EffectScene pointer, a conversion that needs the full
    // RenderScene definition included above.
    return MakeAnimationSprite(resource, m_modules, effects, &scene);
}

std::unique_ptr<ScenePuppetInstance>
AnimationInstanceFactory::CreatePuppet(ResourceObject& resource, VisualEffectList& effects,
                                       RenderScene& scene)
{
    // A factory whose modules are null is allowed: each creation then returns null.
    return MakeAnimationPuppet(resource, m_modules, effects, &scene);
}
