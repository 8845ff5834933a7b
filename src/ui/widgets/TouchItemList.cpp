/*
 * Keeps elements in a grid of equal cells, stored row by row, that scrolls by drag or wheel,
 * coasts, and can snap to a cell. Input handlers change the touch state, scroll and selection and
 * queue events. Update turns the touch movement into a velocity, adds it to the scroll, limits the
 * result and then places cells, highlight and scroll bars from it. Elements taken out wait in
 * m_pendingRemoval until a render sync or removal despawns them. Setters and input handlers call
 * NoteOutsideChange, while Update itself decides whether the list has settled.
 */
#include "ui/widgets/TouchItemList.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIScreen.h"
#include "ui/widgets/ScrollBar.h"

namespace
{

constexpr int32_t kTouchItemListFirstMouseButton = 0;

// Cell sizes are divisors in CellAt, SnapAxis and EndDrag, so zero, negative and infinite sizes
// must not get through. Not-a-number fails the first comparison and also gets the default.
float CellSizeOrDefault(float size)
{
    return size > 0.0f && std::isfinite(size) ? size : TouchItemList::kDefaultCellSize;
}

// A fraction of the content for a scroll bar; not-a-number counts as 0.
float BarFraction(float value, float content)
{
    // An empty grid has a content of 0: a scroll of 0 gives 0/0, not-a-number, hence 0, and the
    // view's far end gives infinity, which clamps to 1. The bar then spans its full range.
    const float f = value / content;
    if (std::isnan(f))
    {
        return 0.0f;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

// For a count of 5, index 7 becomes 4. A count of 0 yields 0, which is no cell, so callers still
// need a grid check.
int32_t ClampIndex(int32_t index, int32_t count)
{
    return std::max(0, std::min(index, count - 1));
}

// The type tag is what makes the static_cast valid. A missing element and one of another type both
// give null, which the list treats as having no bar.
ScrollBar* TouchItemListAsScrollBar(UIElement* element)
{
    if (element == nullptr || element->GetType() != UIElementType::ScrollBar)
    {
        return nullptr;
    }
    return static_cast<ScrollBar*>(element);
}

// Both tags are cast to Panel, so the class behind the second one must derive from it.
Panel* AsPanel(UIElement* element)
{
    if (element == nullptr || (element->GetType() != UIElementType::Panel &&
                               element->GetType() != UIElementType::SafeZonePanel))
    {
        return nullptr;
    }
    return static_cast<Panel*>(element);
}

} // namespace

// Gives the cell number along one axis, or -1 for a coordinate before the grid, too large or
// not-a-number. The negated comparison catches not-a-number, and the upper bound keeps the cast
// within int32_t. 2.7 gives 2, but -0.3 gives -1 where a plain cast would give cell 0.
int32_t GridIndexOf(float coordinate)
{
    constexpr float kLargest = 1.0e9f;
    if (!(coordinate >= 0.0f) || coordinate >= kLargest)
    {
        return -1;
    }
    return static_cast<int32_t>(coordinate);
}

TouchItemList::~TouchItemList() = default;

// Multiplies in 64 bits, as 65536 by 65536 would not fit in 32. Zero columns or rows are allowed
// and mean an empty grid.
bool TouchItemList::IsValidGrid(int32_t columns, int32_t rows)
{
    return columns >= 0 && rows >= 0 &&
           static_cast<int64_t>(columns) * static_cast<int64_t>(rows) <= kMaxCells;
}

bool TouchItemList::InGrid(int32_t column, int32_t row) const
{
    return column >= 0 && column < m_columns && row >= 0 && row < m_rows;
}

bool TouchItemList::SetGridSize(int32_t columns, int32_t rows)
{
    NoteOutsideChange();
    if (!IsValidGrid(columns, rows))
    {
        return false;
    }
    // Setting the size the grid already has keeps its items, values and selection.
    if (columns == m_columns && rows == m_rows)
    {
        return true;
    }
    // Must come before the cells are thrown away: Clear passes the elements through Drop, so those
    // still drawn live on until they are despawned.
    Clear();
    m_columns = columns;
    m_rows = rows;
    m_cells.clear();
    m_cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    return true;
}

// Takes ownership. An element that is neither visible nor spawned is destroyed on return.
void TouchItemList::Drop(std::unique_ptr<UIElement> element)
{
    if (!element)
    {
        return;
    }
    // One still drawn keeps its render objects until the next sync removes
    // them.
    if (element->IsVisible() || element->IsSpawned())
    {
        m_pendingRemoval.push_back(std::move(element));
    }
}

void TouchItemList::SetItem(int32_t column, int32_t row, std::unique_ptr<UIElement> element,
                            int32_t value)
{
    NoteOutsideChange();
    // Outside the grid nothing changes, and the element passed in is destroyed.
    if (!InGrid(column, row))
    {
        return;
    }
    // Row-major index: with 4 columns, column 1 of row 2 is 2 * 4 + 1 = 9.
    Cell& cell = m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                         static_cast<size_t>(column)];
    Drop(std::move(cell.element));
    cell.value = value;
    // A null element empties the cell, yet the value given with it is kept.
    if (!element)
    {
        return;
    }
    element->SetParent(this);
    element->FollowButtonGlyphs();
    const float x = static_cast<float>(column) * m_cellWidth - m_scroll.x;
    const float y = static_cast<float>(row) * m_cellHeight - m_scroll.y;
    // Strict comparisons: a cell that just touches an edge of the view counts as inside. Update
    // uses the same test.
    const bool outside = x > m_layoutWidth || y > m_layoutHeight || x + m_cellWidth < 0.0f ||
                         y + m_cellHeight < 0.0f;
    if (outside && element->IsVisible())
    {
        // Hidden at once, because visibility is otherwise worked out in Update and a spawn before
        // that would draw the cell.
        element->SetVisible(false);
    }
    cell.element = std::move(element);
}

// Empties the cells and resets the selection to the first one. The grid size, scroll and highlight
// stay.
void TouchItemList::Clear()
{
    NoteOutsideChange();
    for (Cell& cell : m_cells)
    {
        Drop(std::move(cell.element));
        cell.value = 0;
    }
    m_selectedColumn = 0;
    m_selectedRow = 0;
}

// 0 is returned outside the grid and is also the value of a cleared cell, so the result alone does
// not tell them apart.
int32_t TouchItemList::GetValue(int32_t column, int32_t row) const
{
    if (!InGrid(column, row))
    {
        return 0;
    }
    return m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                   static_cast<size_t>(column)]
        .value;
}

