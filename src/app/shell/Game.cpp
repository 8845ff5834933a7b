/*
 * Runs the game's life from start-up through frames to shutdown. Initialize brings up the online
 * hub, the archive, the renderer with the system modules, and the game thread in that order, and
 * DoShutdown takes down whatever had been started. Frame turns measured time into a whole number
 * of fixed steps, runs them through RunSteps, then renders and presents once. Window and input
 * events go to the input manager, which hands them over in a batch when steps run. A process-wide
 * running flag ends the game: RequestQuit clears it, and Frame does nothing from then on.
 */
#include "app/shell/Game.h"

#include <atomic>
#include <cmath>
#include <string>

#include "Packages/FMod/SoundManager.h"
#include "app/NotificationHandler.h"
#include "app/PlatformServices.h"
#include "app/input/InputManager.h"
#include "app/shell/FrameCapture.h"
#include "app/shell/RenderWindow.h"
#include "core/Census.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/Vector.h"
#include "platform/online/Hub.h"
#include "platform/online/Settings.h"
#include "render/RenderInterface.h"
#include "render/commands/SystemModules.h"

namespace
{

// Atomic, so a quit can be requested from another thread without a lock. Once cleared it stays
// cleared; only ResetGameRunningForTesting sets it again.
std::atomic<bool> g_running{true};

void LogPlatformWarning(int32_t /*severity*/, const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not taken for a format.
    Log(kLogAlways, kLogSteam, "%s", text ? text : "");
}

} // namespace

void RequestQuit()
{
    g_running.store(false);
}

bool IsGameRunning()
{
    return g_running.load();
}

void ResetGameRunningForTesting()
{
    g_running.store(true);
}

// A rate of zero or less falls back to 60, which keeps the division valid; at 60 a step lasts 1/60
// s. The input manager is made here, before Initialize, so input calls that arrive during start-up
// have somewhere to go.
Game::Game(PlatformHandle platform, const Settings& settings)
    : m_platform(platform), m_settings(settings),
      m_fixedStep(1.0f /
                  static_cast<float>(settings.fixedStepRate > 0 ? settings.fixedStepRate : 60)),
      m_shutdownRequest(this, &Game::OnShutdownRequested)
{
    m_inputManager = std::make_unique<InputManager>(settings.inputCapabilities);
    m_frameEvents.reserve(64);
}

Game::~Game()
{
    m_inputManager.reset();
    DestroyLogHistory();
    m_shutdownRequest.Unregister();
    m_defaultBindings.clear();
}

// Each early return leaves the parts already started in place. m_onlineStarted, m_fileSystemUp and
// m_systemModules record how far it got, and DoShutdown reads them to undo just that much.
int32_t Game::Initialize()
{
    const std::string preferences =
        m_platform.platform ? m_platform.platform->GetPreferenceDirectory() : std::string();
    if (!online::Hub::Start(online::LoadSettings(preferences)))
    {
        Log(kLogAlways, kLogSteam, "Unable to initialize Steam!");
        return StartupStatus::ClientNotRunning;
    }
    m_onlineStarted = true;
    ChooseCapturePath(preferences);
    if (online::Hub* hub = online::Hub::Get(); hub != nullptr && hub->HasPipe())
    {
        hub->SetWarningHook(LogPlatformWarning);
    }

    if (!InitializeFileSystem())
    {
        m_startupFailure = StartupFailure::Archive;
        // An archive that was opened but is damaged gives a different status from one that could
        // not be opened, so the two can be told apart by the caller.
        return ArchiveDamaged() ? StartupStatus::DataUnreadable : StartupStatus::DataMissing;
    }
    m_fileSystemUp = true;

    std::unique_ptr<RenderInterface> renderInterface = CreateRenderInterface();
    if (!renderInterface || renderInterface->GetDevice() == nullptr)
    {
        Log(kLogAlways, kLogGraphics, "The render interface could not be created");
        m_startupFailure = StartupFailure::GraphicsDevice;
        return StartupStatus::DataMissing;
    }
    // The modules take over the render interface, and the string pool must be available by now,
    // which is why the file system comes first.
    m_systemModules =
        SystemModules::Create(m_settings.systemModulesRate, std::move(renderInterface),
                              GetStringPool(), CreateSoundManager());
    if (!m_systemModules)
    {
        m_startupFailure = StartupFailure::EngineModules;
        return StartupStatus::DataMissing;
    }

    // A failed game thread does not show in the return value: it clears the running flag instead,
    // so Initialize can still return Run and the first Frame returns at once.
    InitializeGameThread();
    // The templates and the screens were read from the archive just now: a
    // game without some of them cannot be played.
    if (ArchiveDamaged())
    {
        return StartupStatus::DataUnreadable;
    }
    m_frameTimer.Reset();
    return StartupStatus::Run;
}

