/*
 * Holds a list of owned child elements and passes tree operations down to them, mostly by a plain
 * depth-first walk in list order. Searches test the panel itself first and stop at the first
 * match. Drawing works in phases: spawning creates a pair of scissor objects around the children
 * when clipping is on, each sync hands out rising priorities through a shared counter, and removal
 * clears the ids so that a later spawn starts afresh. A global generation counter, shared by all
 * panels, moves on with each child added or removed.
 */
#include "ui/elements/Panel.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"
#include "ui/elements/UIElementFactory.h"

namespace
{

// Main thread only, as every UI tree is.
uint64_t g_panelTreeGeneration = 0;

} // namespace

Panel::~Panel() = default;

uint64_t Panel::GetTreeGeneration()
{
    return g_panelTreeGeneration;
}

void Panel::AddChild(std::unique_ptr<UIElement> element)
{
    if (!element)
    {
        return;
    }
    // The parent link is made first, so FollowButtonGlyphs already runs on an element that belongs
    // to this panel.
    element->SetParent(this);
    element->FollowButtonGlyphs();
    m_children.push_back(std::move(element));
    ++g_panelTreeGeneration;
}

void Panel::ApplyButtonGlyphs(ButtonGlyphs glyphs)
{
    for (const auto& child : m_children)
    {
        child->PassButtonGlyphs(glyphs);
    }
}

std::unique_ptr<UIElement> Panel::RemoveChild(UIElement* element)
{
    if (element == nullptr)
    {
        return nullptr;
    }
    element->SetParent(nullptr);
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
    {
        if (it->get() == element)
        {
            // Ownership is taken out of the slot before the erase, which would otherwise destroy
            // the element that the caller is to receive.
            std::unique_ptr<UIElement> removed = std::move(*it);
            m_children.erase(it);
            ++g_panelTreeGeneration;
            return removed;
        }
    }
    return nullptr;
}

void Panel::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    for (const auto& child : m_children)
    {
        child->CollectPreloads(batch, buffer);
    }
}

UIElement* Panel::FindByNameHash(uint32_t hash)
{
    // With duplicate hashes the panel itself wins, then the earliest child's subtree.
    if (UIElement* self = UIElement::FindByNameHash(hash))
    {
        return self;
    }
    for (const auto& child : m_children)
    {
        if (UIElement* found = child->FindByNameHash(hash))
        {
            return found;
        }
    }
    return nullptr;
}

UIElement* Panel::FindById(int32_t id)
{
    if (UIElement* self = UIElement::FindById(id))
    {
        return self;
    }
    for (const auto& child : m_children)
    {
        if (UIElement* found = child->FindById(id))
        {
            return found;
        }
    }
    return nullptr;
}

UIElement* Panel::FindFocused()
{
    if (UIElement* self = UIElement::FindFocused())
    {
        return self;
    }
    for (const auto& child : m_children)
    {
        if (UIElement* found = child->FindFocused())
        {
            return found;
        }
    }
    return nullptr;
}

int32_t Panel::GetMaxId(int32_t current) const
{
    int32_t result = UIElement::GetMaxId(current);
    for (const auto& child : m_children)
    {
        // The running maximum is threaded through the children, so each subtree can only keep or
        // raise it.
        result = child->GetMaxId(result);
    }
    return result;
}

UIElement* Panel::HitTest(const Vector3& rayOrigin, const Vector3& rayDirection)
{
    if (!IsVisible())
    {
        return nullptr;
    }
    for (const auto& child : m_children)
    {
        // The earliest child in the list that reports a hit wins, the same order in which
        // HandleInput offers input.
        if (UIElement* hit = child->HitTest(rayOrigin, rayDirection))
        {
            return hit;
        }
    }
    return nullptr;
}

bool Panel::Contains(const UIElement* element) const
{
    if (UIElement::Contains(element))
    {
        return true;
    }
    return std::any_of(m_children.begin(), m_children.end(),
                       [element](const auto& child) { return child->Contains(element); });
}

void Panel::PlayAnimation(UIAnimationSet set, bool recursive)
{
    UIElement::PlayAnimation(set, recursive);
    // Only starting an animation can be limited to the panel itself; StopAnimations and
    // ReverseAnimation go down the tree regardless.
    if (recursive)
    {
        for (const auto& child : m_children)
        {
            child->PlayAnimation(set, recursive);
        }
    }
}

void Panel::StopAnimations()
{
    UIElement::StopAnimations();
    for (const auto& child : m_children)
    {
        child->StopAnimations();
    }
}

void Panel::ReverseAnimation()
{
    UIElement::ReverseAnimation();
    for (const auto& child : m_children)
    {
        child->ReverseAnimation();
    }
}

bool Panel::IsAnimating() const
{
    if (UIElement::IsAnimating())
    {
        return true;
    }
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const auto& child) { return child->IsAnimating(); });
}

UIElement* Panel::FindFocusable()
{
    // The panel never offers itself, only the first focusable element found beneath it.
    for (const auto& child : m_children)
    {
        if (UIElement* found = child->FindFocusable())
        {
            return found;
        }
    }
    return nullptr;
}

