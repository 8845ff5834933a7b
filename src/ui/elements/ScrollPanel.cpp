/*
 * Keeps a list of owned elements and shows the part of it that fits a window. Update measures the
 * content, moves the scroll to the focus, places each item relative to that scroll and sets the
 * bars' ranges; UpdateRenderObjects then syncs the items between the two ends of a scissor region.
 * Clear only parks elements in a removal list, because despawning them needs a RenderBuffer; the
 * next UpdateRenderObjects or RemoveRenderObjects empties that list. The bar ids must be loaded
 * before AttachToScreen, which looks the bars up by them.
 */
#include "ui/elements/ScrollPanel.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"
#include "ui/elements/UIScreen.h"
#include "ui/widgets/ScrollBar.h"

namespace
{

// A fraction of the content; not-a-number counts as 0.
float Fraction(float value, float content)
{
    // With no content the near end of a bar is 0 / 0, not-a-number, which becomes 0, while the far
    // end is the window size / 0, infinite, which clamps to 1: an empty panel fills its bar.
    const float f = value / content;
    if (std::isnan(f))
    {
        return 0.0f;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

// The type tag is tested before the downcast. An id that found nothing and an id of another kind
// of element both give null, and Update then skips that bar.
ScrollBar* AsScrollBar(UIElement* element)
{
    if (element == nullptr || element->GetType() != UIElementType::ScrollBar)
    {
        return nullptr;
    }
    return static_cast<ScrollBar*>(element);
}

} // namespace

ScrollPanel::~ScrollPanel() = default;

void ScrollPanel::AddItem(const Vector2& position, std::unique_ptr<UIElement> element)
{
    // Keeps null out of m_items, as most methods here dereference an item's element without a
    // test.
    if (!element)
    {
        return;
    }
    // Both anchors count from the start, so the offsets that Update writes are distances from the
    // panel's left and top.
    element->SetHorizontalMode(UIAnchor::FromStart);
    element->SetVerticalMode(UIAnchor::FromStart);
    element->SetX(position.x);
    element->SetY(position.y);
    element->SetParent(this);
    element->FollowButtonGlyphs();
    // The unscrolled position is stored beside the element because Update overwrites the element's
    // own X and Y with the scrolled one.
    m_items.push_back(Item{std::move(element), position.x, position.y});
}

void ScrollPanel::ApplyButtonGlyphs(ButtonGlyphs glyphs)
{
    for (const Item& item : m_items)
    {
        if (item.element)
        {
            item.element->PassButtonGlyphs(glyphs);
        }
    }
}

void ScrollPanel::Clear()
{
    for (Item& item : m_items)
    {
        // The elements must outlive this call: their render objects still exist and can only be
        // despawned once a buffer is at hand. Moving them out leaves null pointers in m_items,
        // hence the clear right after the loop.
        m_pendingRemoval.push_back(std::move(item.element));
    }
    m_items.clear();
    m_scrollX = 0.0f;
    m_scrollY = 0.0f;
}

// Despawns before deleting, since the element itself issues the messages that remove its render
// objects.
void ScrollPanel::FlushRemoved(RenderBuffer& buffer)
{
    for (auto& element : m_pendingRemoval)
    {
        element->Despawn(buffer);
    }
    m_pendingRemoval.clear();
}

void ScrollPanel::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    for (const Item& item : m_items)
    {
        item.element->CollectPreloads(batch, buffer);
    }
}

UIElement* ScrollPanel::FindById(int32_t id)
{
    // The qualified call tests the panel itself with the base class's search; an unqualified one
    // would call this override again without end.
    if (UIElement* self = UIElement::FindById(id))
    {
        return self;
    }
    for (const Item& item : m_items)
    {
        if (UIElement* found = item.element->FindById(id))
        {
            return found;
        }
    }
    return nullptr;
}

UIElement* ScrollPanel::FindFocused()
{
    if (UIElement* self = UIElement::FindFocused())
    {
        return self;
    }
    // Items are searched in the order they were added, and the search stops at the first focused
    // element.
    for (const Item& item : m_items)
    {
        if (UIElement* found = item.element->FindFocused())
        {
            return found;
        }
    }
    return nullptr;
}

int32_t ScrollPanel::GetMaxId(int32_t current) const
{
    // The running maximum is handed from item to item, so the result covers the passed value, the
    // panel and its items.
    int32_t result = UIElement::GetMaxId(current);
    for (const Item& item : m_items)
    {
        result = item.element->GetMaxId(result);
    }
    return result;
}

UIElement* ScrollPanel::HitTest(const Vector3& rayOrigin, const Vector3& rayDirection)
{
    if (!IsVisible())
    {
        return nullptr;
    }
    // Where items overlap, the one added first takes the hit.
    for (const Item& item : m_items)
    {
        if (UIElement* hit = item.element->HitTest(rayOrigin, rayDirection))
        {
            return hit;
        }
    }
    return nullptr;
}

UIElement* ScrollPanel::FindFocusable()
{
    for (const Item& item : m_items)
    {
        if (UIElement* found = item.element->FindFocusable())
        {
            return found;
        }
    }
    return nullptr;
}

void ScrollPanel::AttachToScreen(UIScreen* screen)
{
    if (screen == nullptr)
    {
        return;
    }
    // The panel only borrows the bars. A lookup that fails stores null, replacing any bar held
    // before, whereas a null screen leaves both pointers as they were.
    m_horizontalBar = AsScrollBar(screen->FindById(m_horizontalBarId));
    m_verticalBar = AsScrollBar(screen->FindById(m_verticalBarId));
}

std::unique_ptr<UIElement> ScrollPanel::CreateCopy() const
{
    // The items are not cloned, so the copy starts empty with its scroll at 0. It refers to the
    // same bars until AttachToScreen resolves the ids again.
    auto copy = std::make_unique<ScrollPanel>();
    copy->m_clip = m_clip;
    copy->m_horizontalBarId = m_horizontalBarId;
    copy->m_verticalBarId = m_verticalBarId;
    copy->m_horizontalBar = m_horizontalBar;
    copy->m_verticalBar = m_verticalBar;
    return copy;
}

void ScrollPanel::SpawnRenderObjects(RenderBuffer& buffer)
{
    if (!m_clip)
    {
        return;
    }
    // The validity tests let this run again without spawning a second scissor object for an id
    // that is still held.
    if (!m_scissorBegin.IsValid())
    {
        m_scissorBegin =
            buffer.PushSpawnScissorMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight, true);
    }
    if (!m_scissorEnd.IsValid())
    {
        m_scissorEnd =
            buffer.PushSpawnScissorMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight, false);
    }
}

