/*
 * Builds what the front-end tests run on: a language pool, screen descriptions packed into an
 * archive, an application over platform services, and the front end on top. FrontEndWorld's
 * constructor sets these up in dependency order, and its destructor takes the front end down
 * before the application and file system it uses. Each start, step and shutdown gets a new render
 * buffer, whose commands return to the test as SentCommands. DefaultBindings() is the one table
 * behind default, stored and loaded key bindings, so a change to a row reaches all three.
 */
#include "FrontEndTestKit.h"

#include <cctype>
#include <iterator>
#include <string>

#include "app/saves/PlatformSaveFiles.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/FileSourceRegistry.h"
#include "core/Thread.h"
#include "formats/ArchiveWriter.h"
#include "formats/LocFileWriter.h"

namespace fetest
{

using formats::MakeUIButton;
using formats::MakeUIElement;
using formats::MakeUILabel;
using formats::MakeUIPanel;
using formats::UIElementDesc;
using formats::UIScreenDesc;
using formats::UIType;

std::string KeyName(int32_t key)
{
    if (key == 0)
    {
        return "none";
    }
    // Codes of digits and capital letters equal their characters, so 65 gives "A"; other codes
    // carry their number, so 13 gives "K13". No two codes share a name, which lets a test tell the
    // key from the text.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    {
        return std::string(1, static_cast<char>(key));
    }
    return "K" + std::to_string(key);
}

const std::vector<DefaultBinding>& DefaultBindings()
{
    // Built on the first call and kept, so the returned reference stays valid. The settings key
    // cannot be computed from the button: buttons 23, 24, 25 and 26 use keys 32, 34, 33 and 35.
    static const std::vector<DefaultBinding> table = {
        {21, 20, 'A'}, {22, 21, 'D'}, {19, 22, 'W'}, {20, 23, 'S'}, {13, 24, 'U'}, {14, 25, 'O'},
        {3, 26, 'K'},  {5, 27, 'J'},  {6, 28, 'I'},  {4, 29, 'L'},  {7, 30, 'Q'},  {8, 31, 'E'},
        {25, 33, '1'}, {26, 35, '2'}, {23, 32, '3'}, {24, 34, '4'},
    };
    return table;
}

KeyBindingMap DefaultBindingMap()
{
    KeyBindingMap map;
    for (const DefaultBinding& row : DefaultBindings())
    {
        // No default key in the table is 0, so the map has an entry for every row.
        // StoredBindings() falls back on the same rows, so the two maps are equal while nothing is
        // stored.
        map[row.button] = row.defaultKey;
    }
    return map;
}

