// The front end, the game's states, the player panes and the session's
// dialogs over the sample data's screens (the archive beside this
// executable), as the game meets them: nothing they need is missing, every
// option row the categories build has its widget, each dialog opens,
// answers and closes, and a player goes from the title through the main
// menu into character select and through every pane of a player's panel.
// Every lookup the built code makes meanwhile is recorded
// (LookupRecorder.h): each finds its element, the element is of the class
// the code casts it to, and the table of the sample data's lookups holds it
// with that type.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogTestKit.h"
#include "InGameLevelKit.h"
#include "LookupRecorder.h"
#include "SessionTestKit.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "core/NameHash.h"
#include "formats/ConsumableWriter.h"
#include "formats/EquipmentWriter.h"
#include "formats/ObjectWriters.h"
#include "game/enemies/StoreExtension.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/ingame/CreditsState.h"
#include "session/ingame/InGameOverlayHooks.h"
#include "session/ingame/VoyageEndState.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/panes/PlayerUIPane.h"
#include "session/panes/StorePane.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/InitialState.h"
#include "session/states/MainMenuState.h"
#include "support/LogCapture.h"
#include "tools/data/SampleData.h"
#include "tools/data/SampleTemplates.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/ScrollPanel.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/DebugConsoleScreen.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ScrollBar.h"

namespace
{

using dialogtest::DialogWorld;
using dialogtest::RecordingAnswers;
using fetest::Key;
using fetest::Pad;
using lookuptest::Lookup;
using lookuptest::LookupRecording;

std::string SampleArchive()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "data.torve").string();
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Describe(const Lookup& lookup)
{
    std::ostringstream out;
    out << (lookup.screen.empty() ? "(below an element)" : lookup.screen) << " / "
        << (lookup.element.empty() ? "(the screen)" : lookup.element);
    if (!lookup.castTo.empty())
    {
        out << " as " << lookup.castTo;
    }
    return out.str();
}

// The lookups that found nothing or an element of another class, one a line.
std::string Faults(const std::vector<Lookup>& lookups)
{
    std::string faults;
    for (const Lookup& lookup : lookups)
    {
        if (!lookup.found)
        {
            faults += "not found: " + Describe(lookup) + "\n";
        }
        else if (lookup.castFailed)
        {
            faults += "of another class: " + Describe(lookup) + "\n";
        }
    }
    return faults;
}

// Whether the sample data's table of lookups (`table`) names the element
// with that type: in its screen, or (for a lookup below an element) in any
// screen, as the last step of a path.
bool InTable(const std::vector<tools::sample::ScreenLookup>& table, const Lookup& lookup)
{
    for (const tools::sample::ScreenLookup& entry : table)
    {
        if (!lookup.screen.empty() && Lower(entry.screen) != Lower(lookup.screen))
        {
            continue;
        }
        if (lookup.element.empty())
        {
            return true;
        }
        const size_t slash = entry.path.find_last_of('/');
        const std::string last =
            slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        if (last == lookup.element && entry.type == lookup.type)
        {
            return true;
        }
    }
    return false;
}

// Whether a text is the missing-string marker or a name a writer left to
// be replaced ("Gameplay Setting 2", "Placeholder").
bool IsPlaceholder(const std::string& text)
{
    static const std::regex placeholder(
        R"re(MISSING LOC|placeholder|\bTODO\b|\bTBD\b|lorem ipsum|\bSetting [0-9]+\b)re",
        std::regex::icase);
    return std::regex_search(text, placeholder);
}

// The localised texts the walk asked for (the code's lookups and the
// screens' own texts, by id, whatever language the walk's machines spoke)
// that the sample data's English lacks or holds only a placeholder for,
// each once. `fixtures` are the ids that only the test's stand-ins hand the
// code (the fake platform's achievements).
std::string MissingStrings(const LookupRecording& recording, const std::set<int32_t>& fixtures = {})
{
    std::map<int32_t, std::string> english;
    for (const tools::sample::StringEntry& entry : tools::sample::EnglishStrings())
    {
        english.emplace(entry.id, entry.text);
    }
    std::set<int32_t> asked;
    for (const lookuptest::StringLookup& lookup : recording.Strings())
    {
        asked.insert(lookup.id);
    }
    std::string out;
    for (int32_t id : asked)
    {
        auto found = english.find(id);
        if (fixtures.count(id) != 0)
        {
            continue;
        }
        if (found == english.end())
        {
            out += "string " + std::to_string(id) + " is missing\n";
        }
        else if (IsPlaceholder(found->second))
        {
            out += "string " + std::to_string(id) + " is a placeholder: " + found->second + "\n";
        }
    }
    return out;
}

