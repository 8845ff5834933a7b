// The sample data's UI screens as the front end meets them: every file under
// the screens folder of the archive beside this executable starts with the
// screen magic and loads whole through the engine's own screen reader;
// every element the front end, the session and the dialogs look up is in
// its screen with the type they use (the table of ScreenLookups.cpp);
// every element and screen that the code names in a lookup exists; each
// screen's blocks stay on the screen at 16:9, 16:10 and 4:3; and every
// focusable element reaches its neighbours and back; every widget the
// element factory builds for a game played with pads and keys is in some
// screen; the menus' help bars follow the focus; and the sprites the
// screens show read whole.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "animation/SpriteData.h"
#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "game/skin/GameSkin.h"
#include "render/commands/PooledRenderBuffer.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tools/ScreenBuilder.h"
#include "tools/TextureGenerator.h"
#include "tools/data/SampleData.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/widgets/HelpButtonBar.h"
#include "ui/widgets/Sprite.h"

namespace
{

namespace fs = std::filesystem;
namespace sample = tools::sample;

uint32_t ScreenIdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path.c_str());
}

std::string Upper(std::string text)
{
    for (char& c : text)
    {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The file name without its folder and extension, as the screen manager
// names a screen.
std::string ScreenName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return Upper(dot == std::string::npos ? name : name.substr(0, dot));
}

// Every screen of the archive, loaded the way the screen manager loads
// them, once for the suite.
class SampleScreensTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
        s_open = InitFileSystemAt((folder / "data.torve").string().c_str());
        s_log = std::make_unique<fjtest::LogCapture>();
        s_strings = std::make_unique<StringPool>();
        s_strings->Load(ScreenIdOf("DATA:Loc/English/localize.dat"), "DATA:Fonts/");
        s_library = std::make_unique<UIAnimationLibrary>();
        std::vector<uint32_t> ids;
        GetFileSystem()->ListFilesWithPrefix("DATA:UI\\Screens", ids, false);
        for (uint32_t id : ids)
        {
            const char* path = GetFileSystem()->GetFilenameById(id);
            FileData data;
            ASSERT_NE(path, nullptr);
            ASSERT_TRUE(GetFileSystem()->ReadFile(id, data)) << path;
            MemoryStream stream(data.data, static_cast<int32_t>(data.size));
            BinaryReader reader(stream);
            const bool magic = reader.ReadUInt32() == UIScreen::kMagic;
            EXPECT_TRUE(magic) << path << " is not a screen";
            auto screen = std::make_unique<UIScreen>();
            if (magic && screen->Load(reader, *s_library, *s_strings, path))
            {
                screen->SetName(ScreenName(path));
                if (stream.GetPosition() != stream.GetLength())
                {
                    s_unreadTails.push_back(path);
                }
                s_screens[screen->GetName()] = std::move(screen);
            }
            delete[] data.data;
        }
    }
    static void TearDownTestSuite()
    {
        s_screens.clear();
        s_library.reset();
        s_strings.reset();
        s_log.reset();
        ShutdownFileSystem();
    }

    static UIScreen* Find(const std::string& name)
    {
        auto found = s_screens.find(Upper(name));
        return found == s_screens.end() ? nullptr : found->second.get();
    }

    static bool s_open;
    static std::unique_ptr<fjtest::LogCapture> s_log;
    static std::unique_ptr<StringPool> s_strings;
    static std::unique_ptr<UIAnimationLibrary> s_library;
    static std::map<std::string, std::unique_ptr<UIScreen>> s_screens;
    // Screens whose reader stopped before the file's last byte.
    static std::vector<std::string> s_unreadTails;
};

bool SampleScreensTest::s_open = false;
std::unique_ptr<fjtest::LogCapture> SampleScreensTest::s_log;
std::unique_ptr<StringPool> SampleScreensTest::s_strings;
std::unique_ptr<UIAnimationLibrary> SampleScreensTest::s_library;
std::map<std::string, std::unique_ptr<UIScreen>> SampleScreensTest::s_screens;
std::vector<std::string> SampleScreensTest::s_unreadTails;

// The element at the path ("A/B/C": each found below the one before).
UIElement* Resolve(UIScreen& screen, const std::string& path)
{
    UIElement* element = nullptr;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
    {
        const uint32_t hash = HashName(part.c_str());
        element = element == nullptr ? screen.FindByNameHash(hash) : element->FindByNameHash(hash);
        if (element == nullptr)
        {
            return nullptr;
        }
    }
    return element;
}

