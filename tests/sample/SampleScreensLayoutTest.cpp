// The sample screens as a player reads them: every screen of the archive,
// loaded by the engine's reader and laid out on wide and square screens at
// safe zones 0.9 and 1.0, with the panes placed where the game brings them
// and the labels the game fills holding the longest texts it puts there
// (long player names, five-digit coin counts, the longest item name and
// price of the data). It fails, naming the screen and the element, when
//   - a text is wider or taller than its box at its font's metrics (a box
//     inside a clipping scroll panel scrolls, and is let be);
//   - two visible siblings overlap, where neither lies wholly behind the
//     other as its background (drawn first) and the two are not stacked
//     (the same box: the game shows one of them at a time, or one over the
//     other on purpose);
//   - an element inside the safe-zone panel lies outside it, or a block
//     beside it outside the screen;
//   - across the screens the game shows together (a player's pane over the
//     level's HUD, a dialog over a menu), an element of one overlaps an
//     element of another, unless the lower one lies wholly behind the upper
//     as its background, the upper one hides the lower wholly behind its
//     own backing, or the pair is listed below as stacked on purpose.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"
#include "core/Hash.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "resources/EngineModules.h"
#include "resources/FontResource.h"
#include "sample/SampleFraming.h"
#include "sample/SampleWorld.h"
#include "session/ingame/InGameSubStates.h"
#include "session/ingame/VoyageEndState.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/panes/PlayerUIPane.h"
#include "session/panes/StorePane.h"
#include "session/players/CharacterProgress.h"
#include "session/states/OnlineState.h"
#include "tools/TextureGenerator.h"
#include "tools/data/SampleData.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"
#include "ui/elements/Panel.h"
#include "ui/elements/StaticArt.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/RenderablePanel.h"

namespace
{

namespace sample = tools::sample;

constexpr float kUIHeight = 1080.0f;
// Half a unit of slack for rounding.
constexpr float kSlack = 0.5f;

uint32_t IdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path.c_str());
}

struct SampleScreensLayoutRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    bool Contains(const SampleScreensLayoutRect& other) const
    {
        return other.x >= x - kSlack && other.y >= y - kSlack &&
               other.Right() <= Right() + kSlack && other.Bottom() <= Bottom() + kSlack;
    }
    bool Overlaps(const SampleScreensLayoutRect& other) const
    {
        const float across = std::min(Right(), other.Right()) - std::max(x, other.x);
        const float down = std::min(Bottom(), other.Bottom()) - std::max(y, other.y);
        return across > 1.0f && down > 1.0f;
    }
    bool Same(const SampleScreensLayoutRect& other) const
    {
        return std::fabs(x - other.x) < 1.0f && std::fabs(y - other.y) < 1.0f &&
               std::fabs(width - other.width) < 1.0f && std::fabs(height - other.height) < 1.0f;
    }
};

// A player's name as long as names come, with the number the session adds.
constexpr const char* kLongName = "Sigurdsdottir (3)";

// What the game writes into the labels the screens leave empty, at its
// longest: by the label's name.
class GameTexts
{
public:
    explicit GameTexts(const StringPool& strings) : m_strings(strings)
    {
        // A long name as a player's persona may hold, with the player's
        // number the session adds.
        const std::string name = kLongName;
        for (const char* label : {"LabelPlayerName", "LabelPlayerName0", "LabelPlayerName1",
                                  "LabelPlayerName2", "LabelName1", "LabelName2", "LabelName3"})
        {
            m_byName[label] = name;
        }
        // A free seat's prompt: the pads' or the one that asks for a pad,
        // whichever is longer.
        {
            const std::string press = strings.GetString(AToJoinPane::kTextPressToJoin);
            const std::string pad = strings.GetString(AToJoinPane::kTextConnectPad);
            m_byPane["PanelPlayerJoin / Label1"] = press.size() > pad.size() ? press : pad;
        }
        // The session's messages: the longest says who joined the crew.
        for (int32_t i = 1; i <= 8; ++i)
        {
            m_byName["LabelOnlineMessage" + std::to_string(i)] =
                FormatTextInsert(strings.GetString(OnlineState::kTextPlayerJoined), kLongName);
        }
        m_byName["LabelCoins"] = Format(15, 99999);
        m_byName["LabelKeys"] = Format(18, 99);
        m_byName["LabelTreasures"] = Format(20, 999);
        // The stores and the upgrades show coins and treasures in the label
        // that holds treasures alone on the HUD.
        for (const char* pane : {"PanelStore", "PanelUpgrades"})
        {
            m_byPane[std::string(pane) + " / LabelTreasures"] = Format(21, 99999, 999);
        }
        m_byName["LabelFlask"] = Format(10, 9);
        m_byName["LabelDeathClock"] = Format(10, 10);
        m_byName["LabelMoney"] = Format(21, 99999, 999);
        for (const char* label : {"LabelLVL", "LabelPlayerLevel", "LabelUpgradeLevel"})
        {
            m_byName[label] = Format(165, 99);
        }
        // The store's cells and its description: the longest item name of
        // the data, and the dearest price in coins and treasures.
        std::string longest;
        for (const auto& item : sample::Equipment())
        {
            longest = item.text.name.size() > longest.size() ? item.text.name : longest;
        }
        m_byName["LabelName"] = longest;
        // Prices as the equipment store writes them into its tiles:
        // treasures (the price) and coins (the second price).
        std::string dearest;
        for (const auto& item : sample::Equipment())
        {
            const std::string price =
                StorePane::PriceText(m_strings, item.record.secondPrice, item.record.price);
            dearest = price.size() > dearest.size() ? price : dearest;
        }
        m_byName["LabelCost"] = dearest;
        // The bosses' names, over their bar and on their cards.
        std::string boss;
        for (const InGameMainState::BossName& name : InGameMainState::kBossNames)
        {
            const std::string text = strings.GetString(name.nameText);
            boss = text.size() > boss.size() ? text : boss;
        }
        m_byName["LabelBossName"] = boss;
        // The classes' names and lines on the character select.
        for (auto [label, first] :
             {std::pair{"LabelClassName", CharacterScreenSelectPane::kTextClassName},
              std::pair{"LabelClassLine", CharacterScreenSelectPane::kTextClassLine}})
        {
            std::string text;
            for (int32_t c = 0; c < CharacterClass::kCount; ++c)
            {
                const std::string line = strings.GetString(first + c);
                text = line.size() > text.size() ? line : text;
            }
            m_byName[label] = text;
        }
    }

    // The label's text as the game shows it at its longest: the game's
    // text for the labels it fills (in the pane named `pane`, when the
    // label lies in one and the game writes it there whatever the screen
    // says); the screen's own otherwise, its numbers at three digits
    // (combos, totals) and its names long.
    std::string For(const std::string& name, const std::string& own,
                    const std::string& pane = "") const
    {
        // What the game writes into a label of one pane, whatever the
        // screen gave it.
        const auto inPane = m_byPane.find(pane + " / " + name);
        if (inPane != m_byPane.end())
        {
            return inPane->second;
        }
        const auto found = m_byName.find(name);
        if (own.empty() && found != m_byName.end())
        {
            return found->second;
        }
        std::string out;
        for (size_t i = 0; i < own.size(); ++i)
        {
            if (own[i] == '%' && i + 1 < own.size() && (own[i + 1] == 'd' || own[i + 1] == 's'))
            {
                out += own[i + 1] == 'd' ? "999" : kLongName;
                ++i;
            }
            else
            {
                out += own[i];
            }
        }
        return out;
    }

