#pragma once
// An animated puppet inside a screen (character portraits, the saving
// indicator, dialog time-out puppets), with an animation, skins and a
// placement offset chosen by game code. It takes no input. Changes are kept
// here and sent at the next render sync; a new puppet rebuilds the render
// object, which then gets the animation and every skin again.
//
// Record: the puppet path (a filename id); the animation name (kept as its
// name hash); the play mode (int32) and value (float); from version 43 a
// colour that only versions 43 and 44 carry (read and dropped), then the
// offset (two floats) and the scale. Main thread only.
#include <map>

#include "ui/elements/UIElement.h"

class Puppet : public UIElement
{
public:
    Puppet() : UIElement(UIElementType::Puppet) {}

    // Resets the time to 0; sent at the next render sync.
    void SetAnimation(uint32_t animation, int32_t mode, float value);
    // The time to jump to, sent at the next render sync after any animation.
    void SetAnimationTime(float seconds);
    // A different puppet rebuilds the render object at the next sync.
    void SetPuppet(uint32_t filenameId);
    // Sent when the selector has no entry or another skin.
    void SetSkin(uint32_t selector, uint32_t skin);
    void SetPositioning(const Vector2& offset, float scale);
    // The colour laid over the puppet (a white flash); its alpha is how
    // strongly. The element's own colour still tints and fades the puppet.
    void SetOverlayColour(const Color& colour) { m_extraColour = colour; }
    const Color& GetOverlayColour() const { return m_extraColour; }

    uint32_t GetPuppet() const { return m_puppet; }
    uint32_t GetAnimation() const { return m_animation; }
    int32_t GetAnimationMode() const { return m_animationMode; }
    float GetAnimationValue() const { return m_animationValue; }
    float GetAnimationTime() const { return m_animationTime; }
    const Vector2& GetOffset() const { return m_offset; }
    float GetScale() const { return m_scale; }
    const std::map<uint32_t, uint32_t>& GetSkins() const { return m_skins; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    bool IsPickable() const override { return false; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent&, UINavigation, float, std::vector<UIEvent>&) override
    {
        return false;
    }
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    ObjectId m_renderId;
    uint32_t m_puppet = 0;
    bool m_respawnPending = false;
    uint32_t m_animation = 0;
    int32_t m_animationMode = 0;
    float m_animationValue = 0.0f;
    float m_animationTime = 0.0f;
    float m_targetTime = 0.0f;
    bool m_animationDirty = false;
    bool m_timeDirty = false;
    bool m_targetDirty = false;
    Vector2 m_offset;
    float m_scale = 1.0f;
    bool m_positioningDirty = false;
    Color m_extraColour;
    std::map<uint32_t, uint32_t> m_skins;
    bool m_skinsDirty = false;
};