TEST_F(SampleScreensTest, EveryScreenLoadsWhole)
{
    ASSERT_TRUE(s_open);
    EXPECT_EQ(s_screens.size(), sample::Screens().size());
    for (const sample::ScreenEntry& entry : sample::Screens())
    {
        UIScreen* screen = Find(entry.name);
        ASSERT_NE(screen, nullptr) << entry.name;
        EXPECT_TRUE(screen->HasRoot()) << entry.name;
        EXPECT_EQ(screen->GetVersion(), UIScreen::kMaxVersion) << entry.name;
    }
    EXPECT_EQ(s_unreadTails, std::vector<std::string>{});
    EXPECT_EQ(s_log->Text(), "");
}

// Every element of the screen's tree, panels' children included.
std::vector<UIElement*> ElementsOf(UIScreen& screen)
{
    std::vector<UIElement*> out;
    std::vector<UIElement*> stack = {screen.GetRoot()};
    while (!stack.empty())
    {
        UIElement* element = stack.back();
        stack.pop_back();
        out.push_back(element);
        if (auto* panel = dynamic_cast<Panel*>(element))
        {
            for (const auto& child : panel->GetChildren())
            {
                stack.push_back(child.get());
            }
        }
    }
    return out;
}

// The game builds every kind of widget from the sample screens, but the
// touch controls and the drag box, which a game of pads and keys has no
// use for.
TEST_F(SampleScreensTest, EveryWidgetTheFactoryBuildsIsInAScreen)
{
    ASSERT_TRUE(s_open);
    std::set<int32_t> built;
    for (const auto& [name, screen] : s_screens)
    {
        for (UIElement* element : ElementsOf(*screen))
        {
            built.insert(static_cast<int32_t>(element->GetType()));
        }
    }
    const std::set<int32_t> touchOnly = {static_cast<int32_t>(UIElementType::DragBox),
                                         static_cast<int32_t>(UIElementType::TouchPushButton),
                                         static_cast<int32_t>(UIElementType::TouchJoystick)};
    for (int32_t type = 1; type <= static_cast<int32_t>(UIElementType::ScrollPanel); ++type)
    {
        if (type == 11 || type == 16 || touchOnly.count(type) != 0)
        {
            continue;
        }
        EXPECT_EQ(built.count(type), 1u) << "no sample screen holds a widget of type " << type;
    }
}

