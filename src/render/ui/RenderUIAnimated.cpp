/*
 * Keeps the UI's sprites, puppets and visual effects in step with requested state. The setters
 * only store values and raise change flags; the next draw that has what it needs turns those into
 * calls on the instance or the effect list, then lowers the flags. A changed resource is handled
 * first, because replacing a sprite or puppet instance also forces its animation to be set again.
 * Sprites and puppets own their instance and hand it the quad batch, while an effect holds just a
 * handle into the shared effect list and must remove it there.
 */
#include "render/ui/RenderUIAnimated.h"

#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"
#include "resources/VisualEffectResource.h"
#include "visfx/VisualEffectList.h"

namespace
{

// A new instance from the resource of the id, through the context's factory,
// in place of the old one; the old one stays when either is missing.
template <class Instance, class Create>
void RemakeInstance(std::unique_ptr<Instance>& instance, RenderThread& owner,
                    RenderModules& modules, ResourceType type, uint32_t id, Create create)
{
    ResourceObject* resource = RequestResourceOf<ResourceObject>(modules, type, id);
    UIInstanceFactory* factory = owner.GetUIInstanceFactory();
    if (resource != nullptr && factory != nullptr)
    {
        // The old instance is destroyed before the factory runs, so the two never exist side by
        // side. If the factory returns null, the element is left without an instance.
        instance.reset();
        instance = create(*factory, *resource);
    }
}

Matrix StretchToRect(float width, float height)
{
    // The left matrix applies first. Content spans -0.5 to 0.5 around its centre with y up, so the
    // negative height flips it into the rectangle's y-down space. For a 200 x 100 rectangle, the
    // content point (0.5, 0.5) scales to (100, -50) and then moves to (200, 0), the top right
    // corner.
    return Matrix44Multiply(MatrixScaling(width, -height, 1.0f),
                            MatrixTranslation(width * 0.5f, height * 0.5f, 0.0f));
}

} // namespace

Matrix UIContentPlacement(const Matrix& transform, float width, float height, float offsetX,
                          float offsetY, float scale)
{
    // The offset comes before the scale, so it is in content units and is itself scaled and
    // stretched. With offsetX 0.1, scale 2 and width 200, the centre lands at 0.1 * 2 * 200 + 100
    // = 140.
    Matrix m =
        Matrix44Multiply(MatrixTranslation(offsetX, offsetY, 0.0f), MatrixScalingUniform(scale));
    m = Matrix44Multiply(m, StretchToRect(width, height));
    return Matrix44Multiply(m, transform);
}

// ---- sprite ----

RenderUISprite::RenderUISprite(RenderThread& owner, uint32_t spriteId, const Matrix& transform,
                               float width, float height, const Color& color, uint32_t animation)
    : m_owner(owner), m_spriteId(spriteId), m_transform(transform), m_width(width),
      m_height(height), m_color(color), m_animation(animation)
{
}

void RenderUISprite::SetPlacement(const Matrix& transform, const Color& color)
{
    m_transform = transform;
    m_color = color;
}

void RenderUISprite::SetFull(uint32_t spriteId, const Matrix& transform, float width, float height,
                             const Color& color)
{
    // Rebuilding is tied to the id alone; a new size or colour reaches the existing instance
    // through the matrix and colour that each draw passes on.
    if (spriteId != m_spriteId)
    {
        m_spriteId = spriteId;
        m_resourceChanged = true;
    }
    m_transform = transform;
    m_width = width;
    m_height = height;
    m_color = color;
}

void RenderUISprite::SetAnimation(uint32_t animation)
{
    if (animation != m_animation)
    {
        m_animation = animation;
        m_animationChanged = true;
    }
}

void RenderUISprite::SetPositioning(float offsetX, float offsetY, float scale)
{
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_scale = scale;
}

void RenderUISprite::Update(float dt)
{
    // No instance exists until a draw has made one, so time passed before then is not counted.
    if (m_instance)
    {
        m_instance->Advance(dt);
    }
}