namespace
{

// Writes the texts as a binary localization file in memory and reads that back with the pool's own
// loader, so the tests get their strings through the real format.
StringPool MakeLanguage()
{
    // Amounts have separate singular and plural texts: 21, 9405, 9406 and 9407 are the four
    // pairings of one or several coins with one or several treasures, and 9287 to 9290 do the same
    // for prices.
    formats::LocFileWriter writer;
    writer.Add(kCursorMark, "|")
        .Add(kKeyHint, "[%s]")
        .Add(10, "%d")
        .Add(11, "%d%")
        .Add(14, "%d coins")
        .Add(15, "%d")
        .Add(16, "%d hits")
        .Add(18, "%d keys")
        .Add(19, "%d treasures")
        .Add(20, "%d")
        .Add(21, "%d coins %d treasures")
        .Add(9400, "%d coin")
        .Add(9402, "%d treasure")
        .Add(9405, "%d coin %d treasures")
        .Add(9406, "%d coins %d treasure")
        .Add(9407, "%d coin %d treasure")
        // A store's tile's price, its tabs' words and how an item unlocks.
        .Add(9287, "%d coins + %d treasures")
        .Add(9288, "%d coin + %d treasures")
        .Add(9289, "%d coins + %d treasure")
        .Add(9290, "%d coin + %d treasure")
        .Add(9280, "Weapons")
        .Add(9281, "Helmets")
        .Add(9282, "Armour")
        .Add(9291, "Gear")
        .Add(9285, "Buy %s first")
        .Add(9286, "Won on the voyage")
        // The bosses' names.
        .Add(9410, "Crab")
        .Add(9411, "King")
        .Add(9412, "Sentinel")
        .Add(9413, "Yeti")
        .Add(25, "Time %s")
        .Add(143, "Audio")
        .Add(144, "Video")
        .Add(145, "Gameplay")
        .Add(150, "Music")
        .Add(151, "Effects")
        .Add(126, "Nothing chosen")
        .Add(127, "Equip")
        .Add(153, "Controls")
        .Add(156, "New")
        .Add(159, "Buy for %d")
        .Add(164, "Needs %d")
        .Add(165, "Level %d")
        .Add(168, "Nothing here")
        .Add(172, "Defaults")
        .Add(173, "Press a key for %s")
        .Add(181, "Keep these changes?")
        .Add(191, "Reset progress")
        .Add(193, "Reset this character?")
        // Credit lines with a gap at 8002.
        .Add(8000, "Fjellbrand")
        .Add(8001, "Made by us")
        .Add(8003, "Thanks")
        .Add(8004, "for sailing");
    // Texts made from their own id, such as "S4600", let a test see from a label which string it
    // was given.
    for (int32_t id = 4600; id < 4610; ++id)
    {
        writer.Add(id, "S" + std::to_string(id));
    }
    // The classes' names and lines on the character select.
    for (int32_t id = 9250; id < 9258; ++id)
    {
        writer.Add(id, "S" + std::to_string(id));
    }
    for (int32_t id = 4700; id < 4830; ++id)
    {
        writer.Add(id, "S" + std::to_string(id));
    }
    // The controls card's caption of walking.
    writer.Add(9225, "S9225");
    // The names sit at a fixed offset from the key code: key 65 is string 5065, "A", and key 0 is
    // string 5000, "none".
    for (int32_t key = 0; key < 256; ++key)
    {
        writer.Add(kKeyNameBase + key, KeyName(key));
    }
    const std::vector<uint8_t> file = writer.Build();
    StringPool strings;
    // The loader is handed the data after the file's first four bytes, and the size shrinks by the
    // same four so that it does not read past the end.
    strings.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size() - 4),
                       StringPool::kFirstStringId, StringPool::kEndStringId);
    return strings;
}

UIElementDesc Puppet(int32_t id, const std::string& name)
{
    UIElementDesc element = MakeUIElement(UIType::Puppet, id, name);
    element.puppet.puppet = "DATA:Puppets\\Saving.puppet";
    element.puppet.animation = "Idle";
    return element;
}

UIScreenDesc Screen(std::vector<UIElementDesc> elements)
{
    UIScreenDesc screen;
    screen.elements = std::move(elements);
    return screen;
}

