#pragma once
// What the front-end and dialog tests share: a fake application over the
// real platform services (their stores in a temporary preference folder),
// an archive of the screens the front end and the dialogs need (built with
// the screen writer and mounted as the process-wide file system), and a
// world that creates the front end and runs its steps as the application
// does.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SentCommands.h"
#include "app/PlatformServices.h"
#include "app/input/InputEvent.h"
#include "app/loc/StringPool.h"
#include "formats/UIScreenWriter.h"
#include "game/objects/GameTemplate.h"
#include "render/RenderThreadEvent.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/ui/RenderUIElement.h"
#include "support/TempDir.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/FrontEndApplication.h"

namespace fetest
{

using uitest::SentCommands;

// Texts of the test language.
inline constexpr int32_t kCursorMark = 9;     // "|"
inline constexpr int32_t kKeyHint = 24;       // "[%s]"
inline constexpr int32_t kKeyNameBase = 5000; // 5000 "none", 5000 + k the key's name
// The name the test language gives key k: its letter or digit, else "K<k>";
// "none" for 0.
std::string KeyName(int32_t key);

// The default binding table: {button, settings key, default key}.
struct DefaultBinding
{
    int32_t button;
    int32_t key;
    int32_t defaultKey;
};
const std::vector<DefaultBinding>& DefaultBindings();
KeyBindingMap DefaultBindingMap();

// A skin that draws nothing and counts its preload requests.
class CountingSkin : public DefaultSkin
{
public:
    explicit CountingSkin(int* preloads) : m_preloads(preloads) {}
    void CollectPreloads(ObjectId, RenderBuffer&) override { ++*m_preloads; }

private:
    int* m_preloads;
};

// A loader that knows no templates.
class EmptyTemplateLoader : public ITemplateLoader
{
public:
    GameTemplate* GetTemplate(int32_t, uint32_t) override { return nullptr; }
    void GetAll(int32_t, std::vector<GameTemplate*>&) override {}
};

// The application as the front end sees it, over the real platform
// services. Key bindings live under the settings keys of the default
// table, as the game keeps them.
class FakeApplication : public FrontEndApplication
{
public:
    FakeApplication();
    ~FakeApplication() override;

    const KeyBindingMap& GetKeyBindings() const override { return bindings; }
    void SetKeyBindings(const KeyBindingMap& map) override;
    KeyBindingMap GetDefaultKeyBindingMap() const override { return DefaultBindingMap(); }
    bool KeyBindingsDifferFromSettings(const KeyBindingMap& map) const override;
    void LoadKeyBindings() override;
    void SetKeyboardMappingEnabled(bool enabled) override { keyboardMapping.push_back(enabled); }
    void SetRumble(int32_t, float, float) override {}
    void SetControllerColor(int32_t, uint32_t) override {}
    void StorePlayerProgress() override { ++progressStores; }
    PlatformServices* GetPlatformServices() override { return services.get(); }
    const StringPool& GetStringPool() const override { return strings; }
    float GetAspectRatioMin() const override { return 16.0f / 9.0f; }
    float GetAspectRatioMax() const override { return 16.0f / 9.0f; }
    FrameTimings GetFrameTimings() const override { return timings; }
    void RequestQuit() override { ++quits; }

    // The bindings stored for the active user, the defaults where none is.
    KeyBindingMap StoredBindings() const;

    StringPool strings;
    std::unique_ptr<PlatformServices> services;
    KeyBindingMap bindings;
    std::vector<bool> keyboardMapping;
    int loadBindingCalls = 0;
    int progressStores = 0;
    int quits = 0;
    FrameTimings timings;
};

// Screen descriptions of every screen the front end and the dialogs use,
// by name.
std::map<std::string, formats::UIScreenDesc> StandardScreens();
// A screen of `count` widgets of every kind, in a few clipping panels, for
// the benchmark and the busy-step tests.
formats::UIScreenDesc BusyScreen(int32_t count);

// Creates the world in the order the program does: the file-source
// registry with the preference folder, the archive of screens, the
// application with its services (one keyboard player, whose stores are
// loaded), then the front end. Each test gets a fresh one.
class FrontEndWorld
{
public:
    // `screens`: what the archive holds (StandardScreens() when empty).
    // `switches`: the command line. `archive`: an archive file to use
    // instead of one built from `screens`.
    explicit FrontEndWorld(std::map<std::string, formats::UIScreenDesc> screens = {},
                           const std::string& switches = std::string(), bool withSkin = true,
                           const std::string& archive = std::string());
    ~FrontEndWorld();

    FrontEnd& frontEnd() { return *m_frontEnd; }
    FakeApplication& app() { return *m_app; }
    PlatformServices& services() { return *m_app->services; }
    int32_t user() const { return kKeyboardInputId; }

    // Start with the initial state, in a buffer of its own.
    SentCommands Start(int32_t initialState);
    // One step as the application runs it: the inputs first, then Update.
    SentCommands Step(const std::vector<InputEvent>& inputs = {},
                      const RenderThreadEventList& events = {});
    // Steps until the stores have answered every request, then one more.
    void SettleStores();
    // Runs `action` inside a step's buffer (as a state or dialog would),
    // without an update; returns what it sent.
    template <class Action> SentCommands InStep(Action action)
    {
        PooledRenderBuffer& buffer = Fresh();
        m_frontEnd->SetRenderBuffer(&buffer);
        action();
        m_frontEnd->SetRenderBuffer(nullptr);
        return SentCommands(buffer);
    }
    SentCommands Shutdown();

    // Render-side reports.
    static RenderThreadEventList ViewModes(const std::vector<DisplayMode>& modes,
                                           int32_t current = -1);
    static RenderThreadEventList Progress(ObjectId batch, int32_t percent);

    int skinPreloads = 0;

private:
    PooledRenderBuffer& Fresh();

    fjtest::TempDir m_prefs;
    fjtest::TempDir m_data;
    std::unique_ptr<FakeApplication> m_app;
    std::unique_ptr<FrontEnd> m_frontEnd;
    std::vector<std::unique_ptr<PooledRenderBuffer>> m_buffers;
    bool m_shutDown = false;
};

// Input events.
InputEvent Key(int32_t kind, int32_t key, int32_t device = kKeyboardInputId);
InputEvent Pad(int32_t kind, int32_t button, int32_t device = 0);
// The InputReceived event a screen raises for the input.
UIEvent Received(const InputEvent& input, UIElement* sender = nullptr);

} // namespace fetest