// Every recorded lookup found its element, of the class the code casts it
// to, and the table of lookups names it with its type.
void ExpectEveryLookupAnswered(const LookupRecording& recording)
{
    ASSERT_TRUE(LookupRecording::IsWired()) << "the lookups are not routed through the recorder";
    EXPECT_GT(recording.Lookups().size(), 40u);
    EXPECT_EQ(Faults(recording.Lookups()), "");
    // The table is built once: a walk records thousands of lookups.
    const std::vector<tools::sample::ScreenLookup> table = tools::sample::ScreenLookups();
    for (const Lookup& lookup : recording.Lookups())
    {
        EXPECT_TRUE(!lookup.found || InTable(table, lookup))
            << "the code looks up " << Describe(lookup) << " (type " << lookup.type
            << "), which the table of lookups lacks";
    }
}

TEST(SampleScreensFrontEndTest, EverythingTheFrontEndAndItsDialogsLookUpIsThere)
{
    ASSERT_TRUE(std::filesystem::exists(SampleArchive())) << SampleArchive();
    fjtest::LogCapture log;
    LookupRecording recording;
    {
        DialogWorld w(2, {}, "-console", SampleArchive());
        FrontEnd& frontEnd = w.frontEnd();

        // The message box: its text, its buttons, and B answering no.
        RecordingAnswers answers;
        w.InStep(
            [&]
            {
                w.general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo, "Sure?", &answers,
                                GeneralDialog::kNoTimeout);
            });
        EXPECT_EQ(w.Find<Label>("GeneralDialog", "LabelText")->GetText(), "Sure?");
        w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
        EXPECT_EQ(answers.answers, (std::vector<int32_t>{GeneralDialog::kNo}));

        // The options: every kind of row finds its widget in its template,
        // and the tabs go round the four categories.
        w.InStep([&] { w.options->Open(); });
        ASSERT_TRUE(w.options->IsShown());
        w.InStep(
            [&]
            {
                EXPECT_NE(w.options->AddSlider(143, 0.5f), nullptr);
                EXPECT_NE(w.options->AddCombobox(144, {"a", "b"}, 1), nullptr);
                EXPECT_NE(w.options->AddKeyAssignment(145, 65), nullptr);
                EXPECT_NE(w.options->AddButton(153), nullptr);
                w.options->AddHeader(143);
                w.options->AddDivider();
                w.options->AddSpacer();
            });
        for (int32_t expected : {1, 2, 3, 0})
        {
            w.Step({Key(InputEventType::KeyDown, 9)});
            EXPECT_EQ(w.options->GetCurrentCategory(), expected);
        }
        w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
        EXPECT_FALSE(w.options->IsShown());

        w.InStep([&] { w.controls->Show(); });
        EXPECT_TRUE(w.controls->IsShown());
        w.Step({Key(InputEventType::KeyDown, 27)});
        EXPECT_FALSE(w.controls->IsShown());

        w.InStep([&] { w.reset->Show(kKeyboardInputId); });
        w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::DPadRight, kKeyboardInputId)});
        EXPECT_EQ(w.reset->GetSelectedColumn(), 1);
        w.Step({Key(InputEventType::KeyDown, 27)});
        EXPECT_FALSE(w.reset->IsShown());

        w.Step({Key(InputEventType::KeyDown, FrontEnd::kConsoleKey)});
        ASSERT_TRUE(frontEnd.GetConsole()->IsOpen());
        w.Step();
    }
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();

    ExpectEveryLookupAnswered(recording);
    EXPECT_EQ(MissingStrings(recording), "");
}

InputEvent Press(int32_t button)
{
    return InputEvent(InputEventType::ButtonPressed, kKeyboardInputId, button);
}

InputEvent Release(int32_t button)
{
    return InputEvent(InputEventType::ButtonReleased, kKeyboardInputId, button);
}

// The game's front end as a player meets it, from the title on; the
// session's player panes get a weapon, a flask and a store to show.
class StatesWalk
{
public:
    // The title's two preload batches finish and its intro runs out.
    void Title()
    {
        m->Start(1);
        auto* title = dynamic_cast<InitialState*>(m->frontEnd->GetState(1));
        ASSERT_NE(title, nullptr);
        m->Step();
        m->Step({}, fetest::FrontEndWorld::Progress(title->GetTitleBatch(), 100));
        m->Step();
        m->Step({}, fetest::FrontEndWorld::Progress(title->GetFullBatch(), 100));
        for (int i = 0; i < 600 && m->CurrentState() == 1; ++i)
        {
            m->Step();
        }
        ASSERT_EQ(m->CurrentState(), 2);
    }

