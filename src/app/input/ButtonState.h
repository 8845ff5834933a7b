#pragma once
// The per-button state machine shared by the keyboard and every pad: one
// press, then repeats while held (first after 0.3 s, then every 0.1 s), then
// one release.
#include <cstdint>
#include <vector>

#include "app/input/InputEvent.h"

constexpr float kFirstRepeatDelay = 0.3f;
constexpr float kRepeatInterval = 0.1f;

struct ButtonState
{
    uint8_t previousDown = 0;
    uint8_t currentDown = 0;
    float repeatTimer = kFirstRepeatDelay;

    void Clear()
    {
        previousDown = 0;
        currentDown = 0;
        repeatTimer = kFirstRepeatDelay;
    }
};

// One collection's step for one button, `dt` seconds after the last one:
// up -> down emits ButtonPressed, down -> up ButtonReleased (both restart the
// timer at 0.3), down -> down counts the timer down and emits ButtonRepeat
// (timer 0.1) once it falls below 0. `previousDown` becomes `down`.
void StepButton(uint8_t& previousDown, bool down, float& repeatTimer, float dt, int32_t inputId,
                int32_t button, std::vector<InputEvent>& out);
