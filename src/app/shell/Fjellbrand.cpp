/*
 * Fills in the product side of App: the timing and screen settings, the default keys, the
 * achievements, the texts and links, and the objects the front end is made of. CreateGameApp makes
 * the game object, and its constructor hands ProductSettings down through App to Game.
 * RegisterStatesAndDialogs then fills an existing front end and names the first state, while
 * CreateTemplateLoader registers the game's template kinds before the loader reads the archive.
 * The key and achievement tables are function-local statics, so references to them stay valid for
 * the rest of the run. Progress is stored only while the online state is the current one.
 */
#include "app/shell/Fjellbrand.h"

#include "app/PlatformServices.h"
#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterRegistration.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/levels/LevelRegistration.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/LightingSetup.h"
#include "game/skin/GameSkin.h"
#include "net/NetworkSession.h"
#include "session/dialogs/ControlsDialog.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/HostOptionsDialog.h"
#include "session/dialogs/InGameMenuDialog.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "session/dialogs/ProgressResetDialog.h"
#include "session/players/PlayerSlots.h"
#include "session/states/InitialState.h"
#include "session/states/MainMenuState.h"
#include "session/states/OnlineState.h"
#include "session/states/ShutdownStates.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

// Game turns fixedStepRate into the length of one step, so 60 gives 1/60 s, about 16.7 ms of game
// time per Update.
Game::Settings ProductSettings()
{
    Game::Settings settings;
    settings.firstValue = 6;
    settings.systemModulesRate = 60;
    settings.fixedStepRate = 60;
    settings.fifthValue = 0;
    settings.flag = false;
    // Minimum and maximum are the same ratio, 16:9 or about 1.78, so the range given to the front
    // end through GetAspectRatioMin and GetAspectRatioMax is a single value.
    settings.aspectRatioMin = 16.0f / 9.0f;
    settings.aspectRatioMax = 16.0f / 9.0f;
    settings.inputCapabilities = 0x11; // keyboard and controllers
    return settings;
}

} // namespace

std::unique_ptr<Game> CreateGameApp(PlatformHandle platform)
{
    return std::make_unique<Fjellbrand>(platform);
}

const char* GetProductName()
{
    return "Fjellbrand";
}

const char* GetSupportAddress()
{
    return "support@fjellbrand.example";
}

// Returns the network session's own constant instead of a second copy, so the text shown in
// reports cannot drift from the one used in the handshake.
const char* GetBuildVersion()
{
    return NetworkSession::kBuildVersion;
}

Fjellbrand::Fjellbrand(PlatformHandle platform) : App(platform, ProductSettings()) {}

Fjellbrand::~Fjellbrand() = default;

void Fjellbrand::PreStep()
{
    App::PreStep();
}

void Fjellbrand::OnPlatformEvent(const PlatformEvent& event)
{
    App::OnPlatformEvent(event);
}

// Game walks these rows to load, store and compare bindings. The last number of a row is the ASCII
// code of the key: 65 is 'A', 49 is '1'. No number occurs twice within a column; keep it so when
// adding a row, because Game uses row.button as a map key and row.settingsKey as the place in the
// settings, and a duplicate would overwrite another row's value.
const std::vector<KeyBindingRow>& Fjellbrand::GetDefaultKeyBindings() const
{
    // The lambda runs once, on the first call; later calls return the same vector.
    static const std::vector<KeyBindingRow> rows = []
    {
        std::vector<KeyBindingRow> table;
        table.reserve(10);
        table.insert(table.end(), {
                                      {21, 20, 65}, // left stick left: A
                                      {22, 21, 68}, // left stick right: D
                                      {19, 22, 87}, // left stick up: W
                                      {20, 23, 83}, // left stick down: S
                                      {13, 24, 85}, // left trigger: U
                                      {14, 25, 79}, // right trigger: O
                                      {3, 26, 75},  // face down: K
                                      {5, 27, 74},  // face left: J
                                      {6, 28, 73},  // face up: I
                                      {4, 29, 76},  // face right: L
                                      {7, 30, 81},  // left shoulder: Q
                                      {8, 31, 69},  // right shoulder: E
                                      {25, 33, 49}, // right stick left: 1
                                      {26, 35, 50}, // right stick right: 2
                                      {23, 32, 51}, // right stick up: 3
                                      {24, 34, 52}, // right stick down: 4
                                  });
        return table;
    }();
    return rows;
}

