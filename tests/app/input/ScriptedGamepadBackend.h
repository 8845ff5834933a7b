/*
 * Implements GamepadBackend over a list of in-memory pads, so a poller can run without real
 * devices. Opening by index looks the index up among the pads attached at that moment, raises a
 * counter in the pad and returns the address of one of its tags; later calls get from that handle
 * back to the pad through the tag. Tests set flags, buttons and axes directly on a pad and read
 * its counters and rumble list afterwards. Nothing is locked, so the test and the poller have to
 * share one thread.
 */
#pragma once
// A pad seam for tests: pads are plugged in, pressed, tilted and pulled out
// by hand, and every open, close and rumble is counted.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/input/GamepadBackend.h"

namespace fjtest
{

struct ScriptedPad
{
    // The handles the backend hands out point at these.
    struct Tag
    {
        ScriptedPad* pad;
    };

    int32_t instanceId = 0;
    bool gameController = true;
    bool opens = true;
    bool attached = true;
    bool hasHaptic = true;
    // Only InitRumble reports this. With it off, OpenHaptic still succeeds and counts a handle,
    // which the caller has to close again.
    bool rumbles = true;
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{};
    std::array<int16_t, SDL_CONTROLLER_AXIS_MAX> axes{};

    // The tags hold this pad's own address, so a pad must not be copied or moved: the copy's tags
    // would still lead to the source.
    Tag joystickTag{this};
    Tag controllerTag{this};
    Tag hapticTag{this};
    // Closing subtracts without a floor, so a negative count shows a handle closed more often than
    // it was opened.
    int joysticksOpen = 0;
    int controllersOpen = 0;
    int hapticsOpen = 0;
    std::vector<float> rumblesPlayed;
};

class ScriptedGamepadBackend : public GamepadBackend
{
public:
    ScriptedPad& Plug(int32_t instanceId)
    {
        // Each pad has its own allocation, so references and handles given out earlier stay valid
        // when the vector grows.
        m_pads.push_back(std::make_unique<ScriptedPad>());
        m_pads.back()->instanceId = instanceId;
        return *m_pads.back();
    }
    // Detached pads leave the device list at once, as SDL's do.
    void Unplug(int32_t instanceId)
    {
        if (ScriptedPad* pad = Find(instanceId))
        {
            // The entry stays in m_pads, so handles still open can be closed and the counters read
            // after the unplug.
            pad->attached = false;
        }
    }
    // Finds unplugged pads too, and the first match wins: an id plugged a second time is shadowed
    // by its older entry.
    ScriptedPad* Find(int32_t instanceId)
    {
        for (auto& pad : m_pads)
        {
            if (pad->instanceId == instanceId)
            {
                return pad.get();
            }
        }
        return nullptr;
    }
    // Includes unplugged pads, so a handle leaked by a removal still shows up.
    int OpenHandles() const
    {
        int open = 0;
        for (const auto& pad : m_pads)
        {
            open += pad->joysticksOpen + pad->controllersOpen + pad->hapticsOpen;
        }
        return open;
    }

    int32_t GetDeviceCount() override { return static_cast<int32_t>(Attached().size()); }
    bool IsGameController(int32_t index) override { return At(index) && At(index)->gameController; }
    GamepadHandle OpenJoystick(int32_t index) override
    {
        ScriptedPad* pad = At(index);
        if (!pad || !pad->opens)
        {
            return nullptr;
        }
        ++pad->joysticksOpen;
        return &pad->joystickTag;
    }
    int32_t GetInstanceId(GamepadHandle joystick) override { return Of(joystick)->instanceId; }
    void CloseJoystick(GamepadHandle joystick) override { --Of(joystick)->joysticksOpen; }
    GamepadHandle OpenController(int32_t index) override
    {
        ScriptedPad* pad = At(index);
        if (!pad || !pad->opens)
        {
            return nullptr;
        }
        ++pad->controllersOpen;
        return &pad->controllerTag;
    }
    GamepadHandle GetControllerJoystick(GamepadHandle controller) override
    {
        // Owned by the controller: not counted as open.
        return &Of(controller)->joystickTag;
    }
    void Describe(GamepadHandle controller, GamepadDescription& out) override
    {
        out.name = "Scripted pad";
        out.guid = std::to_string(Of(controller)->instanceId);
        out.axes = SDL_CONTROLLER_AXIS_MAX;
        out.buttons = SDL_CONTROLLER_BUTTON_MAX;
    }
    bool IsAttached(GamepadHandle controller) override { return Of(controller)->attached; }
    bool GetButton(GamepadHandle controller, int32_t button) override
    {
        // at() throws for a number outside the array instead of reading past it; a negative one
        // turns into a huge index in the cast.
        return Of(controller)->buttons.at(static_cast<size_t>(button));
    }
    int16_t GetAxis(GamepadHandle controller, int32_t axis) override
    {
        return Of(controller)->axes.at(static_cast<size_t>(axis));
    }
    void CloseController(GamepadHandle controller) override { --Of(controller)->controllersOpen; }
    GamepadHandle OpenHaptic(GamepadHandle joystick) override
    {
        ScriptedPad* pad = Of(joystick);
        if (!pad->hasHaptic)
        {
            return nullptr;
        }
        ++pad->hapticsOpen;
        return &pad->hapticTag;
    }
    bool InitRumble(GamepadHandle haptic) override { return Of(haptic)->rumbles; }
    void PlayRumble(GamepadHandle haptic, float strength, uint32_t milliseconds) override
    {
        lastRumbleMilliseconds = milliseconds;
        Of(haptic)->rumblesPlayed.push_back(strength);
    }
    void CloseHaptic(GamepadHandle haptic) override { --Of(haptic)->hapticsOpen; }

    // Shared by the whole backend: with several pads it holds the duration of whichever rumbled
    // last.
    uint32_t lastRumbleMilliseconds = 0;

private:
    static ScriptedPad* Of(GamepadHandle handle)
    {
        // The handle must be the address of a tag; null is not accepted.
        return static_cast<ScriptedPad::Tag*>(handle)->pad;
    }
    std::vector<ScriptedPad*> Attached() const
    {
        std::vector<ScriptedPad*> attached;
        for (const auto& pad : m_pads)
        {
            if (pad->attached)
            {
                attached.push_back(pad.get());
            }
        }
        return attached;
    }
    // Indices count attached pads only, in plug order, so an unplug moves the later ones down:
    // with 100, 101 and 102 plugged and 100 pulled out, index 0 is 101. An index outside the list
    // gives null.
    ScriptedPad* At(int32_t index) const
    {
        const std::vector<ScriptedPad*> attached = Attached();
        return index >= 0 && index < static_cast<int32_t>(attached.size())
                   ? attached[static_cast<size_t>(index)]
                   : nullptr;
    }

    std::vector<std::unique_ptr<ScriptedPad>> m_pads;
};

} // namespace fjtest
