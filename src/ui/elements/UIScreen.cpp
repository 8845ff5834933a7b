/*
 * Reads a screen's element tree from a file, runs it through a four-state show and hide cycle, and
 * routes input and events through it. Everything hangs on m_root, which Load fills only after a
 * complete read; without it the methods that work on the tree do nothing. Show and Hide start or
 * reverse the animations, and Update settles the state once they are over. HandleInput collects
 * what the widgets queue in m_pendingEvents and passes it to the listeners through RaiseEvent. The
 * focus is kept as an element id and looked up at each use, so no pointer to a removed element is
 * held.
 */
#include "ui/elements/UIScreen.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Log.h"
#include "ui/elements/UIElementFactory.h"
#include "ui/widgets/HelpButtonBar.h"

namespace
{

// Key codes and pad buttons the screen reads as navigation.
constexpr int32_t kUIScreenKeyEnter = 13;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;

// The values a screen has before a file supplies its own: versions 17 to 22 replace the first two,
// versions from 23 all nine.
constexpr float kDefaultReservedValues[UIScreen::kReservedValueCount] = {
    0.8f, 2.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};

} // namespace

UIScreen::UIScreen()
{
    // The array member has no initializer of its own, so without this copy its floats would be
    // indeterminate for files below version 17.
    std::copy(std::begin(kDefaultReservedValues), std::end(kDefaultReservedValues),
              m_reservedValues.begin());
}

UIScreen::~UIScreen() = default;

void UIScreen::Refuse(const std::string& source, const char* reason)
{
    Log(kLogAlways, kLogUI, "UI screen \"%s\" refused: %s", source.c_str(), reason);
}

// Clears the old tree before reading, so a refused reload leaves the screen hidden, unfocused and
// without a root rather than showing its former content.
bool UIScreen::Load(BinaryReader& reader, UIAnimationLibrary& library, const StringPool& strings,
                    const std::string& source)
{
    m_root.reset();
    // The help bars are plain pointers into the tree just destroyed, so the list has to go with
    // it.
    m_helpBars.clear();
    m_helpBarsFound = false;
    m_focusId = -1;
    m_state = UIScreenState::Hidden;
    m_version = reader.ReadInt32();
    // Tested before the range so that a truncated file is logged as truncated and not as having a
    // bad version.
    if (reader.Failed())
    {
        Refuse(source, "the file ends before its version");
        return false;
    }
    if (m_version < kMinVersion || m_version > kMaxVersion)
    {
        const std::string reason = "version " + std::to_string(m_version) + " is outside 10..53";
        Refuse(source, reason.c_str());
        return false;
    }
    std::string reason;
    if (!ReadScreen(reader, library, strings, reason))
    {
        m_root.reset();
        Refuse(source, reason.c_str());
        return false;
    }
    // The elements get their screen only now, when the whole tree has been read and belongs to
    // m_root.
    m_root->AttachToScreen(this);
    return true;
}

bool UIScreen::ReadScreen(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, std::string& reason)
{
    m_name.clear();
    // The tree grows in a local pointer and moves to m_root as the last step, so every early
    // return below destroys the partial tree by itself.
    std::unique_ptr<Panel> root = CreateRootPanel();
    const int32_t count = reader.ReadInt32();
    // The count is weighed against the remaining data at the smallest possible record size, so a
    // corrupt count is refused before the loop starts building elements.
    if (!reader.CountFits(count, kMinElementRecordBytes))
    {
        reason = "element count " + std::to_string(count) + " does not fit the data";
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<UIElement> element = CreateUIElement(reader, library, strings, m_version);
        if (!element)
        {
            reason = "element " + std::to_string(i) + ": " + LastUIElementRefusal();
            return false;
        }
        root->AddChild(std::move(element));
    }
    // The closing fields have no tags, so each version test must consume exactly the bytes that
    // version wrote, in this order. Version 22 has 1 + 8 + 16 = 25 bytes before the help labels,
    // version 23 has 1 + 8 + 28 = 37; one wrong bound would shift everything after it.
    if (m_version >= 17)
    {
        m_reservedFlag = reader.ReadBoolean();
        m_reservedValues[0] = reader.ReadSingle();
        m_reservedValues[1] = reader.ReadSingle();
    }
    if (m_version >= 17 && m_version <= 22)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Read only to move past the value.
            reader.ReadSingle();
        }
    }
    if (m_version >= 23)
    {
        // Starts at 2 because the first two were read above, which leaves 9 - 2 = 7 floats.
        for (size_t i = 2; i < m_reservedValues.size(); ++i)
        {
            m_reservedValues[i] = reader.ReadSingle();
        }
    }
    if (m_version >= 22)
    {
        m_helpLabels.Read(reader);
    }
    if (m_version >= 40)
    {
        m_capturesPointer = reader.ReadBoolean();
    }
    // One test covers all the version-dependent reads above; m_root is still empty here, so the
    // screen ends up without a tree.
    if (reader.Failed())
    {
        reason = "the data ends inside the screen's closing fields";
        return false;
    }
    m_root = std::move(root);
    return true;
}