UIElement* TouchItemList::GetCellElement(int32_t column, int32_t row) const
{
    if (!InGrid(column, row))
    {
        return nullptr;
    }
    return m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                   static_cast<size_t>(column)]
        .element.get();
}

int32_t TouchItemList::GetSelectedValue() const
{
    return GetValue(m_selectedColumn, m_selectedRow);
}

// Out-of-range indices are pulled in: column 9, row -1 in a grid of 4 by 3 selects column 3, row
// 0. No event is queued.
void TouchItemList::SetSelectedCell(int32_t column, int32_t row, bool scrollToIt)
{
    NoteOutsideChange();
    m_selectedColumn = ClampIndex(column, m_columns);
    m_selectedRow = ClampIndex(row, m_rows);
    if (scrollToIt)
    {
        ScrollToSelection();
    }
}

// The highlight jumps to the selected cell instead of easing there. The scroll follows only when
// snapping is on, and may lie past the end of the content until the next ClampScroll.
void TouchItemList::ScrollToSelection()
{
    NoteOutsideChange();
    const Vector2 cell(static_cast<float>(m_selectedColumn) * m_cellWidth,
                       static_cast<float>(m_selectedRow) * m_cellHeight);
    if (m_snapToCells)
    {
        m_scroll = cell;
    }
    m_highlightPos = cell;
}