void RenderUISprite::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    // Leaving before the flags are read keeps pending changes for a later draw that has both
    // lists.
    if (context.quadBatch == nullptr || context.effectList == nullptr)
    {
        return;
    }
    if (m_resourceChanged)
    {
        RemakeInstance(m_instance, m_owner, modules, ResourceType::Sprite, m_spriteId,
                       [&](UIInstanceFactory& factory, ResourceObject& resource)
                       { return factory.CreateSprite(resource, modules, *context.effectList); });
        // Lowered even when nothing was made, so a failed request is not repeated each frame; it
        // takes another id change to try again.
        m_resourceChanged = false;
        // A new instance knows nothing of the current animation, so it has to be set even though
        // its id did not change.
        m_animationChanged = true;
    }
    if (!m_instance)
    {
        return;
    }
    m_instance->SetWorldMatrix(
        UIContentPlacement(m_transform, m_width, m_height, m_offsetX, m_offsetY, m_scale));
    m_instance->SetColor(m_color);
    if (m_animationChanged)
    {
        m_instance->SetAnimation(m_animation, 0.0f);
        m_animationChanged = false;
    }
    m_instance->Update(*context.quadBatch);
}

// ---- puppet ----

RenderUIPuppet::RenderUIPuppet(RenderThread& owner, uint32_t puppetId, const Matrix& transform,
                               float width, float height, const Color& color,
                               const Color& secondColor)
    : m_owner(owner), m_puppetId(puppetId), m_transform(transform), m_width(width),
      m_height(height), m_color(color), m_secondColor(secondColor)
{
}

void RenderUIPuppet::SetPlacement(const Matrix& transform, const Color& color,
                                  const Color& secondColor)
{
    m_transform = transform;
    m_color = color;
    m_secondColor = secondColor;
}

void RenderUIPuppet::SetFull(uint32_t puppetId, const Matrix& transform, float width, float height,
                             const Color& color, const Color& secondColor)
{
    if (puppetId != m_puppetId)
    {
        m_puppetId = puppetId;
        m_resourceChanged = true;
    }
    m_transform = transform;
    m_width = width;
    m_height = height;
    m_color = color;
    m_secondColor = secondColor;
}

void RenderUIPuppet::SetAnimation(uint32_t animation, int32_t mode, float blendTime)
{
    // Unlike the sprite, no comparison is made: passing the same animation again restarts it.
    m_animation = animation;
    m_animationMode = mode;
    m_blendTime = blendTime;
    m_animationChanged = true;
}

void RenderUIPuppet::SetTime(float time)
{
    // The time is a one-off request, applied by the next draw that has an instance. Of several
    // calls before that draw, the last one wins.
    m_time = time;
    m_timePending = true;
}

void RenderUIPuppet::SetTargetTime(float time)
{
    m_targetTime = time;
    m_targetTimePending = true;
}

void RenderUIPuppet::SetPositioning(float offsetX, float offsetY, float scale)
{
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_scale = scale;
}

void RenderUIPuppet::SetSkin(uint32_t selectorKey, uint32_t skinValue)
{
    // The comparison is with skins still waiting, since Draw empties the map once it has applied
    // them. Repeating a waiting value changes nothing; a different value for the same key replaces
    // it.
    const auto found = m_skins.find(selectorKey);
    if (found == m_skins.end() || found->second != skinValue)
    {
        m_skins[selectorKey] = skinValue;
        m_skinsChanged = true;
    }
}

void RenderUIPuppet::Update(float dt)
{
    if (m_instance)
    {
        m_instance->Update(dt, false);
    }
}