// Starts the show animation from Hidden or turns a running hide around. In Showing or Shown it
// only settles the focus, so calling it again restarts nothing and raises no event.
void UIScreen::Show(float aspect, float safeZone)
{
    if (!m_root)
    {
        return;
    }
    if (m_state == UIScreenState::Hidden)
    {
        m_root->PlayAnimation(UIAnimationSet::Show, true);
        // The start pose is in place before anything is drawn.
        float depthCounter = 0.0f;
        // A dt of 0 lets no time pass, and the local counter keeps this extra pass out of the
        // depth count the caller carries through Update.
        m_root->UpdateHierarchy(0.0f, aspect, safeZone, depthCounter);
        // The state changes before the event goes out, so a listener that asks for it, or calls
        // Hide at once, already finds Showing.
        m_state = UIScreenState::Showing;
        RaiseEvent(UIEvent(UIEventType::ScreenShowing));
    }
    else if (m_state == UIScreenState::Hiding)
    {
        // The hide runs back to where it started.
        m_root->ReverseAnimation();
        m_state = UIScreenState::Showing;
        RaiseEvent(UIEvent(UIEventType::ScreenShowing));
    }
    SettleFocus();
}

// Acts only on a screen that is Shown or Showing; a second call during the hide changes nothing. A
// show still running is reversed instead of playing the hide set, so the screen leaves from the
// pose it has reached.
void UIScreen::Hide()
{
    if (!m_root)
    {
        return;
    }
    if (m_state == UIScreenState::Shown)
    {
        m_root->PlayAnimation(UIAnimationSet::Hide, true);
        m_state = UIScreenState::Hiding;
        RaiseEvent(UIEvent(UIEventType::ScreenHiding));
    }
    else if (m_state == UIScreenState::Showing)
    {
        m_root->ReverseAnimation();
        m_state = UIScreenState::Hiding;
        RaiseEvent(UIEvent(UIEventType::ScreenHiding));
    }
}

// Not const because GetFocused may drop a focus whose element has gone. The result is a reference,
// so it should be used before the tree changes.
const HelpButtonLabels& UIScreen::GetShownHelpLabels()
{
    if (const UIElement* focused = GetFocused())
    {
        const HelpButtonLabels* labels = focused->GetHelpButtonLabels();
        if (labels != nullptr && !labels->IsEmpty())
        {
            return *labels;
        }
    }
    return m_helpLabels;
}