// A row's position is not its id: the row with id 13 stands fifth, so id 4 is found at index 5.
// Look achievements up by id. The three text ids are title, locked text and unlocked text, for
// example 5403, 5404 and 5405 in the first row.
const std::vector<Fjellbrand::AchievementRow>& Fjellbrand::Achievements()
{
    static const std::vector<AchievementRow> rows = {
        {0, "ACH_BEEFY_MCBEEFERSON", "ach_beefy_mcbeeferson", 46, 5403, 5404, 5405,
         "achievement_beefymcbeeferson.png"},
        {1, "ACH_HAPPY_BIRTHDAY", nullptr, 1, 5409, 5410, 5411, "achievement_happybirth.png"},
        {2, "ACH_SUITED_UP", nullptr, 1, 5412, 5413, 5414, "achievement_suitedup.png"},
        {3, "ACH_ODINS_PRIDE", "ach_odins_pride", 10000, 5415, 5416, 5417,
         "achievement_odinsprideandjoy.png"},
        {13, "ACH_FULL_BOAT", "ach_full_boat", 4, 5418, 5419, 5420, "achievement_Oarboys.png"},
        {4, "ACH_PROSPECTOR", nullptr, 1, 5421, 5422, 5423, "achievement_prospector.png"},
        {5, "ACH_BAR_BRAWLER", nullptr, 1, 5424, 5425, 5426, "achievement_barbrawler.png"},
        {6, "ACH_CRYPT_KEEPER", nullptr, 1, 5427, 5428, 5429, "achievement_cryptkeeper.png"},
        {7, "ACH_THE_SKY_IS_FALLING", nullptr, 1, 5430, 5431, 5432,
         "achievement_theskyisfalling.png"},
        {8, "ACH_OVER_THE_RAINBOW", nullptr, 1, 5400, 5401, 5402, "achievement_lokisharded.png"},
        {9, "ACH_ALL_THE_LOOT", nullptr, 10000, 5433, 5434, 5435, "achievement_alltheloot.png"},
        {10, "ACH_WELCOME_TO_THE_FELDRA", nullptr, 1, 5436, 5437, 5438,
         "achievement_thefirstcutisthedeepest.png"},
        {11, "ACH_WHAT_A_RUSH", nullptr, 1, 5439, 5440, 5441, "achievement_whatarush.png"},
        {12, "ACH_DEFENDER_OF_ASGARD", nullptr, 1, 5442, 5443, 5444,
         "achievement_defenderofasgard.png"},
    };
    return rows;
}

// Does nothing before the front end exists or while another state is current, so callers need not
// check either.
void Fjellbrand::StorePlayerProgress()
{
    FrontEnd* frontEnd = GetFrontEnd();
    if (frontEnd == nullptr || !frontEnd->IsCurrentState(StateId::Online))
    {
        return;
    }
    // Only the online state holds player slots; anything else registered
    // under its id has no progress to store.
    if (auto* online = dynamic_cast<OnlineState*>(frontEnd->GetCurrentState()))
    {
        online->GetPlayerSlots().SaveProgress();
    }
}

// Index 0 is the sole language accepted. It is also what LanguageOfCode gives for a code its table
// lacks, so an unknown platform language ends up on a supported one.
bool Fjellbrand::IsLanguageSupported(int32_t languageIndex) const
{
    return languageIndex == 0;
}

std::string Fjellbrand::GetFeedbackLink() const
{
    // The leading std::string is needed: two plain character pointers cannot be joined with +. The
    // subject is a single word, so it needs no escaping in the link.
    return std::string("mailto:") + GetSupportAddress() + "?subject=Feedback";
}

std::string Fjellbrand::GetStoreAppLink() const
{
    return "store://app/fjellbrand";
}

