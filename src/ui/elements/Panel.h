#pragma once
// The container widget: it owns child elements in file order, forwards every
// tree operation to them, and can clip their drawing to its rectangle
// between two scissor render objects. Child i draws after child i - 1 and
// takes input after it (the first child that consumes an input wins).
//
// A panel's render objects exist only while it is visible: hidden, its
// render sync removes its scissors and despawns every child; visible again,
// the next sync spawns what is visible.
//
// Main thread only.
#include <memory>
#include <vector>

#include "ui/elements/UIElement.h"

class Panel : public UIElement
{
public:
    Panel() : Panel(UIElementType::Panel) {}
    ~Panel() override;

    // Appends the element and becomes its layout parent; the panel owns it.
    // Null is ignored.
    void AddChild(std::unique_ptr<UIElement> element);
    // Removes the first occurrence and hands it back, neither despawned nor
    // deleted; the element's parent is cleared even when it is not a child
    // (then null is returned).
    std::unique_ptr<UIElement> RemoveChild(UIElement* element);
    const std::vector<std::unique_ptr<UIElement>>& GetChildren() const { return m_children; }
    // Moves on whenever any panel gains or loses a child: what was gathered
    // from a tree by walking it is still right while this stays the same.
    static uint64_t GetTreeGeneration();
    bool IsClipping() const { return m_clip; }
    void SetClipping(bool clip) { m_clip = clip; }
    ObjectId GetScissorBegin() const { return m_scissorBegin; }
    ObjectId GetScissorEnd() const { return m_scissorEnd; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    UIElement* FindByNameHash(uint32_t hash) override;
    UIElement* FindById(int32_t id) override;
    UIElement* FindFocused() override;
    int32_t GetMaxId(int32_t current) const override;
    // A hidden panel hits nothing: its subtree is not drawn.
    UIElement* HitTest(const Vector3& rayOrigin, const Vector3& rayDirection) override;
    bool Contains(const UIElement* element) const override;
    void PlayAnimation(UIAnimationSet set, bool recursive) override;
    void StopAnimations() override;
    void ReverseAnimation() override;
    bool IsAnimating() const override;
    UIElement* FindFocusable() override;
    bool IsPickable() const override { return false; }
    void SetSoundStrength(float strength) override;
    void AttachToScreen(UIScreen* screen) override;
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void Update(float dt, float aspect, float safeZone, float& depthCounter) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    // An int32 child count, that many element records, and from version 34
    // the clip flag. Refused when the count cannot fit the bytes left or a
    // child is refused.
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;
    int32_t CountElements() const override;

protected:
    explicit Panel(UIElementType type) : UIElement(type) {}
    void ApplyButtonGlyphs(ButtonGlyphs glyphs) override;
    // Fills `copy` with clones of the children and the clip flag.
    void CopyPanelInto(Panel& copy) const;

private:
    std::vector<std::unique_ptr<UIElement>> m_children;
    bool m_clip = false;
    ObjectId m_scissorBegin;
    ObjectId m_scissorEnd;
};

// The root of a screen: stretched on both axes with zero margins, so that it
// fills the screen.
std::unique_ptr<Panel> CreateRootPanel();
