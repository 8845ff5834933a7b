#pragma once
// The engine's application base: everything between the platform object and
// the front end. It starts the online platform, the archive and the language
// (through its subclass), the system modules and the platform services, runs
// the fixed-step frame, routes the window's input and the platform's events,
// keeps the keyboard bindings, and shuts it all down again in reverse.
//
// The frame: the elapsed time of the last frame (clamped to [0, 0.1] s) is
// added to an accumulator, and as many fixed steps as fit run, a remainder of
// at least 96% of a step counting as a whole one. The input collected once
// per frame goes to the first step only. One render step and one present
// follow, whether or not a step ran.
//
// The class chain: Game (this) -> App (the front end) -> Fjellbrand (the
// product's states, dialogs, tables). Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PlatformEvent.h"
#include "app/input/InputEvent.h"
#include "app/saves/PlatformSaveFiles.h"
#include "core/Timer.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"

struct SDL_Window;

class InputManager;
class NotificationHandler;
class PlatformServices;
class RenderInterface;
class RenderPlatform;
class SoundManager;
class StringPool;
class SystemModules;
namespace gpu
{
class Window;
}

// One row of the product's keyboard bindings: the controller button it
// drives, the settings key it is stored under, and its default key code.
struct KeyBindingRow
{
    int32_t button;
    int32_t settingsKey;
    int32_t defaultKey;
};

// Start-up statuses of Game::Initialize.
struct StartupStatus
{
    enum : int32_t
    {
        Run = 0,
        // The archive could not be opened, or the language or the system
        // modules failed.
        DataMissing = 1,
        // The archive is damaged: its directory does not fit the file, or a
        // file in it cannot be read.
        DataUnreadable = 2,
        // The online platform's client does not run.
        ClientNotRunning = 4,
        NotLoggedOn = 5,
    };
};

// What stopped a start-up that returned DataMissing: the archive (or the
// language it holds), or, with the archive open, the graphics device or the
// engine's modules. The player's message says which (StartupMessage).
enum class StartupFailure : int32_t
{
    None,
    Archive,
    GraphicsDevice,
    EngineModules,
};

// What the player is shown when the start-up returned DataMissing: the
// archive's message, with where the game looked for the archive, or, when
// the archive was found, what failed instead. Reads the process's file
// system for the archive's folder; main thread.
std::string StartupMessage(StartupFailure failure);

// Clears the process-wide running flag: the current frame finishes, later
// frames do nothing and the main loop ends.
void RequestQuit();
bool IsGameRunning();
// Sets the flag again (tests, which run several games in one process).
void ResetGameRunningForTesting();

class Game : public PlatformEventReceiver
{
public:
    // The values the product passes to the constructor.
    struct Settings
    {
        int32_t firstValue = 6;
        int32_t systemModulesRate = 60;
        int32_t fixedStepRate = 60;
        int32_t fifthValue = 0;
        bool flag = false;
        float aspectRatioMin = 16.0f / 9.0f;
        float aspectRatioMax = 16.0f / 9.0f;
        int32_t inputCapabilities = 0x11;
    };

    static constexpr float kMaxFrameTime = 0.1f;
    static constexpr float kStepThreshold = 0.96f;

    Game(PlatformHandle platform, const Settings& settings);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Start-up; a StartupStatus. Anything but Run ends the program, after
    // DoShutdown.
    int32_t Initialize();
    // One frame: platform callbacks, the steps that fit, the render step and
    // the present. Does nothing once the running flag is clear.
    void Frame();
    void RunSteps(int32_t count);
    // Shutdown, also after a failed start-up.
    void DoShutdown();
    // The frame about to run is the last: with the switch "lastframe <name>"
    // it is saved before it is presented (FrameCapture.h).
    void OnLastFrame() { m_captureThisFrame = !m_capturePath.empty(); }
    // The file the last frame goes to; empty without the switch or when its
    // name was refused.
    const std::string& GetCapturePath() const { return m_capturePath; }
    // Whether the front end started (false after a failed game-thread start).
    bool DidGameThreadStart() const { return m_gameThreadStarted; }
    // What stopped the start-up; None after a start that went through.
    StartupFailure GetStartupFailure() const { return m_startupFailure; }

    // Why a running game stopped by itself: DataUnreadable once a file of
    // the archive turned out damaged (the frame that learns it logs why and
    // asks to quit); Run while nothing went wrong.
    int32_t GetStopStatus() const { return m_stopStatus; }

    // ---- Virtual slots ----
    virtual bool InitializeFileSystem() = 0;
    virtual StringPool* GetStringPool() = 0;
    virtual void GetLoadingValue(float& value, int32_t state) = 0;
    virtual bool StartGameThread() = 0;
    virtual void PreStep() = 0;
    // Input manager and platform services; subclasses add the front end.
    void OnPlatformEvent(const PlatformEvent& event) override;
    virtual void OnInputEvent(InputEvent& event) = 0;
    virtual void Update() = 0;
    virtual void PostStep() = 0;
    virtual bool Shutdown() = 0;
    virtual bool ShutdownFileSystem() = 0;
    virtual const char* GetOptionalText() { return nullptr; }
    virtual float GetMusicVolume() { return 1.0f; }
    virtual const std::vector<KeyBindingRow>& GetDefaultKeyBindings() const;
    virtual void StorePlayerProgress() {}

