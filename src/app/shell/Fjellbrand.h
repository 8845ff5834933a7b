#pragma once
// The product's game class: its states and dialogs, its fourteen
// achievements, its skin and template loader, its default keyboard bindings,
// the languages it ships and a few texts for links and sharing.
#include <memory>
#include <string>
#include <vector>

#include "app/shell/App.h"

class Fjellbrand : public App
{
public:
    // Ids of the front end's states and dialogs.
    struct StateId
    {
        enum : int32_t
        {
            Initial = 1,
            MainMenu = 2,
            Online = 3,
            Shutdown = 4,
        };
    };
    struct DialogId
    {
        enum : int32_t
        {
            General = 0,
            Options = 1,
            InGameMenu = 2,
            PressKeyForAction = 3,
            ProgressReset = 4,
            HostOptions = 5,
            Controls = 6,
        };
    };

    // One achievement as the game registers it.
    struct AchievementRow
    {
        int32_t id;
        const char* platformName;
        const char* statistic; // null: none
        int32_t target;
        int32_t titleTextId;
        int32_t lockedTextId;
        int32_t unlockedTextId;
        const char* icon; // under "DATA:UI\Textures\"
    };
    static constexpr const char* kAchievementSocket = "DATA:UI\\Textures\\achievement_socket.png";
    static constexpr const char* kTextureFolder = "DATA:UI\\Textures\\";
    static const std::vector<AchievementRow>& Achievements();

    explicit Fjellbrand(PlatformHandle platform);
    ~Fjellbrand() override;

    void PreStep() override;
    void OnPlatformEvent(const PlatformEvent& event) override;
    const std::vector<KeyBindingRow>& GetDefaultKeyBindings() const override;
    void StorePlayerProgress() override;

    bool IsLanguageSupported(int32_t languageIndex) const override;
    std::string GetFeedbackLink() const override;
    std::string GetPromoLink1() const override { return std::string(); }
    std::string GetStoreAppLink() const override;
    std::string GetPromoLink2() const override { return std::string(); }
    std::string GetPromoText1() const override;
    std::string GetPromoText2() const override;
    std::string GetStoreWebLink() const override;
    std::string GetShareImageName() const override { return "Share_image01.png"; }
    std::unique_ptr<UISkin> CreateSkin(const StringPool& strings) override;
    int32_t RegisterStatesAndDialogs() override;
    std::unique_ptr<ITemplateLoader> CreateTemplateLoader() override;
    void DestroyTemplateLoader(std::unique_ptr<ITemplateLoader> loader) override;

private:
    uint8_t m_unused = 0;
};

// The game object the platform creates: a new Fjellbrand.
std::unique_ptr<Game> CreateGameApp(PlatformHandle platform);
// "Fjellbrand": the window's title and the preference directory's product.
const char* GetProductName();
// The support address the crash message names.
const char* GetSupportAddress();
// "Build <version>", the one text that names this build everywhere (crash
// reports, the network session's handshake and packet scrambler).
const char* GetBuildVersion();