    // Labels the screens leave empty for the game to fill beyond those above:
    // names, messages, titles and descriptions of what is chosen.
    bool FilledByTheGame(const std::string& name) const
    {
        if (m_byName.count(name) != 0 || name.rfind("LabelOnlineMessage", 0) == 0)
        {
            return true;
        }
        for (const char* label : {"LabelZoneTitle",
                                  "LabelVersion",
                                  "LabelGameName",
                                  "LabelDescription",
                                  "LabelNotificationMessage",
                                  "LabelItem",
                                  "LabelTreasureName",
                                  "LabelTreasureDescription",
                                  "LabelBossName",
                                  "LabelDestinationName",
                                  "LabelKills",
                                  "LabelStatDesc",
                                  "LabelAchievementProgress",
                                  "LabelBaseAttack",
                                  "LabelBaseArmor",
                                  "LabelBaseHealth",
                                  "LabelBaseStam",
                                  "LabelBaseMAttack",
                                  "LabelBaseFlaskHeal",
                                  "LabelBaseLuck",
                                  "LabelBaseSP",
                                  "LabelDeathClock",
                                  "LabelTotalTreasuresValue"})
        {
            if (name == label)
            {
                return true;
            }
        }
        return false;
    }

private:
    // As the game formats its numbers into a text.
    std::string Format(int32_t id, int32_t a, int32_t b = 0) const
    {
        return FormatNumbers(m_strings.GetString(id), a, b);
    }

    const StringPool& m_strings;
    std::map<std::string, std::string> m_byName;
    // By "pane / label", where a pane fills a label otherwise than most.
    std::map<std::string, std::string> m_byPane;
};