    // ---- Called by the platform's event sweep ----
    void KeyDown(int32_t key);
    void KeyRepeat(int32_t key);
    void KeyUp(int32_t key);
    // Positions are shares of the window; they reach the input manager in UI
    // units.
    void MouseMove(float x, float y);
    void MouseButtonDown(int32_t button, float x, float y);
    void MouseButtonUp(int32_t button, float x, float y);
    void MouseWheel(float amount);
    void ControllersChanged();
    void TouchDown(int32_t touchId, float x, float y);
    void TouchMove(int32_t touchId, float x, float y);
    void TouchUp(int32_t touchId);
    // Focus: platform events 6 and 7, each only on a change.
    void EnterBackground();
    void EnterForeground();
    bool IsInBackground() const { return m_inBackground; }

    // ---- Key bindings (button -> key code) ----
    const std::map<int32_t, int32_t>& GetDefaultKeyBindingMap() const { return m_defaultBindings; }
    const std::map<int32_t, int32_t>& GetKeyBindings() const;
    // True when any row's stored key (its default where none is stored)
    // differs from the map's (0 where the map has none).
    bool KeyBindingsDifferFromSettings(const std::map<int32_t, int32_t>& bindings) const;
    // Applies the map to the input and stores every row's key for the active
    // user (0 for a button the map lacks).
    void SetKeyBindings(const std::map<int32_t, int32_t>& bindings);
    // Applies the active user's stored keys (the defaults where none).
    void LoadKeyBindings();
    void SetRumble(int32_t inputId, float strengthA, float strengthB);
    void SetControllerColor(int32_t inputId, uint32_t color);
    void SetKeyboardMappingEnabled(bool enabled);
    void DisableAccelerometer() {}
    void EnableAccelerometer() {}

    // "en": this platform reports no other language.
    const std::string& GetLanguageCode();

    // ---- What the game owns ----
    PlatformHandle GetPlatformHandle() const { return m_platform; }
    SystemModules* GetSystemModules() const { return m_systemModules.get(); }
    InputManager& GetInputManager() { return *m_inputManager; }
    PlatformServices* GetServices() const { return m_services.get(); }
    NotificationHandler* GetNotificationHandler() const { return m_notifications.get(); }
    float GetAspectRatioMinimum() const { return m_settings.aspectRatioMin; }
    float GetAspectRatioMaximum() const { return m_settings.aspectRatioMax; }
    float GetFixedStep() const { return m_fixedStep; }
    float GetAccumulator() const { return m_accumulator; }
    // Seconds: callbacks and steps, render step, (unused), whole frame.
    float GetStepsTime() const { return m_stepsTime; }
    float GetRenderTime() const { return m_renderTime; }
    float GetLastFrameTime() const { return m_lastFrameTime; }
    // Steps run since start-up.
    int64_t GetStepCount() const { return m_stepCount; }
    int64_t GetFrameCount() const { return m_frameCount; }

protected:
    // The render interface for the system modules: the chosen backend on
    // the platform's window (the recording backend at 1280 x 720 without a
    // platform). Null, or one without a device, fails start-up with status 1.
    virtual std::unique_ptr<RenderInterface> CreateRenderInterface();
    // The system modules' sound manager; null lets them make the game's own.
    virtual std::unique_ptr<SoundManager> CreateSoundManager();

private:
    void OnShutdownRequested(const online::ShutdownRequested& request);
    void ChooseCapturePath(const std::string& preferences);
    void ShutdownGameThread();
    void InitializeGameThread();
    // True, with the reason logged, when the archive showed damage.
    bool ArchiveDamaged() const;

    std::map<int32_t, int32_t> m_defaultBindings;
    int32_t m_stopStatus = StartupStatus::Run;
    // The render interface borrows these; declared before the system modules
    // so that they outlive it.
    std::unique_ptr<RenderPlatform> m_renderPlatform;
    std::unique_ptr<gpu::Window> m_renderWindow;
    std::unique_ptr<SystemModules> m_systemModules;
    PlatformHandle m_platform;
    Settings m_settings;
    float m_accumulator = 0.0f;
    Timer m_frameTimer;
    float m_fixedStep;
    std::unique_ptr<InputManager> m_inputManager;
    std::unique_ptr<NotificationHandler> m_notifications;
    std::unique_ptr<PlatformServices> m_services;
    std::string m_languageCode;
    bool m_inBackground = false;
    float m_stepsTime = 0.0f;
    float m_renderTime = 0.0f;
    float m_unusedTime = 0.0f;
    float m_lastFrameTime = 0.016f;
    std::vector<InputEvent> m_frameEvents;
    bool m_onlineStarted = false;
    bool m_fileSystemUp = false;
    StartupFailure m_startupFailure = StartupFailure::None;
    bool m_gameThreadStarted = false;
    bool m_shutdownSeen = false;
    std::string m_capturePath;
    bool m_captureThisFrame = false;
    int64_t m_stepCount = 0;
    int64_t m_frameCount = 0;
    std::vector<KeyBindingRow> m_noBindings;
    online::CallbackRegistration<online::ShutdownRequested, Game> m_shutdownRequest;
};
