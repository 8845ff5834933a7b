#pragma once
// The clickable widgets.
//
// Button: a focusable element the player activates with the activate action
// of keyboard or pad, with the mouse or with a touch. Three kinds: a skin
// button whose frame and text the UI skin draws (kind 0), a texture button
// showing one of three textures by state (kind 1), and a toggle button
// showing one of four and flipping its toggled state on every activation
// (kind 2). Activation queues Activated (Toggled for kind 2) with a copy of
// the input, and the press cue.
//
// StatsButton: a text and five values, activated by the activate action
// only, drawn through the skin's stats-button call.
//
// Records, after the selectable record: the text as a localisation string
// id; for Button from version 14 the kind (int32) and four texture paths
// (disabled, normal, focused, toggled-on), from version 15 the unpickable
// flag (byte). Main thread only.
#include <array>
#include <string>

#include "ui/elements/SelectableElement.h"

class Button : public SelectableElement
{
public:
    enum class Kind : int32_t
    {
        Skin = 0,
        Texture = 1,
        Toggle = 2,
    };
    // Texture slots, in record order.
    enum TextureSlot : int
    {
        kDisabled = 0,
        kNormal = 1,
        kFocused = 2,
        kToggledOn = 3,
    };

    Button() : SelectableElement(UIElementType::Button) {}

    // A different text (byte comparison) is sent at the next render sync.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    bool IsToggled() const { return m_toggled; }
    Kind GetKind() const { return m_kind; }
    void SetKind(Kind kind) { m_kind = kind; }
    bool IsUnpickable() const { return m_unpickable; }
    void SetUnpickable(bool unpickable) { m_unpickable = unpickable; }
    uint32_t GetTexture(TextureSlot slot) const { return m_textures[slot]; }
    void SetTexture(TextureSlot slot, uint32_t filenameId) { m_textures[slot] = filenameId; }
    // The texture the current state shows (kinds 1 and 2).
    uint32_t GetStateTexture() const;
    int32_t GetTouchId() const { return m_touchId; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    bool IsPickable() const override { return !m_unpickable; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

protected:
    void ApplyButtonGlyphs(ButtonGlyphs glyphs) override;

private:
    void Activate(const InputEvent& event, std::vector<UIEvent>& pending);
    bool HandleTouches(const InputEvent& event, float aspect, std::vector<UIEvent>& pending);

    ObjectId m_renderId;
    std::string m_text;
    Kind m_kind = Kind::Skin;
    bool m_unpickable = false;
    std::array<uint32_t, 4> m_textures{};
    bool m_toggled = false;
    int32_t m_touchId = 0;
    bool m_textChanged = false;
};

class StatsButton : public SelectableElement
{
public:
    static constexpr int kStatCount = 5;

    StatsButton() : SelectableElement(UIElementType::StatsButton) {}

    const std::string& GetText() const { return m_text; }
    const std::array<float, kStatCount>& GetStats() const { return m_stats; }

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    // Only the activate action of a focused, enabled button.
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    ObjectId m_renderId;
    std::string m_text;
    bool m_statsChanged = true;
    std::array<float, kStatCount> m_stats{};
};