class SampleScreensLayoutTest : public sampletest::SampleDataTest
{
protected:
    static void SetUpTestSuite()
    {
        sampletest::SampleDataTest::SetUpTestSuite();
        s_strings = std::make_unique<StringPool>();
        ASSERT_TRUE(s_strings->Load(IdOf("DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
        s_library = std::make_unique<UIAnimationLibrary>();
        for (const sample::ScreenEntry& entry : sample::Screens())
        {
            std::unique_ptr<UIScreen> screen =
                sampletest::LoadSampleScreen(entry.name, *s_library, *s_strings);
            ASSERT_NE(screen, nullptr) << entry.name;
            s_screens.push_back(std::move(screen));
            NameElements(entry.elements);
        }
        for (int32_t slot = 1; slot <= 3; ++slot)
        {
            const uint32_t id = s_strings->GetFont(slot);
            auto font = std::make_unique<FontResource>(nullptr, id, 0);
            ASSERT_EQ(font->ReadFile(), ReadFileResult::ReadDone) << "font slot " << slot;
            s_fonts[id] = std::move(font);
        }
    }
    static void TearDownTestSuite()
    {
        s_screens.clear();
        s_fonts.clear();
        s_library.reset();
        s_strings.reset();
    }

    static void NameElements(const std::vector<sample::ScreenElement>& elements)
    {
        for (const sample::ScreenElement& element : elements)
        {
            s_names[HashName(element.element.name.c_str())] = element.element.name;
            NameElements(element.children);
        }
    }
    static std::string NameOf(const UIElement& element)
    {
        auto found = s_names.find(element.GetNameHash());
        return found != s_names.end() ? found->second
                                      : "element " + std::to_string(element.GetId());
    }

    // The screen of that name laid out on a 16:9 view, or null.
    static UIScreen* LaidOut(const char* name)
    {
        const auto screen = std::find_if(s_screens.begin(), s_screens.end(),
                                         [&](const auto& s) { return s->GetName() == name; });
        if (screen == s_screens.end())
        {
            return nullptr;
        }
        float depth = 0.0f;
        (*screen)->Update(0.0f, 16.0f / 9.0f, 1.0f, depth);
        return screen->get();
    }

    static std::unique_ptr<StringPool> s_strings;
    static std::unique_ptr<UIAnimationLibrary> s_library;
    static std::vector<std::unique_ptr<UIScreen>> s_screens;
    static std::map<uint32_t, std::unique_ptr<FontResource>> s_fonts;
    static std::map<uint32_t, std::string> s_names;
};

std::unique_ptr<StringPool> SampleScreensLayoutTest::s_strings;
std::unique_ptr<UIAnimationLibrary> SampleScreensLayoutTest::s_library;
std::vector<std::unique_ptr<UIScreen>> SampleScreensLayoutTest::s_screens;
std::map<uint32_t, std::unique_ptr<FontResource>> SampleScreensLayoutTest::s_fonts;
std::map<uint32_t, std::string> SampleScreensLayoutTest::s_names;

// One screen laid out at one shape: walks its elements and collects the
// faults, one line each.
class LayoutWalk
{
public:
    // The screen must have been updated at this aspect (and its safe zone).
    LayoutWalk(const UIScreen& screen, float aspect,
               const std::map<uint32_t, std::unique_ptr<FontResource>>& fonts,
               const GameTexts& texts, std::string (*nameOf)(const UIElement&))
        : m_screen(screen), m_width(kUIHeight * aspect), m_fonts(fonts), m_texts(texts),
          m_nameOf(nameOf)
    {
    }

    std::string Run()
    {
        Walk(*m_screen.GetRoot(), 0.0f, 0.0f, Context{});
        return m_faults;
    }

private:
    struct Context
    {
        // Inside the safe-zone panel: its box, which everything must keep.
        bool inSafeZone = false;
        SampleScreensLayoutRect safe;
        // Inside a clipping scroll panel or a template the game clones:
        // only the texts are measured.
        bool textsOnly = false;
        // The pane the element lies in, if any.
        std::string pane;
    };

    void Fault(const UIElement& element, const std::string& what)
    {
        m_faults += m_screen.GetName() + " / " + m_nameOf(element) + ": " + what + "\n";
    }

    // The element's box on the screen: a pane the game keeps waiting above
    // the screen is laid out where the game shows it, at its parent's top
    // left.
    static SampleScreensLayoutRect BoxOf(const UIElement& element, float parentX, float parentY)
    {
        float y = element.GetLayoutY();
        float x = element.GetLayoutX();
        if (y <= -1000.0f)
        {
            x = 0.0f;
            y = 0.0f;
        }
        return {parentX + x, parentY + y, element.GetLayoutWidth(), element.GetLayoutHeight()};
    }

    void Walk(const UIElement& element, float parentX, float parentY, Context context)
    {
        const SampleScreensLayoutRect box = BoxOf(element, parentX, parentY);
        if (element.GetType() == UIElementType::SafeZonePanel)
        {
            context.inSafeZone = true;
            context.safe = box;
        }
        if (element.GetNameHash() == HashName("PanelTemplates"))
        {
            context.textsOnly = true;
        }
        if (!context.textsOnly && element.GetParent() != nullptr &&
            element.GetType() != UIElementType::SafeZonePanel)
        {
            CheckPlace(element, box, context);
        }
        if (ShownAlone(element))
        {
            context.pane = m_nameOf(element);
        }
        if (element.GetType() == UIElementType::Label)
        {
            CheckText(static_cast<const Label&>(element), box, context.pane);
        }
        if (element.GetType() == UIElementType::Panel ||
            element.GetType() == UIElementType::SafeZonePanel)
        {
            const auto& children = static_cast<const Panel&>(element).GetChildren();
            if (!context.textsOnly)
            {
                CheckSiblings(children, box);
            }
            for (const auto& child : children)
            {
                Walk(*child, box.x, box.y, context);
            }
        }
    }

    // Inside the safe zone when in its panel; a top block beside it inside
    // the screen.
    void CheckPlace(const UIElement& element, const SampleScreensLayoutRect& box,
                    const Context& context)
    {
        if (!element.IsVisible() || box.width <= 0.0f || box.height <= 0.0f)
        {
            return;
        }
        if (context.inSafeZone)
        {
            if (!context.safe.Contains(box))
            {
                Fault(element, "outside the safe zone " + Describe(box));
            }
        }
        else if (element.GetParent() == m_screen.GetRoot())
        {
            if (!SampleScreensLayoutRect{0.0f, 0.0f, m_width, kUIHeight}.Contains(box))
            {
                Fault(element, "outside the screen " + Describe(box));
            }
        }
    }

    // Puppets, effects and 3D scenes fill their boxes only in part (a
    // figure's outline, a glow): what they overlap is not measured.
    static bool IsFigure(UIElementType type)
    {
        return type == UIElementType::Puppet || type == UIElementType::VisualEffect ||
               type == UIElementType::Scene || type == UIElementType::Sprite;
    }

    // What a masked bar draws of its box: the part its mask keeps.
    static SampleScreensLayoutRect Drawn(const UIElement& element, SampleScreensLayoutRect box)
    {
        if (element.GetType() != UIElementType::StaticArt)
        {
            return box;
        }
        const auto& art = static_cast<const StaticArt&>(element);
        const float mask = std::max(art.GetMask(), 0.0f);
        switch (art.GetMaskMode())
        {
        case 1:
            box.y += std::min(mask, box.height);
            box.height = std::max(box.height - mask, 0.0f);
            break;
        case 2:
            box.height = std::min(mask, box.height);
            break;
        case 3:
            box.x += std::min(mask, box.width);
            box.width = std::max(box.width - mask, 0.0f);
            break;
        case 4:
            box.width = std::min(mask, box.width);
            break;
        default:
            break;
        }
        return box;
    }

    // A pane the game keeps waiting and brings on show alone, or a
    // template it clones into a grid and never shows itself.
    static bool ShownAlone(const UIElement& element) { return element.GetLayoutY() <= -1000.0f; }
    static bool IsTemplate(const UIElement& element)
    {
        for (const char* name : {"PanelShopItem", "PanelAchievement", "PanelTreasure"})
        {
            if (element.GetNameHash() == HashName(name))
            {
                return true;
            }
        }
        return false;
    }

    void CheckSiblings(const std::vector<std::unique_ptr<UIElement>>& children,
                       const SampleScreensLayoutRect& parent)
    {
        std::vector<SampleScreensLayoutRect> boxes;
        for (const auto& child : children)
        {
            boxes.push_back(Drawn(*child, BoxOf(*child, parent.x, parent.y)));
        }
        for (size_t a = 0; a < children.size(); ++a)
        {
            for (size_t b = a + 1; b < children.size(); ++b)
            {
                const UIElement& first = *children[a];
                const UIElement& second = *children[b];
                if (!first.IsVisible() || !second.IsVisible() || !boxes[a].Overlaps(boxes[b]) ||
                    boxes[a].Same(boxes[b]) || IsFigure(first.GetType()) ||
                    IsFigure(second.GetType()) || (ShownAlone(first) && ShownAlone(second)) ||
                    IsTemplate(first) || IsTemplate(second) ||
                    first.GetType() == UIElementType::SafeZonePanel ||
                    second.GetType() == UIElementType::SafeZonePanel)
                {
                    continue;
                }
                // One lies wholly on the other: a background and what it
                // holds, or a mark on a picture.
                if (boxes[a].Contains(boxes[b]) || boxes[b].Contains(boxes[a]))
                {
                    continue;
                }
                Fault(second, "overlaps " + m_nameOf(first) + " " + Describe(boxes[b]) + " and " +
                                  Describe(boxes[a]));
            }
        }
    }

    void CheckText(const Label& label, const SampleScreensLayoutRect& box, const std::string& pane)
    {
        const std::string text = m_texts.For(m_nameOf(label), label.GetText(), pane);
        if (text.empty())
        {
            return;
        }
        auto found = m_fonts.find(label.GetFont());
        if (found == m_fonts.end())
        {
            Fault(label, "its font is not one of the language's");
            return;
        }
        FontResource& font = *found->second;
        font.LayoutText(text.c_str(), label.GetTextSize(), box.width, box.height,
                        label.GetHorizontalAlignment(), label.GetVerticalAlignment(),
                        Color(1.0f, 1.0f, 1.0f, 1.0f));
        const TextLayout& layout = FontResource::GetTextLayout();
        const float scale = label.GetTextSize() / font.GetNominalSize();
        const float height = 2.0f * font.GetVerticalMargin() * scale +
                             static_cast<float>(layout.lineCount) * font.GetLineHeight() * scale;
        float widest = 0.0f;
        for (int32_t l = 0; l < layout.lineCount; ++l)
        {
            widest = std::max(widest, layout.lines[l].width);
        }
        if (widest > box.width + kSlack || height > box.height + kSlack)
        {
            // What one line of it needs, for the mend.
            font.LayoutText(text.c_str(), label.GetTextSize(), 1e6f, 1e6f, 0, 0,
                            Color(1.0f, 1.0f, 1.0f, 1.0f));
            const float oneLine = FontResource::GetTextLayout().lines[0].width;
            const float lineHeight =
                2.0f * font.GetVerticalMargin() * scale + font.GetLineHeight() * scale;
            char needs[128];
            std::snprintf(needs, sizeof(needs), " (one line: %.0f x %.0f at size %.0f)", oneLine,
                          lineHeight, label.GetTextSize());
            Fault(label, (pane.empty() ? "" : "in " + pane + ", ") + "\"" + text + "\" takes " +
                             std::to_string(static_cast<int>(widest)) + " x " +
                             std::to_string(static_cast<int>(height)) + " in a box " +
                             std::to_string(static_cast<int>(box.width)) + " x " +
                             std::to_string(static_cast<int>(box.height)) + needs);
        }
    }

    static std::string Describe(const SampleScreensLayoutRect& box)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "(%.0f, %.0f, %.0f x %.0f)", box.x, box.y, box.width,
                      box.height);
        return text;
    }

    const UIScreen& m_screen;
    float m_width;
    const std::map<uint32_t, std::unique_ptr<FontResource>>& m_fonts;
    const GameTexts& m_texts;
    std::string (*m_nameOf)(const UIElement&);
    std::string m_faults;
};

// What one screen draws, for the check across the screens shown together:
// each visible element that draws something, with its box on the screen.
struct DrawnElement
{
    std::string screen;
    std::string name;
    UIElementType type = UIElementType::Panel;
    SampleScreensLayoutRect box;
};

// Screens shown together, bottom to top as the game layers them, and which
// of the player's panes the "Online" screen shows among them (the panes
// come on show one at a time).
struct ShownTogether
{
    const char* what;
    std::vector<const char*> screens;
    std::vector<const char*> panes;
    // Parts of the shown panes the game hides here.
    std::vector<const char*> hidden = {};
};

const std::vector<ShownTogether>& ScreensShownTogether()
{
    static const std::vector<ShownTogether> groups = {
        {"the title",
         {"MainMenuBackground", "MainMenuPressStart", "MainMenuForeground", "Saving"},
         {}},
        {"the main menu",
         {"MainMenuBackground", "MainMenuOptions", "MainMenuForeground", "Saving"},
         {}},
        {"a question over the main menu",
         {"MainMenuBackground", "MainMenuOptions", "MainMenuForeground", "GeneralDialog"},
         {}},
        {"the options over the main menu",
         {"MainMenuBackground", "MainMenuOptions", "MainMenuForeground", "OptionsV2Screen"},
         {}},
        {"the character select", {"CharacterSelect", "Online"}, {"PanelCharacterScreenSelect"}},
        // The map shows each player's level, not the HUD's bars.
        {"the overworld map", {"OverworldMap", "Online"}, {"PanelGame"}, {"PanelHealthStamCoins"}},
        {"the level's HUD",
         {"Game", "GameMain", "Online"},
         {"PanelGame", "PanelPlayerJoin"},
         {"PanelProgress"}},
        {"a notice in the level",
         {"Game", "GameMain", "Online"},
         {"PanelGame", "PanelPlayerNotification"},
         {"PanelProgress"}},
        {"a store in the level", {"Game", "GameMain", "Online"}, {"PanelStore"}},
        {"the consumables store", {"Game", "GameMain", "Online"}, {"PanelStoreConsumables"}},
        {"the upgrades", {"Game", "GameMain", "Online"}, {"PanelUpgrades"}},
        {"the trophy wall", {"Game", "GameMain", "Online"}, {"PanelAchievements"}},
        {"the boss's card",
         {"Game", "GameMain", "Online", "GameBossIntro"},
         {"PanelGame"},
         {"PanelProgress"}},
        {"an award",
         {"Game", "GameMain", "Online", "GameAwardItem"},
         {"PanelGame"},
         {"PanelProgress"}},
        {"a treasure award",
         {"Game", "GameMain", "Online", "GameAwardTreasure"},
         {"PanelGame"},
         {"PanelProgress"}},
        {"the crew has fallen",
         {"Game", "GameMain", "Online", "GameDeath"},
         {"PanelGame"},
         {"PanelProgress"}},
        {"the pause menu",
         {"Game", "GameMain", "Online", "InGameMenuOptions"},
         {"PanelGame"},
         {"PanelProgress"}},
    };
    return groups;
}

// Elements (screen / element) the game hides, or leaves empty, wherever the
// groups above show their screens: shown, they are listed in a group's
// panes.
constexpr const char* kHiddenByTheGame[] = {
    // Hidden by the in-game state's constructor.
    "GameMain / Label1",
    "GameMain / Label2",
    // Shown only for a lost pad, a notice, or the network's debug view.
    "Online / PanelControllerDisconnected",
    "Online / PanelPlayerNotification",
    "Online / PanelOnlineDebug",
    "Online / LabelIP",
    // Left empty by the main menu.
    "MainMenuBackground / LabelNote",
};

// Pairs (screen / element, screen / element) that overlap on purpose.
struct StackedPair
{
    const char* lower;
    const char* upper;
    const char* why;
};
// A name ending in '*' stands for every name that begins so.
constexpr StackedPair kStackedOnPurpose[] = {
    {"CharacterSelect / StaticArtShadowP*", "Online / *",
     "a fighter's shadow lies on the floor under his Ready! plate, his panel and the messages"},
    {"Online / LabelOnlineMessage*", "GameAwardItem / *",
     "an award's card slams in over the messages for its moment (on a square screen)"},
    {"Online / LabelOnlineMessage*", "GameAwardTreasure / *",
     "a treasure's card slams in over the messages for its moment (on a square screen)"},
    {"Online / LabelOnlineMessage*", "GameBossIntro / *",
     "the boss's card slams in over the messages for its moment (on a square screen)"},
};

bool Matches(const std::string& name, const std::string& pattern)
{
    return !pattern.empty() && pattern.back() == '*'
               ? name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0
               : name == pattern;
}

bool MarkedStacked(const DrawnElement& lower, const DrawnElement& upper)
{
    const std::string a = lower.screen + " / " + lower.name;
    const std::string b = upper.screen + " / " + upper.name;
    for (const StackedPair& pair : kStackedOnPurpose)
    {
        if (Matches(a, pair.lower) && Matches(b, pair.upper))
        {
            return true;
        }
    }
    return false;
}

// Collects what a laid-out screen draws; of the "Online" screen's player
// panes only those in `panes`, each where the game brings it.
class DrawnWalk
{
public:
    DrawnWalk(const UIScreen& screen, const ShownTogether& group, const GameTexts& texts,
              std::string (*nameOf)(const UIElement&))
        : m_screen(screen), m_group(group), m_texts(texts), m_nameOf(nameOf)
    {
    }

