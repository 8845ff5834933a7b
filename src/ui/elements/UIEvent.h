#pragma once
// What a screen tells its listeners: the UI event record, its kinds, and the
// listener interface that the front end, the states, the dialogs and the
// debug console implement.
//
// Widgets queue events while they handle one input event; the screen raises
// them after the input is handled, each with a copy of the input and the
// screen's index (UIScreen::HandleInput). The focus and show/hide events are
// raised at once.
#include <cstdint>

#include "app/input/InputEvent.h"

class UIElement;

// The numbers are those listeners compare against; keep them.
enum class UIEventType : int32_t
{
    Activated = 1,        // Button, StatsButton
    FocusChanged = 2,     // the screen moved the focus to the sender
    ScreenShowing = 3,    // UIScreen::Show
    ScreenHiding = 4,     // UIScreen::Hide
    InputReceived = 5,    // once per input the screen handles; sender = the focus then
    ItemFocused = 6,      // TouchItemList: a = column, b = row
    ItemActivated = 7,    // TouchItemList (column, row), TouchListBox (index, 0)
    ItemPressed = 8,      // TouchItemList: column, row, c = touch id (0 the mouse)
    SelectionChanged = 9, // SelectionBox
    ValueChanged = 10,    // Slider
    Toggled = 11,         // toggle Button
    TextSubmitted = 12,   // TextBox on Enter
};

struct UIEvent
{
    explicit UIEvent(UIEventType eventType) : type(eventType) {}
    UIEvent(UIEventType eventType, UIElement* eventSender) : type(eventType), sender(eventSender) {}
    UIEvent(UIEventType eventType, UIElement* eventSender, const InputEvent& inputEvent)
        : type(eventType), sender(eventSender), input(inputEvent)
    {
    }
    UIEvent(UIEventType eventType, UIElement* eventSender, int32_t valueA, int32_t valueB)
        : type(eventType), sender(eventSender), a(valueA), b(valueB)
    {
    }
    UIEvent(UIEventType eventType, UIElement* eventSender, int32_t valueA, int32_t valueB,
            int32_t valueC)
        : type(eventType), sender(eventSender), a(valueA), b(valueB), c(valueC)
    {
    }

    UIEventType type;
    // The element that raised it; borrowed, valid while its screen lives.
    UIElement* sender = nullptr;
    // The raising screen's index in the screen manager.
    int32_t screenIndex = -1;
    InputEvent input;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = -1;
};

// Receives the events of the screens it is registered with. Returns whether
// it handled the event; a screen reports an input as handled when any
// listener did.
class UIEventListener
{
public:
    virtual ~UIEventListener() = default;
    virtual bool HandleUIEvent(UIEvent& /*event*/) { return false; }
};