// False without a file system, so an archive that is not there is not called damaged. Each call
// that finds damage writes the log line; Frame therefore asks only while m_stopStatus is still
// Run.
bool Game::ArchiveDamaged() const
{
    const ConsoleFileSystem* files = GetFileSystem();
    if (files == nullptr || !files->IsDamaged())
    {
        return false;
    }
    const std::string first = files->GetFirstDamagedName();
    const std::string which = first.empty() ? std::string() : " (" + first + " cannot be read)";
    Log(kLogAlways, kLogInit, "The data archive %s is damaged%s: the game stops",
        files->GetArchivePath().c_str(), which.c_str());
    return true;
}

void Game::ChooseCapturePath(const std::string& preferences)
{
    const char* value = CommandLine::GetString("lastframe");
    if (value == nullptr)
    {
        return;
    }
    // A switch's value runs to the next switch, blanks included.
    std::string name(value);
    // The trailing blanks must go before the name test, which refuses blanks: "shot.png " followed
    // by another switch would fail otherwise.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
    {
        name.pop_back();
    }
    if (preferences.empty() || !IsSafeCaptureName(name))
    {
        Log(kLogAlways, kLogInit,
            "The last frame will not be saved: \"%s\" is not a plain .png file name", name.c_str());
        return;
    }
    CensusRun(CensusCategory::CommandLineSwitch, -1, "lastframe");
    // The two parts are joined without a separator, so the preference directory has to end with
    // one.
    m_capturePath = preferences + name;
}

// Game keeps the platform and window parts of the surface while the interface goes to the system
// modules. DoShutdown releases these two after the modules, so the interface does not outlive what
// it draws on.
std::unique_ptr<RenderInterface> Game::CreateRenderInterface()
{
    SDL_Window* window = m_platform.platform ? m_platform.platform->GetWindow() : nullptr;
    RenderSurface surface = MakeRenderSurface(m_platform, window);
    m_renderPlatform = std::move(surface.platform);
    m_renderWindow = std::move(surface.window);
    return std::move(surface.renderInterface);
}

// Null here means that SystemModules::Create is given no sound manager.
std::unique_ptr<SoundManager> Game::CreateSoundManager()
{
    return nullptr;
}

// The notification handler and the services are made before StartGameThread, so they are there for
// it to use. The default bindings are filled in only if it succeeds.
void Game::InitializeGameThread()
{
    m_notifications = std::make_unique<NotificationHandler>(this);
    m_services = std::make_unique<PlatformServices>(m_platform);

    if (StartGameThread())
    {
        m_gameThreadStarted = true;
        for (const KeyBindingRow& row : GetDefaultKeyBindings())
        {
            m_defaultBindings[row.button] = row.defaultKey;
        }
    }
    else
    {
        Log(kLogAlways, kLogInit, "Initialize GameThread failed");
        RequestQuit();
    }
}