// The two scroll panels start empty. The templates lie at y 950 and 1000, below the item panel,
// which ends at 900, so they do not overlap it.
UIScreenDesc OptionsScreen()
{
    int32_t id = 1;
    std::vector<UIElementDesc> e;
    UIElementDesc headers =
        MakeUIElement(UIType::ScrollPanel, id++, "ScrollPanelHeaders", 0, 0, 1600, 80);
    UIElementDesc items =
        MakeUIElement(UIType::ScrollPanel, id++, "ScrollPanelItems", 0, 100, 1600, 800);
    e.push_back(headers);
    e.push_back(items);
    e.push_back(
        MakeUIPanel(id, "PanelCategoryTemplate",
                    {MakeUILabel(id + 1, "LabelText", -1), MakeUIPanel(id + 2, "Background", {}),
                     MakeUIButton(id + 3, "ButtonCategory", -1)},
                    0, 950, 200, 60));
    // Each step of id must equal the panel plus its children, here 1 + 3, or the next template
    // would reuse an id.
    id += 4;
    e.push_back(MakeUIPanel(id, "PanelHeaderTemplate", {MakeUILabel(id + 1, "LabelHeader", -1)}, 0,
                            1000, 600, 30));
    id += 2;
    e.push_back(MakeUIPanel(id, "PanelKeyAssignmentTemplate",
                            {MakeUILabel(id + 1, "LabelText", -1),
                             MakeUIButton(id + 2, "ButtonKey", -1, 300, 0, 200, 40)},
                            0, 1000, 600, 40));
    id += 3;
    e.push_back(MakeUIPanel(id, "PanelDividerTemplate", {}, 0, 1000, 600, 10));
    id += 1;
    e.push_back(MakeUIPanel(id, "PanelSliderTemplate",
                            {MakeUILabel(id + 1, "LabelText", -1),
                             MakeUIElement(UIType::Slider, id + 2, "Slider", 300, 0, 200, 40)},
                            0, 1000, 600, 40));
    id += 3;
    e.push_back(
        MakeUIPanel(id, "PanelComboboxTemplate",
                    {MakeUILabel(id + 1, "LabelText", -1),
                     MakeUIElement(UIType::SelectionBox, id + 2, "Combobox", 300, 0, 200, 40)},
                    0, 1000, 600, 40));
    id += 3;
    e.push_back(MakeUIPanel(id, "PanelButtonTemplate",
                            {MakeUIButton(id + 1, "Button", -1, 0, 0, 300, 40)}, 0, 1000, 600, 40));
    id += 2;
    e.push_back(MakeUIPanel(id, "PanelSpacerTemplate", {}, 0, 1000, 600, 20));
    id += 1;
    e.push_back(MakeUILabel(id++, "LabelLeftKeyboard", -1));
    e.push_back(MakeUILabel(id++, "LabelRightKeyboard", -1));
    e.push_back(MakeUIButton(id++, "ButtonBack", -1, 1700, 1000, 100, 40));
    return Screen(std::move(e));
}

UIScreenDesc ProgressResetScreen()
{
    UIElementDesc panel =
        MakeUIPanel(1, "PanelCharacter",
                    {MakeUIPanel(2, "Background", {}),
                     MakeUIElement(UIType::StaticArt, 3, "StaticArtCharacter"),
                     MakeUILabel(4, "LabelLevel", -1), MakeUILabel(5, "LabelGoldTreasures", -1),
                     MakeUILabel(6, "LabelGameTime", -1)},
                    0, 0, 300, 600);
    // Index 1 is StaticArtCharacter, so the order of the children above matters here.
    panel.children[1].art.texture = "DATA:UI\\Textures\\Portrait.png";
    UIElementDesc list =
        MakeUIElement(UIType::TouchItemList, 7, "TouchItemList1", 100, 100, 1600, 700);
    // Four columns of 400 fill the list's width of 1600, and a cell is as tall as the list, so one
    // row shows at a time.
    list.itemList.columns = 4;
    list.itemList.cellWidth = 400.0f;
    list.itemList.cellHeight = 700.0f;
    return Screen({panel, list});
}

} // namespace

