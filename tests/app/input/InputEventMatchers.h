/*
 * Turns input events into short strings chosen by their kind, so that a failed comparison shows
 * readable text. The list version applies the single-event version to each element and keeps the
 * order, so an empty list gives an empty result.
 */
#pragma once
// Short descriptions of input events, so tests compare whole sequences.
#include <cstdint>
#include <string>
#include <vector>

#include "app/input/InputEvent.h"

namespace fjtest
{

// "Pressed 4@8", "Repeat 21@0", "Released 3@8", "Added @0", "Removed @1";
// analog events "Analog@8(-1,0,0,0,0,0)"; key events "KeyDown 65".
inline std::string Describe(const InputEvent& event)
{
    auto id = [&event] { return "@" + std::to_string(event.inputId); };
    auto number = [](float value)
    {
        // std::to_string writes six decimals, so the trailing zeros go first and then a bare
        // point: 0.5 goes from "0.500000" to "0.5", and 1 from "1.000000" through "1." to "1".
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
        {
            text.pop_back();
        }
        // Negative zero, or a negative value too small for six decimals, would otherwise read "-0"
        // and differ from a plain zero.
        return text == "-0" ? std::string("0") : text;
    };
    switch (event.kind)
    {
    case InputEventType::ButtonPressed:
        return "Pressed " + std::to_string(event.button) + id();
    case InputEventType::ButtonRepeat:
        return "Repeat " + std::to_string(event.button) + id();
    case InputEventType::ButtonReleased:
        return "Released " + std::to_string(event.button) + id();
    case InputEventType::DeviceAdded:
        return "Added " + id();
    case InputEventType::DeviceRemoved:
        return "Removed " + id();
    case InputEventType::AnalogState:
        return "Analog" + id() + "(" + number(event.x) + "," + number(event.y) + "," +
               number(event.dx) + "," + number(event.dy) + "," + number(event.leftTrigger) + "," +
               number(event.rightTrigger) + ")";
    case InputEventType::KeyDown:
        return "KeyDown " + std::to_string(event.key);
    case InputEventType::KeyRepeat:
        return "KeyRepeat " + std::to_string(event.key);
    case InputEventType::KeyUp:
        return "KeyUp " + std::to_string(event.key);
    case InputEventType::Touches:
        return "Touches " + std::to_string(event.touchCount);
    case InputEventType::Accelerometer:
        return "Accelerometer";
    // Kinds without a case of their own, such as the mouse events, show only their number; tests
    // that care about their contents read the fields directly.
    default:
        return "Kind " + std::to_string(event.kind);
    }
}

inline std::vector<std::string> Describe(const std::vector<InputEvent>& events)
{
    std::vector<std::string> out;
    for (const InputEvent& event : events)
    {
        out.push_back(Describe(event));
    }
    return out;
}

} // namespace fjtest