// The menus, each with a help bar. Shown through the game's screen
// manager, each bar says what the focused element says, or what its screen
// says when the focus says nothing; the captions are real texts.
TEST_F(SampleScreensTest, EveryMenuHasAHelpBarThatFollowsTheFocus)
{
    ASSERT_TRUE(s_open);
    ScreenManager manager(s_strings.get(), {}, 16.0f / 9.0f, 16.0f / 9.0f);
    manager.LoadAll("DATA:UI\\Screens", GetFileSystem());
    const std::string missing = s_strings->GetString(-12345);
    for (const char* menu :
         {"MainMenuOptions", "MainMenuOnlineSteam", "GeneralDialog", "OptionsV2Screen",
          "InGameMenuOptions", "OnlineMenu", "ControlsScreen", "ProgressReset"})
    {
        SCOPED_TRACE(menu);
        const int32_t index = manager.FindByName(menu);
        ASSERT_GE(index, 0);
        UIScreen* screen = manager.GetScreen(index);
        auto* bar = dynamic_cast<HelpButtonBar*>(manager.FindElement(index, "HelpButtonBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(screen->GetHelpLabels().IsEmpty());
        PooledRenderBuffer buffer;
        manager.Show(buffer, index);
        manager.Update(1.0f / 60.0f, 16.0f / 9.0f, 0.9f, buffer);
        UIElement* focused = screen->GetFocused();
        const HelpButtonLabels& expected =
            focused != nullptr && !focused->GetHelpButtonLabels()->IsEmpty()
                ? *focused->GetHelpButtonLabels()
                : screen->GetHelpLabels();
        EXPECT_EQ(bar->GetLabels(), expected);
        for (int slot = 0; slot < HelpButtonLabels::kCount; ++slot)
        {
            const int32_t id = bar->GetLabels().Get(slot);
            if (id > 0)
            {
                const std::string text = s_strings->GetString(id);
                EXPECT_FALSE(text.empty()) << "slot " << slot;
                EXPECT_NE(text, missing) << "slot " << slot;
            }
        }
        manager.RemoveAllVisible(buffer);
        manager.Hide(index);
        buffer.Clear();
    }
    // Down the main menu the bar follows the focus: each button says that
    // A selects it; with the focus gone the screen's own labels show.
    const int32_t menu = manager.FindByName("MainMenuOptions");
    UIScreen* screen = manager.GetScreen(menu);
    auto* bar = dynamic_cast<HelpButtonBar*>(manager.FindElement(menu, "HelpButtonBar"));
    PooledRenderBuffer buffer;
    manager.Show(buffer, menu);
    for (const char* name : {"ButtonOnlineGame", "ButtonExitToDesktop"})
    {
        manager.SetFocus(menu, manager.FindElement(menu, name));
        manager.Update(1.0f / 60.0f, 16.0f / 9.0f, 0.9f, buffer);
        EXPECT_EQ(bar->GetLabels(), *manager.FindElement(menu, name)->GetHelpButtonLabels())
            << name;
        EXPECT_GT(bar->GetLabels().Get(3), 0) << name;
    }
    manager.SetFocus(menu, nullptr);
    manager.Update(1.0f / 60.0f, 16.0f / 9.0f, 0.9f, buffer);
    EXPECT_EQ(bar->GetLabels(), screen->GetHelpLabels());
    manager.RemoveAllVisible(buffer);
    buffer.Clear();
}

// Every sprite a screen shows is in the archive, reads to its last byte and
// holds the animation the screen plays.
TEST_F(SampleScreensTest, TheScreensSpritesReadWholeWithTheirAnimations)
{
    ASSERT_TRUE(s_open);
    int sprites = 0;
    for (const auto& [name, screen] : s_screens)
    {
        for (UIElement* element : ElementsOf(*screen))
        {
            auto* sprite = dynamic_cast<Sprite*>(element);
            if (sprite == nullptr)
            {
                continue;
            }
            ++sprites;
            FileData data;
            ASSERT_TRUE(GetFileSystem()->ReadFile(sprite->GetSprite(), data)) << name;
            MemoryStream stream(data.data, static_cast<int32_t>(data.size));
            BinaryReader reader(stream);
            SpriteData content;
            EXPECT_TRUE(content.Read(reader, nullptr)) << name;
            EXPECT_EQ(stream.GetPosition(), stream.GetLength()) << name;
            EXPECT_NE(content.FindNodeSet(sprite->GetAnimation()), nullptr) << name;
            if (data.owned)
            {
                delete[] data.data;
            }
        }
    }
    EXPECT_GT(sprites, 0);
    EXPECT_EQ(s_log->Text(), "");
}

// Every element looked up is there, with the type it is used as.
TEST_F(SampleScreensTest, EveryLookupResolvesWithItsType)
{
    ASSERT_TRUE(s_open);
    for (const sample::ScreenLookup& lookup : sample::ScreenLookups())
    {
        UIScreen* screen = Find(lookup.screen);
        ASSERT_NE(screen, nullptr) << "no screen " << lookup.screen;
        if (lookup.path.empty())
        {
            continue;
        }
        UIElement* element = Resolve(*screen, lookup.path);
        ASSERT_NE(element, nullptr) << lookup.screen << ": no " << lookup.path;
        EXPECT_EQ(static_cast<int32_t>(element->GetType()), lookup.type)
            << lookup.screen << ": " << lookup.path;
    }
}

// What the code looks up by a literal name: screens by their names and
// elements by theirs, wherever the code names them. Names built with %d
// are expanded by the table instead.
struct CodeLookups
{
    std::set<std::string> screens;
    std::set<std::string> elements;
};

CodeLookups CollectLookups(const std::string& text)
{
    static const std::regex screen(
        R"re(\b(?:GetScreenIndex|FindByName|FindScreen)\s*\(\s*"([^"%]+)")re");
    static const std::regex element(
        R"re(\b(?:FindScreenElement|FindChild|FindElement)\s*\([^;"]*"([^"%]+)")re");
    CodeLookups out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.find("Find") == std::string::npos &&
            line.find("GetScreenIndex") == std::string::npos)
        {
            continue;
        }
        for (auto it = std::sregex_iterator(line.begin(), line.end(), screen);
             it != std::sregex_iterator(); ++it)
        {
            out.screens.insert((*it)[1]);
        }
        for (auto it = std::sregex_iterator(line.begin(), line.end(), element);
             it != std::sregex_iterator(); ++it)
        {
            out.elements.insert((*it)[1]);
        }
    }
    return out;
}