// The map's keys become the file names in the archive, so "Menu" is stored as
// UI/Screens/Menu.screen.
std::map<std::string, UIScreenDesc> StandardScreens()
{
    std::map<std::string, UIScreenDesc> screens;
    screens["Saving"] = Screen({Puppet(1, "PuppetSaving")});
    screens["Debug"] = Screen({MakeUILabel(1, "LabelDebug", -1)});
    screens["Loading"] = Screen({MakeUILabel(1, "LabelLoading", -1),
                                 MakeUIElement(UIType::ProgressBar, 2, "ProgressBarLoading")});
    std::vector<UIElementDesc> console;
    // The 35 lines take ids 1 to 35 at a pitch of 20, the last at y 700, which leaves id 36 and y
    // 750 free for the command line.
    for (int32_t i = 1; i <= 35; ++i)
    {
        console.push_back(MakeUILabel(i, "LabelLine" + std::to_string(i), -1, 0, 20 * i));
    }
    console.push_back(MakeUILabel(36, "LabelCommandLine", -1, 0, 750));
    screens["DebugConsole"] = Screen(std::move(console));
    screens["GeneralDialog"] =
        Screen({MakeUILabel(1, "LabelText", -1), MakeUIButton(2, "ButtonYes", -1, 0, 200),
                MakeUIButton(3, "ButtonNo", -1, 200, 200),
                MakeUIButton(4, "ButtonOk", -1, 400, 200), Puppet(5, "PuppetTimeout")});
    screens["OptionsV2Screen"] = OptionsScreen();
    screens["OptionsKeyboardPressKeyScreen"] = Screen({MakeUILabel(1, "LabelAction", -1)});
    std::vector<UIElementDesc> controls = {MakeUIElement(UIType::StaticArt, 1, "StaticArtXBox"),
                                           MakeUIElement(UIType::StaticArt, 2, "StaticArtPS4")};
    // The card's rows: a caption and the keys of each action.
    const char* labels[] = {"LabelMoveKeys",        "LabelJumpKeys",    "LabelLightAttackKeys",
                            "LabelHeavyAttackKeys", "LabelSpecialKeys", "LabelGrabKeys",
                            "LabelBlockKeys",       "LabelFlaskKeys",   "LabelSuperKeys",
                            "LabelTauntKeys",       "LabelWarStompKeys"};
    // Ids 1 and 2 belong to the two pictures. Row i then takes 3 + 2i for its caption and 4 + 2i
    // for its keys, ending at 24 for the eleventh row.
    int32_t id = 3;
    for (size_t i = 0; i < std::size(labels); ++i)
    {
        controls.push_back(MakeUILabel(id++, "LabelCaption" + std::to_string(i), -1));
        controls.push_back(MakeUILabel(id++, labels[i], -1));
    }
    screens["ControlsScreen"] = Screen(std::move(controls));
    screens["ProgressReset"] = ProgressResetScreen();
    screens["Menu"] = Screen({MakeUIButton(1, "ButtonPlay", -1, 100, 100, 200, 50),
                              MakeUIButton(2, "ButtonQuit", -1, 100, 200, 200, 50)});
    // Neighbours are given by element id, while elements is indexed from 0: down from the first
    // button leads to id 2, and the link back up is set below.
    screens["Menu"].elements[0].selectable.down = 2;
    screens["TestDialog"] = Screen({MakeUIButton(1, "ButtonOk", -1, 100, 100, 200, 50)});
    screens["Menu"].elements[1].selectable.up = 1;
    return screens;
}

// The count includes the panels themselves. With 25, the first panel and its 19 widgets make 20,
// and a second panel with 4 widgets makes up the rest. A count of 0 or less gives an empty screen.
UIScreenDesc BusyScreen(int32_t count)
{
    static const int32_t kKinds[] = {UIType::Button,   UIType::Label,  UIType::StaticArt,
                                     UIType::Slider,   UIType::Label,  UIType::ProgressBar,
                                     UIType::TextBox,  UIType::Button, UIType::SelectionBox,
                                     UIType::ScrollBar};
    // With 19 widgets at a pitch of 50, the last one ends at y 950, inside the panel's height of
    // 1000, so the clipping panel does not cut it off.
    constexpr int32_t kPerPanel = 19;
    UIScreenDesc screen;
    int32_t id = 1;
    int32_t made = 0;
    for (int32_t p = 0; made < count; ++p)
    {
        UIElementDesc panel = MakeUIPanel(id++, "Panel", {}, 20 + 180 * p, 40, 170, 1000);
        panel.clip = true;
        ++made;
        for (int32_t w = 0; w < kPerPanel && made < count; ++w, ++made)
        {
            // The row restarts at 0 in each panel, so every panel begins with a button and runs
            // through the ten kinds in the same order.
            const int32_t kind = kKinds[w % 10];
            UIElementDesc e = MakeUIElement(kind, id, "Widget", 5, 5 + 50 * w, 160, 45);
            // The links follow the ids: the first widget's up is its own panel, and the last one's
            // down is the id after it, which belongs to the next panel if there is one.
            e.selectable.up = id - 1;
            e.selectable.down = id + 1;
            // Texts and art are set on every widget whatever its kind, which spares a branch for
            // each kind.
            e.button.textId = 100;
            e.label.textId = 101;
            e.textBox.textId = 102;
            e.art.texture = "DATA:UI\\Icon.texture";
            panel.children.push_back(e);
            ++id;
        }
        screen.elements.push_back(panel);
    }
    return screen;
}

