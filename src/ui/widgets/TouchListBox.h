#pragma once
// A one-column list that scrolls vertically with a finger and raises
// ItemActivated (index, 0) on a tap, whether or not the tapped row holds an
// element. Rows are itemHeight apart and never culled.
//
// Record (no version test): the item count (int32); the item height,
// damping, stop speed and a gain (floats; the gain is kept and copied only).
// A negative count or more than kMaxItems refuses the record; an item height
// of 0 or less (or not a number) takes 100.
//
// The list box owns the elements placed in it; hiding it deletes them.
// Taps are timed with the core timer. Main thread only.
#include <memory>
#include <vector>

#include "core/Timer.h"
#include "ui/elements/UIElement.h"

class TouchListBox : public UIElement
{
public:
    static constexpr int32_t kMaxItems = 4096;
    static constexpr float kDefaultItemHeight = 100.0f;
    static constexpr float kMinTapTime = 0.01f;
    static constexpr float kMaxTapTime = 0.25f;
    // A finger moving up faster than this (UI units per step) is no tap.
    static constexpr float kTapSpeed = 5.0f;

    struct Item
    {
        bool spawned = false;
        std::unique_ptr<UIElement> element;
        int32_t value = 0;
    };

    TouchListBox() : UIElement(UIElementType::TouchListBox) {}
    ~TouchListBox() override;

    // A new count clears the list and makes that many empty items; an
    // unchanged one does nothing. A negative count or more than kMaxItems is
    // refused (false).
    bool SetItemCount(int32_t count);
    // The item takes the element (the list box becomes its layout parent)
    // and the value. An index outside the items is ignored.
    void SetItem(int32_t index, std::unique_ptr<UIElement> element, int32_t value);
    // Clamped to the items; the scroll moves to the item.
    void SetSelectedIndex(int32_t index);
    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    // 0 outside the items.
    int32_t GetValue(int32_t index) const;
    int32_t GetSelectedValue() const { return GetValue(m_selectedIndex); }
    // Every element leaves (drawn ones at the next render sync); the
    // selection goes back to 0.
    void Clear();

    int32_t GetItemCount() const { return m_itemCount; }
    float GetItemHeight() const { return m_itemHeight; }
    float GetScroll() const { return m_scroll; }
    float GetVelocity() const { return m_velocity; }
    int32_t GetTouchId() const { return m_touchId; }
    const std::vector<Item>& GetItems() const { return m_items; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    bool IsPickable() const override { return true; }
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

protected:
    void ApplyButtonGlyphs(ButtonGlyphs glyphs) override;

private:
    void Drop(Item& item);
    void FlushRemoved(RenderBuffer& buffer);

    int32_t m_itemCount = 1;
    float m_itemHeight = kDefaultItemHeight;
    float m_damping = 0.85f;
    float m_stopSpeed = 20.0f;
    float m_gain = 0.15f;
    int32_t m_touchId = 0;
    Vector2 m_touchPos;
    Vector2 m_previousTouchPos;
    std::vector<Item> m_items = std::vector<Item>(1);
    bool m_itemsChanged = false;
    int32_t m_selectedIndex = 0;
    float m_scroll = 0.0f;
    float m_velocity = 0.0f;
    Timer m_touchTimer;
    bool m_tapCandidate = false;
    std::vector<std::unique_ptr<UIElement>> m_pendingRemoval;
};