// Works in a fixed order: measure and find the focus, correct the scroll, place the items, then
// set the bars. Each step uses the values of the one before it.
void ScrollPanel::Update(float dt, float aspect, float safeZone, float& depthCounter)
{
    const float windowWidth = m_layoutWidth;
    const float windowHeight = m_layoutHeight;

    // The items' sizes are those of their previous layout.
    m_contentWidth = 0.0f;
    m_contentHeight = 0.0f;
    float focusX = 0.0f;
    float focusY = 0.0f;
    float focusWidth = 0.0f;
    float focusHeight = 0.0f;
    for (const Item& item : m_items)
    {
        // The content reaches as far as the furthest right and bottom edges: items at y 0 and 60,
        // each 50 high, give a height of 110.
        m_contentWidth = std::max(m_contentWidth, item.x + item.element->GetLayoutWidth());
        m_contentHeight = std::max(m_contentHeight, item.y + item.element->GetLayoutHeight());
        // Covers focus held anywhere inside the item, and the scroll then follows the whole item.
        // If several report focus, the last one decides.
        if (item.element->FindFocused() != nullptr)
        {
            focusX = item.x;
            focusY = item.y;
            focusWidth = item.element->GetWidth();
            focusHeight = item.element->GetHeight();
        }
    }

    // Follow the focus; without one this returns to the start.
    if (focusX + focusWidth > windowWidth + m_scrollX)
    {
        // Scrolls just far enough to show the item's far edge: a window 100 wide and an item at
        // 150 with width 40 give 90.
        m_scrollX = focusX + focusWidth - windowWidth;
    }
    if (focusY + focusHeight > windowHeight + m_scrollY)
    {
        m_scrollY = focusY + focusHeight - windowHeight;
    }
    // Tested after the far edge, so an item larger than the window shows its start: at 50 with
    // width 200 in a window of 100, the scroll first becomes 150 and then 50.
    if (m_scrollX > focusX)
    {
        m_scrollX = focusX;
    }
    if (m_scrollY > focusY)
    {
        m_scrollY = focusY;
    }
    // Leaves no gap behind the last item. Content smaller than the window makes the scroll
    // negative here, which the next test raises to 0, so the order of the two matters.
    if (windowWidth + m_scrollX > m_contentWidth)
    {
        m_scrollX = m_contentWidth - windowWidth;
    }
    if (m_scrollX < 0.0f)
    {
        m_scrollX = 0.0f;
    }
    if (windowHeight + m_scrollY > m_contentHeight)
    {
        m_scrollY = m_contentHeight - windowHeight;
    }
    if (m_scrollY < 0.0f)
    {
        m_scrollY = 0.0f;
    }

    for (Item& item : m_items)
    {
        UIElement& element = *item.element;
        const float x = item.x - m_scrollX;
        const float y = item.y - m_scrollY;
        // Set before UpdateHierarchy, so that the item is laid out at its scrolled position in
        // this same update.
        element.SetX(x);
        element.SetY(y);
        const float width = element.GetWidth();
        const float height = element.GetHeight();
        element.UpdateHierarchy(dt, aspect, safeZone, depthCounter);
        // Visibility is rewritten on every update from the item's rectangle, so a flag that game
        // code sets on an item itself does not last.
        element.SetVisible(x <= windowWidth && y < windowHeight && x + width >= 0.0f &&
                           y + height >= 0.0f);
    }

    if (m_horizontalBar != nullptr)
    {
        // The range is the visible part of the content: scroll 50, window 100 and content 200 give
        // 0.25 to 0.75.
        m_horizontalBar->SetRange(Fraction(m_scrollX, m_contentWidth),
                                  Fraction(m_scrollX + windowWidth, m_contentWidth));
    }
    if (m_verticalBar != nullptr)
    {
        m_verticalBar->SetRange(Fraction(m_scrollY, m_contentHeight),
                                Fraction(m_scrollY + windowHeight, m_contentHeight));
    }
}