void UIScreen::SetHelpBarLabels(const HelpButtonLabels& labels)
{
    if (!m_root)
    {
        return;
    }
    const uint64_t generation = Panel::GetTreeGeneration();
    // The cached bar pointers may be used only while the generation stands still. The counter is
    // static in Panel and not tied to this tree, so a change in another screen can cost a new
    // search here too.
    const bool treeKnown = m_helpBarsFound && generation == m_helpBarsGeneration;
    // A bar's set changes only through SetLabels: the same set to the same
    // bars changes nothing.
    if (treeKnown && labels == m_helpBarLabels)
    {
        return;
    }
    if (!treeKnown)
    {
        m_helpBars.clear();
        // Walks the tree with an explicit stack and opens only the two panel types, so a bar
        // nested inside another kind of element is not found. The type test is what makes each
        // static_cast valid.
        std::vector<UIElement*> stack = {m_root.get()};
        while (!stack.empty())
        {
            UIElement* element = stack.back();
            stack.pop_back();
            // By type: an element's type is the kind it was built as.
            const UIElementType type = element->GetType();
            if (type == UIElementType::HelpButtonBar)
            {
                m_helpBars.push_back(static_cast<HelpButtonBar*>(element));
            }
            else if (type == UIElementType::Panel || type == UIElementType::SafeZonePanel)
            {
                for (const auto& child : static_cast<const Panel*>(element)->GetChildren())
                {
                    stack.push_back(child.get());
                }
            }
        }
        m_helpBarsGeneration = generation;
        m_helpBarsFound = true;
    }
    // After a new search the set goes out even when it equals the last one, because a bar added
    // since then has not received it.
    for (HelpButtonBar* bar : m_helpBars)
    {
        bar->SetLabels(labels);
    }
    m_helpBarLabels = labels;
}

// Keeps a focus that still resolves to an element; otherwise takes the element FindFocusable
// offers, or clears the focus when there is none.
void UIScreen::SettleFocus()
{
    if (GetFocused() == nullptr)
    {
        SetFocus(m_root ? m_root->FindFocusable() : nullptr);
    }
}

void UIScreen::Update(float dt, float aspect, float safeZone, float& depthCounter)
{
    if (!m_root)
    {
        return;
    }
    // The test comes before this frame's tree update, so an animation that ends during that update
    // is noticed on the next call. Reaching Shown or Hidden raises no event; ScreenShowing and
    // ScreenHiding mark only the starts.
    if (m_state == UIScreenState::Showing && !m_root->IsAnimating())
    {
        m_state = UIScreenState::Shown;
        m_root->StopAnimations();
    }
    else if (m_state == UIScreenState::Hiding && !m_root->IsAnimating())
    {
        m_state = UIScreenState::Hidden;
        m_root->StopAnimations();
    }
    m_root->UpdateHierarchy(dt, aspect, safeZone, depthCounter);
}

// This method and the next three hand the call to the root and do nothing for a refused screen.
// The counter is a reference, so the caller can carry one numbering on after this tree.
void UIScreen::SyncRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                 int32_t& priorityCounter)
{
    if (m_root)
    {
        m_root->SyncRenderObjects(buffer, strings, priorityCounter);
    }
}

void UIScreen::SpawnIfVisible(RenderBuffer& buffer)
{
    if (m_root)
    {
        m_root->SpawnIfVisible(buffer);
    }
}

void UIScreen::Despawn(RenderBuffer& buffer)
{
    if (m_root)
    {
        m_root->Despawn(buffer);
    }
}

void UIScreen::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    if (m_root)
    {
        m_root->CollectPreloads(batch, buffer);
    }
}

// Depends on the event alone, not on any screen. Keys and pad buttons map to the same directions,
// and other kinds of event, such as mouse moves, give None.
UINavigation UIScreen::ReadNavigation(const InputEvent& event)
{
    const bool keyDown = event.kind == InputEventType::KeyDown;
    const bool keyDownOrRepeat = keyDown || event.kind == InputEventType::KeyRepeat;
    if (keyDownOrRepeat)
    {
        switch (event.key)
        {
        case kKeyUp:
            return UINavigation::Up;
        case kKeyDown:
            return UINavigation::Down;
        case kKeyLeft:
            return UINavigation::Left;
        case kKeyRight:
            return UINavigation::Right;
        case kUIScreenKeyEnter:
            // Only the first press activates: holding Enter gives Activate once and then None for
            // each repeat, while the arrows keep moving.
            return keyDown ? UINavigation::Activate : UINavigation::None;
        default:
            return UINavigation::None;
        }
    }
    const bool buttonDown = event.kind == InputEventType::ButtonPressed;
    if (buttonDown || event.kind == InputEventType::ButtonRepeat)
    {
        switch (event.button)
        {
        case ControllerButton::DPadUp:
        case ControllerButton::LeftStickUp:
            return UINavigation::Up;
        case ControllerButton::DPadDown:
        case ControllerButton::LeftStickDown:
            return UINavigation::Down;
        case ControllerButton::DPadLeft:
        case ControllerButton::LeftStickLeft:
            return UINavigation::Left;
        case ControllerButton::DPadRight:
        case ControllerButton::LeftStickRight:
            return UINavigation::Right;
        case ControllerButton::FaceDown:
        case ControllerButton::FaceLeft:
            // The same rule as for Enter: a held button does not activate again.
            return buttonDown ? UINavigation::Activate : UINavigation::None;
        default:
            return UINavigation::None;
        }
    }
    return UINavigation::None;
}

