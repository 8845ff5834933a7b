#pragma once
// The scrolling grid of the store, achievement and progress-reset screens
// ("TouchItemList1"). Its owner fills the cells with copies of a template
// (one element and one integer value per cell); the list scrolls them with
// inertia, snaps to cells, tracks a selected cell, clips its contents to its
// rectangle and keeps up to two scroll bars in step. The mouse hovers to
// select, clicks to activate and scrolls with the wheel; a finger drags,
// flings and taps.
//
// Events (sender the list, no input copy): ItemFocused (column, row),
// ItemActivated (column, row), ItemPressed (column, row, touch id; 0 for the
// mouse).
//
// Record: columns, rows (int32), cell width and height (floats); from
// version 28 damping, snap speed, snap gain; from 32 the clip flag; from 33
// snap-to-cells; from 36 release-on-leave; from 37 the horizontal and
// vertical bar ids. Negative sizes or more than kMaxCells cells refuse the
// record; a cell size of 0 or less (or not a number) takes 100.
//
// The list owns the elements placed in it and its highlight; elements it
// drops while they are drawn are removed at the next render sync. Taps are
// timed with the core timer. Main thread only.
#include <memory>
#include <vector>

#include "core/Timer.h"
#include "ui/elements/UIElement.h"

class ScrollBar;

class TouchItemList : public UIElement
{
public:
    static constexpr int32_t kMaxCells = 4096;
    static constexpr float kDefaultCellSize = 100.0f;
    // A tap lasts this long at least and at most (seconds).
    static constexpr float kMinTapTime = 0.01f;
    static constexpr float kMaxTapTime = 0.25f;
    // A drag faster than this (squared UI units per step) is no tap.
    static constexpr float kTapSpeedSquared = 100.0f;
    // Snapping keeps this much of a neighbouring inner cell in view.
    static constexpr float kSnapMargin = 40.0f;
    static constexpr float kWheelStep = 10.0f;
    static constexpr float kHighlightRate = 20.0f;

    struct Cell
    {
        std::unique_ptr<UIElement> element;
        int32_t value = 0;
    };

    TouchItemList() : UIElement(UIElementType::TouchItemList) {}
    ~TouchItemList() override;

    // A new size clears the list and makes columns x rows empty cells; an
    // unchanged size does nothing. Negative sizes or more than kMaxCells
    // cells are refused (false) and change nothing.
    bool SetGridSize(int32_t columns, int32_t rows);
    // The cell takes the element (null just clears the cell's element) and
    // the value; the list becomes the element's layout parent. A cell outside
    // the grid is ignored (the element is dropped).
    void SetItem(int32_t column, int32_t row, std::unique_ptr<UIElement> element, int32_t value);
    // Every element leaves its cell (those drawn are removed at the next
    // render sync); the selection goes back to (0, 0). Scroll and velocity
    // stay.
    void Clear();
    int32_t GetSelectedValue() const;
    // 0 outside the grid.
    int32_t GetValue(int32_t column, int32_t row) const;
    // Clamped into the grid; with scrollToIt, ScrollToSelection.
    void SetSelectedCell(int32_t column, int32_t row, bool scrollToIt);
    // With snapping on, the scroll jumps to the selected cell; the highlight
    // jumps there in any case.
    void ScrollToSelection();
    // One cell forward or back in row-major order; false at the ends.
    bool SelectNext();
    bool SelectPrevious();
    // Takes the element as the highlight that follows the selected cell.
    void SetHighlight(std::unique_ptr<UIElement> element);
    // Takes an element of a screen's tree as the highlight, out of the panel
    // that holds it; false (nothing taken) when its parent is no panel.
    bool TakeHighlight(UIElement* element);
    void SetHighlightVisible(bool visible);
    // The vertical bar, set by the owner instead of by id.
    void SetVerticalBar(ScrollBar* bar)
    {
        NoteOutsideChange();
        m_verticalBar = bar;
    }

    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    float GetCellWidth() const { return m_cellWidth; }
    float GetCellHeight() const { return m_cellHeight; }
    float GetDamping() const { return m_damping; }
    float GetSnapSpeed() const { return m_snapSpeed; }
    float GetSnapGain() const { return m_snapGain; }
    bool SnapsToCells() const { return m_snapToCells; }
    bool IsClipping() const { return m_clip; }
    bool ReleasesOnLeave() const { return m_releaseOnLeave; }
    int32_t GetSelectedColumn() const { return m_selectedColumn; }
    int32_t GetSelectedRow() const { return m_selectedRow; }
    const Vector2& GetScroll() const { return m_scroll; }
    void SetScroll(const Vector2& scroll)
    {
        NoteOutsideChange();
        m_scroll = scroll;
    }
    const Vector2& GetVelocity() const { return m_velocity; }
    int32_t GetTouchId() const { return m_touchId; }
    bool IsSnappingX() const { return m_snappingX; }
    bool IsSnappingY() const { return m_snappingY; }
    const std::vector<Cell>& GetCells() const { return m_cells; }
    UIElement* GetCellElement(int32_t column, int32_t row) const;
    UIElement* GetHighlight() const { return m_highlight.get(); }
    const Vector2& GetHighlightPosition() const { return m_highlightPos; }
    int32_t GetHorizontalBarId() const { return m_horizontalBarId; }
    int32_t GetVerticalBarId() const { return m_verticalBarId; }
    ScrollBar* GetHorizontalBar() const { return m_horizontalBar; }
    ScrollBar* GetVerticalBar() const { return m_verticalBar; }
    size_t GetPendingRemovalCount() const { return m_pendingRemoval.size(); }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    bool IsPickable() const override { return true; }
    void AttachToScreen(UIScreen* screen) override;
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void Update(float dt, float aspect, float safeZone, float& depthCounter) override;
    // Settled once an update with no touch held moved nothing: no scroll,
    // no coasting or snapping, the highlight where it stays.
    bool IsUpdateSettled() const override { return m_updateSettled; }
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