TEST_F(SampleScreensTest, EveryScreenAndElementTheCodeLooksUpExists)
{
    ASSERT_TRUE(s_open);
    CodeLookups lookups;
    for (const char* folder : {"ui", "session", "game"})
    {
        const fs::path root = fs::path(fjtest::SourceDir()) / folder;
        if (!fs::exists(root))
        {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            {
                continue;
            }
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const CodeLookups found = CollectLookups(text.str());
            lookups.screens.insert(found.screens.begin(), found.screens.end());
            lookups.elements.insert(found.elements.begin(), found.elements.end());
        }
    }
    for (const std::string& name : lookups.screens)
    {
        EXPECT_NE(Find(name), nullptr)
            << "the code looks up the screen \"" << name << "\", which the sample data lacks";
    }
    for (const std::string& name : lookups.elements)
    {
        const bool held = std::any_of(s_screens.begin(), s_screens.end(),
                                      [&](const auto& screen)
                                      { return Resolve(*screen.second, name) != nullptr; });
        EXPECT_TRUE(held) << "the code looks up the element \"" << name
                          << "\", which no sample screen holds";
    }
}

// The collector on a made-up source: the screen and element names of the
// lookups, not other literals, not names built with %d.
TEST(SampleScreensCollectorTest, FindsTheNamesOfLookups)
{
    const CodeLookups found =
        CollectLookups("    m_screen = frontEnd.GetScreenIndex(\"GeneralDialog\");\n"
                       "    m_yes = frontEnd.FindScreenElement(m_screen, \"ButtonYes\");\n"
                       "    auto* label = root->FindChild(\"LabelText\");\n"
                       "    Log(kLogAlways, kLogGeneral, \"FindChild failed\");\n"
                       "    FormatString<64>(name, \"LabelLine%d\", i);\n");
    EXPECT_EQ(found.screens, std::set<std::string>{"GeneralDialog"});
    EXPECT_EQ(found.elements, (std::set<std::string>{"ButtonYes", "LabelText"}));
}

// The blocks of each screen (what its safe-zone panel holds, and what lies
// beside that panel) stay inside the screen at every usual shape.
TEST_F(SampleScreensTest, EveryScreenFitsSixteenByNineSixteenByTenAndFourByThree)
{
    ASSERT_TRUE(s_open);
    for (float aspect : {16.0f / 9.0f, 16.0f / 10.0f, 4.0f / 3.0f})
    {
        for (const auto& [name, screen] : s_screens)
        {
            SCOPED_TRACE(name + " at aspect " + std::to_string(aspect));
            float depth = 0.0f;
            screen->Update(0.0f, aspect, 0.9f, depth);
            const float width = 1080.0f * aspect;
            for (const auto& top : screen->GetRoot()->GetChildren())
            {
                const bool safe = top->GetType() == UIElementType::SafeZonePanel;
                std::vector<const UIElement*> blocks;
                if (safe)
                {
                    for (const auto& child : static_cast<const Panel*>(top.get())->GetChildren())
                    {
                        blocks.push_back(child.get());
                    }
                }
                else
                {
                    blocks.push_back(top.get());
                }
                const float left = safe ? top->GetLayoutX() : 0.0f;
                const float topEdge = safe ? top->GetLayoutY() : 0.0f;
                for (const UIElement* block : blocks)
                {
                    // Templates lie off the screen on purpose.
                    if (block->GetNameHash() == HashName("PanelTemplates"))
                    {
                        continue;
                    }
                    const float x = left + block->GetLayoutX();
                    const float y = topEdge + block->GetLayoutY();
                    EXPECT_GE(x, -0.5f) << "element " << block->GetId();
                    EXPECT_GE(y, -0.5f) << "element " << block->GetId();
                    EXPECT_LE(x + block->GetLayoutWidth(), width + 0.5f)
                        << "element " << block->GetId();
                    EXPECT_LE(y + block->GetLayoutHeight(), 1080.5f)
                        << "element " << block->GetId();
                }
            }
        }
    }
}