void Game::Frame()
{
    if (!IsGameRunning() || !m_systemModules)
    {
        return;
    }
    // Counts frames that got past the running check, including one that stops below on a damaged
    // archive.
    ++m_frameCount;
    // The loaders read the archive on their threads while the game runs; a
    // file that turns out damaged there stops the game as it would have at
    // start-up.
    if (m_stopStatus == StartupStatus::Run && ArchiveDamaged())
    {
        m_stopStatus = StartupStatus::DataUnreadable;
        RequestQuit();
        return;
    }
    float elapsed = m_lastFrameTime;
    Timer stopwatch;
    online::Hub::RunCallbacks();

    // The tests are written negated so that a time that is not a number also ends up as 0. The
    // upper limit keeps one long stall from causing a long run of catch-up steps.
    if (!(elapsed > 0.0f))
    {
        elapsed = 0.0f;
    }
    else if (!(elapsed < kMaxFrameTime))
    {
        elapsed = kMaxFrameTime;
    }
    m_accumulator += elapsed;
    const float threshold = kStepThreshold * m_fixedStep;
    int32_t count = 0;
    // Each pass takes one step off the saved time: at 60 steps a second, 0.04 s becomes 0.0233 and
    // a second pass leaves 0.0067. What is below the threshold waits for the next frame. The max
    // keeps the rest from going negative when the threshold lets a step run slightly early.
    while (m_accumulator >= threshold)
    {
        m_accumulator = std::max(m_accumulator - m_fixedStep, 0.0f);
        ++count;
    }
    if (count > 0)
    {
        RunSteps(count);
    }
    // This time covers the online callbacks as well as the steps. The render time below is read
    // before the capture and Present, so neither counts towards it.
    m_stepsTime = stopwatch.Lap();

    m_systemModules->RenderStep();
    m_renderTime = stopwatch.Elapsed();
    // The capture has to come between drawing and Present, since the back buffer's contents are
    // not guaranteed after a swap. The flag is cleared first, so one request gives one attempt
    // even if it fails.
    if (m_captureThisFrame)
    {
        m_captureThisFrame = false;
        if (RenderInterface* renderInterface = m_systemModules->GetEngineModules().renderInterface)
        {
            CaptureWindow(*renderInterface, m_capturePath);
        }
    }
    m_systemModules->Present();
    // Measured after Present, so any wait there is part of the elapsed time that the next frame
    // turns into steps.
    m_lastFrameTime = m_frameTimer.Lap();
}

// Input is collected once for the whole batch and delivered in the first step; the clear after the
// loop keeps later steps from seeing it again. With count 3, a key press reaches OnInputEvent once
// while Update runs three times. A frame with no steps does not come here, so its input stays with
// the input manager.
void Game::RunSteps(int32_t count)
{
    m_inputManager->CollectEvents(m_frameEvents);
    for (int32_t i = 0; i < count; ++i)
    {
        PreStep();
        if (m_notifications)
        {
            m_notifications->OnStep();
        }
        for (InputEvent& event : m_frameEvents)
        {
            OnInputEvent(event);
        }
        m_frameEvents.clear();
        Update();
        PostStep();
        ++m_stepCount;
    }
}

// Takes things down in reverse: game thread, system modules, file system, render window, online
// hub. The flags and pointers are cleared on the way, so a second call skips what is already gone.
void Game::DoShutdown()
{
    Log(kLogAlways, kLogShutdown, "Game::DoShutdown");
    Log(kLogInfo, kLogShutdown, "%lld frames and %lld steps were run",
        static_cast<long long>(m_frameCount), static_cast<long long>(m_stepCount));
    if (m_systemModules)
    {
        ShutdownGameThread();
        m_systemModules.reset();
        ShutdownFileSystem();
        m_fileSystemUp = false;
    }
    else if (m_fileSystemUp)
    {
        // Start-up stopped between the archive and the system modules: the
        // archive and the language are still open.
        ShutdownFileSystem();
        m_fileSystemUp = false;
    }
    m_renderPlatform.reset();
    m_renderWindow.reset();
    if (m_onlineStarted)
    {
        online::Hub::Stop();
        m_onlineStarted = false;
    }
}