// Walks the grid in reading order, empty cells included. With 4 columns, column 3 of row 0 is
// index 3; index 4 is column 0 of row 1. At the last cell it returns false and keeps the
// selection.
bool TouchItemList::SelectNext()
{
    NoteOutsideChange();
    const int64_t index = static_cast<int64_t>(m_selectedRow) * m_columns + m_selectedColumn;
    // The column test also guards the divisions below against zero.
    if (m_columns <= 0 || index + 1 >= static_cast<int64_t>(m_columns) * m_rows)
    {
        return false;
    }
    m_selectedColumn = static_cast<int32_t>((index + 1) % m_columns);
    m_selectedRow = static_cast<int32_t>((index + 1) / m_columns);
    return true;
}

// The reverse walk: with 4 columns, column 0 of row 1 is index 4, and index 3 is column 3 of row
// 0. It returns false at the first cell.
bool TouchItemList::SelectPrevious()
{
    NoteOutsideChange();
    const int64_t index = static_cast<int64_t>(m_selectedRow) * m_columns + m_selectedColumn;
    if (m_columns <= 0 || index <= 0)
    {
        return false;
    }
    m_selectedColumn = static_cast<int32_t>((index - 1) % m_columns);
    m_selectedRow = static_cast<int32_t>((index - 1) / m_columns);
    return true;
}

// Owns the new highlight; null just removes the old one, which may wait in m_pendingRemoval while
// still drawn.
void TouchItemList::SetHighlight(std::unique_ptr<UIElement> element)
{
    NoteOutsideChange();
    Drop(std::move(m_highlight));
    m_highlight = std::move(element);
    if (m_highlight)
    {
        m_highlight->SetParent(this);
        m_highlight->FollowButtonGlyphs();
    }
    // Lets the next SpawnRenderObjects spawn the new element, since the flag may still stand for
    // the old one.
    m_highlightSpawned = false;
}

void TouchItemList::ApplyButtonGlyphs(ButtonGlyphs glyphs)
{
    for (const Cell& cell : m_cells)
    {
        if (cell.element)
        {
            cell.element->PassButtonGlyphs(glyphs);
        }
    }
    if (m_highlight)
    {
        m_highlight->PassButtonGlyphs(glyphs);
    }
}

// Moves an element out of the panel that holds it and makes it the highlight. It fails, with the
// current highlight kept, when the parent is no panel or does not give the child up.
bool TouchItemList::TakeHighlight(UIElement* element)
{
    NoteOutsideChange();
    Panel* holder = element != nullptr ? AsPanel(element->GetParent()) : nullptr;
    if (holder == nullptr)
    {
        return false;
    }
    std::unique_ptr<UIElement> taken = holder->RemoveChild(element);
    if (!taken)
    {
        return false;
    }
    SetHighlight(std::move(taken));
    return true;
}

void TouchItemList::SetHighlightVisible(bool visible)
{
    NoteOutsideChange();
    if (m_highlight)
    {
        m_highlight->SetVisible(visible);
    }
}

// Adds the scroll to turn a point in the view into one in the content: scroll 150 plus local 80
// over a cell width of 100 gives column 2. The results can be -1 or beyond the last cell, so
// callers check InGrid.
void TouchItemList::CellAt(const Vector2& local, int32_t& column, int32_t& row) const
{
    column = GridIndexOf((m_scroll.x + local.x) / m_cellWidth);
    row = GridIndexOf((m_scroll.y + local.y) / m_cellHeight);
}

// Stores the cell unchecked; the callers here have tested it before.
void TouchItemList::Select(int32_t column, int32_t row)
{
    NoteOutsideChange();
    m_selectedColumn = column;
    m_selectedRow = row;
}

void TouchItemList::ClampScroll()
{
    const auto clampAxis = [](float& scroll, float& velocity, float content, float view)
    {
        // Damping or snapping values from a file can run the scroll off to
        // infinity or not-a-number; it starts over instead.
        if (!std::isfinite(scroll))
        {
            scroll = 0.0f;
            velocity = 0.0f;
        }
        // The upper limit comes before the lower one on purpose. Content of 300 in a view of 400
        // has an upper limit of -100, and the second test then brings the scroll back to 0.
        // Stopping the velocity ends the coasting at the edge.
        if (scroll > content - view)
        {
            scroll = content - view;
            velocity = 0.0f;
        }
        if (scroll < 0.0f)
        {
            scroll = 0.0f;
            velocity = 0.0f;
        }
    };
    clampAxis(m_scroll.x, m_velocity.x, static_cast<float>(m_columns) * m_cellWidth, m_layoutWidth);
    clampAxis(m_scroll.y, m_velocity.y, static_cast<float>(m_rows) * m_cellHeight, m_layoutHeight);
}