void Panel::SetSoundStrength(float strength)
{
    for (const auto& child : m_children)
    {
        child->SetSoundStrength(strength);
    }
}

void Panel::AttachToScreen(UIScreen* screen)
{
    for (const auto& child : m_children)
    {
        child->AttachToScreen(screen);
    }
}

void Panel::CopyPanelInto(Panel& copy) const
{
    for (const auto& child : m_children)
    {
        // Going through AddChild gives each clone the new panel as its parent and moves the tree
        // generation on. The scissor ids are not copied, so the copy does not share this panel's
        // render objects.
        copy.AddChild(child->Clone());
    }
    copy.m_clip = m_clip;
}

std::unique_ptr<UIElement> Panel::CreateCopy() const
{
    auto copy = std::make_unique<Panel>();
    CopyPanelInto(*copy);
    return copy;
}

void Panel::SpawnRenderObjects(RenderBuffer& buffer)
{
    // The id checks let this run again on a spawned panel without making a second pair, which
    // UpdateRenderObjects relies on when clipping is switched on late.
    if (m_clip && !m_scissorBegin.IsValid())
    {
        m_scissorBegin =
            buffer.PushSpawnScissorMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight, true);
    }
    for (const auto& child : m_children)
    {
        child->SpawnIfVisible(buffer);
    }
    if (m_clip && !m_scissorEnd.IsValid())
    {
        m_scissorEnd =
            buffer.PushSpawnScissorMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight, false);
    }
}

void Panel::Update(float dt, float aspect, float safeZone, float& depthCounter)
{
    for (const auto& child : m_children)
    {
        child->UpdateHierarchy(dt, aspect, safeZone, depthCounter);
    }
}

void Panel::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                int32_t& priorityCounter)
{
    // Clipping switched on after the panel was spawned.
    if (m_clip && !m_scissorBegin.IsValid())
    {
        SpawnRenderObjects(buffer);
    }
    if (m_scissorBegin.IsValid())
    {
        buffer.PushUpdateScissorMessage(m_scissorBegin, GetWorldMatrix(), m_layoutWidth,
                                        m_layoutHeight);
        // Priorities rise in drawing order, so the children must be synced between the two
        // scissors. With the counter at 10 on entry, the begin scissor takes 11, two children that
        // use one number each take 12 and 13, and the end scissor takes 14. Without that order,
        // children could fall outside the clipped range.
        buffer.PushUpdatePriorityMessage(m_scissorBegin, ++priorityCounter);
    }
    for (const auto& child : m_children)
    {
        child->SyncRenderObjects(buffer, strings, priorityCounter);
    }
    if (m_scissorEnd.IsValid())
    {
        buffer.PushUpdatePriorityMessage(m_scissorEnd, ++priorityCounter);
    }
}

void Panel::RemoveRenderObjects(RenderBuffer& buffer)
{
    for (const auto& child : m_children)
    {
        child->Despawn(buffer);
    }
    if (m_scissorBegin.IsValid())
    {
        buffer.PushRemoveScissorMessage(m_scissorBegin);
        // Resetting the id makes a repeated removal do nothing and lets the next spawn create a
        // new scissor.
        m_scissorBegin = ObjectId();
    }
    if (m_scissorEnd.IsValid())
    {
        buffer.PushRemoveScissorMessage(m_scissorEnd);
        m_scissorEnd = ObjectId();
    }
}

bool Panel::HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                        std::vector<UIEvent>& pending)
{
    // A disabled panel keeps input from its whole subtree, whatever the state of the children.
    if (!IsEnabled())
    {
        return false;
    }
    for (const auto& child : m_children)
    {
        if (child->DispatchInput(event, navigation, aspect, pending))
        {
            return true;
        }
    }
    return false;
}

bool Panel::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                             const StringPool& strings, int32_t version)
{
    const int32_t count = reader.ReadInt32();
    // Checked before the reserve, so that a damaged count is refused before it can ask for a huge
    // allocation.
    if (!reader.CountFits(count, kMinElementRecordBytes))
    {
        return false;
    }
    m_children.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<UIElement> child = CreateUIElement(reader, library, strings, version);
        if (!child)
        {
            // Children read before the refused one stay in the list, so after false the panel is
            // only partly filled.
            return false;
        }
        AddChild(std::move(child));
    }
    // Older records end after the children, and m_clip keeps the value it had, false for a new
    // panel.
    if (version >= 34)
    {
        m_clip = reader.ReadBoolean();
    }
    return !reader.Failed();
}

int32_t Panel::CountElements() const
{
    // Starts at 1 for the panel itself: with two children that each count 1, the result is 3.
    int32_t count = 1;
    for (const auto& child : m_children)
    {
        count += child->CountElements();
    }
    return count;
}

std::unique_ptr<Panel> CreateRootPanel()
{
    auto root = std::make_unique<Panel>();
    root->SetPlacement(UIAnchor::Stretched, 0.0f, 0.0f, UIAnchor::Stretched, 0.0f, 0.0f);
    return root;
}