    std::vector<DrawnElement> Run()
    {
        for (const auto& child : m_screen.GetRoot()->GetChildren())
        {
            Walk(*child, 0.0f, 0.0f);
        }
        return m_out;
    }

private:
    bool IsPane(const UIElement& element) const { return element.GetLayoutY() <= -1000.0f; }
    static bool Named(const UIElement& element, const std::vector<const char*>& names)
    {
        for (const char* name : names)
        {
            if (element.GetNameHash() == HashName(name))
            {
                return true;
            }
        }
        return false;
    }
    bool Wanted(const UIElement& element) const { return Named(element, m_group.panes); }
    bool HiddenHere(const UIElement& element) const
    {
        if (Named(element, m_group.hidden))
        {
            return true;
        }
        const std::string full = m_screen.GetName() + " / " + m_nameOf(element);
        for (const char* hidden : kHiddenByTheGame)
        {
            if (full == hidden)
            {
                return !Wanted(element);
            }
        }
        return false;
    }

    void Walk(const UIElement& element, float parentX, float parentY)
    {
        const bool pane = IsPane(element);
        if (pane && !Wanted(element))
        {
            return;
        }
        if ((!pane && !element.IsVisible()) || HiddenHere(element))
        {
            return;
        }
        if (element.GetNameHash() == HashName("PanelTemplates") ||
            element.GetType() == UIElementType::ScrollPanel)
        {
            return;
        }
        const float x = pane ? 0.0f : element.GetLayoutX();
        const float y = pane ? 0.0f : element.GetLayoutY();
        const SampleScreensLayoutRect box{parentX + x, parentY + y, element.GetLayoutWidth(),
                                          element.GetLayoutHeight()};
        const UIElementType type = element.GetType();
        if (type == UIElementType::Panel || type == UIElementType::SafeZonePanel)
        {
            for (const auto& child : static_cast<const Panel&>(element).GetChildren())
            {
                Walk(*child, box.x, box.y);
            }
            return;
        }
        // An empty label shows what the game writes into it, if anything.
        if (type == UIElementType::Label &&
            m_texts.For(m_nameOf(element), static_cast<const Label&>(element).GetText()).empty() &&
            !m_texts.FilledByTheGame(m_nameOf(element)))
        {
            return;
        }
        if (box.width > 0.0f && box.height > 0.0f)
        {
            m_out.push_back({m_screen.GetName(), m_nameOf(element), type, box});
        }
    }