// Works on one axis in two phases: once the coasting is slow enough it picks a cell, then it sets
// a velocity that brings that cell into view. The pick is written to the list's selection through
// the reference, with no event queued.
void TouchItemList::SnapAxis(float& scroll, float& velocity, float lastDirection, bool& snapping,
                             int32_t& selected, int32_t count, float cellSize, float viewSize) const
{
    if (count <= 0)
    {
        return;
    }
    if (!snapping && std::fabs(velocity) < m_snapSpeed)
    {
        // Coasting slowly: settle on the cell the fling was heading for.
        snapping = true;
        const int32_t under = std::max(GridIndexOf(scroll / cellSize), 0);
        // With cells of 100 and a scroll of 250 the cell under the edge is 2; a last drag
        // direction above 0 picks 3, otherwise 2 stays.
        selected = ClampIndex(under + (lastDirection > 0.0f ? 1 : 0), count);
    }
    if (snapping)
    {
        // The cell's extent in the content, widened by the margin on sides that have a neighbour.
        // The first and last cells get none there, as no scroll exists beyond them.
        const float low =
            static_cast<float>(selected) * cellSize - (selected > 0 ? kSnapMargin : 0.0f);
        const float high = static_cast<float>(selected + 1) * cellSize +
                           (selected < count - 1 ? kSnapMargin : 0.0f);
        // The near edge takes precedence, so a cell larger than the view settles at its start. For
        // the last of 4 cells of 100, a view of 200 at scroll 50 ends at 250, giving a velocity of
        // 150 times the gain. If the cell is fully in view, the damped velocity carries on.
        if (scroll > low)
        {
            velocity = (low - scroll) * m_snapGain;
        }
        else if (high > scroll + viewSize)
        {
            velocity = (high - (scroll + viewSize)) * m_snapGain;
        }
        // Not std::clamp: a file may give a negative snap speed.
        const float limit = 2.0f * m_snapSpeed;
        velocity = std::max(std::min(velocity, limit), -limit);
    }
}