    // The main menu's pages: press start, the options page with the
    // options dialog opened from its button and closed, the online page and
    // back.
    void MainMenu()
    {
        auto* menu = dynamic_cast<MainMenuState*>(m->frontEnd->GetState(2));
        ASSERT_NE(menu, nullptr);
        m->Steps(310);
        m->Step({fetest::Key(InputEventType::KeyDown, 13)});
        m->Step();
        ASSERT_EQ(menu->GetPage(), MainMenuState::kOptions);
        Activate("ButtonOptions");
        auto* options = m->frontEnd->GetDialogs().Get<OptionsV2Dialog>(DialogId::Options);
        ASSERT_TRUE(options->IsShown());
        // The menu's box and the title's logo, larger together than the
        // dialog, step aside while it is open rather than show round it.
        UIElement* menuBox = m->frontEnd->FindScreenElement(
            m->frontEnd->GetScreenIndex("MainMenuOptions"), "PanelMenu");
        UIElement* logo = m->frontEnd->FindScreenElement(
            m->frontEnd->GetScreenIndex("MainMenuForeground"), "fj_logo");
        ASSERT_TRUE(menuBox != nullptr && logo != nullptr);
        m->Step();
        EXPECT_FALSE(menuBox->IsVisible());
        EXPECT_FALSE(logo->IsVisible());
        OptionsPagesShowAllTheyHold();
        m->Step({fetest::Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
        EXPECT_FALSE(options->IsShown());
        m->Step();
        EXPECT_TRUE(menuBox->IsVisible());
        EXPECT_TRUE(logo->IsVisible());
        Activate("ButtonOnlineGame");
        m->Step();
        EXPECT_EQ(menu->GetPage(), MainMenuState::kOnline);
        m->Step({fetest::Key(InputEventType::KeyDown, 27)});
        m->Step();
        ASSERT_EQ(menu->GetPage(), MainMenuState::kOptions);
        // The online page shows its way back as a button too.
        Activate("ButtonOnlineGame");
        m->Step();
        ASSERT_EQ(menu->GetPage(), MainMenuState::kOnline);
        Activate("ButtonBack", "MainMenuOnlineSteam");
        m->Step();
        ASSERT_EQ(menu->GetPage(), MainMenuState::kOptions);
    }

    // The video, audio and gameplay pages show every row whole; a page that
    // holds more than its window (the controls) says so with a thumb that
    // leaves room in its track.
    void OptionsPagesShowAllTheyHold()
    {
        const int32_t screen = m->frontEnd->GetScreenIndex("OptionsV2Screen");
        auto* rows =
            dynamic_cast<ScrollPanel*>(m->frontEnd->FindScreenElement(screen, "ScrollPanelItems"));
        ASSERT_NE(rows, nullptr);
        for (const char* page : {"video", "audio", "gameplay", "controls"})
        {
            SCOPED_TRACE(page);
            m->Steps(2);
            ASSERT_NE(rows->GetVerticalBar(), nullptr);
            const float window = rows->GetLayoutHeight();
            if (std::string(page) != "controls")
            {
                EXPECT_LE(rows->GetContentHeight(), window) << "a row is cut off";
            }
            else
            {
                EXPECT_GT(rows->GetContentHeight(), window);
                EXPECT_LT(rows->GetVerticalBar()->GetEnd(), 0.75f) << "the thumb fills its track";
            }
            // Tab: the next page.
            m->Step({fetest::Key(InputEventType::KeyDown, 9)});
        }
    }

    // Start game: a local session for the keyboard's player, who browses to
    // the next fighter and back and takes one.
    void CharacterSelect()
    {
        Activate("ButtonStartGame");
        for (int i = 0;
             i < 20 && m->online->GetCurrentSubStateId() != SessionSubState::CharacterSelect; ++i)
        {
            m->Step();
        }
        ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::CharacterSelect);
        m->Steps(3);
        ASSERT_TRUE(m->slots().IsLocal(0));
        // The card names the class on show and says how it fights, for each
        // class the player looks through.
        UIElement* card =
            m->slots().GetSlot(0)->GetPanel().GetPane(PaneId::CharacterScreenSelect)->GetRoot();
        auto* className = dynamic_cast<Label*>(card->FindChild("LabelClassName"));
        auto* classLine = dynamic_cast<Label*>(card->FindChild("LabelClassLine"));
        ASSERT_NE(className, nullptr);
        ASSERT_NE(classLine, nullptr);
        // (The sample data's texts of them are checked with every string
        // the walk looks up.)
        std::set<int32_t> seen;
        const auto expectTheClassShown = [&]
        {
            const int32_t shown = m->slots().GetSlot(0)->GetDisplayedCharacter();
            SCOPED_TRACE("class " + std::to_string(shown));
            EXPECT_TRUE(className->IsVisible());
            EXPECT_TRUE(classLine->IsVisible());
            EXPECT_EQ(className->GetText(),
                      m->frontEnd->GetString(CharacterScreenSelectPane::kTextClassName + shown));
            EXPECT_EQ(classLine->GetText(),
                      m->frontEnd->GetString(CharacterScreenSelectPane::kTextClassLine + shown));
            seen.insert(shown);
        };
        expectTheClassShown();
        for (int32_t button :
             {ControllerButton::DPadRight, ControllerButton::DPadRight, ControllerButton::DPadRight,
              ControllerButton::DPadLeft, ControllerButton::DPadLeft, ControllerButton::DPadLeft})
        {
            m->Step({Press(button)});
            m->Step({Release(button)});
            m->Steps(2);
            expectTheClassShown();
        }
        EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3}));
        m->Step({Press(ControllerButton::FaceDown)});
        m->Step({Release(ControllerButton::FaceDown)});
        m->Steps(3);
        ASSERT_TRUE(m->slots().HasCharacter(0));
        // The confirmation flashes white over the fighter, who stays opaque.
        UIElement* root =
            m->slots().GetSlot(0)->GetPanel().GetPane(PaneId::CharacterScreenSelect)->GetRoot();
        auto* fighter = dynamic_cast<Puppet*>(root->FindChild("PuppetCharacter"));
        ASSERT_NE(fighter, nullptr);
        EXPECT_GT(fighter->GetOverlayColour().a, 0.0f);
        m->Steps(31);
        EXPECT_EQ(fighter->GetOverlayColour().a, 0.0f);
        EXPECT_EQ(fighter->GetColour().a, 1.0f);
    }

    // Every pane of the player's panel on show for a few steps, the stores
    // with something to sell.
    void Panes()
    {
        PlayerPanel& panel = m->slots().GetSlot(0)->GetPanel();
        // A free seat's prompt shows on its backing, and both go when the
        // prompt does: no empty box is left over the level.
        {
            m->InStep([&] { panel.SetPane(PaneId::PressToJoin); });
            m->Steps(3);
            auto* join = dynamic_cast<AToJoinPane*>(panel.GetPane(PaneId::PressToJoin));
            ASSERT_NE(join, nullptr);
            UIElement* prompt = join->GetRoot()->FindChild("Label1");
            UIElement* backing = join->GetRoot()->FindChild("RenderablePanelBack");
            ASSERT_TRUE(prompt != nullptr && backing != nullptr);
            m->InStep([&] { join->ShowPrompt(); });
            m->Step();
            ASSERT_GT(join->GetPromptTimer(), 0.0f);
            EXPECT_TRUE(prompt->IsVisible());
            EXPECT_TRUE(backing->IsVisible());
            m->Steps(static_cast<int>(AToJoinPane::kPromptSeconds * 60.0f) + 2);
            EXPECT_FALSE(prompt->IsVisible());
            EXPECT_FALSE(backing->IsVisible());
        }
        for (int32_t pane :
             {PaneId::PressToJoin, PaneId::RemoteJoin, PaneId::SelectCharacter, PaneId::HealthBar,
              PaneId::Upgrade, PaneId::Achievement, PaneId::CharacterScreenSelect})
        {
            m->InStep([&] { panel.SetPane(pane); });
            m->Steps(3);
        }
        const int32_t character = m->slots().GetSlot(0)->GetCharacter();
        formats::EquipmentRecord sword;
        sword.itemType = 20;
        sword.price = 1;
        sword.textIds[0] = 4701;
        // A description the sample data holds (the store shows it).
        sword.textIds[1] = 3001;
        sword.characterClass = character;
        Load<EquipmentTemplate>("DATA:Equipment\\Walk.equipment",
                                formats::BuildEquipmentFile(sword));
        formats::ConsumableRecord flask;
        // The key's name and line, texts the sample data holds.
        flask.spare1 = 3104;
        flask.spare2 = 3105;
        flask.spare3 = 5;
        Load<ConsumableTemplate>("DATA:Consumables\\Walk.consumable",
                                 formats::BuildConsumableFile(flask));
        formats::StoreRecord store;
        store.categories = {20};
        m->InStep([&] { EXPECT_TRUE(m->slots().OpenStore(0, 31, &Store(store))); });
        m->Steps(3);
        m->InStep([&] { EXPECT_TRUE(m->slots().OpenConsumablesStore(0, 31, &Store({}))); });
        m->Steps(3);
        m->InStep([&] { panel.SetPane(PaneId::CharacterScreenSelect); });
        m->Steps(3);
    }

    // The overworld map, where the crew picks where to sail.
    void OverworldMap()
    {
        m->InStep([&] { m->online->ChangeSubState(SessionSubState::OverworldMap); });
        m->Steps(3);
        EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OverworldMap);
        m->Step({Press(ControllerButton::DPadRight)});
        m->Step({Release(ControllerButton::DPadRight)});
        m->Steps(2);
    }

    // The in-game menu and the host's options, each opened and closed.
    void SessionDialogs()
    {
        m->InStep([&] { m->menu->Show(kKeyboardInputId); });
        ASSERT_TRUE(m->menu->IsShown());
        m->Steps(2);
        m->Step({fetest::Key(InputEventType::KeyDown, 27)});
        m->Steps(2);
        EXPECT_FALSE(m->menu->IsShown());
        m->InStep([&] { m->hostOptions->Show(kKeyboardInputId); });
        ASSERT_TRUE(m->hostOptions->IsShown());
        m->Steps(2);
        m->Step({fetest::Key(InputEventType::KeyDown, 27)});
        m->Steps(2);
        EXPECT_FALSE(m->hostOptions->IsShown());
    }