// Every focusable element's neighbours lead to elements that lead back.
TEST_F(SampleScreensTest, PadNavigationLeadsBackAndForth)
{
    ASSERT_TRUE(s_open);
    const UIDirection opposite[] = {UIDirection::Right, UIDirection::Left, UIDirection::Down,
                                    UIDirection::Up};
    for (const auto& [name, screen] : s_screens)
    {
        std::vector<UIElement*> stack = {screen->GetRoot()};
        while (!stack.empty())
        {
            UIElement* element = stack.back();
            stack.pop_back();
            if (auto* panel = dynamic_cast<Panel*>(element))
            {
                for (const auto& child : panel->GetChildren())
                {
                    stack.push_back(child.get());
                }
            }
            for (int d = 0; d < 4; ++d)
            {
                const int32_t id = element->GetNeighbour(static_cast<UIDirection>(d));
                if (id < 0)
                {
                    continue;
                }
                UIElement* neighbour = screen->FindById(id);
                ASSERT_NE(neighbour, nullptr) << name << ": element " << element->GetId();
                EXPECT_EQ(neighbour->GetNeighbour(opposite[d]), element->GetId())
                    << name << ": element " << element->GetId() << " and " << id;
            }
        }
    }
}

// Where an element lies on the screen: its layout box moved by every
// parent's.
struct ScreenBox
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

ScreenBox OnScreen(const UIElement& element)
{
    ScreenBox box{0.0f, 0.0f, element.GetLayoutWidth(), element.GetLayoutHeight()};
    for (const UIElement* at = &element; at != nullptr; at = at->GetParent())
    {
        box.x += at->GetLayoutX();
        box.y += at->GetLayoutY();
    }
    return box;
}

// At the character select the session's strip of player panels shows each
// player's tall pane (the fighter, the ready mark and the player's card)
// from the strip's top down; the character select screen's own texts share
// the screen with it and must lie below it, or the cards hide them.
TEST_F(SampleScreensTest, TheCharacterSelectsTextsLieBelowThePlayersPanes)
{
    ASSERT_TRUE(s_open);
    UIScreen* online = Find("Online");
    UIScreen* select = Find("CharacterSelect");
    ASSERT_NE(online, nullptr);
    ASSERT_NE(select, nullptr);
    for (float aspect : {16.0f / 9.0f, 16.0f / 10.0f, 4.0f / 3.0f})
    {
        for (float safeZone : {0.9f, 1.0f})
        {
            SCOPED_TRACE("aspect " + std::to_string(aspect) + ", safe zone " +
                         std::to_string(safeZone));
            float depth = 0.0f;
            online->Update(0.0f, aspect, safeZone, depth);
            select->Update(0.0f, aspect, safeZone, depth);
            UIElement* strip = Resolve(*online, "Panel2");
            UIElement* pane = Resolve(*online, "Panel2/PanelPlayer/PanelCharacterScreenSelect");
            ASSERT_NE(strip, nullptr);
            ASSERT_NE(pane, nullptr);
            // The game brings the pane on show to the top of the strip.
            const ScreenBox panes{OnScreen(*strip).x, OnScreen(*strip).y, OnScreen(*strip).width,
                                  pane->GetLayoutHeight()};
            for (const char* name : {"LabelTitle", "LabelPressA", "LabelGameName",
                                     "LabelInviteFriends", "LabelMakePublic"})
            {
                UIElement* text = select->FindByNameHash(HashName(name));
                ASSERT_NE(text, nullptr) << name;
                const ScreenBox box = OnScreen(*text);
                const bool across = box.x < panes.x + panes.width && panes.x < box.x + box.width;
                if (across)
                {
                    EXPECT_GE(box.y, panes.y + panes.height) << name;
                }
            }
        }
    }
}

// A player who shops in a level covers no more of it than their HUD does:
// the stores lie within the room of the HUD's pane along the top of the
// screen, so the fighters below stay in sight (a store as tall as the
// screen hid a fighter at the smith's).
TEST_F(SampleScreensTest, TheStoresCoverNoMoreOfTheLevelThanTheHud)
{
    ASSERT_TRUE(s_open);
    UIScreen* online = Find("Online");
    ASSERT_NE(online, nullptr);
    float depth = 0.0f;
    online->Update(0.0f, 16.0f / 9.0f, 1.0f, depth);
    const UIElement* hud = Resolve(*online, "Panel2/PanelPlayer/PanelGame");
    ASSERT_NE(hud, nullptr);
    for (const char* store : {"PanelStore", "PanelStoreConsumables"})
    {
        const UIElement* pane = Resolve(*online, std::string("Panel2/PanelPlayer/") + store);
        ASSERT_NE(pane, nullptr) << store;
        EXPECT_LE(pane->GetLayoutHeight(), hud->GetLayoutHeight()) << store;
        EXPECT_LE(pane->GetLayoutWidth(), hud->GetLayoutWidth()) << store;
    }
}