void Game::ShutdownGameThread()
{
    // Shutdown runs while the services and notifications still exist, so the derived class can use
    // them for its last work.
    Shutdown();
    m_services.reset();
    m_notifications.reset();
}

// Only the first request counts; repeats are dropped so the message is echoed once.
void Game::OnShutdownRequested(const online::ShutdownRequested& /*request*/)
{
    if (m_shutdownSeen)
    {
        return;
    }
    m_shutdownSeen = true;
    EchoLogLine("Steam shutdown request, shutting down\n");
    RequestQuit();
}

// With no rows, the binding functions below have nothing to walk: nothing is stored, and no
// difference is ever reported.
const std::vector<KeyBindingRow>& Game::GetDefaultKeyBindings() const
{
    return m_noBindings;
}

const std::string& Game::GetLanguageCode()
{
    // Kept in a member because the function returns a reference, which must stay valid after the
    // call.
    m_languageCode = "en";
    return m_languageCode;
}

// ---- Platform events and focus ----

void Game::OnPlatformEvent(const PlatformEvent& event)
{
    if (m_inputManager)
    {
        if (event.type == PlatformEventType::UserSignedIn)
        {
            m_inputManager->HandlePlatformEvent11(static_cast<int32_t>(event.data));
        }
        else if (event.type == PlatformEventType::UserSignedOut)
        {
            m_inputManager->HandlePlatformEvent12(static_cast<int32_t>(event.data));
        }
    }
    if (m_services)
    {
        m_services->OnPlatformEvent(event);
    }
}

// The flag makes repeated calls harmless: FocusLost goes out once for each switch to the
// background, and EnterForeground answers it with one FocusGained.
void Game::EnterBackground()
{
    if (m_inBackground)
    {
        return;
    }
    m_inBackground = true;
    OnPlatformEvent(PlatformEvent{PlatformEventType::FocusLost, 0});
}

void Game::EnterForeground()
{
    if (!m_inBackground)
    {
        return;
    }
    m_inBackground = false;
    // The view mode is reset before FocusGained is sent, so whoever handles the event finds the
    // window already set up again.
    if (m_systemModules && m_systemModules->GetEngineModules().renderInterface != nullptr)
    {
        m_systemModules->GetEngineModules().renderInterface->ResetViewMode();
    }
    OnPlatformEvent(PlatformEvent{PlatformEventType::FocusGained, 0});
    if ((m_settings.inputCapabilities & InputCapability::Touch) != 0)
    {
        m_inputManager->ClearTouches();
    }
}

// ---- Input from the event sweep ----

namespace
{

// Before the system modules exist there is no window-to-UI mapping, and the position passes
// through unchanged.
Vector2 ToUI(SystemModules* modules, float x, float y)
{
    return modules ? modules->WindowToUIPosition(Vector2(x, y)) : Vector2(x, y);
}

} // namespace

void Game::KeyDown(int32_t key)
{
    m_inputManager->KeyDown(key);
}

void Game::KeyRepeat(int32_t key)
{
    m_inputManager->KeyRepeat(key);
}

void Game::KeyUp(int32_t key)
{
    m_inputManager->KeyUp(key);
}

void Game::MouseMove(float x, float y)
{
    const Vector2 ui = ToUI(m_systemModules.get(), x, y);
    m_inputManager->MouseMove(ui.x, ui.y);
}

void Game::MouseButtonDown(int32_t button, float x, float y)
{
    const Vector2 ui = ToUI(m_systemModules.get(), x, y);
    m_inputManager->MouseButtonDown(button, ui.x, ui.y);
}