void TouchItemList::Update(float dt, float aspect, float safeZone, float& depthCounter)
{
    // What the update moves, to tell whether it moved anything.
    const auto moving = [this]
    {
        return std::make_tuple(m_scroll.x, m_scroll.y, m_velocity.x, m_velocity.y,
                               m_lastDragDirection.x, m_lastDragDirection.y, m_previousTouchPos.x,
                               m_previousTouchPos.y, m_snappingX, m_snappingY, m_selectedColumn,
                               m_selectedRow, m_tapCandidate, m_highlightPos.x, m_highlightPos.y);
    };
    const auto before = moving();
    if (m_touchId != 0)
    {
        // Previous minus current, so the content follows the finger: a move 10 to the left raises
        // the scroll by 10. This is a distance per update, not per second.
        m_velocity = m_previousTouchPos - m_touchPos;
        // Zero movement leaves the direction alone, so a finger that rests before lifting still
        // tells SnapAxis where the drag was heading.
        if (m_velocity.x != 0.0f)
        {
            m_lastDragDirection.x = m_velocity.x;
        }
        if (m_velocity.y != 0.0f)
        {
            m_lastDragDirection.y = m_velocity.y;
        }
        m_previousTouchPos = m_touchPos;
    }
    else
    {
        // Applied once per update without regard to dt, so the coasting distance depends on the
        // update rate.
        m_velocity = m_velocity * m_damping;
        if (m_snapToCells)
        {
            SnapAxis(m_scroll.x, m_velocity.x, m_lastDragDirection.x, m_snappingX, m_selectedColumn,
                     m_columns, m_cellWidth, m_layoutWidth);
            SnapAxis(m_scroll.y, m_velocity.y, m_lastDragDirection.y, m_snappingY, m_selectedRow,
                     m_rows, m_cellHeight, m_layoutHeight);
        }
    }
    m_scroll = m_scroll + m_velocity;
    ClampScroll();
    // Compares squares to spare a root. One update above the limit rules the tap out until a new
    // touch begins.
    if (m_touchId != 0 && Dot2(m_velocity, m_velocity) > kTapSpeedSquared)
    {
        m_tapCandidate = false;
    }

    for (int32_t row = 0; row < m_rows; ++row)
    {
        for (int32_t column = 0; column < m_columns; ++column)
        {
            UIElement* element = GetCellElement(column, row);
            if (element == nullptr)
            {
                continue;
            }
            const float x = static_cast<float>(column) * m_cellWidth - m_scroll.x;
            const float y = static_cast<float>(row) * m_cellHeight - m_scroll.y;
            const bool visible = !(x > m_layoutWidth || y > m_layoutHeight ||
                                   x + m_cellWidth < 0.0f || y + m_cellHeight < 0.0f);
            element->SetVisible(visible);
            element->SetX(x);
            element->SetY(y);
            // Cells out of view are still placed but not updated, which pauses whatever their own
            // updates drive.
            if (visible)
            {
                element->UpdateHierarchy(dt, aspect, safeZone, depthCounter);
            }
        }
    }

    if (m_highlight)
    {
        const Vector2 target(static_cast<float>(m_selectedColumn) * m_cellWidth,
                             static_cast<float>(m_selectedRow) * m_cellHeight);
        // Covers a share of the remaining distance: if the rate times dt is 0.25 and 100 units
        // remain, it moves 25. The position is kept in content coordinates, so the scroll is
        // subtracted when placing the element.
        m_highlightPos = m_highlightPos + (target - m_highlightPos) * (kHighlightRate * dt);
        m_highlight->SetX(m_highlightPos.x - m_scroll.x);
        m_highlight->SetY(m_highlightPos.y - m_scroll.y);
        m_highlight->UpdateHierarchy(dt, aspect, safeZone, depthCounter);
    }

    const float contentWidth = static_cast<float>(m_columns) * m_cellWidth;
    const float contentHeight = static_cast<float>(m_rows) * m_cellHeight;
    if (m_horizontalBar != nullptr)
    {
        // The two ends of the visible part: scroll 100 with a view of 200 over content of 400
        // gives 0.25 to 0.75.
        m_horizontalBar->SetRange(BarFraction(m_scroll.x, contentWidth),
                                  BarFraction(m_layoutWidth + m_scroll.x, contentWidth));
    }
    if (m_verticalBar != nullptr)
    {
        m_verticalBar->SetRange(BarFraction(m_scroll.y, contentHeight),
                                BarFraction(m_layoutHeight + m_scroll.y, contentHeight));
    }
    // Settled means no finger is down and this update changed none of the values captured at the
    // start.
    m_updateSettled = m_touchId == 0 && moving() == before;
}

// Ends the drag as a tap or as a fling. A tap needs a hold time within both limits and no fast
// movement; a fling keeps its velocity for Update to damp.
void TouchItemList::EndDrag(std::vector<UIEvent>& pending)
{
    NoteOutsideChange();
    m_touchId = 0;
    const float held = m_touchTimer.Elapsed();
    if (held >= kMinTapTime && held <= kMaxTapTime && m_tapCandidate)
    {
        if (m_columns <= 0 || m_rows <= 0)
        {
            return;
        }
        // Unlike a mouse click, a tap beyond the last cell is taken as that cell, and -1 becomes
        // 0.
        const int32_t column = ClampIndex(
            std::max(GridIndexOf((m_scroll.x + m_touchPos.x) / m_cellWidth), 0), m_columns);
        const int32_t row = ClampIndex(
            std::max(GridIndexOf((m_scroll.y + m_touchPos.y) / m_cellHeight), 0), m_rows);
        // A tap on an empty cell selects nothing and queues nothing.
        if (GetCellElement(column, row) != nullptr)
        {
            Select(column, row);
            m_velocity = Vector2();
            // Snapping starts at once, so SnapAxis heads for the tapped cell instead of picking
            // one from the scroll.
            m_snappingX = m_snapToCells;
            m_snappingY = m_snapToCells;
            pending.emplace_back(UIEventType::ItemActivated, this, column, row);
        }
        return;
    }
    // Lets the list coast first; SnapAxis picks a cell when the speed has dropped.
    m_snappingX = false;
    m_snappingY = false;
}