private:
    // The session's level hooks while the walk lasts.
    struct Hooked
    {
        explicit Hooked(SessionLevelHooks* hooks) { SetSessionLevelHooks(hooks); }
        ~Hooked() { SetSessionLevelHooks(nullptr); }
    };

    // The main menu's button of that name pressed with the keyboard.
    void Activate(const char* button, const char* on = "MainMenuOptions")
    {
        const int32_t screen = m->frontEnd->GetScreenIndex(on);
        UIElement* sender = m->frontEnd->FindScreenElement(screen, button);
        ASSERT_NE(sender, nullptr) << button;
        InputEvent input = fetest::Key(InputEventType::KeyDown, 13);
        UIEvent event(UIEventType::Activated, sender, input);
        event.screenIndex = screen;
        m->InStep([&] { m->frontEnd->GetScreenManager().GetScreen(screen)->RaiseEvent(event); });
    }
    template <class T> void Load(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        auto loaded = std::make_unique<T>();
        loaded->Load(reader, *m->loader);
        EXPECT_FALSE(reader.Failed()) << path;
        loaded->SetFilenameId(FilenameIdOf(path.c_str()));
        m->loader->Add(std::move(loaded));
    }
    const StoreExtensionTemplate& Store(const formats::StoreRecord& record)
    {
        const std::vector<uint8_t> bytes = formats::BuildStoreRecord(record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        m_stores.push_back(std::make_unique<StoreExtensionTemplate>());
        m_stores.back()->Load(reader, *m->loader);
        EXPECT_FALSE(reader.Failed());
        return *m_stores.back();
    }

    // In this order: the clock, the hooks and the stores' templates outlive
    // the machine.
    fjtest::TestClock m_clock;
    sessiontest::TestLevelHooks m_hooks;
    Hooked m_hooked{&m_hooks};
    std::vector<std::unique_ptr<StoreExtensionTemplate>> m_stores;
    std::unique_ptr<sessiontest::SharedWorld> m_shared =
        std::make_unique<sessiontest::SharedWorld>();
    std::unique_ptr<sessiontest::Machine> m = std::make_unique<sessiontest::Machine>();
};