    // Whether a grid of that size is one the list takes.
    static bool IsValidGrid(int32_t columns, int32_t rows);

protected:
    void ApplyButtonGlyphs(ButtonGlyphs glyphs) override;

private:
    bool InGrid(int32_t column, int32_t row) const;
    // The cell under a local point at the current scroll.
    void CellAt(const Vector2& local, int32_t& column, int32_t& row) const;
    void Select(int32_t column, int32_t row);
    void ClampScroll();
    void SnapAxis(float& scroll, float& velocity, float lastDirection, bool& snapping,
                  int32_t& selected, int32_t count, float cellSize, float viewSize) const;
    void TouchDrag(const InputEvent& event, float aspect, std::vector<UIEvent>& pending);
    void EndDrag(std::vector<UIEvent>& pending);
    // Drops an element: drawn ones wait for the next render sync.
    void Drop(std::unique_ptr<UIElement> element);
    void FlushRemoved(RenderBuffer& buffer);

    int32_t m_columns = 1;
    int32_t m_rows = 1;
    float m_cellWidth = kDefaultCellSize;
    float m_cellHeight = kDefaultCellSize;
    float m_damping = 0.85f;
    float m_snapSpeed = 20.0f;
    float m_snapGain = 0.15f;
    int32_t m_touchId = 0;
    Vector2 m_touchPos;
    Vector2 m_previousTouchPos;
    std::vector<Cell> m_cells = std::vector<Cell>(1);
    int32_t m_selectedColumn = 0;
    int32_t m_selectedRow = 0;
    Vector2 m_scroll;
    Vector2 m_velocity;
    Vector2 m_lastDragDirection;
    bool m_snappingX = false;
    bool m_snappingY = false;
    Timer m_touchTimer;
    bool m_tapCandidate = false;
    bool m_snapToCells = true;
    bool m_clip = false;
    bool m_releaseOnLeave = false;
    ObjectId m_clipStartId;
    ObjectId m_clipEndId;
    std::unique_ptr<UIElement> m_highlight;
    bool m_highlightSpawned = false;
    Vector2 m_highlightPos;
    int32_t m_pressedColumn = -1;
    int32_t m_pressedRow = -1;
    int32_t m_horizontalBarId = 0;
    int32_t m_verticalBarId = 0;
    ScrollBar* m_horizontalBar = nullptr;
    ScrollBar* m_verticalBar = nullptr;
    std::vector<std::unique_ptr<UIElement>> m_pendingRemoval;
    bool m_updateSettled = false;
};

// The whole part of a non-negative grid coordinate, -1 for anything else
// (negative, not a number, beyond int32), so that no float reaches an
// integer conversion it cannot take.
int32_t GridIndexOf(float coordinate);