    const UIScreen& m_screen;
    const ShownTogether& m_group;
    const GameTexts& m_texts;
    std::string (*m_nameOf)(const UIElement&);
    std::vector<DrawnElement> m_out;
};

// A figure, an effect or a 3D scene fills its box only in part; a picture
// or a panel's backing fills it all.
bool IsFilled(UIElementType type)
{
    return type == UIElementType::StaticArt || type == UIElementType::RenderablePanel;
}
bool IsFigureKind(UIElementType type)
{
    return type == UIElementType::Puppet || type == UIElementType::VisualEffect ||
           type == UIElementType::Scene || type == UIElementType::Sprite ||
           type == UIElementType::ForcePostEffects;
}

// The faults of one group at one shape, a line each.
std::string CrossScreenFaults(const ShownTogether& group,
                              const std::vector<std::vector<DrawnElement>>& layers)
{
    std::string faults;
    for (size_t l = 0; l < layers.size(); ++l)
    {
        for (size_t u = l + 1; u < layers.size(); ++u)
        {
            for (const DrawnElement& lower : layers[l])
            {
                // Behind a backing of the upper screen (a dialog's dimming,
                // a pane's panel) the lower one is out of the way of all
                // that lies on that backing.
                const bool covered =
                    std::any_of(layers[u].begin(), layers[u].end(),
                                [&](const DrawnElement& upper)
                                { return IsFilled(upper.type) && upper.box.Contains(lower.box); });
                for (const DrawnElement& upper : layers[u])
                {
                    if (covered || IsFigureKind(lower.type) || IsFigureKind(upper.type) ||
                        !lower.box.Overlaps(upper.box))
                    {
                        continue;
                    }
                    // The lower one is the upper one's background.
                    if ((IsFilled(lower.type) && lower.box.Contains(upper.box)) ||
                        MarkedStacked(lower, upper))
                    {
                        continue;
                    }
                    faults += std::string(group.what) + ": " + upper.screen + " / " + upper.name +
                              " overlaps " + lower.screen + " / " + lower.name + "\n";
                }
            }
        }
    }
    return faults;
}

TEST_F(SampleScreensLayoutTest, ScreensShownTogetherKeepTheirElementsApart)
{
    ASSERT_FALSE(s_screens.empty());
    const GameTexts texts(*s_strings);
    std::map<std::string, std::string> faults;
    for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
    {
        for (float safeZone : {0.9f, 1.0f})
        {
            char shape[32];
            std::snprintf(shape, sizeof(shape), " [%s, %.1f]", aspect > 1.5f ? "16:9" : "4:3",
                          safeZone);
            for (const ShownTogether& group : ScreensShownTogether())
            {
                std::vector<UIScreen*> screens;
                for (const char* name : group.screens)
                {
                    UIScreen* found = nullptr;
                    for (const auto& screen : s_screens)
                    {
                        found = screen->GetName() == name ? screen.get() : found;
                    }
                    ASSERT_NE(found, nullptr) << group.what << ": no screen " << name;
                    screens.push_back(found);
                }
                // Bottom to top as the screen manager draws them.
                std::stable_sort(screens.begin(), screens.end(),
                                 [](UIScreen* a, UIScreen* b)
                                 { return a->GetLayer() < b->GetLayer(); });
                std::vector<std::vector<DrawnElement>> layers;
                for (UIScreen* screen : screens)
                {
                    float depth = 0.0f;
                    screen->Update(0.0f, aspect, safeZone, depth);
                    layers.push_back(DrawnWalk(*screen, group, texts, &NameOf).Run());
                }
                std::istringstream lines(CrossScreenFaults(group, layers));
                for (std::string line; std::getline(lines, line);)
                {
                    faults[line] += shape;
                }
            }
        }
    }
    std::string all;
    for (const auto& [fault, shapes] : faults)
    {
        all += fault + shapes + "\n";
    }
    EXPECT_EQ(all, "");
}

TEST_F(SampleScreensLayoutTest, EveryScreenHoldsItsTextsKeepsItsElementsApartAndInTheSafeZone)
{
    ASSERT_FALSE(s_screens.empty());
    const GameTexts texts(*s_strings);
    // Each fault once, with the shapes it shows at.
    std::map<std::string, std::string> faults;
    for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
    {
        for (float safeZone : {0.9f, 1.0f})
        {
            char shape[32];
            std::snprintf(shape, sizeof(shape), " [%s, %.1f]", aspect > 1.5f ? "16:9" : "4:3",
                          safeZone);
            for (const auto& screen : s_screens)
            {
                float depth = 0.0f;
                screen->Update(0.0f, aspect, safeZone, depth);
                LayoutWalk walk(*screen, aspect, s_fonts, texts, &NameOf);
                std::istringstream lines(walk.Run());
                for (std::string line; std::getline(lines, line);)
                {
                    faults[line] += shape;
                }
            }
        }
    }
    std::string all;
    for (const auto& [fault, shapes] : faults)
    {
        all += fault + shapes + "\n";
    }
    EXPECT_EQ(all, "");
}

// The texts the level shows over its objects and players are laid out by
// the game itself, outside any screen: each must show its words whole, on
// as few lines as its box holds, in the language's first font.
TEST_F(SampleScreensLayoutTest, TheLevelsPromptsShowTheirWordsWholeInTheirBoxes)
{
    struct Prompt
    {
        const char* what;
        int32_t text;
        float size;
        float width;
        float height;
    };
    const Prompt prompts[] = {
        {"grab prompt", GrabObjectExtension::kPromptString, GrabObjectExtension::kPromptSize,
         GrabObjectExtension::kPromptBoxWidth, GrabObjectExtension::kPromptBoxHeight},
        {"mount prompt", MountableObjectExtension::kPromptString,
         MountableObjectExtension::kPromptSize, MountableObjectExtension::kPromptBoxWidth,
         MountableObjectExtension::kPromptBoxHeight},
        {"context prompt", ContextTargetExtension::kPromptString,
         ContextTargetExtension::kPromptSize, ContextTargetExtension::kPromptBoxWidth,
         ContextTargetExtension::kPromptBoxHeight},
        {"ready text", PlayableCharacterExtension::kStringReady,
         PlayableCharacterExtension::kReadyTextSize, PlayableCharacterExtension::kReadyBoxWidth,
         PlayableCharacterExtension::kReadyBoxHeight},
    };
    auto found = s_fonts.find(s_strings->GetFont(1));
    ASSERT_NE(found, s_fonts.end());
    FontResource& font = *found->second;
    for (const Prompt& prompt : prompts)
    {
        const std::string text = s_strings->GetString(prompt.text);
        SCOPED_TRACE(std::string(prompt.what) + " \"" + text + "\"");
        ASSERT_TRUE(s_strings->HasString(prompt.text));
        font.LayoutText(text.c_str(), prompt.size, prompt.width, prompt.height, 1, 1,
                        Color(1.0f, 1.0f, 1.0f, 1.0f));
        const TextLayout& layout = FontResource::GetTextLayout();
        const float scale = prompt.size / font.GetNominalSize();
        const float height = 2.0f * font.GetVerticalMargin() * scale +
                             static_cast<float>(layout.lineCount) * font.GetLineHeight() * scale;
        float widest = 0.0f;
        for (int32_t l = 0; l < layout.lineCount; ++l)
        {
            widest = std::max(widest, layout.lines[l].width);
        }
        // A line for each word at the most: more means a word was cut.
        const auto words = 1 + std::count(text.begin(), text.end(), ' ');
        EXPECT_LE(layout.lineCount, words) << "a word is cut";
        EXPECT_LE(widest, prompt.width);
        EXPECT_LE(height, prompt.height) << layout.lineCount << " lines";
    }
}

// The level's prompts (the tutorial's, the ruin's) show in each player's
// panel, over its bars, counts and flask: the backing they show on hides
// what lies under it, so that the prompt reads on any panel. Its picture is
// opaque inside its rim, and it is drawn at full strength, as are the
// panes it lies in.
TEST_F(SampleScreensLayoutTest, ThePromptsBackingHidesThePlayersPanelUnderIt)
{
    const auto screen = std::find_if(s_screens.begin(), s_screens.end(),
                                     [](const auto& s) { return s->GetName() == "Online"; });
    ASSERT_NE(screen, s_screens.end());
    const UIElement* prompt =
        sampletest::FindBelow(*(*screen)->GetRoot(), "PanelPlayerNotification");
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(prompt->GetType(), UIElementType::Panel);
    const UIElement* back = sampletest::FindBelow(*prompt, "RenderablePanelBack");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetType(), UIElementType::RenderablePanel);
    for (const UIElement* e = back; e != nullptr; e = e->GetParent())
    {
        EXPECT_GE(e->GetColour().a, 0.99f) << NameOf(*e) << " draws the backing faint";
    }
    const uint32_t texture = static_cast<const RenderablePanel*>(back)->GetTexture();
    const std::vector<sample::TextureEntry> textures = sample::Textures();
    const auto entry =
        std::find_if(textures.begin(), textures.end(),
                     [&](const sample::TextureEntry& t) { return IdOf(t.path) == texture; });
    ASSERT_NE(entry, textures.end()) << "the backing is no picture of the data";
    SCOPED_TRACE(entry->path);
    const tools::RgbaImage picture = tools::PaintTexture(*entry);
    ASSERT_GT(picture.width, 16u);
    ASSERT_GT(picture.height, 16u);
    // Inside the rounded rim, where the prompt's words lie.
    int32_t faint = 0;
    int32_t least = 255;
    for (uint32_t y = picture.height / 8; y < picture.height - picture.height / 8; ++y)
    {
        for (uint32_t x = picture.width / 8; x < picture.width - picture.width / 8; ++x)
        {
            const int32_t alpha = picture.At(x, y)[3];
            least = std::min(least, alpha);
            faint += alpha < 250 ? 1 : 0;
        }
    }
    EXPECT_EQ(faint, 0) << "texels show what lies under them, the faintest at alpha " << least;
}

