/*
 * Keeps a column of owned elements and moves them by a scroll offset that a finger drives.
 * HandleInput only records where the finger is and recognises taps; Update turns the movement
 * since the last step into a velocity, adds it to the scroll and places the elements. Items can
 * change when no render buffer is at hand, so m_itemsChanged asks for spawning and
 * m_pendingRemoval holds dropped elements until a call that has the buffer.
 */
#include "ui/widgets/TouchListBox.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"
#include "ui/widgets/TouchItemList.h"

TouchListBox::~TouchListBox() = default;

bool TouchListBox::SetItemCount(int32_t count)
{
    if (count < 0 || count > kMaxItems)
    {
        return false;
    }
    if (count == m_itemCount)
    {
        return true;
    }
    // Clear has to run before the items are destroyed: it moves drawn elements to the pending
    // list, where they live until their render objects are removed.
    Clear();
    m_itemCount = count;
    m_items.clear();
    m_items.resize(static_cast<size_t>(count));
    return true;
}

void TouchListBox::Drop(Item& item)
{
    // A drawn element still has render objects that need a buffer to remove, so it is kept alive
    // for FlushRemoved; one that was never spawned is deleted at once.
    if (item.element && (item.spawned || item.element->IsSpawned()))
    {
        m_pendingRemoval.push_back(std::move(item.element));
    }
    item.element.reset();
    item.spawned = false;
}

void TouchListBox::SetItem(int32_t index, std::unique_ptr<UIElement> element, int32_t value)
{
    if (index < 0 || index >= m_itemCount)
    {
        return;
    }
    Item& item = m_items[static_cast<size_t>(index)];
    Drop(item);
    item.value = value;
    if (element)
    {
        element->SetParent(this);
        element->FollowButtonGlyphs();
    }
    item.element = std::move(element);
    // The new element is spawned by the next UpdateRenderObjects.
    m_itemsChanged = true;
}

void TouchListBox::SetSelectedIndex(int32_t index)
{
    // With no items the upper bound is -1, and the outer max still gives 0. The order of min and
    // max matters for that case.
    m_selectedIndex = std::max(0, std::min(index, m_itemCount - 1));
    // The item's top edge goes to the top of the list; the next Update pulls the scroll back if
    // that lies beyond the end.
    m_scroll = static_cast<float>(m_selectedIndex) * m_itemHeight;
}

int32_t TouchListBox::GetValue(int32_t index) const
{
    if (index < 0 || index >= m_itemCount)
    {
        return 0;
    }
    return m_items[static_cast<size_t>(index)].value;
}

void TouchListBox::Clear()
{
    for (Item& item : m_items)
    {
        Drop(item);
        item.value = 0;
    }
    m_selectedIndex = 0;
}

void TouchListBox::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    for (const Item& item : m_items)
    {
        if (item.element)
        {
            item.element->CollectPreloads(batch, buffer);
        }
    }
}

// The copy gets as many items as this list, but empty and with value 0, since the elements have a
// single owner. Its own owner fills them through SetItem.
std::unique_ptr<UIElement> TouchListBox::CreateCopy() const
{
    auto copy = std::make_unique<TouchListBox>();
    copy->m_itemCount = m_itemCount;
    copy->m_items.clear();
    copy->m_items.resize(m_items.size());
    copy->m_itemHeight = m_itemHeight;
    copy->m_damping = m_damping;
    copy->m_stopSpeed = m_stopSpeed;
    copy->m_gain = m_gain;
    return copy;
}

bool TouchListBox::HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                               std::vector<UIEvent>& pending)
{
    if (!IsEnabled())
    {
        return false;
    }
    // The elements see the event first, and one that consumes it keeps the list from starting or
    // following a drag with it.
    for (const Item& item : m_items)
    {
        if (item.element && item.element->DispatchInput(event, navigation, aspect, pending))
        {
            return true;
        }
    }
    if (event.kind != InputEventType::Touches)
    {
        return false;
    }
    if (m_touchId == 0)
    {
        Vector2 local;
        if (const TouchEntry* touch = FirstNewTouchInside(event, aspect, local))
        {
            m_touchId = touch->id;
            m_touchPos = local;
            m_previousTouchPos = local;
            m_velocity = 0.0f;
            m_tapCandidate = true;
            m_touchTimer.Reset();
        }
        return false;
    }
    if (const TouchEntry* touch = FindTouch(event, m_touchId))
    {
        if (const std::optional<Vector2> local = TouchLocal(*touch, aspect))
        {
            m_touchPos = *local;
        }
        return false;
    }
    // A tracked finger missing from the event counts as lifted. Its last stored position then
    // decides which row was tapped.
    m_touchId = 0;
    const float held = m_touchTimer.Elapsed();
    if (held >= kMinTapTime && held <= kMaxTapTime && m_tapCandidate && m_itemCount > 0)
    {
        m_velocity = 0.0f;
        // With scroll 250, finger at 70 and item height 100 this is 3.2, so row 3. A result of -1
        // or a row past the end is clamped to the nearest item.
        const int32_t under = GridIndexOf((m_scroll + m_touchPos.y) / m_itemHeight);
        m_selectedIndex = std::max(0, std::min(under, m_itemCount - 1));
        pending.emplace_back(UIEventType::ItemActivated, this, m_selectedIndex, 0);
    }
    return false;
}