void ScrollPanel::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                      int32_t& priorityCounter)
{
    // Priorities are handed out in call order: the scissor's begin takes the next number, the
    // items continue from there, and the end takes the last. Changing the order would put items
    // outside the clipped span.
    if (m_scissorBegin.IsValid())
    {
        buffer.PushUpdateScissorMessage(m_scissorBegin, GetWorldMatrix(), m_layoutWidth,
                                        m_layoutHeight);
        buffer.PushUpdatePriorityMessage(m_scissorBegin, ++priorityCounter);
    }
    // Runs before the items sync, so cleared elements are gone in the same pass that draws their
    // replacements.
    FlushRemoved(buffer);
    for (const Item& item : m_items)
    {
        item.element->SyncRenderObjects(buffer, strings, priorityCounter);
    }
    if (m_scissorEnd.IsValid())
    {
        buffer.PushUpdatePriorityMessage(m_scissorEnd, ++priorityCounter);
    }
}

void ScrollPanel::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_scissorBegin.IsValid())
    {
        buffer.PushRemoveScissorMessage(m_scissorBegin);
        // Resetting the id keeps a second call from removing the object twice and lets
        // SpawnRenderObjects create a new one.
        m_scissorBegin = ObjectId();
    }
    if (m_scissorEnd.IsValid())
    {
        buffer.PushRemoveScissorMessage(m_scissorEnd);
        m_scissorEnd = ObjectId();
    }
    Clear();
    FlushRemoved(buffer);
}

bool ScrollPanel::HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                              std::vector<UIEvent>& pending)
{
    if (!IsEnabled())
    {
        return false;
    }
    // The first item that handles the event ends the search, so later items do not see it.
    for (const Item& item : m_items)
    {
        if (item.element->DispatchInput(event, navigation, aspect, pending))
        {
            return true;
        }
    }
    return false;
}

bool ScrollPanel::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                   const StringPool& /*strings*/, int32_t /*version*/)
{
    // The read order is the record's layout and must not change.
    m_clip = reader.ReadBoolean();
    m_horizontalBarId = reader.ReadInt32();
    m_verticalBarId = reader.ReadInt32();
    return !reader.Failed();
}

int32_t ScrollPanel::CountElements() const
{
    // Starts at 1 for the panel itself.
    int32_t count = 1;
    for (const Item& item : m_items)
    {
        count += item.element->CountElements();
    }
    return count;
}
