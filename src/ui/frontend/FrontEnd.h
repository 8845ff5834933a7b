#pragma once
// The root of everything the player sees outside the 3D scenes. The
// application creates one front end when its game thread starts, registers
// the game's states and dialogs, calls Start, and then runs one front-end
// step per fixed step:
//   SetRenderBuffer(step buffer); OnInputEvent for every input of the frame
//   (first step of a frame only); Update(render-side events);
//   SetRenderBuffer(null)
// and at the end Shutdown, after which it takes the template loader back and
// deletes the front end.
//
// The front end owns the screen manager with every screen, the top-level
// state manager with the game's states and the loading state (id 999), the
// dialog manager and the debug console, and the skin (which the screen
// manager borrows and the render side shares). It turns the active user's
// options into render commands, keeps one music cue playing, shows the
// saving indicator and the frame statistics, and relays platform events to
// the current state. States, dialogs and panes reach screens, dialogs,
// music, options, input bindings and the platform services only through it.
//
// It never draws: every effect is a command appended to the buffer of the
// step being run. The operations that send commands outside Start, Update
// and Shutdown (showing screens, the states' and dialogs' changes) use that
// buffer and are valid only during a step.
//
// A screen or element the front end, its console or its dialogs need but
// the screen files lack is logged once by name, and what needs it does
// nothing.
//
// Main thread only; the platform services' stores save on their own
// workers, and the front end only asks whether a save is running.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/RenderThreadEvent.h"
#include "render/commands/ButtonGlyphSetSender.h"
#include "ui/elements/ButtonGlyphs.h"
#include "ui/elements/UIEvent.h"
#include "ui/frontend/FrontEndApplication.h"

class DebugConsoleScreen;
class Dialog;
class DialogManager;
class FrontEndState;
class ITemplateLoader;
class PlatformServices;
class PooledRenderBuffer;
class ScreenManager;
class State;
class StateManager;
class StringPool;
class UIElement;
class UISkin;
struct PlatformEvent;
struct PlayerStoreResult;
template <class T> class ConsoleVariable;

// A display mode as the render side reports it: width, height, refresh rate
// in hertz and full-screen state (0 windowed, 1 full screen at the desktop
// resolution, 2 exclusive full screen).
using DisplayMode = ViewModeEntry;

class FrontEnd : public UIEventListener
{
public:
    // The application's fixed step; every per-step timer of the front end
    // and the session advances by it.
    static constexpr float kStepTime = 1.0f / 60.0f;
    static constexpr const char* kScreenFolder = "DATA:UI\\Screens";
    static constexpr int32_t kLoadingStateId = 999;
    // The state id requested at shutdown: no state is registered under it.
    static constexpr int32_t kNoStateId = -1;
    static constexpr int32_t kConsoleKey = 192;
    static constexpr int32_t kSavingLayer = 1000;
    static constexpr int32_t kDebugLayer = 1001;
    static constexpr float kSavingHoldSeconds = 2.0f;
    static constexpr int32_t kTopPriority = 2147483647;
    static constexpr const char* kStatisticsFont = "DATA:Fonts\\FontEnglish.font";
    // The notices of the general dialog: saved data that could not be read
    // (and was put aside), and data that could not be saved (told once a
    // session).
    static constexpr int32_t kTextSaveUnreadable = 6030;
    static constexpr int32_t kTextSaveFailed = 6031;

    // Settings keys of the active user's settings store.
    struct SettingKey
    {
        enum : int32_t
        {
            MusicVolume = 0,
            EffectsVolume = 1,
            FullScreen = 11,
            Width = 12,
            Height = 13,
            Refresh = 14,
            Gamma = 15,
            CameraShake = 16,
            AntiAlias = 17,
            SafeArea = 18,
            GlyphSet = 19,
        };
    };