TEST(SampleScreensFrontEndTest, EverythingTheStatesAndPanesLookUpIsThere)
{
    fjtest::LogCapture log;
    LookupRecording recording;
    {
        StatesWalk walk;
        walk.Title();
        walk.MainMenu();
        walk.CharacterSelect();
        walk.Panes();
        walk.SessionDialogs();
        walk.OverworldMap();
    }
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
    ExpectEveryLookupAnswered(recording);
    // The fake platform names its achievements with text 0.
    EXPECT_EQ(MissingStrings(recording, {0}), "");
}

// A voyage on one machine over the sample archive's templates, from
// character select on: the level's HUD, its three overlays each opened and
// run out, the fade out of a finished level, the overworld map, the
// announce, the voyage end with a treasure row to fill, every store of the
// data at home on every tab and cell (the texts they ask for are the data's
// own: a consumable's name and line come from its template), the death
// screen and the credits skipped by the host. Most states look their elements up
// when the session is built; the rows, the panes and the bars they fill
// look up their children while they run, so every screen is shown here.
class VoyageWalk
{
public:
    VoyageWalk()
    {
        SetSessionLevelHooks(nullptr);
        shared = std::make_unique<sessiontest::SharedWorld>();
        ingametest::RegisterGame();
        p = std::make_unique<ingametest::Player>();
        m = p->machine.get();
    }
    ~VoyageWalk()
    {
        p.reset();
        shared.reset();
    }

