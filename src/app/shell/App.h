#pragma once
// The application layer above Game that knows the front end: it opens the
// archive and chooses the language, creates the front end with the
// product's skin, template loader, states and dialogs, runs one front-end
// step per fixed step (the step's render buffer taken from the system
// modules before it and submitted after it), and serves the front end what
// it needs of the application (FrontEndApplication).
//
// The product's game class fills in the slots left pure here. Main thread
// only.
#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/Game.h"
#include "render/RenderThreadEvent.h"
#include "ui/frontend/FrontEndApplication.h"

class FrontEnd;
class ITemplateLoader;
class PooledRenderBuffer;
class UISkin;

class App : public Game, public FrontEndApplication
{
public:
    App(PlatformHandle platform, const Settings& settings);
    ~App() override;

    // ---- Game's slots ----
    bool InitializeFileSystem() override;
    StringPool* GetStringPool() override;
    void GetLoadingValue(float& value, int32_t state) override;
    bool StartGameThread() override;
    void PreStep() override;
    void OnPlatformEvent(const PlatformEvent& event) override;
    void OnInputEvent(InputEvent& event) override;
    void Update() override;
    void PostStep() override;
    bool Shutdown() override;
    bool ShutdownFileSystem() override;
    const char* GetOptionalText() override;
    float GetMusicVolume() override;

    // ---- The product's slots ----
    virtual bool IsLanguageSupported(int32_t languageIndex) const = 0;
    virtual std::string GetFeedbackLink() const = 0;
    virtual std::string GetPromoLink1() const = 0;
    virtual std::string GetStoreAppLink() const = 0;
    virtual std::string GetPromoLink2() const = 0;
    virtual std::string GetPromoText1() const = 0;
    virtual std::string GetPromoText2() const = 0;
    virtual std::string GetStoreWebLink() const = 0;
    virtual std::string GetShareImageName() const = 0;
    virtual std::unique_ptr<UISkin> CreateSkin(const StringPool& strings) = 0;
    // Registers the states and dialogs with the front end; the first state.
    virtual int32_t RegisterStatesAndDialogs() = 0;
    virtual std::unique_ptr<ITemplateLoader> CreateTemplateLoader() = 0;
    virtual void DestroyTemplateLoader(std::unique_ptr<ITemplateLoader> loader) = 0;

    // Chooses the language from the platform's code and the switches, keeps
    // it to what the product supports, and loads it. The index chosen is
    // GetLanguageIndex afterwards.
    bool SelectLanguage();
    // 0-9 in the language table's order; what SelectLanguage chose.
    int32_t GetLanguageIndex() const { return m_languageIndex; }
    // The index a language code selects (0 for codes the table lacks), and
    // the index the switches select (-1 without any).
    static int32_t LanguageOfCode(const std::string& code);
    static int32_t LanguageOfSwitches();

    FrontEnd* GetFrontEnd() const { return m_frontEnd.get(); }

    // ---- FrontEndApplication ----
    const KeyBindingMap& GetKeyBindings() const override { return Game::GetKeyBindings(); }
    void SetKeyBindings(const KeyBindingMap& bindings) override { Game::SetKeyBindings(bindings); }
    KeyBindingMap GetDefaultKeyBindingMap() const override
    {
        return Game::GetDefaultKeyBindingMap();
    }
    bool KeyBindingsDifferFromSettings(const KeyBindingMap& bindings) const override
    {
        return Game::KeyBindingsDifferFromSettings(bindings);
    }
    void LoadKeyBindings() override { Game::LoadKeyBindings(); }
    void SetKeyboardMappingEnabled(bool enabled) override
    {
        Game::SetKeyboardMappingEnabled(enabled);
    }
    void SetRumble(int32_t inputId, float strengthA, float strengthB) override
    {
        Game::SetRumble(inputId, strengthA, strengthB);
    }
    void SetControllerColor(int32_t inputId, uint32_t color) override
    {
        Game::SetControllerColor(inputId, color);
    }
    PlatformServices* GetPlatformServices() override { return GetServices(); }
    const StringPool& GetStringPool() const override;
    float GetAspectRatioMin() const override { return GetAspectRatioMinimum(); }
    float GetAspectRatioMax() const override { return GetAspectRatioMaximum(); }
    FrameTimings GetFrameTimings() const override;
    void RequestQuit() override { ::RequestQuit(); }

    // Test seam: the archive to open instead of "data.torve" beside the
    // executable (empty: the normal one).
    static void SetArchivePathForTesting(const std::string& path);

private:
    RenderThreadEventList m_renderEvents;
    std::unique_ptr<FrontEnd> m_frontEnd;
    PooledRenderBuffer* m_renderBuffer = nullptr;
    int32_t m_languageIndex = 0;
};