// ---- The application ----

FakeApplication::FakeApplication()
    : strings(MakeLanguage()),
      services(std::make_unique<PlatformServices>(PlatformHandle{}, nullptr)),
      bindings(DefaultBindingMap())
{
}

FakeApplication::~FakeApplication()
{
    // Ends the services while the other members still exist. Left to member destruction, the
    // bindings, counters and timings declared after services would be gone first.
    services.reset();
}

KeyBindingMap FakeApplication::StoredBindings() const
{
    KeyBindingMap stored;
    for (const DefaultBinding& row : DefaultBindings())
    {
        const int32_t key = services->GetIntOr(services->GetActiveUser(), row.key, row.defaultKey);
        // A stored 0 means the button has no key, so it is left out of the map; a setting that was
        // never stored gives the default key instead.
        if (key != 0)
        {
            stored[row.button] = key;
        }
    }
    return stored;
}

void FakeApplication::SetKeyBindings(const KeyBindingMap& map)
{
    bindings = map;
    // Goes over the table rather than the map, so a button missing from the map is written too and
    // does not keep its earlier stored key. Buttons outside the table stay in bindings but are not
    // stored.
    for (const DefaultBinding& row : DefaultBindings())
    {
        services->SetInt(services->GetActiveUser(), row.key, KeyOfButton(map, row.button));
    }
}

bool FakeApplication::KeyBindingsDifferFromSettings(const KeyBindingMap& map) const
{
    // Compares with the services' settings, not with the bindings in use. StoredBindings() drops
    // zeros, so a map that holds a button with key 0 counts as different from one that lacks the
    // button.
    return map != StoredBindings();
}

void FakeApplication::LoadKeyBindings()
{
    ++loadBindingCalls;
    bindings = StoredBindings();
}

// ---- The world ----

FrontEndWorld::FrontEndWorld(std::map<std::string, UIScreenDesc> screens,
                             const std::string& switches, bool withSkin,
                             const std::string& archivePath)
{
    // The command line is shared by the whole process, so switches from an earlier world are
    // dropped before this one's are parsed.
    CommandLine::Clear();
    CommandLine::Parse(switches.c_str());
    CreateFileSourceRegistry();
    // The temporary preference folder is mounted before the application creates its services,
    // whose stores live there.
    Platform::MountSaveGame(m_prefs.Path());

    std::string path = archivePath;
    // A given archive is used as it is, and screens is then ignored.
    if (path.empty())
    {
        if (screens.empty())
        {
            screens = StandardScreens();
        }
        formats::ArchiveWriter archive;
        for (const auto& [name, desc] : screens)
        {
            archive.AddStored("UI/Screens/" + name + ".screen",
                              formats::UIScreenWriter::File(desc));
        }
        // A file in the folder that is no screen: skipped without a word.
        archive.AddStored("UI/Screens/ReadMe.txt", formats::BytesOf("not a screen"));
        path = m_data.File("data.torve");
        EXPECT_TRUE(archive.WriteTo(path));
    }
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is recorded and the setup goes on.
    EXPECT_TRUE(InitFileSystemAt(path.c_str()));

    m_app = std::make_unique<FakeApplication>();
    m_app->services->AddPlayer(kKeyboardInputId);
    // Player stores load in the background. The wait ends after 5000 sleeps of a millisecond, so a
    // request that gets no answer cannot hang the test; running out of attempts is not reported as
    // a failure.
    for (int attempt = 0; attempt < 5000 && m_app->services->HasPendingRequests(); ++attempt)
    {
        Thread::Sleep(1);
    }
    std::unique_ptr<UISkin> skin;
    if (withSkin)
    {
        // The skin counts straight into this world's skinPreloads through the pointer, so the
        // world must stay in place while the front end lives.
        skin = std::make_unique<CountingSkin>(&skinPreloads);
    }
    m_frontEnd = std::make_unique<FrontEnd>(m_app.get(), std::move(skin),
                                            std::make_unique<EmptyTemplateLoader>());
}