// Gives an empty text while there is no Localization instance, so a caller can ask before a
// language is loaded or after it is gone. GetPromoText2 works the same way with the next text id.
std::string Fjellbrand::GetPromoText1() const
{
    Localization* localization = Localization::Instance();
    return localization ? localization->GetString(9004) : std::string();
}

std::string Fjellbrand::GetPromoText2() const
{
    Localization* localization = Localization::Instance();
    return localization ? localization->GetString(9005) : std::string();
}

std::string Fjellbrand::GetStoreWebLink() const
{
    return "https://fjellbrand.example/store";
}

std::unique_ptr<UISkin> Fjellbrand::CreateSkin(const StringPool& strings)
{
    return std::make_unique<GameSkin>(strings);
}

// The front end must exist by now, since it is used right away. Each state and dialog is handed
// over as a unique_ptr and keeps a pointer back to the front end, so it must not outlive it.
int32_t Fjellbrand::RegisterStatesAndDialogs()
{
    FrontEnd* frontEnd = GetFrontEnd();

    frontEnd->AddState(StateId::Initial, std::make_unique<InitialState>(frontEnd));
    frontEnd->AddState(StateId::MainMenu, std::make_unique<MainMenuState>(frontEnd));
    frontEnd->AddState(StateId::Online, std::make_unique<OnlineState>(frontEnd));
    frontEnd->AddState(StateId::Shutdown, std::make_unique<ShutdownState>(frontEnd));

    // Without platform services the achievements are left out, but the dialogs below are still
    // registered and the game can start.
    if (PlatformServices* services = frontEnd->GetPlatformServices())
    {
        for (const AchievementRow& row : Achievements())
        {
            // Both images are passed as file ids rather than paths. The socket is the same picture
            // for each row; the icon's path is the texture folder plus the row's file name, so the
            // "suited up" row gives "DATA:UI\Textures\achievement_suitedup.png".
            uint32_t socket = 0;
            uint32_t icon = 0;
            GetFilenameId(socket, kAchievementSocket);
            GetFilenameIdOfString(icon, std::string(kTextureFolder) + row.icon);
            services->RegisterAchievement(row.id, row.platformName, row.statistic, row.target,
                                          row.titleTextId, row.lockedTextId, row.unlockedTextId,
                                          socket, icon);
        }
    }

    // The dialogs are told apart by the id given here, not by the order of the calls: Options,
    // with id 1, is added before General, with id 0.
    DialogManager& dialogs = frontEnd->GetDialogs();
    dialogs.AddDialog(DialogId::Options, std::make_unique<OptionsV2Dialog>(frontEnd));
    dialogs.AddDialog(DialogId::InGameMenu, std::make_unique<InGameMenuDialog>(frontEnd));
    dialogs.AddDialog(DialogId::General, std::make_unique<GeneralDialog>(frontEnd));
    dialogs.AddDialog(DialogId::PressKeyForAction,
                      std::make_unique<PressKeyForActionDialog>(frontEnd));
    dialogs.AddDialog(DialogId::ProgressReset, std::make_unique<ProgressResetDialog>(frontEnd));
    dialogs.AddDialog(DialogId::HostOptions, std::make_unique<HostOptionsDialog>(frontEnd));
    dialogs.AddDialog(DialogId::Controls, std::make_unique<ControlsDialog>(frontEnd));
    // The return value tells the caller which state to begin with; it has to be one of the ids
    // added above.
    return StateId::Initial;
}

std::unique_ptr<ITemplateLoader> Fjellbrand::CreateTemplateLoader()
{
    // The loader reads every template of the archive as it is made, so the
    // game's kinds and extensions must be known first: without them the
    // destinations, chunks and lanes are skipped and every fighter and enemy
    // file stops at its first extension.
    RegisterSimulationTemplateKinds();
    RegisterCharacterExtensions();
    RegisterEnemyExtensions();
    RegisterLevelCode();
    RegisterProceduralTemplateKind();
    return std::make_unique<GameTemplateLoader>();
}

// Takes the loader over from the caller. The reset destroys it inside this call, rather than
// leaving that to the end of the parameter's life, which may come only after the caller's whole
// expression.
void Fjellbrand::DestroyTemplateLoader(std::unique_ptr<ITemplateLoader> loader)
{
    loader.reset();
}
