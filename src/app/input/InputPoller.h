#pragma once
// A source of polled input devices, owned by the input manager and asked
// once per collection to append its devices' events. Everything but Poll
// defaults to doing nothing, so a poller implements only what its devices
// support.
#include <cstdint>
#include <vector>

#include "app/input/InputEvent.h"

class InputManager;

class InputPoller
{
public:
    explicit InputPoller(InputManager* owner) : m_owner(owner) {}
    virtual ~InputPoller() = default;
    InputPoller(const InputPoller&) = delete;
    InputPoller& operator=(const InputPoller&) = delete;

    // Platform events 11 and 12 (a user signed in or out on a device).
    virtual void HandlePlatformEvent11(int32_t /*value*/) {}
    virtual void HandlePlatformEvent12(int32_t /*value*/) {}
    // Strengths also act as durations: they fall by one per second.
    virtual void SetRumble(int32_t /*inputId*/, float /*strengthA*/, float /*strengthB*/) {}
    virtual void SetControllerColor(int32_t /*inputId*/, uint32_t /*color*/) {}
    virtual void SetMappingEnabled(bool /*enabled*/) {}
    // Appends this collection's events.
    virtual void Poll(std::vector<InputEvent>& out) = 0;
    // Look for newly attached devices at the next poll.
    virtual void RequestRescan() {}

protected:
    InputManager* m_owner;
};
