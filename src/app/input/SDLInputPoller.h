#pragma once
// Game-controller pads, polled once per collection through the pad seam.
//
// Each poll: after a rescan request (and at the first poll) newly attached
// pads are opened and announced with DeviceAdded; every open pad is read
// into button events (the shared repeat timing) and AnalogState events; a
// pad found detached is announced with DeviceRemoved and closed. A pad takes
// the lowest free InputID from 0, skipping 8, which is the keyboard's.
//
// Sticks: the left stick has no dead zone here (the entity's controller
// input applies its own); the right stick drops the first 8689 raw units.
// Stick directions and triggers count as buttons beyond 0.5, strictly: a
// value exactly on 0.5 keeps the button as it was, emitting nothing.
//
// Rumble strengths also work as durations: each falls by the poll interval
// in seconds, and while either is above 0 the pad rumbles at the larger one.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/input/ButtonState.h"
#include "app/input/GamepadBackend.h"
#include "app/input/InputPoller.h"
#include "core/Timer.h"

// One open pad.
class SDLGameController
{
public:
    static constexpr float kStickRange = 32768.0f;
    static constexpr float kRightStickDeadZone = 8689.0f;
    static constexpr float kRightStickRange = 32768.0f - 8689.0f;
    static constexpr float kTriggerScale = 1.0f / 32768.0f;
    static constexpr float kThreshold = 0.5f;
    static constexpr uint32_t kRumbleMilliseconds = 500;

    // Opens the device at `index` as a pad, or returns null. `probe` is the
    // joystick handle the poller opened to learn the instance id; it is closed
    // here once the pad is open, and left to the caller when null comes back.
    static std::unique_ptr<SDLGameController> Open(GamepadBackend& backend, int32_t index,
                                                   int32_t inputId, GamepadHandle probe);
    ~SDLGameController();
    SDLGameController(const SDLGameController&) = delete;
    SDLGameController& operator=(const SDLGameController&) = delete;

    // Reads the pad and appends its events; `dt` is the poll interval.
    void Poll(float dt, std::vector<InputEvent>& out);
    bool IsAttached() { return m_backend.IsAttached(m_controller); }

    void SetRumble(float strengthA, float strengthB);
    int32_t GetInstanceId() const { return m_instanceId; }
    int32_t GetInputId() const { return m_inputId; }
    bool HasHaptics() const { return m_haptic != nullptr; }

private:
    SDLGameController(GamepadBackend& backend, GamepadHandle controller, GamepadHandle haptic,
                      int32_t instanceId, int32_t inputId);

    GamepadBackend& m_backend;
    GamepadHandle m_controller;
    GamepadHandle m_haptic;
    int32_t m_instanceId;
    int32_t m_inputId;
    std::array<uint8_t, ControllerButton::Count> m_previousDown{};
    std::array<float, ControllerButton::Count> m_repeatTimer{};
    // Left stick x, y, right stick x, y, left trigger, right trigger.
    std::array<float, 6> m_lastAnalog{};
    float m_rumbleA = 0.0f;
    float m_rumbleB = 0.0f;
};

class SDLInputPoller : public InputPoller
{
public:
    // Without a backend the poller makes the real SDL calls; a given backend
    // is borrowed and must outlive the poller.
    explicit SDLInputPoller(InputManager* owner, GamepadBackend* backend = nullptr);
    ~SDLInputPoller() override;

    void Poll(std::vector<InputEvent>& out) override;
    void RequestRescan() override { m_rescan = true; }
    // Stores both strengths (unclamped) in every pad with that InputID.
    void SetRumble(int32_t inputId, float strengthA, float strengthB) override;

    // Opens every attached game controller that is not open yet.
    void AddController(std::vector<InputEvent>& out);
    // Polls every pad, dropping those that were detached.
    void PollControllers(std::vector<InputEvent>& out, float dt);
    // The lowest InputID from 0 that no pad uses, never the keyboard's.
    int32_t NextFreeInputID() const;

    size_t GetPadCount() const { return m_pads.size(); }

private:
    std::unique_ptr<GamepadBackend> m_ownedBackend;
    GamepadBackend* m_backend;
    // By instance id, so pads are polled in a stable order.
    std::map<int32_t, std::unique_ptr<SDLGameController>> m_pads;
    bool m_rescan = true;
    Timer m_timer;
};