// Follows one finger at a time, with id 0 meaning none. Further touches are ignored until the
// tracked one ends. Update, not this method, turns the stored positions into scrolling.
void TouchItemList::TouchDrag(const InputEvent& event, float aspect, std::vector<UIEvent>& pending)
{
    NoteOutsideChange();
    if (m_touchId == 0)
    {
        Vector2 local;
        const TouchEntry* touch = FirstNewTouchInside(event, aspect, local);
        if (touch == nullptr)
        {
            return;
        }
        m_touchId = touch->id;
        m_touchPos = local;
        // Equal to the current position, so the first update does not see a jump from an earlier
        // drag.
        m_previousTouchPos = local;
        m_lastDragDirection = Vector2();
        m_velocity = Vector2();
        m_tapCandidate = true;
        m_snappingX = false;
        m_snappingY = false;
        m_touchTimer.Reset();
        int32_t column = 0;
        int32_t row = 0;
        CellAt(local, column, row);
        if (InGrid(column, row))
        {
            m_pressedColumn = column;
            m_pressedRow = row;
            pending.emplace_back(UIEventType::ItemPressed, this, column, row, m_touchId);
        }
        else
        {
            // A drag may start beside the cells. The -1 makes GetCellElement return null if the
            // finger later leaves the list.
            m_pressedColumn = -1;
            m_pressedRow = -1;
        }
        return;
    }

    const TouchEntry* touch = FindTouch(event, m_touchId);
    // A tracked id missing from the event means the finger was lifted. EndDrag works with the last
    // stored position.
    if (touch == nullptr)
    {
        EndDrag(pending);
        return;
    }
    const std::optional<Vector2> local = TouchLocal(*touch, aspect);
    const bool inside = local && IsInside(*local);
    // Without release-on-leave the drag goes on outside the rectangle. A touch with no local
    // position keeps the last known point.
    if (inside || !m_releaseOnLeave)
    {
        if (local)
        {
            m_touchPos = *local;
        }
        m_snappingX = false;
        m_snappingY = false;
        return;
    }
    // Left the list with release-on-leave: the pressed cell is taken, or the
    // drag ends as a lifted finger that was no tap.
    if (GetCellElement(m_pressedColumn, m_pressedRow) != nullptr)
    {
        // Selects the pressed cell without queuing an event, and drops the touch without going
        // through EndDrag.
        Select(m_pressedColumn, m_pressedRow);
        m_velocity = Vector2();
        m_snappingX = m_snapToCells;
        m_snappingY = m_snapToCells;
        m_touchId = 0;
        return;
    }
    // Keeps EndDrag from activating a cell when the hold time would fit a tap.
    m_tapCandidate = false;
    EndDrag(pending);
}