void Game::MouseButtonUp(int32_t button, float x, float y)
{
    const Vector2 ui = ToUI(m_systemModules.get(), x, y);
    m_inputManager->MouseButtonUp(button, ui.x, ui.y);
}

void Game::MouseWheel(float amount)
{
    m_inputManager->MouseWheel(amount);
}

void Game::ControllersChanged()
{
    m_inputManager->ControllersChanged();
}

void Game::TouchDown(int32_t touchId, float x, float y)
{
    const Vector2 ui = ToUI(m_systemModules.get(), x, y);
    m_inputManager->TouchDown(touchId, ui.x, ui.y);
}

void Game::TouchMove(int32_t touchId, float x, float y)
{
    const Vector2 ui = ToUI(m_systemModules.get(), x, y);
    m_inputManager->TouchMove(touchId, ui.x, ui.y);
}

void Game::TouchUp(int32_t touchId)
{
    m_inputManager->TouchUp(touchId);
}

// ---- Key bindings ----

namespace
{

// An unbound button reads as key 0. With only button 3 bound to 75, asking for button 5 gives 0,
// and find, unlike [], adds no entry.
int32_t BoundKey(const std::map<int32_t, int32_t>& bindings, int32_t button)
{
    auto found = bindings.find(button);
    return found == bindings.end() ? 0 : found->second;
}

} // namespace

const std::map<int32_t, int32_t>& Game::GetKeyBindings() const
{
    return m_inputManager->GetKeyBindings();
}

// A row with nothing stored counts as its default key. For a default of 75, bindings that hold 74
// or lack the button differ. Buttons without a row in the default table are not compared.
bool Game::KeyBindingsDifferFromSettings(const std::map<int32_t, int32_t>& bindings) const
{
    const int32_t user = m_services ? m_services->GetActiveUser() : kNoInputId;
    for (const KeyBindingRow& row : GetDefaultKeyBindings())
    {
        const int32_t stored = m_services
                                   ? m_services->GetIntOr(user, row.settingsKey, row.defaultKey)
                                   : row.defaultKey;
        if (stored != BoundKey(bindings, row.button))
        {
            return true;
        }
    }
    return false;
}

void Game::SetKeyBindings(const std::map<int32_t, int32_t>& bindings)
{
    // The input manager keeps its own copy, also when handed its own map.
    const std::map<int32_t, int32_t> copy = bindings;
    m_inputManager->SetKeyBindings(copy);
    if (!m_services)
    {
        return;
    }
    // Saved for the active user, one value for each row of the default table. A button missing
    // from the map is written as 0, so clearing a binding replaces the old value instead of
    // leaving it. Buttons outside the table reach the input manager but are not saved.
    const int32_t user = m_services->GetActiveUser();
    for (const KeyBindingRow& row : GetDefaultKeyBindings())
    {
        m_services->SetInt(user, row.settingsKey, BoundKey(copy, row.button));
    }
}

// Builds a complete map before handing it over, so it replaces the current bindings as a whole.
// Without services the result is simply the default keys.
void Game::LoadKeyBindings()
{
    std::map<int32_t, int32_t> bindings;
    const int32_t user = m_services ? m_services->GetActiveUser() : kNoInputId;
    for (const KeyBindingRow& row : GetDefaultKeyBindings())
    {
        bindings[row.button] = m_services
                                   ? m_services->GetIntOr(user, row.settingsKey, row.defaultKey)
                                   : row.defaultKey;
    }
    m_inputManager->SetKeyBindings(bindings);
}

void Game::SetRumble(int32_t inputId, float strengthA, float strengthB)
{
    m_inputManager->SetRumble(inputId, strengthA, strengthB);
}

void Game::SetControllerColor(int32_t inputId, uint32_t color)
{
    m_inputManager->SetControllerColor(inputId, color);
}

void Game::SetKeyboardMappingEnabled(bool enabled)
{
    m_inputManager->SetKeyboardMappingEnabled(enabled);
}
