/*
 * Turns one up or down sample per collection into press, repeat and release events, with the state
 * between calls held by the caller.
 */
#include "app/input/ButtonState.h"

void StepButton(uint8_t& previousDown, bool down, float& repeatTimer, float dt, int32_t inputId,
                int32_t button, std::vector<InputEvent>& out)
{
    const bool wasDown = previousDown != 0;
    if (!wasDown && down)
    {
        out.emplace_back(InputEventType::ButtonPressed, inputId, button);
        repeatTimer = kFirstRepeatDelay;
    }
    else if (wasDown && !down)
    {
        out.emplace_back(InputEventType::ButtonReleased, inputId, button);
        repeatTimer = kFirstRepeatDelay;
    }
    else if (wasDown && down)
    {
        repeatTimer -= dt;
        if (repeatTimer < 0.0f)
        {
            out.emplace_back(InputEventType::ButtonRepeat, inputId, button);
            // Set, not added to: 0.3 s left and a dt of 0.5 s give one repeat, not several.
            repeatTimer = kRepeatInterval;
        }
    }
    previousDown = down ? 1 : 0;
}