// ---- Captions on their backings ------------------------------------------------------

// The first element of that name at or below `elements`, depth first.
const sample::ScreenElement* Named(const std::vector<sample::ScreenElement>& elements,
                                   const std::string& name)
{
    for (const sample::ScreenElement& element : elements)
    {
        if (element.element.name == name)
        {
            return &element;
        }
        if (const sample::ScreenElement* found = Named(element.children, name))
        {
            return found;
        }
    }
    return nullptr;
}

// The colour a panel shows in its middle, where the rows lie: the middle
// half of its texture averaged (straight alpha), tinted by the element,
// over `below`.
Color MiddleOf(const sample::ScreenElement& panel, const Color& below)
{
    const std::string& path = panel.element.renderablePanel.texture;
    const std::vector<sample::TextureEntry> textures = sample::Textures();
    const auto entry = std::find_if(textures.begin(), textures.end(),
                                    [&](const sample::TextureEntry& t) { return path == t.path; });
    EXPECT_NE(entry, textures.end()) << path;
    if (entry == textures.end())
    {
        return below;
    }
    const tools::RgbaImage image = tools::PaintTexture(*entry);
    double sum[4] = {};
    double count = 0.0;
    for (uint32_t y = image.height / 4; y < image.height * 3 / 4; ++y)
    {
        for (uint32_t x = image.width / 4; x < image.width * 3 / 4; ++x)
        {
            for (int k = 0; k < 4; ++k)
            {
                sum[k] += image.At(x, y)[k] / 255.0;
            }
            count += 1.0;
        }
    }
    const uint32_t tint = panel.element.colour;
    const auto channel = [&](int k, int shift)
    {
        return static_cast<float>(sum[k] / count) * static_cast<float>((tint >> shift) & 0xFF) /
               255.0f;
    };
    const float alpha = channel(3, 24);
    return Color(channel(0, 16) * alpha + below.r * (1.0f - alpha),
                 channel(1, 8) * alpha + below.g * (1.0f - alpha),
                 channel(2, 0) * alpha + below.b * (1.0f - alpha), 1.0f);
}

// How far apart two colours read: the ratio of their relative luminances,
// each lifted by the screen's flare (1 for the same colour, 21 for black on
// white).
float Contrast(const Color& a, const Color& b)
{
    const auto linear = [](float c)
    { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    const auto luminance = [&](const Color& c)
    { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); };
    const float la = luminance(a);
    const float lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The options' rows lie on a backing on which every caption the game's skin
// draws reads: the focused row's, the others', and a row the player cannot
// change (the refresh rate in force at the desktop's own rate, which still
// says what it is).
TEST(SampleScreensLooksTest, EveryCaptionReadsOnTheOptionsRows)
{
    const std::vector<sample::ScreenEntry> screens = sample::Screens();
    const auto options = std::find_if(screens.begin(), screens.end(),
                                      [](const sample::ScreenEntry& screen)
                                      { return screen.name == "OptionsV2Screen"; });
    ASSERT_NE(options, screens.end());
    const sample::ScreenElement* dialog = Named(options->elements, "PanelOptions");
    ASSERT_NE(dialog, nullptr);
    const sample::ScreenElement* stone = Named(dialog->children, "RenderablePanelBack");
    const sample::ScreenElement* rows = Named(dialog->children, "RenderablePanelRows");
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(rows, nullptr) << "the rows have no backing of their own";
    // Behind the dialog the screen is dimmed to near black.
    const Color backing = MiddleOf(*rows, MiddleOf(*stone, Color(0.0f, 0.0f, 0.0f, 1.0f)));
    for (const auto& [what, caption] :
         {std::pair{"a focused row", GameSkin::kCaptionSelected},
          std::pair{"a row", GameSkin::kCaptionEnabled},
          std::pair{"a row that cannot be changed", GameSkin::kCaptionDisabled}})
    {
        EXPECT_GE(Contrast(caption, backing), 3.0f)
            << what << ": caption (" << caption.r << ", " << caption.g << ", " << caption.b
            << ") on (" << backing.r << ", " << backing.g << ", " << backing.b << ")";
    }
    // And a row that cannot be changed still looks so beside one that can.
    EXPECT_GE(Contrast(GameSkin::kCaptionEnabled, GameSkin::kCaptionDisabled), 1.4f);
}

} // namespace