void TouchListBox::Update(float dt, float aspect, float safeZone, float& depthCounter)
{
    if (m_touchId != 0)
    {
        // Movement is measured between updates, not between events, so the scroll follows the
        // finger exactly. A finger going from 300 to 290 gives 10 and moves the rows up by 10.
        m_velocity = m_previousTouchPos.y - m_touchPos.y;
        if (m_velocity > kTapSpeed)
        {
            m_tapCandidate = false;
        }
        m_previousTouchPos = m_touchPos;
    }
    else
    {
        // Coasting is per update and does not use dt. With damping 0.85 and stop speed 20, a
        // velocity of 24 becomes 20.4, then 17.34, which stops it.
        m_velocity *= m_damping;
        if (std::fabs(m_velocity) < m_stopSpeed)
        {
            m_velocity = 0.0f;
        }
    }
    m_scroll += m_velocity;
    // A scroll that is not a number would pass both limit tests below and stay that way through
    // every later addition.
    if (!std::isfinite(m_scroll))
    {
        m_scroll = 0.0f;
        m_velocity = 0.0f;
    }
    // This is negative when the rows are shorter than the list: three rows of 100 in a height of
    // 500 give -200. The lower limit must therefore be applied last, so that it brings the scroll
    // back to 0.
    const float end = static_cast<float>(m_itemCount) * m_itemHeight - m_layoutHeight;
    if (m_scroll > end)
    {
        m_scroll = end;
        m_velocity = 0.0f;
    }
    if (m_scroll < 0.0f)
    {
        m_scroll = 0.0f;
        m_velocity = 0.0f;
    }
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        if (UIElement* element = m_items[i].element.get())
        {
            element->SetX(0.0f);
            element->SetY(static_cast<float>(i) * m_itemHeight - m_scroll);
            element->UpdateHierarchy(dt, aspect, safeZone, depthCounter);
        }
    }
}

void TouchListBox::SpawnRenderObjects(RenderBuffer& buffer)
{
    for (Item& item : m_items)
    {
        // Items already marked are skipped, so UpdateRenderObjects can call this again after a
        // single item has changed.
        if (item.element && !item.spawned)
        {
            item.spawned = true;
            item.element->SpawnIfVisible(buffer);
        }
    }
    m_itemsChanged = false;
}

void TouchListBox::FlushRemoved(RenderBuffer& buffer)
{
    for (auto& element : m_pendingRemoval)
    {
        element->Despawn(buffer);
    }
    m_pendingRemoval.clear();
}

void TouchListBox::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                       int32_t& priorityCounter)
{
    // New elements are spawned before the loop below syncs them.
    if (m_itemsChanged)
    {
        SpawnRenderObjects(buffer);
    }
    FlushRemoved(buffer);
    for (const Item& item : m_items)
    {
        if (item.element)
        {
            item.element->SyncRenderObjects(buffer, strings, priorityCounter);
        }
    }
}

void TouchListBox::RemoveRenderObjects(RenderBuffer& buffer)
{
    // Forgetting the finger keeps a drag from carrying on when the list is shown again.
    m_touchId = 0;
    for (Item& item : m_items)
    {
        if (item.element)
        {
            item.element->Despawn(buffer);
            // The item count and the values stay, so SetItemCount with the same count does nothing
            // afterwards; the owner has to place elements again with SetItem.
            item.element.reset();
        }
        item.spawned = false;
    }
    FlushRemoved(buffer);
}

bool TouchListBox::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                    const StringPool& /*strings*/, int32_t /*version*/)
{
    const int32_t count = reader.ReadInt32();
    const float itemHeight = reader.ReadSingle();
    // The height divides the tap position in HandleInput, so it must be positive and finite. The
    // first test also turns away a value that is not a number.
    m_itemHeight = itemHeight > 0.0f && std::isfinite(itemHeight) ? itemHeight : kDefaultItemHeight;
    m_damping = reader.ReadSingle();
    m_stopSpeed = reader.ReadSingle();
    m_gain = reader.ReadSingle();
    // The count is checked before it sizes the vector, as a negative one would turn into a huge
    // size.
    if (reader.Failed() || count < 0 || count > kMaxItems)
    {
        return false;
    }
    m_itemCount = count;
    m_items.clear();
    m_items.resize(static_cast<size_t>(count));
    return true;
}

void TouchListBox::ApplyButtonGlyphs(ButtonGlyphs glyphs)
{
    for (const Item& item : m_items)
    {
        if (item.element)
        {
            item.element->PassButtonGlyphs(glyphs);
        }
    }
}