// The voyage's end shows each player's coins and foes felled side by side:
// each count says what it counts, in its own text ("4 coins") or in a word
// of its own column that the other count does not share.
TEST_F(SampleScreensLayoutTest, TheVoyageEndsCountsEachSayWhatTheyCount)
{
    UIScreen* const screen = LaidOut("VoyageEnd");
    ASSERT_NE(screen, nullptr);
    const auto* rewards =
        static_cast<const Panel*>(sampletest::FindBelow(*screen->GetRoot(), "PanelRewards"));
    ASSERT_NE(rewards, nullptr);
    ASSERT_EQ(rewards->GetType(), UIElementType::Panel);
    const auto hasWord = [](const std::string& text)
    { return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(c) != 0; }); };
    const auto across = [](const UIElement& a, const UIElement& b)
    {
        return a.GetLayoutX() < b.GetLayoutX() + b.GetLayoutWidth() &&
               b.GetLayoutX() < a.GetLayoutX() + a.GetLayoutWidth();
    };
    const struct
    {
        const char* label;
        int32_t text;
        const char* other;
    } counts[] = {{"LabelCoins", VoyageEndState::kTextCoins, "LabelKills"},
                  {"LabelKills", VoyageEndState::kTextKills, "LabelCoins"}};
    for (const auto& count : counts)
    {
        SCOPED_TRACE(count.label);
        const UIElement* label = sampletest::FindBelow(*rewards, count.label);
        const UIElement* other = sampletest::FindBelow(*rewards, count.other);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(other, nullptr);
        const std::string shown = FormatNumbers(s_strings->GetString(count.text), 7);
        if (hasWord(shown))
        {
            continue;
        }
        bool said = false;
        for (const auto& child : rewards->GetChildren())
        {
            said |= child->GetType() == UIElementType::Label && child->IsVisible() &&
                    hasWord(static_cast<const Label&>(*child).GetText()) &&
                    across(*child, *label) && !across(*child, *other);
        }
        EXPECT_TRUE(said) << "\"" << shown << "\" shows bare, with no word over or beside it";
    }
}

// The tutorial's prompts show in each player's notice with the buttons'
// glyphs among their words: laid out in the notice's label, a glyph never
// ends a line that another follows, which would leave its word alone on the
// next line.
TEST_F(SampleScreensLayoutTest, TheTutorialsPromptsKeepEachGlyphWithItsWord)
{
    constexpr uint32_t kIcon = 0xFFF0;
    UIScreen* const screen = LaidOut("Online");
    ASSERT_NE(screen, nullptr);
    const UIElement* found = screen->GetRoot()->FindChild("LabelNotificationMessage");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->GetType(), UIElementType::Label);
    const auto& label = static_cast<const Label&>(*found);
    // Every button escape laid out as an icon, as the game shows them.
    struct Icons : ButtonGlyphLookup
    {
        uint32_t GetButtonGlyph(uint32_t) const override { return kIcon; }
    } icons;
    EngineModules modules;
    modules.buttonAssignmentMap = &icons;
    FontResource font(&modules, label.GetFont(), 0);
    ASSERT_EQ(font.ReadFile(), ReadFileResult::ReadDone);
    for (const int32_t id : sample::kTutorialPromptTexts)
    {
        const std::string text = s_strings->GetString(id);
        SCOPED_TRACE(text);
        font.LayoutText(text.c_str(), label.GetTextSize(), label.GetLayoutWidth(),
                        label.GetLayoutHeight(), 1, 0, Color(1.0f, 1.0f, 1.0f, 1.0f));
        const TextLayout& layout = FontResource::GetTextLayout();
        for (int32_t l = 0; l + 1 < layout.lineCount; ++l)
        {
            const TextLine& line = layout.lines[l];
            int32_t last = line.glyphCount - 1;
            while (last >= 0 && IsTextSpace(line.glyphs[last].codePoint))
            {
                --last;
            }
            ASSERT_GE(last, 0);
            EXPECT_NE(line.glyphs[last].codePoint, kIcon)
                << "line " << l + 1 << " of " << layout.lineCount << " ends with a glyph";
        }
    }
}