    // Loads every screen under kScreenFolder from the process-wide archive,
    // creates the managers, the console and the loading state, and loads the
    // active user's options. `app` must outlive the front end; `skin` and
    // `templateLoader` may be null.
    FrontEnd(FrontEndApplication* app, std::unique_ptr<UISkin> skin,
             std::unique_ptr<ITemplateLoader> templateLoader);
    ~FrontEnd() override;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // The front end listens to every screen but handles none of their
    // events itself.
    bool HandleUIEvent(UIEvent& /*event*/) override { return false; }

    // ---- Life cycle (the application) ----

    // Once, after the states and dialogs are registered: enters the first
    // state.
    void Start(PooledRenderBuffer& buffer, int32_t initialState);
    // The buffer of the step being run; null between steps.
    void SetRenderBuffer(PooledRenderBuffer* buffer) { m_renderBuffer = buffer; }
    PooledRenderBuffer* GetRenderBuffer() const { return m_renderBuffer; }
    // Every input event of the frame, during its first step.
    void OnInputEvent(const InputEvent& event);
    // After the application has handled the event itself.
    void OnPlatformEvent(const PlatformEvent& event);
    // Once per step, with the render side's reports of the last render step
    // (owned by the caller).
    void Update(const RenderThreadEventList& events);
    // Once before destruction: leaves every state and removes every render
    // object of the front end.
    void Shutdown(PooledRenderBuffer& buffer);

    // ---- States ----

    void AddState(int32_t id, std::unique_ptr<FrontEndState> state);
    // The change happens at the end of the current (or next) Update. With
    // `throughLoading`, every dialog is closed first and the loading state
    // goes between.
    void ChangeState(int32_t id, bool throughLoading);
    State* GetState(int32_t id) const;
    State* GetCurrentState() const;
    bool IsCurrentState(int32_t id) const;
    StateManager& GetStateManager() { return *m_stateManager; }

    // ---- Screens (named by their index; -1 makes every operation do
    // nothing) ----