bool UIScreen::HandleInput(const InputEvent& event, float aspect)
{
    // Input is turned away during the hide so that a screen on its way out cannot be operated.
    // Hidden is not tested here.
    if (m_state == UIScreenState::Hiding || !m_root)
    {
        return false;
    }
    m_pendingEvents.clear();
    const UINavigation navigation = ReadNavigation(event);
    // Taken before anything is dispatched, so InputReceived below names the element that had the
    // focus when the input arrived, even if Navigate moves it meanwhile.
    UIElement* focused = GetFocused();

    bool consumed = false;
    if (focused != nullptr)
    {
        consumed = focused->DispatchInput(event, navigation, aspect, m_pendingEvents);
    }
    if (!consumed)
    {
        consumed = m_root->DispatchInput(event, navigation, aspect, m_pendingEvents);
    }
    if (!consumed)
    {
        if (event.kind == InputEventType::MouseMove || event.kind == InputEventType::MouseButtonUp)
        {
            Vector3 origin;
            Vector3 direction;
            UIElement::ScreenRay(Vector2(event.x, event.y), aspect, origin, direction);
            UIElement* hit = m_root->HitTest(origin, direction);
            if (event.kind == InputEventType::MouseMove)
            {
                // Hovering moves the focus, so pointer, keyboard and pad all act on the same
                // element. Comparing with the current focus avoids needless calls while the
                // pointer rests on it.
                if (hit != nullptr && hit != GetFocused() && hit->IsEnabled() && hit->IsVisible())
                {
                    SetFocus(hit);
                }
                // Moving the focus does not count as consuming the move; only a screen that
                // captures the pointer keeps it from going further.
                consumed = m_capturesPointer;
            }
            else if (hit != nullptr && hit->IsEnabled())
            {
                // A release over an enabled element is sent to it as Activate, the same reading
                // Enter gets, and the element's own answer decides whether it was consumed.
                consumed =
                    hit->DispatchInput(event, UINavigation::Activate, aspect, m_pendingEvents);
            }
            else
            {
                consumed = m_capturesPointer;
            }
        }
        else
        {
            switch (navigation)
            {
            case UINavigation::Up:
                consumed = Navigate(UIDirection::Up);
                break;
            case UINavigation::Down:
                consumed = Navigate(UIDirection::Down);
                break;
            case UINavigation::Left:
                consumed = Navigate(UIDirection::Left);
                break;
            case UINavigation::Right:
                consumed = Navigate(UIDirection::Right);
                break;
            // Activate has nothing left to do here: the focused element and the tree were offered
            // it above and declined.
            default:
                break;
            }
        }
    }

    // Queued last, so listeners hear the widgets' own events first, and queued whether or not the
    // input was consumed.
    m_pendingEvents.emplace_back(UIEventType::InputReceived, focused);
    // Listeners may show, hide or feed this screen again; raise from a list
    // of our own.
    std::vector<UIEvent> events;
    // The swap leaves the member empty, so a nested HandleInput can clear and refill it without
    // disturbing this loop.
    events.swap(m_pendingEvents);
    bool handled = consumed;
    for (UIEvent& raised : events)
    {
        raised.input = event;
        // Every event is raised even after one has been handled; the results are only combined.
        if (RaiseEvent(raised))
        {
            handled = true;
        }
    }
    return handled;
}