void RenderUIPuppet::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (context.quadBatch == nullptr || context.effectList == nullptr)
    {
        return;
    }
    if (m_resourceChanged)
    {
        RemakeInstance(m_instance, m_owner, modules, ResourceType::Puppet, m_puppetId,
                       [&](UIInstanceFactory& factory, ResourceObject& resource)
                       { return factory.CreatePuppet(resource, modules, *context.effectList); });
        m_resourceChanged = false;
        m_animationChanged = true;
    }
    // Skins, animation and times stay pending while there is no instance, and are applied once one
    // exists.
    if (!m_instance)
    {
        return;
    }
    // Skins go first because applying them raises the animation flag, which is checked further
    // down in this same draw.
    if (m_skinsChanged)
    {
        for (const auto& [key, value] : m_skins)
        {
            m_instance->SetSkin(key, value);
        }
        m_skins.clear();
        m_skinsChanged = false;
        m_animationChanged = true;
    }
    m_instance->SetWorldMatrix(
        UIContentPlacement(m_transform, m_width, m_height, m_offsetX, m_offsetY, m_scale));
    // The UI sets only the two colours; the vertex value stays the instance's own.
    m_instance->SetColors(m_color, m_secondColor, m_instance->GetValue());
    if (m_animationChanged)
    {
        m_instance->SetAnimation(m_animation, m_animationMode, m_blendTime, 0);
        m_animationChanged = false;
    }
    // Times follow the animation, so a time requested together with a new animation is set on that
    // one and not on the animation it replaces.
    if (m_timePending)
    {
        m_instance->SetTime(m_time, 0);
        m_timePending = false;
    }
    if (m_targetTimePending)
    {
        m_instance->SetTargetTime(m_targetTime, 0);
        m_targetTimePending = false;
    }
    // Comes last so that the pose is built from the skins, placement, animation and times set
    // above.
    m_instance->UpdatePose(*context.quadBatch);
}

// ---- visual effect ----

RenderUIVisualEffect::RenderUIVisualEffect(RenderThread& owner, uint32_t effectId,
                                           const Matrix& transform, float width, float height,
                                           const Matrix& secondMatrix, const Color& color)
    : m_owner(owner), m_effectId(effectId), m_transform(transform), m_secondMatrix(secondMatrix),
      m_width(width), m_height(height), m_color(color)
{
}

void RenderUIVisualEffect::SetPlacement(const Matrix& transform, const Matrix& secondMatrix,
                                        const Color& color)
{
    m_transform = transform;
    m_secondMatrix = secondMatrix;
    m_color = color;
}

void RenderUIVisualEffect::SetFull(uint32_t effectId, const Matrix& transform, float width,
                                   float height, const Matrix& secondMatrix, const Color& color)
{
    if (effectId != m_effectId)
    {
        m_effectId = effectId;
        m_resourceChanged = true;
    }
    m_transform = transform;
    m_width = width;
    m_height = height;
    m_secondMatrix = secondMatrix;
    m_color = color;
}

Matrix RenderUIVisualEffect::WorldMatrix() const
{
    // Uses the same stretch as sprites and puppets, but without a content offset or scale.
    return Matrix44Multiply(StretchToRect(m_width, m_height), m_transform);
}

void RenderUIVisualEffect::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (context.effectList == nullptr)
    {
        return;
    }
    if (m_resourceChanged)
    {
        // The old effect is removed before the new handle is stored; overwriting the handle first
        // would lose the means of stopping it. If the new resource is missing, the element ends up
        // with no effect.
        Release(modules, context);
        auto* resource = RequestResourceOf<VisualEffectResource>(
            modules, ResourceType::VisualEffect, m_effectId);
        if (resource != nullptr)
        {
            // The list starts nothing while the resource loads; the handle is
            // kept all the same, so a later change still removes cleanly.
            m_effectHandle = m_owner.NextUIEffectHandle();
            context.effectList->Spawn(m_effectHandle, resource, WorldMatrix(), Vector3(),
                                      m_secondMatrix, Vector3(), 1.0f, 1);
        }
        m_resourceChanged = false;
        // Spawn already received this frame's placement, so no update is needed until the next
        // draw.
        return;
    }
    // The list keeps its own copy of the placement, so the current one is sent at every later
    // draw.
    if (m_effectHandle.IsValid())
    {
        context.effectList->UpdateInstance(m_effectHandle, WorldMatrix(), Vector3(), m_secondMatrix,
                                           Vector3(), 1.0f);
    }
}

void RenderUIVisualEffect::Release(RenderModules& /*modules*/, RenderUIDrawContext& context)
{
    if (m_effectHandle.IsValid() && context.effectList != nullptr)
    {
        context.effectList->Remove(m_effectHandle);
    }
    // Clearing the handle makes a second Release harmless and stops Draw from updating an effect
    // that was removed.
    m_effectHandle = ObjectId();
}