    int32_t GetScreenIndex(const std::string& name) const;
    // The same, logging once when the screen is missing.
    int32_t FindRequiredScreen(const char* name);
    void ShowScreen(int32_t index);
    void HideScreen(int32_t index);
    bool IsScreenShown(int32_t index) const;
    UIElement* FindScreenElement(int32_t index, const char* name) const;
    // The element as the widget class T; null, logged once, when the
    // element is missing or of another kind (a missing screen was logged by
    // its own lookup).
    template <class T> T* FindRequiredElement(int32_t index, const char* name)
    {
        T* element = dynamic_cast<T*>(FindScreenElement(index, name));
        if (element == nullptr && index >= 0)
        {
            ReportMissing(index, name);
        }
        return element;
    }
    void SetScreenListener(int32_t index, UIEventListener* listener);
    void SetScreenLayer(int32_t index, int32_t layer);
    void SetScreenFocus(int32_t index, UIElement* element);
    int32_t GetScreenNextElementId(int32_t index) const;
    void CollectScreenPreloads(int32_t index, ObjectId batch, PooledRenderBuffer& buffer);
    // The skin's preloads, then every dialog's.
    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer);
    ScreenManager& GetScreenManager() { return *m_screenManager; }

    DialogManager& GetDialogs() { return *m_dialogs; }
    DebugConsoleScreen* GetConsole() const { return m_console.get(); }

    // ---- Options (FrontEndOptions.cpp) ----

    // Reads keys 0, 1, 15-18 of the active user, then asks the application
    // to reload the user's key bindings.
    void LoadUserOptions();
    // Reads keys 11-14 into the wanted display settings.
    void LoadRenderSettings();
    // Applied by the next step.
    void SetRenderSettings(int32_t width, int32_t height, float refresh, int32_t fullScreen);
    // The mode of that full-screen state nearest the size and rate; -1 when
    // no mode has the state.
    int32_t FindClosestDisplayMode(int32_t width, int32_t height, float refresh,
                                   int32_t fullScreen) const;
    // 0..1 each, not clamped.
    void SetVolumes(float music, float effects);
    // Clamped to 0..1.
    void SetMusicVolumeScale(float scale);
    void SetSoundEffectsVolumeScale(float scale);
    void SetGammaPercent(int32_t percent);
    void SetSafeAreaPercent(int32_t percent);
    void SetCameraShakePercent(int32_t percent);

    const std::vector<DisplayMode>& GetDisplayModes() const { return m_displayModes; }
    int32_t GetCurrentDisplayMode() const { return m_currentDisplayMode; }
    // The music volume last sent; -1 before the first step.
    float GetMusicVolume() const { return m_musicVolumeSent; }
    float GetUIScale() const { return m_uiScale; }
    float GetAspectRatio() const { return m_aspectRatio; }
    int32_t GetContentFilterLevel() const { return m_contentFilterLevel; }
    const DisplayMode& GetWantedDisplay() const { return m_wanted; }

    // ---- Music (FrontEndOverlays.cpp) ----

    // A sound event id (0: no music). A new event respawns the cue at the
    // next step.
    void SetMusic(int32_t event);
    void SetMusicPosition(const Vector3& position);
    void SetMusicParameter(uint32_t nameHash, float value);
    ObjectId GetMusicCue() const { return m_musicCue; }

    // ---- Saving ----

    // With `storeProgress`, first asks the game to store its local players'
    // progress; then saves both stores when they have unsaved changes.
    // True when a save was requested.
    bool SaveUserData(bool storeProgress);

    // ---- The application ----

    const KeyBindingMap& GetKeyBindings() const { return m_app->GetKeyBindings(); }
    void SetKeyBindings(const KeyBindingMap& bindings) { m_app->SetKeyBindings(bindings); }
    KeyBindingMap GetDefaultKeyBindingMap() const { return m_app->GetDefaultKeyBindingMap(); }
    bool KeyBindingsDifferFromSettings(const KeyBindingMap& bindings) const
    {
        return m_app->KeyBindingsDifferFromSettings(bindings);
    }
    void SetKeyboardMappingEnabled(bool enabled) { m_app->SetKeyboardMappingEnabled(enabled); }
    void SetRumble(int32_t inputId, float strengthA, float strengthB)
    {
        m_app->SetRumble(inputId, strengthA, strengthB);
    }
    void SetControllerColor(int32_t inputId, uint32_t color)
    {
        m_app->SetControllerColor(inputId, color);
    }
    void RequestQuit() { m_app->RequestQuit(); }
    PlatformServices* GetPlatformServices() const { return m_app->GetPlatformServices(); }
    // The platform services' active user, -1 without services.
    int32_t GetActiveUser() const;
    // True while the texts' button icons show the keyboard's keys (the
    // keyboard plays and no pad is connected): "\bA" then reads as a key.
    bool ShowsKeyboardGlyphs() const;
    // The active user's setting, or the default without services.
    int32_t GetUserSetting(int32_t key, int32_t defaultValue) const;
    FrontEndApplication& GetApplication() const { return *m_app; }
    const StringPool& GetStrings() const { return *m_strings; }
    // The localised text of the id ("** MISSING LOC STRING **" when absent).
    const char* GetString(int32_t id) const;
    // Where a keyboard player and pad players play together, the glyph map
    // keeps the pads' icons under the buttons' own characters (kButtonIcons)
    // and the keys bound to the buttons under these, one for each icon in
    // the same order; a text written for a keyboard player names the keys
    // (WithGlyphsOf), so every player reads their own.
    static constexpr const auto& kKeyCharacters = kButtonKeyCharacters;
    // The text with its button escapes naming the keyboard's keys (`keyboard`)
    // or the pad's buttons; other text is left as it is.
    static std::string WithGlyphsOf(const std::string& text, bool keyboard)
    {
        return WithButtonGlyphs(text, keyboard ? ButtonGlyphs::Keys : ButtonGlyphs::Pad);
    }
    // Kept for the application, which takes it back at shutdown.
    ITemplateLoader* GetTemplateLoader() const { return m_templateLoader.get(); }
    std::unique_ptr<ITemplateLoader> ReleaseTemplateLoader();

