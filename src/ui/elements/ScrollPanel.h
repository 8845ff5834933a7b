#pragma once
// A window onto elements that game code places at fixed positions (options
// rows cloned from templates): it scrolls by itself so that the focused item
// stays in view, hides items outside the window, can clip drawing to its
// rectangle, and drives up to two scroll bars found by id in its screen.
//
// Only FindById, FindFocused, GetMaxId, HitTest, FindFocusable, input and the
// render objects reach the items; the other tree operations act on the
// scroll panel alone. Removed items stay drawn until the next render sync,
// which despawns and deletes them; hiding or despawning the scroll panel
// deletes all its items.
//
// Record (no version tests): the clip flag (byte), the horizontal and the
// vertical bar's element ids (int32 each). Main thread only.
#include <memory>
#include <vector>

#include "ui/elements/UIElement.h"

class ScrollBar;

class ScrollPanel : public UIElement
{
public:
    struct Item
    {
        std::unique_ptr<UIElement> element;
        float x = 0.0f;
        float y = 0.0f;
    };

    ScrollPanel() : UIElement(UIElementType::ScrollPanel) {}
    ~ScrollPanel() override;

    // Places the element at `position` (anchored from the left and top) and
    // takes it. Null is ignored.
    void AddItem(const Vector2& position, std::unique_ptr<UIElement> element);
    // Every item to the removal list; the scroll back to (0, 0).
    void Clear();
    const std::vector<Item>& GetItems() const { return m_items; }
    float GetScrollX() const { return m_scrollX; }
    float GetScrollY() const { return m_scrollY; }
    float GetContentWidth() const { return m_contentWidth; }
    float GetContentHeight() const { return m_contentHeight; }
    bool IsClipping() const { return m_clip; }
    int32_t GetHorizontalBarId() const { return m_horizontalBarId; }
    int32_t GetVerticalBarId() const { return m_verticalBarId; }
    ScrollBar* GetHorizontalBar() const { return m_horizontalBar; }
    ScrollBar* GetVerticalBar() const { return m_verticalBar; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    UIElement* FindById(int32_t id) override;
    UIElement* FindFocused() override;
    int32_t GetMaxId(int32_t current) const override;
    // A hidden scroll panel hits nothing.
    UIElement* HitTest(const Vector3& rayOrigin, const Vector3& rayDirection) override;
    UIElement* FindFocusable() override;
    bool IsPickable() const override { return false; }
    // Resolves the bar ids; an element that is not a scroll bar is not taken.
    void AttachToScreen(UIScreen* screen) override;
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void Update(float dt, float aspect, float safeZone, float& depthCounter) override;
    bool IsUpdateSettled() const override { return false; }
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;
    int32_t CountElements() const override;

protected:
    void ApplyButtonGlyphs(ButtonGlyphs glyphs) override;

private:
    void FlushRemoved(RenderBuffer& buffer);

    float m_scrollX = 0.0f;
    float m_scrollY = 0.0f;
    float m_contentWidth = 0.0f;
    float m_contentHeight = 0.0f;
    bool m_clip = false;
    ObjectId m_scissorBegin;
    ObjectId m_scissorEnd;
    std::vector<Item> m_items;
    int32_t m_horizontalBarId = -1;
    int32_t m_verticalBarId = -1;
    ScrollBar* m_horizontalBar = nullptr;
    ScrollBar* m_verticalBar = nullptr;
    std::vector<std::unique_ptr<UIElement>> m_pendingRemoval;
};
