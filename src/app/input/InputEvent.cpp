/*
 * Builds analog-state events by placing sticks and triggers in the record's shared fields; button
 * stays ButtonNone, and touches and key keep their zero defaults.
 */
#include "app/input/InputEvent.h"

InputEvent InputEvent::Analog(int32_t device, float leftX, float leftY, float rightX, float rightY,
                              float leftTriggerValue, float rightTriggerValue, int32_t extraValue)
{
    InputEvent event(InputEventType::AnalogState);
    event.inputId = device;
    event.x = leftX;
    event.y = leftY;
    event.dx = rightX;
    event.dy = rightY;
    event.leftTrigger = leftTriggerValue;
    event.rightTrigger = rightTriggerValue;
    event.extra = extraValue;
    return event;
}