// Every notice the game shows in a player's panel (the tutorial's prompts,
// the ruin's warning, the hints after an upgrade) fits the notice's box:
// its words lie above the confirm prompt, which lies inside the box; and
// the box is no taller than the longest notice and the prompt under it
// need, so that a two-line prompt does not sit at the top of a box three
// times its height.
TEST_F(SampleScreensLayoutTest, EveryNoticeFitsItsBoxAndTheBoxFitsTheLongestNotice)
{
    UIScreen* const screen = LaidOut("Online");
    ASSERT_NE(screen, nullptr);
    const UIElement* box = sampletest::FindBelow(*screen->GetRoot(), "PanelPlayerNotification");
    ASSERT_NE(box, nullptr);
    const UIElement* message = sampletest::FindBelow(*box, "LabelNotificationMessage");
    const UIElement* confirm = sampletest::FindBelow(*box, "LabelConfirm");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(confirm, nullptr);
    ASSERT_EQ(message->GetType(), UIElementType::Label);
    ASSERT_EQ(confirm->GetType(), UIElementType::Label);
    struct Icons : ButtonGlyphLookup
    {
        uint32_t GetButtonGlyph(uint32_t) const override { return 0xFFF0; }
    } icons;
    EngineModules modules;
    modules.buttonAssignmentMap = &icons;
    // The height a text takes laid out in a label, from the top of its box.
    auto textHeight = [&](const Label& label, const std::string& text)
    {
        FontResource font(&modules, label.GetFont(), 0);
        EXPECT_EQ(font.ReadFile(), ReadFileResult::ReadDone);
        font.LayoutText(text.c_str(), label.GetTextSize(), label.GetLayoutWidth(), 10000.0f, 1, 0,
                        Color(1.0f, 1.0f, 1.0f, 1.0f));
        const float scale = label.GetTextSize() / font.GetNominalSize();
        return 2.0f * font.GetVerticalMargin() * scale +
               static_cast<float>(FontResource::GetTextLayout().lineCount) * font.GetLineHeight() *
                   scale;
    };
    // The message and the prompt are placed within the box.
    const float bottom = box->GetLayoutHeight();
    const float confirmTop = confirm->GetLayoutY();
    const float confirmBottom =
        confirmTop + textHeight(static_cast<const Label&>(*confirm), s_strings->GetString(9219));
    EXPECT_LE(confirmBottom, bottom) << "the confirm prompt runs out of the box";
    // The tutorial's prompts, the ruin's warning and the four hints the
    // upgrade pane gives after a purchase.
    std::vector<int32_t> notices(std::begin(sample::kTutorialPromptTexts),
                                 std::end(sample::kTutorialPromptTexts));
    notices.insert(notices.end(), {sample::kRuinWarningText, 4606, 4607, 4608, 4609});
    float longest = 0.0f;
    for (const int32_t id : notices)
    {
        ASSERT_TRUE(s_strings->HasString(id)) << id;
        const std::string text = s_strings->GetString(id);
        SCOPED_TRACE(text);
        const float height = textHeight(static_cast<const Label&>(*message), text);
        longest = std::max(longest, height);
        EXPECT_LE(message->GetLayoutY() + height, confirmTop) << "runs under the confirm prompt";
    }
    // Room for a margin above the words, between them and the prompt, and
    // under the prompt, and no more.
    const float needed = message->GetLayoutY() + longest + (confirmBottom - confirmTop);
    const float margin = 0.25f * (confirmBottom - confirmTop);
    EXPECT_LE(box->GetLayoutHeight(), needed + 3.0f * margin)
        << "the box is " << box->GetLayoutHeight() << " high for words " << longest
        << " high and a prompt " << confirmBottom - confirmTop << " high";
}

// A dialog's words stand in the middle of its panel: every label that
// centres its text across more than half of a dialog's panel, directly in
// it, is itself centred in the panel, so that a short text ("Quit the
// voyage?") is not drawn off to one side of its box. (Narrow labels at a
// side, the tabs' keys, keep their place.)
TEST_F(SampleScreensLayoutTest, EveryDialogsCentredTextStandsInTheMiddleOfItsPanel)
{
    const struct
    {
        const char* screen;
        const char* panel;
    } dialogs[] = {{"GeneralDialog", "PanelDialog"},
                   {"InGameMenuOptions", "PanelMenu"},
                   {"OnlineMenu", "PanelHost"},
                   {"ControlsScreen", "PanelControls"},
                   {"OptionsKeyboardPressKeyScreen", "PanelPressKey"},
                   {"ProgressReset", "PanelReset"},
                   {"OptionsV2Screen", "PanelOptions"}};
    int32_t checked = 0;
    for (const auto& dialog : dialogs)
    {
        SCOPED_TRACE(dialog.screen);
        UIScreen* const screen = LaidOut(dialog.screen);
        ASSERT_NE(screen, nullptr);
        const auto* panel =
            static_cast<const Panel*>(sampletest::FindBelow(*screen->GetRoot(), dialog.panel));
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->GetType(), UIElementType::Panel);
        const float middle = panel->GetLayoutWidth() / 2.0f;
        for (const auto& child : panel->GetChildren())
        {
            if (child->GetType() != UIElementType::Label ||
                static_cast<const Label&>(*child).GetHorizontalAlignment() != 1 ||
                child->GetLayoutWidth() <= middle)
            {
                continue;
            }
            ++checked;
            EXPECT_NEAR(child->GetLayoutX() + child->GetLayoutWidth() / 2.0f, middle, 1.0f)
                << NameOf(*child) << " is centred "
                << middle - child->GetLayoutX() - child->GetLayoutWidth() / 2.0f
                << " units left of its panel's middle";
        }
    }
    EXPECT_GE(checked, 7);
}