    void Step(const std::vector<InputEvent>& inputs = {})
    {
        m->Step(inputs);
        const int32_t now = m->online->GetCurrentSubStateId();
        if (seen.empty() || seen.back() != now)
        {
            seen.push_back(now);
        }
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Step();
        }
    }
    void Confirm() { Tap(ControllerButton::FaceDown); }
    void Tap(int32_t button)
    {
        Step({Press(button)});
        Step({Release(button)});
    }
    bool StepUntil(const std::function<bool()>& done, int frames)
    {
        for (int i = 0; i < frames && !done(); ++i)
        {
            Step();
        }
        return done();
    }
    bool StepUntilSubState(int32_t subState, int frames)
    {
        return StepUntil([&] { return m->online->GetCurrentSubStateId() == subState; }, frames);
    }
    GameTemplate* Template(int32_t type, const std::string& path)
    {
        return p->loader->GetTemplate(type, ingametest::IdOf(path.c_str()));
    }
    void CompleteLevel()
    {
        auto* level = dynamic_cast<::Destination*>(p->Sim().FindDestination());
        ASSERT_NE(level, nullptr);
        level->SetCompleted();
    }

    // Character select, the first fighter, and the host's confirm: the
    // tutorial, whose HUD runs for a second.
    void IntoTheTutorial()
    {
        m->OpenLocalSession(kKeyboardInputId);
        ASSERT_TRUE(StepUntilSubState(SessionSubState::CharacterSelect, 10));
        p->ChooseCharacter(kKeyboardInputId);
        ASSERT_TRUE(m->slots().HasCharacter(0));
        Confirm();
        ASSERT_TRUE(StepUntilSubState(SessionSubState::InGame, 5 * kSecond));
        ASSERT_NE(p->PlayerEntity(0), nullptr);
        Steps(kSecond);
    }

    // The boss intro, an item award and a treasure award, one after the
    // other, each shown and then gone by itself.
    void Overlays()
    {
        InGameOverlayHooks& overlays = p->State().GetOverlays();
        overlays.ShowBossIntro(ingametest::IdOf("DATA:Puppets\\UI\\BossIntro_Crab.puppet"),
                               tools::sample::kShoreNameText, 1.0f);
        ASSERT_TRUE(StepUntil([&] { return overlays.IsBossIntroShowing(); }, 5));
        ASSERT_TRUE(StepUntil([&] { return !overlays.IsBossIntroShowing(); }, 3 * kSecond));

        const auto* item = dynamic_cast<const EquipmentTemplate*>(
            Template(TemplateType::Equipment, tools::sample::Equipment().back().path));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(overlays.AwardItem(item)) << "the player had the item already";
        ASSERT_TRUE(StepUntil([&] { return overlays.IsItemAwardShowing(); }, kSecond));
        ASSERT_TRUE(StepUntil([&] { return !overlays.IsItemAwardShowing(); }, 15 * kSecond));

        overlays.QueueTreasure(Treasure());
        ASSERT_TRUE(StepUntil([&] { return overlays.IsTreasureAwardShowing(); }, kSecond));
        ASSERT_TRUE(StepUntil([&] { return !overlays.IsTreasureAwardShowing(); }, 15 * kSecond));
    }

    // The tutorial ends and starts the voyage: its cut scene, which the host
    // skips by holding confirm, and its results, confirmed, take the crew
    // home, whose landing ends into the map; the shore, after its announce.
    void MapAnnounceAndShore()
    {
        CompleteLevel();
        ASSERT_TRUE(StepUntilSubState(SessionSubState::VoyageStart, 5 * kSecond));
        Step({Press(ControllerButton::FaceDown)});
        ASSERT_TRUE(StepUntilSubState(SessionSubState::VoyageEnd, 2 * kSecond));
        Step({Release(ControllerButton::FaceDown)});
        auto* end = dynamic_cast<VoyageEndState*>(
            m->online->GetSubStates().GetState(SessionSubState::VoyageEnd));
        ASSERT_NE(end, nullptr);
        ASSERT_TRUE(StepUntil([&] { return end->GetPhase() == 12; }, 30 * kSecond));
        Steps(kSecond);
        Confirm();
        ASSERT_TRUE(StepUntilSubState(SessionSubState::InGame, kSecond));
        Steps(kSecond);
        CompleteLevel();
        ASSERT_TRUE(StepUntilSubState(SessionSubState::OverworldMap, 5 * kSecond));
        Steps(kSecond + 5);
        Step({Press(ControllerButton::DPadRight)});
        Step({Release(ControllerButton::DPadRight)});
        Step({Press(ControllerButton::DPadLeft)});
        Step({Release(ControllerButton::DPadLeft)});
        Confirm();
        ASSERT_TRUE(StepUntilSubState(SessionSubState::InGame, 10 * kSecond));
        ASSERT_EQ(m->online->GetCurrentDestination(),
                  Template(TemplateType::Destination, tools::sample::kShoreDestination));
        Steps(kSecond);
    }

    // A treasure taken on the shore; the shore ends the voyage, whose end
    // lays out the treasure and the player's results and waits for the
    // confirm that takes the crew home.
    void VoyageEnd()
    {
        p->State().CollectTreasure(Treasure());
        Steps(2);
        ASSERT_FALSE(m->online->GetCollectedTreasures().empty());
        CompleteLevel();
        ASSERT_TRUE(StepUntilSubState(SessionSubState::VoyageEnd, 5 * kSecond));
        auto* end = dynamic_cast<VoyageEndState*>(
            m->online->GetSubStates().GetState(SessionSubState::VoyageEnd));
        ASSERT_NE(end, nullptr);
        ASSERT_TRUE(StepUntil([&] { return end->GetPhase() == 12; }, 30 * kSecond));
        Steps(kSecond);
        Confirm();
        ASSERT_TRUE(StepUntilSubState(SessionSubState::InGame, kSecond));
        ASSERT_EQ(m->online->GetCurrentDestination(),
                  Template(TemplateType::Destination, tools::sample::kHomeDestination));
        Steps(kSecond);
    }

    // Every store of the sample data, opened at home as a player opens it:
    // each tab of its grid turned to with the shoulder, every cell looked at
    // (the description follows the selection), then left with B.
    void Stores()
    {
        PlayerSlots& slots = m->slots();
        int32_t opened = 0;
        for (const tools::sample::EntityEntry& entry : tools::sample::ObjectEntities())
        {
            const auto* entity =
                dynamic_cast<const EntityTemplate*>(Template(TemplateType::Entity, entry.path));
            ASSERT_NE(entity, nullptr) << entry.path;
            const auto* store = dynamic_cast<const StoreExtensionTemplate*>(
                entity->GetExtensionTemplate(StoreExtensionTemplate::kType));
            if (store == nullptr)
            {
                continue;
            }
            SCOPED_TRACE(entry.path);
            ++opened;
            bool shown = false;
            m->InStep(
                [&]
                {
                    switch (store->kind)
                    {
                    case StoreExtensionTemplate::Equipment:
                        shown = slots.OpenStore(0, kStoreEntity, store);
                        break;
                    case StoreExtensionTemplate::Consumables:
                        shown = slots.OpenConsumablesStore(0, kStoreEntity, store);
                        break;
                    case StoreExtensionTemplate::Upgrades:
                        shown = slots.OpenUpgrades(0, kStoreEntity);
                        break;
                    default:
                        shown = slots.ShowAchievement(0, kStoreEntity);
                        break;
                    }
                });
            ASSERT_TRUE(shown);
            Steps(3);
            const int32_t tabs =
                store->kind == StoreExtensionTemplate::Equipment ? StorePane::kTabs : 1;
            for (int32_t tab = 0; tab < tabs; ++tab)
            {
                for (int32_t row = 0; row < kStoreRows; ++row)
                {
                    Tap(ControllerButton::DPadRight);
                    Tap(ControllerButton::DPadLeft);
                    Tap(ControllerButton::DPadDown);
                }
                for (int32_t row = 0; row < kStoreRows; ++row)
                {
                    Tap(ControllerButton::DPadUp);
                }
                Tap(ControllerButton::RightShoulder);
            }
            Tap(ControllerButton::FaceRight);
            Steps(kSecond);
        }
        EXPECT_EQ(opened, 4) << "the smith, the brewer, the statue and the trophy wall";
    }

    // Everyone down at home: the death screen up to its prompt; then the
    // credits, which the host skips by holding confirm.
    void DeathAndCredits()
    {
        InGameState& state = p->State();
        m->InStep([&] { state.ChooseAfterResult(Simulation::Defeat); });
        ASSERT_TRUE(
            StepUntil([&] { return state.GetCurrentSubStateId() == InGameSubStateId::Death; }, 5));
        auto* death = dynamic_cast<InGameDeath*>(state.GetCurrentSubState());
        ASSERT_NE(death, nullptr);
        ASSERT_TRUE(StepUntil([&] { return death->IsPressAShown(); }, 5 * kSecond));

        m->InStep([&] { m->online->ChangeSubState(SessionSubState::Credits); });
        ASSERT_TRUE(StepUntilSubState(SessionSubState::Credits, 2));
        Steps(2 * kSecond);
        Step({Press(ControllerButton::FaceDown)});
        ASSERT_TRUE(StepUntilSubState(SessionSubState::VoyageEnd, 2 * kSecond));
        Step({Release(ControllerButton::FaceDown)});
        Steps(kSecond);
    }

    static constexpr int kSecond = 60;
    std::vector<int32_t> seen;

