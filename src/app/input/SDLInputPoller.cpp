/*
 * Discovers pads, turns their raw state into input events and drives their rumble. The poller maps
 * instance ids to open pads; a poll first adds new devices if a rescan is pending, then reads each
 * pad or drops it if detached. A pad owns its controller and haptic handles, and keeps the
 * previous button states and analog values against which the next reading is compared. SetRumble
 * merely stores strengths, which the pad's next Poll plays and lowers.
 */
#include "app/input/SDLInputPoller.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "app/input/SDLGamepadBackend.h"
#include "core/Log.h"

namespace
{
// Pairs a ControllerButton, which indexes the pad's state arrays and goes into the events, with
// the SDL button that is read for it.
struct DigitalButton
{
    int32_t button;
    int32_t sdlButton;
};

// In the order the buttons are stepped; the D-pad's right comes last.
constexpr DigitalButton kDigitalButtons[] = {
    {ControllerButton::FaceDown, SDL_CONTROLLER_BUTTON_A},
    {ControllerButton::FaceRight, SDL_CONTROLLER_BUTTON_B},
    {ControllerButton::FaceLeft, SDL_CONTROLLER_BUTTON_X},
    {ControllerButton::FaceUp, SDL_CONTROLLER_BUTTON_Y},
    {ControllerButton::LeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {ControllerButton::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {ControllerButton::Back, SDL_CONTROLLER_BUTTON_BACK},
    {ControllerButton::Start, SDL_CONTROLLER_BUTTON_START},
    {ControllerButton::LeftStickPress, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {ControllerButton::RightStickPress, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {ControllerButton::DPadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {ControllerButton::DPadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {ControllerButton::DPadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {ControllerButton::DPadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

// Makes a button out of one side of an analog value, so a stick axis needs two entries and a
// trigger one.
struct AnalogButton
{
    int32_t button;
    // Index into the six analog values.
    int32_t value;
    // +1: down above the threshold; -1: down below minus the threshold.
    int32_t direction;
};

constexpr AnalogButton kAnalogButtons[] = {
    {ControllerButton::LeftStickLeft, 0, -1},  {ControllerButton::LeftStickRight, 0, 1},
    {ControllerButton::LeftStickDown, 1, -1},  {ControllerButton::LeftStickUp, 1, 1},
    {ControllerButton::RightStickLeft, 2, -1}, {ControllerButton::RightStickRight, 2, 1},
    {ControllerButton::RightStickDown, 3, -1}, {ControllerButton::RightStickUp, 3, 1},
    {ControllerButton::LeftTrigger, 4, 1},     {ControllerButton::RightTrigger, 5, 1},
};

// Raw -32768 gives exactly -1, while 32767 stays just below 1.
float LeftStickValue(int16_t raw)
{
    return static_cast<float>(raw) / SDLGameController::kStickRange;
}

// The dead zone is subtracted before scaling, so the value grows from 0 at its edge instead of
// jumping. Raw 8689 gives 0, 20729 gives 12040 / 24079, just over 0.5, and -32768 gives -1. A
// small negative raw value gives -0.0, which compares equal to 0 and so causes no AnalogState.
float RightStickValue(int16_t raw)
{
    const float magnitude =
        std::max(std::fabs(static_cast<float>(raw)) - SDLGameController::kRightStickDeadZone,
                 0.0f) /
        SDLGameController::kRightStickRange;
    return raw < 0 ? -magnitude : magnitude;
}
} // namespace

// Takes over both handles, and the haptic one may be null. The backend is held by reference and
// must outlive the pad.
SDLGameController::SDLGameController(GamepadBackend& backend, GamepadHandle controller,
                                     GamepadHandle haptic, int32_t instanceId, int32_t inputId)
    : m_backend(backend), m_controller(controller), m_haptic(haptic), m_instanceId(instanceId),
      m_inputId(inputId)
{
}

SDLGameController::~SDLGameController()
{
    // The haptic device was opened from the controller's joystick, so it is closed before the
    // controller.
    if (m_haptic)
    {
        m_backend.CloseHaptic(m_haptic);
    }
    if (m_controller)
    {
        m_backend.CloseController(m_controller);
    }
}

// Opens the controller first and treats rumble as optional: a missing or failing haptic device
// still yields a pad. Each early return leaves the probe open for the caller and closes whatever
// was opened here.
std::unique_ptr<SDLGameController> SDLGameController::Open(GamepadBackend& backend, int32_t index,
                                                           int32_t inputId, GamepadHandle probe)
{
    if (!backend.IsGameController(index))
    {
        return nullptr;
    }
    GamepadHandle controller = backend.OpenController(index);
    if (!controller)
    {
        return nullptr;
    }
    GamepadHandle joystick = backend.GetControllerJoystick(controller);
    if (!joystick)
    {
        backend.CloseController(controller);
        return nullptr;
    }
    const int32_t instanceId = backend.GetInstanceId(joystick);
    GamepadDescription description;
    backend.Describe(controller, description);
    Log(kLogInfo, kLogSDL,
        "Gamepad Connected: %s \"%s\" instanceID:%d axes:%d buttons:%d hats:%d balls:%d",
        description.guid.c_str(), description.name.c_str(), instanceId, description.axes,
        description.buttons, description.hats, description.balls);
    // From here on no path returns null, so the caller will not close the probe a second time. The
    // controller keeps its own opening of the device.
    if (probe)
    {
        backend.CloseJoystick(probe);
    }
    Log(kLogInfo, kLogSDL, "Mapped as \"%s\".", description.mapping.c_str());

    GamepadHandle haptic = backend.OpenHaptic(joystick);
    if (haptic && !backend.InitRumble(haptic))
    {
        backend.CloseHaptic(haptic);
        haptic = nullptr;
    }
    if (haptic)
    {
        Log(kLogInfo, kLogSDL, "Haptic Enabled.");
    }
    return std::unique_ptr<SDLGameController>(
        new SDLGameController(backend, controller, haptic, instanceId, inputId));
}

// Replaces what is left of an earlier rumble. Setting both to 0 stops further play calls, but an
// effect already started runs out its own time.
void SDLGameController::SetRumble(float strengthA, float strengthB)
{
    m_rumbleA = strengthA;
    m_rumbleB = strengthB;
}

// Appends digital buttons first, then the buttons derived from sticks and triggers, then at most
// one AnalogState.
void SDLGameController::Poll(float dt, std::vector<InputEvent>& out)
{
    for (const DigitalButton& digital : kDigitalButtons)
    {
        const bool down = m_backend.GetButton(m_controller, digital.sdlButton);
        StepButton(m_previousDown[digital.button], down, m_repeatTimer[digital.button], dt,
                   m_inputId, digital.button, out);
    }

    // SDL's vertical axes grow downwards, so both are negated to make up positive, as the Up
    // entries of kAnalogButtons expect.
    const std::array<float, 6> analog = {
        LeftStickValue(m_backend.GetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTX)),
        -LeftStickValue(m_backend.GetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTY)),
        RightStickValue(m_backend.GetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTX)),
        -RightStickValue(m_backend.GetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTY)),
        m_backend.GetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) * kTriggerScale,
        m_backend.GetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) * kTriggerScale,
    };

    for (const AnalogButton& entry : kAnalogButtons)
    {
        // Multiplying by the direction lets one test serve both sides: a left stick x of -0.75
        // becomes 0.75 for LeftStickLeft, which is down, and stays -0.75 for LeftStickRight, which
        // is up.
        const float value = analog[entry.value] * static_cast<float>(entry.direction);
        // Exactly on the threshold the button is neither pressed nor released
        // and its repeat timer rests. Its state is kept in the previous-down
        // byte rather than re-derived from the last value, so that a stick
        // resting on the threshold on its way out still releases afterwards.
        if (value == kThreshold)
        {
            continue;
        }
        StepButton(m_previousDown[entry.button], value > kThreshold, m_repeatTimer[entry.button],
                   dt, m_inputId, entry.button, out);
    }

    if (analog != m_lastAnalog)
    {
        out.push_back(InputEvent::Analog(m_inputId, analog[0], analog[1], analog[2], analog[3],
                                         analog[4], analog[5], 0));
        m_lastAnalog = analog;
    }

    // Each call plays for 500 ms and is renewed while a strength remains. With strengths 0.3 and
    // 1.5 the pad plays at 1.0, the clamped maximum; after 0.5 s they are 0 and 1.0, and after 1.5
    // s the calls stop. The strengths also run down on a pad without haptics.
    if (m_rumbleA > 0.0f || m_rumbleB > 0.0f)
    {
        if (m_haptic)
        {
            const float strength = std::clamp(std::max(m_rumbleA, m_rumbleB), 0.0f, 1.0f);
            m_backend.PlayRumble(m_haptic, strength, kRumbleMilliseconds);
        }
        m_rumbleA = std::max(m_rumbleA - dt, 0.0f);
        m_rumbleB = std::max(m_rumbleB - dt, 0.0f);
    }
}

// A null backend makes the poller create and own the SDL one; m_backend points at whichever is in
// use.
SDLInputPoller::SDLInputPoller(InputManager* owner, GamepadBackend* backend) : InputPoller(owner)
{
    if (!backend)
    {
        m_ownedBackend = std::make_unique<SDLGamepadBackend>();
        backend = m_ownedBackend.get();
    }
    m_backend = backend;
}

SDLInputPoller::~SDLInputPoller()
{
    // Pads close through the backend, so they go before an owned backend.
    m_pads.clear();
}

void SDLInputPoller::Poll(std::vector<InputEvent>& out)
{
    const float dt = m_timer.Lap();
    // Adding comes before polling, so a new pad's DeviceAdded precedes its first button events,
    // which can follow in the same poll. A pad that was unplugged still holds its InputID at this
    // point, so a device replacing pad 0 between two polls gets another id, and the removal of 0
    // is announced after it.
    if (m_rescan)
    {
        m_rescan = false;
        AddController(out);
    }
    PollControllers(out, dt);
}

void SDLInputPoller::SetRumble(int32_t inputId, float strengthA, float strengthB)
{
    for (auto& [instanceId, pad] : m_pads)
    {
        if (pad->GetInputId() == inputId)
        {
            pad->SetRumble(strengthA, strengthB);
        }
    }
}

// Tries candidates upwards until no pad has the number, which ends because the pads are finite.
// Pads on 0 and 2 give 1; pads on 0 to 7 give 9.
int32_t SDLInputPoller::NextFreeInputID() const
{
    for (int32_t candidate = 0;; ++candidate)
    {
        if (candidate == kKeyboardInputId)
        {
            continue;
        }
        bool used = false;
        for (const auto& [instanceId, pad] : m_pads)
        {
            used = used || pad->GetInputId() == candidate;
        }
        if (!used)
        {
            return candidate;
        }
    }
}

void SDLInputPoller::AddController(std::vector<InputEvent>& out)
{
    for (int32_t index = 0; index < m_backend->GetDeviceCount(); ++index)
    {
        if (!m_backend->IsGameController(index))
        {
            continue;
        }
        // The index says nothing about whether the device is already open, so it is opened briefly
        // to learn its instance id, the key of m_pads.
        GamepadHandle probe = m_backend->OpenJoystick(index);
        if (!probe)
        {
            continue;
        }
        const int32_t instanceId = m_backend->GetInstanceId(probe);
        if (m_pads.count(instanceId) != 0)
        {
            m_backend->CloseJoystick(probe);
            continue;
        }
        std::unique_ptr<SDLGameController> pad =
            SDLGameController::Open(*m_backend, index, NextFreeInputID(), probe);
        // Open left the probe to this function, so it is closed here.
        if (!pad)
        {
            m_backend->CloseJoystick(probe);
            continue;
        }
        Log(kLogInfo, kLogSDL, "Game Controller with InputID %d Added.", pad->GetInputId());
        const int32_t padInstanceId = pad->GetInstanceId();
        // The id is checked again because it now comes from the opened controller rather than the
        // probe; a duplicate must not be announced or replace the pad already in the map.
        if (m_pads.count(padInstanceId) == 0)
        {
            out.emplace_back(InputEventType::DeviceAdded, pad->GetInputId(),
                             ControllerButton::ButtonNone);
            m_pads.emplace(padInstanceId, std::move(pad));
        }
        // Otherwise the pad is closed as it goes out of scope.
    }
}

void SDLInputPoller::PollControllers(std::vector<InputEvent>& out, float dt)
{
    for (auto it = m_pads.begin(); it != m_pads.end();)
    {
        SDLGameController& pad = *it->second;
        if (pad.IsAttached())
        {
            pad.Poll(dt, out);
            ++it;
            continue;
        }
        // The event and the log line read the pad, so they come before erase, which destroys it
        // and closes its handles. DeviceRemoved is the one event a detached pad adds; its buttons
        // are not stepped again.
        out.emplace_back(InputEventType::DeviceRemoved, pad.GetInputId(),
                         ControllerButton::ButtonNone);
        Log(kLogInfo, kLogSDL, "Game Controller with InputID %d Removed.", pad.GetInputId());
        // Erasing invalidates this iterator, so the loop goes on from the one returned.
        it = m_pads.erase(it);
    }
}