// The character select's hint of how to look through the crew takes one
// line, its buttons' icons and all: wrapped, it left its last word alone.
TEST_F(SampleScreensLayoutTest, TheCharacterSelectsHintTakesOneLine)
{
    UIScreen* const screen = LaidOut("Online");
    ASSERT_NE(screen, nullptr);
    const UIElement* found = sampletest::FindBelow(*screen->GetRoot(), "LabelConfirmCharacter");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->GetType(), UIElementType::Label);
    const auto& label = static_cast<const Label&>(*found);
    struct Icons : ButtonGlyphLookup
    {
        uint32_t GetButtonGlyph(uint32_t) const override { return 0xFFF0; }
    } icons;
    EngineModules modules;
    modules.buttonAssignmentMap = &icons;
    FontResource font(&modules, label.GetFont(), 0);
    ASSERT_EQ(font.ReadFile(), ReadFileResult::ReadDone);
    const std::string text = s_strings->GetString(9240);
    font.LayoutText(text.c_str(), label.GetTextSize(), label.GetLayoutWidth(),
                    label.GetLayoutHeight(), label.GetHorizontalAlignment(),
                    label.GetVerticalAlignment(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(FontResource::GetTextLayout().lineCount, 1) << text;
}

// Each of the equipment store's tabs names what it holds in a word on one
// line inside the tab, whichever kind the tab shows: "Weapons" and
// "Helmets" broke over two lines that ran below their tabs, and the tab of
// the things owned for good (the horn, the belt, the mail shirt) had no
// word at all, and a weapon's icon. Every kind the data's items are of and
// every kind the pane has an icon or a word for is measured in every tab,
// at the tab's font.
TEST_F(SampleScreensLayoutTest, EveryStoreTabsWordTakesOneLineInsideItsTab)
{
    UIScreen* const screen = LaidOut("Online");
    ASSERT_NE(screen, nullptr);
    const UIElement* store = sampletest::FindBelow(*screen->GetRoot(), "PanelStore");
    ASSERT_NE(store, nullptr);
    std::set<int32_t> kinds;
    for (const auto& item : sample::Equipment())
    {
        kinds.insert(item.record.itemType);
    }
    // A store's tabs come in the order of their kinds: when the first of the
    // data's kinds has no icon the pane sets, it keeps the first tab's own,
    // which must not be that of another kind of the data (a weapon's beside
    // the weapons' tab).
    const auto* firstIcon =
        dynamic_cast<const StaticArt*>(sampletest::FindBelow(*store, "StaticArtTabIcon1"));
    ASSERT_NE(firstIcon, nullptr);
    if (StorePane::TabIcon(*kinds.begin()) == 0)
    {
        for (const int32_t kind : kinds)
        {
            EXPECT_NE(firstIcon->GetTexture(), StorePane::TabIcon(kind))
                << "the first tab's icon, of item kind " << *kinds.begin()
                << ", is the icon of kind " << kind;
        }
    }
    for (int32_t kind = 0; kind < 100; ++kind)
    {
        if (StorePane::TabIcon(kind) != 0 || StorePane::TabWord(kind) >= 0)
        {
            kinds.insert(kind);
        }
    }
    for (int32_t k = 1; k <= StorePane::kTabs; ++k)
    {
        const std::string n = std::to_string(k);
        const UIElement* found = sampletest::FindBelow(*store, ("LabelTab" + n).c_str());
        const UIElement* tab = sampletest::FindBelow(*store, ("StaticArtTabBG" + n).c_str());
        ASSERT_NE(found, nullptr) << "tab " << k << " has no word";
        ASSERT_NE(tab, nullptr) << "tab " << k;
        ASSERT_EQ(found->GetType(), UIElementType::Label);
        ASSERT_EQ(found->GetParent(), tab->GetParent());
        const auto& label = static_cast<const Label&>(*found);
        const SampleScreensLayoutRect box{label.GetLayoutX(), label.GetLayoutY(),
                                          label.GetLayoutWidth(), label.GetLayoutHeight()};
        EXPECT_TRUE((SampleScreensLayoutRect{tab->GetLayoutX(), tab->GetLayoutY(),
                                             tab->GetLayoutWidth(), tab->GetLayoutHeight()})
                        .Contains(box))
            << "tab " << k << "'s word lies outside its tab";
        const auto font = s_fonts.find(label.GetFont());
        ASSERT_NE(font, s_fonts.end()) << "tab " << k << "'s font is not one of the language's";
        const float scale = label.GetTextSize() / font->second->GetNominalSize();
        for (const int32_t kind : kinds)
        {
            SCOPED_TRACE("tab " + n + ", item kind " + std::to_string(kind));
            const int32_t id = StorePane::TabWord(kind);
            const std::string text = id >= 0 ? s_strings->GetString(id) : std::string();
            if (text.empty() || text == StringPool::kMissingString)
            {
                ADD_FAILURE() << "no word (text " << id << ": \"" << text << "\")";
                continue;
            }
            font->second->LayoutText(text.c_str(), label.GetTextSize(), box.width, box.height,
                                     label.GetHorizontalAlignment(), label.GetVerticalAlignment(),
                                     Color(1.0f, 1.0f, 1.0f, 1.0f));
            const TextLayout& layout = FontResource::GetTextLayout();
            const int32_t lines = layout.lineCount;
            const float width = layout.lines[0].width;
            font->second->LayoutText(text.c_str(), label.GetTextSize(), 1e6f, 1e6f, 0, 0,
                                     Color(1.0f, 1.0f, 1.0f, 1.0f));
            const float oneLine = FontResource::GetTextLayout().lines[0].width;
            EXPECT_EQ(lines, 1) << "\"" << text << "\" breaks in a box " << box.width
                                << " wide (one line: " << oneLine << ")";
            EXPECT_LE(width, box.width + kSlack) << text;
            EXPECT_LE(2.0f * font->second->GetVerticalMargin() * scale +
                          font->second->GetLineHeight() * scale,
                      box.height + kSlack)
                << text;
        }
    }
}

// The session's messages (who joined the crew, who left) keep clear of the
// first player's card at the character select, its fighter, its hint and
// its words, however many messages there are: they ran into its hint once a
// third player had joined.
TEST_F(SampleScreensLayoutTest, TheSessionsMessagesKeepClearOfTheFirstPlayersCard)
{
    UIScreen* const screen = LaidOut("Online");
    ASSERT_NE(screen, nullptr);
    // Every element's box on the screen, the panes the game keeps waiting
    // placed where it shows them: at their parent's top left.
    std::map<std::string, std::vector<SampleScreensLayoutRect>> boxes;
    std::function<void(const UIElement&, float, float, bool)> walk;
    walk = [&](const UIElement& element, float px, float py, bool inCard)
    {
        const bool waiting = element.GetLayoutY() <= -1000.0f;
        const float x = px + (waiting ? 0.0f : element.GetLayoutX());
        const float y = py + (waiting ? 0.0f : element.GetLayoutY());
        inCard = inCard || element.GetNameHash() == HashName("PanelCharacterScreenSelect");
        const SampleScreensLayoutRect box{x, y, element.GetLayoutWidth(),
                                          element.GetLayoutHeight()};
        const std::string name = NameOf(element);
        if (name.rfind("LabelOnlineMessage", 0) == 0)
        {
            boxes["messages"].push_back(box);
        }
        else if (inCard && element.GetType() != UIElementType::Panel)
        {
            boxes[name].push_back(box);
        }
        if (element.GetType() == UIElementType::Panel ||
            element.GetType() == UIElementType::SafeZonePanel)
        {
            for (const auto& child : static_cast<const Panel&>(element).GetChildren())
            {
                walk(*child, x, y, inCard);
            }
        }
    };
    walk(*screen->GetRoot(), 0.0f, 0.0f, false);
    ASSERT_EQ(boxes["messages"].size(), 8u);
    ASSERT_FALSE(boxes["LabelConfirmCharacter"].empty());
    for (const auto& [name, list] : boxes)
    {
        if (name == "messages")
        {
            continue;
        }
        for (const SampleScreensLayoutRect& card : list)
        {
            for (const SampleScreensLayoutRect& message : boxes["messages"])
            {
                EXPECT_FALSE(message.Overlaps(card)) << "a message runs into " << name;
            }
        }
    }
}

} // namespace