// Moves the focus by id: the old element is told first, then the new one, and FocusChanged comes
// last so listeners see the finished change. Clearing the focus raises no event.
void UIScreen::SetFocus(UIElement* element)
{
    if (element == nullptr)
    {
        // The element losing the focus stops showing it.
        if (UIElement* old = GetFocused())
        {
            old->SetFocused(false);
        }
        m_focusId = -1;
        return;
    }
    // Setting the same focus again is ignored, so neither the element's cue nor FocusChanged
    // repeats.
    if (element->GetId() == m_focusId)
    {
        return;
    }
    if (UIElement* old = GetFocused())
    {
        old->SetFocused(false);
    }
    m_focusId = element->GetId();
    UIElement* found = FindById(m_focusId);
    // An element that is not in this tree gets no cue and no event, and the next GetFocused drops
    // its id.
    if (found == nullptr)
    {
        return;
    }
    found->SetFocused(true);
    RaiseEvent(UIEvent(UIEventType::FocusChanged, found));
}

UIElement* UIScreen::GetFocused()
{
    if (m_focusId == -1)
    {
        return nullptr;
    }
    UIElement* found = FindById(m_focusId);
    if (found == nullptr)
    {
        // Forgetting the id matters because NextFreeId can give it out again: if 12 was the
        // highest id and that element is removed, the next free id is 12 once more.
        m_focusId = -1;
    }
    return found;
}

// Follows the neighbour ids from the focused element until one is visible and enabled.
bool UIScreen::Navigate(UIDirection direction)
{
    UIElement* start = GetFocused();
    if (start == nullptr)
    {
        return false;
    }
    // A walk longer than the screen has elements has met a cycle that does
    // not pass the start.
    const int32_t maxSteps = m_root->CountElements();
    int32_t next = start->GetNeighbour(direction);
    for (int32_t step = 0; next != -1 && step < maxSteps; ++step)
    {
        UIElement* candidate = FindById(next);
        // Back at the start, so nothing else on this ring can take the focus.
        if (candidate == start)
        {
            return false;
        }
        if (candidate == nullptr)
        {
            return true;
        }
        if (candidate->IsVisible() && candidate->IsEnabled())
        {
            SetFocus(candidate);
            return true;
        }
        next = candidate->GetNeighbour(direction);
    }
    return false;
}

UIElement* UIScreen::FindByNameHash(uint32_t hash)
{
    return m_root ? m_root->FindByNameHash(hash) : nullptr;
}

UIElement* UIScreen::FindById(int32_t id)
{
    return m_root ? m_root->FindById(id) : nullptr;
}

int32_t UIScreen::NextFreeId() const
{
    // One above the highest id in the tree: 13 when the highest is 12, and 1 without a root.
    return (m_root ? m_root->GetMaxId(0) : 0) + 1;
}

void UIScreen::AddListener(UIEventListener* listener)
{
    // A duplicate is ignored, since a listener entered twice would hear each event twice.
    if (listener != nullptr &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    {
        m_listeners.push_back(listener);
    }
}

void UIScreen::RemoveListener(UIEventListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
    {
        m_listeners.erase(found);
    }
}

bool UIScreen::RaiseEvent(UIEvent event)
{
    event.screenIndex = m_index;
    // A listener may add or remove listeners while it handles the event.
    const std::vector<UIEventListener*> listeners = m_listeners;
    bool handled = false;
    for (UIEventListener* listener : listeners)
    {
        // One removed by an earlier listener may be gone already.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        {
            continue;
        }
        // Each listener gets a fresh copy, so what one changes in the event does not reach the
        // next. All are called even after one has handled it, and one added meanwhile hears only
        // later events.
        UIEvent copy = event;
        if (listener->HandleUIEvent(copy))
        {
            handled = true;
        }
    }
    return handled;
}