bool TouchItemList::HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                                std::vector<UIEvent>& pending)
{
    if (!IsEnabled())
    {
        return false;
    }
    // Cell elements see the event first, and one that consumes it stops the list from scrolling or
    // selecting.
    for (const Cell& cell : m_cells)
    {
        if (cell.element && cell.element->DispatchInput(event, navigation, aspect, pending))
        {
            return true;
        }
    }
    switch (event.kind)
    {
    case InputEventType::Touches:
        TouchDrag(event, aspect, pending);
        return false;
    case InputEventType::MouseMove:
    {
        const std::optional<Vector2> local = PointerLocal(event, aspect);
        if (!local || !IsInside(*local))
        {
            return false;
        }
        int32_t column = 0;
        int32_t row = 0;
        CellAt(*local, column, row);
        // Queues an event on a change of cell, so moving within the selected one stays silent. The
        // move is consumed either way.
        if (InGrid(column, row) && (column != m_selectedColumn || row != m_selectedRow))
        {
            Select(column, row);
            pending.emplace_back(UIEventType::ItemFocused, this, column, row);
        }
        return true;
    }
    case InputEventType::MouseWheel:
        NoteOutsideChange();
        // Stops coasting, which would otherwise add to the wheel step.
        m_velocity = Vector2();
        // The wheel needs an attached bar and prefers the vertical one. The pointer position is
        // not checked, and the event stays open to others.
        if (m_verticalBar != nullptr)
        {
            m_scroll.y -= event.x * kWheelStep;
        }
        else if (m_horizontalBar != nullptr)
        {
            m_scroll.x -= event.x * kWheelStep;
        }
        ClampScroll();
        return false;
    case InputEventType::MouseButtonDown:
    {
        if (event.button != kTouchItemListFirstMouseButton)
        {
            return false;
        }
        const std::optional<Vector2> local = PointerLocal(event, aspect);
        if (!local || !IsInside(*local))
        {
            return false;
        }
        int32_t column = 0;
        int32_t row = 0;
        CellAt(*local, column, row);
        if (!InGrid(column, row))
        {
            return true;
        }
        // A click on the selected cell activates it, one elsewhere just moves the selection. As
        // MouseMove selects the cell under the pointer, a click after hovering activates straight
        // away.
        if (column == m_selectedColumn && row == m_selectedRow)
        {
            pending.emplace_back(UIEventType::ItemActivated, this, column, row);
        }
        else
        {
            Select(column, row);
            pending.emplace_back(UIEventType::ItemFocused, this, column, row);
        }
        // Follows the activation or focus event; the 0 stands where TouchDrag passes the touch id.
        pending.emplace_back(UIEventType::ItemPressed, this, column, row, 0);
        return true;
    }
    default:
        return false;
    }
}

void TouchItemList::AttachToScreen(UIScreen* screen)
{
    NoteOutsideChange();
    if (screen == nullptr)
    {
        return;
    }
    // Looked up by the ids from the record. The list does not own the bars; Update writes their
    // range.
    m_horizontalBar = TouchItemListAsScrollBar(screen->FindById(m_horizontalBarId));
    m_verticalBar = TouchItemListAsScrollBar(screen->FindById(m_verticalBarId));
}

// Copies the layout and settings but leaves the cells empty: elements, values, highlight,
// selection and scroll are not carried over. Both lists point at the same bars until the copy is
// attached to a screen.
std::unique_ptr<UIElement> TouchItemList::CreateCopy() const
{
    auto copy = std::make_unique<TouchItemList>();
    copy->m_columns = m_columns;
    copy->m_rows = m_rows;
    copy->m_cells.clear();
    copy->m_cells.resize(m_cells.size());
    copy->m_cellWidth = m_cellWidth;
    copy->m_cellHeight = m_cellHeight;
    copy->m_damping = m_damping;
    copy->m_snapSpeed = m_snapSpeed;
    copy->m_snapGain = m_snapGain;
    copy->m_snapToCells = m_snapToCells;
    copy->m_clip = m_clip;
    copy->m_releaseOnLeave = m_releaseOnLeave;
    copy->m_horizontalBarId = m_horizontalBarId;
    copy->m_verticalBarId = m_verticalBarId;
    copy->m_horizontalBar = m_horizontalBar;
    copy->m_verticalBar = m_verticalBar;
    return copy;
}

void TouchItemList::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    for (const Cell& cell : m_cells)
    {
        if (cell.element)
        {
            cell.element->CollectPreloads(batch, buffer);
        }
    }
}

// The id checks and the highlight flag let this run again without pushing a second pair of
// scissors or a second highlight.
void TouchItemList::SpawnRenderObjects(RenderBuffer& buffer)
{
    for (const Cell& cell : m_cells)
    {
        if (cell.element)
        {
            cell.element->SpawnIfVisible(buffer);
        }
    }
    if (m_clip && !m_clipStartId.IsValid())
    {
        m_clipStartId =
            buffer.PushSpawnScissorMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight, true);
    }
    if (m_highlight && !m_highlightSpawned)
    {
        m_highlight->SpawnIfVisible(buffer);
        // Set even if the highlight is hidden and did not spawn, because UpdateRenderObjects syncs
        // it only with this flag.
        m_highlightSpawned = true;
    }
    if (m_clip && !m_clipEndId.IsValid())
    {
        m_clipEndId =
            buffer.PushSpawnScissorMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight, false);
    }
}