private:
    void ReportMissing(int32_t screen, const char* element);
    // Notes what the player must be told of the stores' results, and shows
    // the next notice once no dialog is shown and no state change runs.
    void NoteStoreResult(int32_t status);
    void ShowStoreNotices();
    void ReportOutsideStep(const char* operation);

    // FrontEndOptions.cpp: the per-step work of Update steps 3 to 7.
    void ApplyRenderSettings(PooledRenderBuffer& buffer);
    void ApplyBlends(PooledRenderBuffer& buffer);
    // True when the players play on the keyboard (the active player is the
    // keyboard's and no pad is connected): `out` then holds the keys to show
    // for each button icon, from the key bindings.
    bool KeyboardGlyphs(ButtonGlyphSetSender::KeyGlyphs& out) const;
    // The keys to show for each button icon, from the key bindings.
    void KeyGlyphsOfBindings(ButtonGlyphSetSender::KeyGlyphs& out) const;
    // Keeps the key characters' entries of the glyph map on the keys bound.
    void SendKeyCharacters(PooledRenderBuffer& buffer);
    void ReadRenderEvents(const RenderThreadEventList& events);
    // FrontEndOverlays.cpp.
    void UpdateMusic(PooledRenderBuffer& buffer);
    void ShowSavingIndicator();
    void FadeSavingIndicator();
    void SpawnStatisticsLabel(PooledRenderBuffer& buffer);
    void UpdateStatisticsLabel(PooledRenderBuffer& buffer);

    FrontEndApplication* m_app;
    const StringPool* m_strings;
    std::shared_ptr<UISkin> m_skin;
    std::unique_ptr<ITemplateLoader> m_templateLoader;
    std::unique_ptr<ScreenManager> m_screenManager;
    std::unique_ptr<StateManager> m_stateManager;
    std::unique_ptr<DialogManager> m_dialogs;
    std::unique_ptr<DebugConsoleScreen> m_console;
    bool m_consoleKeyEnabled = false;
    float m_aspectRatio = 1.5f;
    PooledRenderBuffer* m_renderBuffer = nullptr;
    int32_t m_contentFilterLevel = 1;
    std::shared_ptr<ConsoleVariable<int>> m_logLevelVariable;
    // Kept across steps and emptied before each use.
    std::vector<PlayerStoreResult> m_storeResults;
    bool m_loadNoticePending = false;
    bool m_saveNoticePending = false;
    bool m_saveFailureTold = false;
    std::set<std::string> m_reported;
    bool m_reportedOutsideStep = false;

    // Options.
    float m_musicVolumeSent = -1.0f;
    float m_effectsVolumeSent = -1.0f;
    float m_musicVolumeScale = 1.0f;
    float m_effectsVolumeScale = 1.0f;
    float m_musicVolume = 0.8f;
    float m_effectsVolume = 0.8f;
    float m_uiVolumeSent = -1.0f;
    float m_gammaTarget = 1.0f;
    float m_gammaSent = 1.0f;
    float m_uiScale = 1.0f;
    float m_cameraShakeSent = 1.0f;
    float m_cameraShake = 1.0f;
    int32_t m_antiAliasSent = 2;
    int32_t m_antiAlias = 2;
    ButtonGlyphSetSender m_glyphSet;
    bool m_keyCharactersSent = false;
    ButtonGlyphSetSender::KeyGlyphs m_keyCharacterGlyphs{};
    std::vector<DisplayMode> m_displayModes;
    int32_t m_currentDisplayMode = -1;
    DisplayMode m_wanted{1920, 1080, 60.0f, 0};

    // Music.
    int32_t m_musicEvent = 0;
    bool m_musicRespawn = false;
    ObjectId m_musicCue;
    bool m_musicParamsDirty = false;
    std::map<uint32_t, float> m_musicParams;
    Vector3 m_musicPosition;
    bool m_musicPositionDirty = false;

    // Overlays.
    ObjectId m_fpsLabel;
    bool m_showFps = false;
    float m_averageFrame = 0.0f;
    int32_t m_savingScreen = -1;
    UIElement* m_savingPuppet = nullptr;
    float m_savingTimer = 0.0f;
    int32_t m_debugScreen = -1;
    UIElement* m_debugLabel = nullptr;
};