FrontEndWorld::~FrontEndWorld()
{
    // Skipped when the test has already called Shutdown(), so the front end is shut down once.
    if (!m_shutDown)
    {
        Shutdown();
    }
    // The front end holds a pointer to the application, so it goes first. The application and its
    // services follow, and only then the file system and registry beneath them.
    m_frontEnd.reset();
    m_buffers.clear();
    m_app.reset();
    ShutdownFileSystem();
    DestroyFileSourceRegistry();
    CommandLine::Clear();
}

// The buffers are held by pointer, so a reference returned earlier stays valid when the vector
// grows. They are freed only with the world.
PooledRenderBuffer& FrontEndWorld::Fresh()
{
    m_buffers.push_back(std::make_unique<PooledRenderBuffer>());
    return *m_buffers.back();
}

SentCommands FrontEndWorld::Start(int32_t initialState)
{
    PooledRenderBuffer& buffer = Fresh();
    m_frontEnd->Start(buffer, initialState);
    return SentCommands(buffer);
}

SentCommands FrontEndWorld::Step(const std::vector<InputEvent>& inputs,
                                 const RenderThreadEventList& events)
{
    PooledRenderBuffer& buffer = Fresh();
    // Set before the inputs, so that commands sent by input handlers and by Update land in the
    // same buffer in that order.
    m_frontEnd->SetRenderBuffer(&buffer);
    for (const InputEvent& input : inputs)
    {
        m_frontEnd->OnInputEvent(input);
    }
    m_frontEnd->Update(events);
    // Between steps the front end has no buffer, so nothing can be added to one whose commands a
    // test has already received.
    m_frontEnd->SetRenderBuffer(nullptr);
    return SentCommands(buffer);
}

void FrontEndWorld::SettleStores()
{
    // Waits by sleeping, with the same limit as the constructor, and does not update the front end
    // meanwhile. The single step afterwards lets it act on the answers; that step's commands are
    // discarded.
    for (int attempt = 0; attempt < 5000 && services().HasPendingRequests(); ++attempt)
    {
        Thread::Sleep(1);
    }
    Step();
}

SentCommands FrontEndWorld::Shutdown()
{
    // Set first, so the destructor does not shut the front end down again.
    m_shutDown = true;
    PooledRenderBuffer& buffer = Fresh();
    m_frontEnd->Shutdown(buffer);
    return SentCommands(buffer);
}

RenderThreadEventList FrontEndWorld::ViewModes(const std::vector<DisplayMode>& modes,
                                               int32_t current)
{
    RenderThreadEventList events;
    auto list = std::make_unique<RenderThreadViewModesEvent>();
    list->modes = modes;
    events.push_back(std::move(list));
    // The list goes in before the current mode, whose index refers to it. A negative index, the
    // default, leaves the second report out.
    if (current >= 0)
    {
        auto report = std::make_unique<RenderThreadCurrentViewModeEvent>();
        report->viewModeIndex = current;
        events.push_back(std::move(report));
    }
    return events;
}

RenderThreadEventList FrontEndWorld::Progress(ObjectId batch, int32_t percent)
{
    RenderThreadEventList events;
    // The event takes the percentage before the batch, the reverse of this function's parameters.
    events.push_back(std::make_unique<RenderThreadPreloadProgressEvent>(percent, batch));
    return events;
}

InputEvent Key(int32_t kind, int32_t key, int32_t device)
{
    // The key is set as a field because the three-argument constructor, used by Pad(), takes a
    // button in that place.
    InputEvent event(kind);
    event.key = key;
    event.inputId = device;
    return event;
}

InputEvent Pad(int32_t kind, int32_t button, int32_t device)
{
    return InputEvent(kind, device, button);
}

UIEvent Received(const InputEvent& input, UIElement* sender)
{
    return UIEvent(UIEventType::InputReceived, sender, input);
}

} // namespace fetest