private:
    // The entity id the stores are opened for: none of the level's.
    static constexpr uint16_t kStoreEntity = 31;
    // More rows than any store's grid holds.
    static constexpr int32_t kStoreRows = 8;

    const EntityTemplate* Treasure()
    {
        const auto* treasure = dynamic_cast<const EntityTemplate*>(
            Template(TemplateType::Entity, tools::sample::TreasurePath()));
        EXPECT_NE(treasure, nullptr);
        return treasure;
    }

    fjtest::TestClock m_clock;
    std::unique_ptr<sessiontest::SharedWorld> shared;
    std::unique_ptr<ingametest::Player> p;
    sessiontest::Machine* m = nullptr;
};

TEST(SampleScreensFrontEndTest, EverythingTheVoyageLooksUpIsThere)
{
    fjtest::LogCapture log;
    LookupRecording recording;
    std::vector<int32_t> seen;
    {
        VoyageWalk walk;
        walk.IntoTheTutorial();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        walk.Overlays();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        walk.MapAnnounceAndShore();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        walk.VoyageEnd();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        walk.Stores();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        walk.DeathAndCredits();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        seen = walk.seen;
    }
    EXPECT_EQ(seen,
              (std::vector<int32_t>{SessionSubState::Connect, SessionSubState::CharacterSelect,
                                    SessionSubState::InGame, SessionSubState::VoyageStart,
                                    SessionSubState::VoyageEnd, SessionSubState::InGame,
                                    SessionSubState::OverworldMap,
                                    SessionSubState::DestinationAnnounce, SessionSubState::InGame,
                                    SessionSubState::VoyageEnd, SessionSubState::InGame,
                                    SessionSubState::Credits, SessionSubState::VoyageEnd}));
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
    ExpectEveryLookupAnswered(recording);
    // The fake platform names its achievements, which the trophy wall
    // shows, with text 0.
    EXPECT_EQ(MissingStrings(recording, {0}), "");
    // The rows the voyage end clones are looked up below their template.
    EXPECT_TRUE(std::any_of(recording.Lookups().begin(), recording.Lookups().end(),
                            [](const Lookup& lookup) {
                                return lookup.screen.empty() && lookup.element == "PuppetTreasure";
                            }))
        << "the voyage end laid out no treasure";
}