void TouchItemList::FlushRemoved(RenderBuffer& buffer)
{
    for (auto& element : m_pendingRemoval)
    {
        // Despawning has to precede the clear, which destroys the elements.
        element->Despawn(buffer);
    }
    m_pendingRemoval.clear();
}

// The order of the steps sets the priorities: the opening scissor comes before the cells and
// highlight, the closing one after. From a counter of 10 the opening one gets 11; if the contents
// use 12 to 20, the closing one gets 21. Reordering would let items fall outside the clipped
// range.
void TouchItemList::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                        int32_t& priorityCounter)
{
    if (m_clipStartId.IsValid())
    {
        buffer.PushUpdateScissorMessage(m_clipStartId, GetWorldMatrix(), m_layoutWidth,
                                        m_layoutHeight);
        buffer.PushUpdatePriorityMessage(m_clipStartId, ++priorityCounter);
    }
    FlushRemoved(buffer);
    for (const Cell& cell : m_cells)
    {
        if (cell.element)
        {
            cell.element->SyncRenderObjects(buffer, strings, priorityCounter);
        }
    }
    if (m_highlight && m_highlightSpawned)
    {
        m_highlight->SyncRenderObjects(buffer, strings, priorityCounter);
    }
    if (m_clipEndId.IsValid())
    {
        buffer.PushUpdatePriorityMessage(m_clipEndId, ++priorityCounter);
    }
}

void TouchItemList::RemoveRenderObjects(RenderBuffer& buffer)
{
    // Abandons a running drag without a tap or an event.
    m_touchId = 0;
    for (const Cell& cell : m_cells)
    {
        if (cell.element)
        {
            cell.element->Despawn(buffer);
        }
    }
    if (m_clipStartId.IsValid())
    {
        buffer.PushRemoveScissorMessage(m_clipStartId);
        m_clipStartId = ObjectId();
    }
    if (m_clipEndId.IsValid())
    {
        buffer.PushRemoveScissorMessage(m_clipEndId);
        m_clipEndId = ObjectId();
    }
    if (m_highlight)
    {
        m_highlight->Despawn(buffer);
    }
    // Together with the cleared scissor ids this allows a later spawn to start afresh.
    m_highlightSpawned = false;
    // Elements waiting for the next sync are despawned here as well, so they do not outlive the
    // list on screen.
    FlushRemoved(buffer);
}

bool TouchItemList::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                     const StringPool& /*strings*/, int32_t version)
{
    NoteOutsideChange();
    const int32_t columns = reader.ReadInt32();
    const int32_t rows = reader.ReadInt32();
    m_cellWidth = CellSizeOrDefault(reader.ReadSingle());
    m_cellHeight = CellSizeOrDefault(reader.ReadSingle());
    // Fields are read in file order, and a field newer than the file's version keeps its current
    // value. Changing a version test shifts the reads that follow.
    if (version >= 28)
    {
        m_damping = reader.ReadSingle();
        m_snapSpeed = reader.ReadSingle();
        m_snapGain = reader.ReadSingle();
    }
    if (version >= 32)
    {
        m_clip = reader.ReadBoolean();
    }
    if (version >= 33)
    {
        m_snapToCells = reader.ReadBoolean();
    }
    if (version >= 36)
    {
        m_releaseOnLeave = reader.ReadBoolean();
    }
    if (version >= 37)
    {
        m_horizontalBarId = reader.ReadInt32();
        m_verticalBarId = reader.ReadInt32();
    }
    // Tested before the cells are allocated, so a bad count cannot ask for more than kMaxCells. On
    // failure the grid is unchanged, though the cell sizes and settings above are already stored.
    if (reader.Failed() || !IsValidGrid(columns, rows))
    {
        return false;
    }
    m_columns = columns;
    m_rows = rows;
    m_cells.clear();
    m_cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    return true;
}