// Changes the element of that name wherever it is: removed, or made a
// panel.
bool Break(std::vector<formats::UIElementDesc>& elements, const std::string& name, bool remove)
{
    for (auto it = elements.begin(); it != elements.end(); ++it)
    {
        if (it->name == name)
        {
            if (remove)
            {
                elements.erase(it);
            }
            else
            {
                it->type = formats::UIType::Panel;
            }
            return true;
        }
        if (Break(it->children, name, remove))
        {
            return true;
        }
    }
    return false;
}

// The recording on screens broken on purpose: a dialog's button gone and
// its text label turned into a panel are both caught, by name and class.
TEST(SampleScreensFrontEndTest, TheRecordingCatchesMissingAndMistypedElements)
{
    auto screens = fetest::StandardScreens();
    ASSERT_TRUE(Break(screens["GeneralDialog"].elements, "ButtonOk", true));
    ASSERT_TRUE(Break(screens["GeneralDialog"].elements, "LabelText", false));
    fjtest::LogCapture log;
    LookupRecording recording;
    {
        DialogWorld w(2, screens);
    }
    ASSERT_TRUE(LookupRecording::IsWired());
    const std::string faults = Faults(recording.Lookups());
    EXPECT_NE(faults.find("not found: GENERALDIALOG / ButtonOk\n"), std::string::npos) << faults;
    EXPECT_NE(faults.find("of another class: GENERALDIALOG / LabelText as Label"),
              std::string::npos)
        << faults;
    EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 2) << faults;
}

} // namespace
