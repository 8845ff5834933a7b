// The two shop panes of a player's panel over the sample "Online" screen,
// with equipment, consumable and store templates read from records the
// format writers build: tabs by item kind with their icons, words and new
// markers, the remembered cell of each tab, the sort order, the price texts
// and colours, buying, equipping and every refusal, the counters and the
// super consumable's pips.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "SentCommands.h"
#include "SessionTestKit.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "core/NameHash.h"
#include "formats/ConsumableWriter.h"
#include "formats/EquipmentWriter.h"
#include "formats/ObjectWriters.h"
#include "game/characters/GameplayHelpers.h"
#include "game/enemies/StoreExtension.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/commands/SoundCueCommands.h"
#include "session/panes/StoreConsumablesPane.h"
#include "session/panes/StorePane.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/StoreTemplateOffer.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/StaticArt.h"
#include "ui/elements/UIElement.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

using sessiontest::LocalSessionTest;
using uitest::SentCommands;

const uint32_t kRoll = HashNameNoCase("event:/ui/ui_main_roll");
const uint32_t kTab = HashNameNoCase("event:/ui/shop/ui_shop_tab_roll");
const uint32_t kPurchase = HashNameNoCase("event:/ui/shop/ui_shop_purchase_m");
const uint32_t kEquip = HashNameNoCase("event:/ui/shop/ui_shop_equip");
const uint32_t kInvalid = HashNameNoCase("event:/ui/shop/ui_shop_invalid");

std::string EquipmentPath(const std::string& name)
{
    return "DATA:Equipment\\" + name + ".equipment";
}

std::string ConsumablePath(const std::string& name)
{
    return "DATA:Consumables\\" + name + ".consumable";
}

class StorePanesTest : public LocalSessionTest
{
protected:
    StorePanesTest()
    {
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        slot = m->slots().GetSlot(0);
        panel = &slot->GetPanel();
        character = slot->GetCharacter();
    }

    CharacterProgress& Progress() { return slot->GetProgress(); }

    // An equipment template read from its file, known to the loader by its
    // path. A record of class -1 is made for the slot's character.
    const EquipmentTemplate* Equipment(const std::string& name, formats::EquipmentRecord record)
    {
        if (record.characterClass < 0)
        {
            record.characterClass = character;
        }
        return Load<EquipmentTemplate>(EquipmentPath(name), formats::BuildEquipmentFile(record));
    }
    const ConsumableTemplate* Consumable(const std::string& name,
                                         const formats::ConsumableRecord& record)
    {
        return Load<ConsumableTemplate>(ConsumablePath(name), formats::BuildConsumableFile(record));
    }
    template <class T> const T* Load(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        auto loaded = std::make_unique<T>();
        loaded->Load(reader, *m->loader);
        EXPECT_FALSE(reader.Failed()) << path;
        loaded->SetFilenameId(FilenameIdOf(path.c_str()));
        return static_cast<const T*>(m->loader->Add(std::move(loaded)));
    }
    // A store's template read from its record; the lists name templates
    // already loaded.
    const StoreExtensionTemplate& Store(const formats::StoreRecord& record)
    {
        const std::vector<uint8_t> bytes = formats::BuildStoreRecord(record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        stores.push_back(std::make_unique<StoreExtensionTemplate>());
        stores.back()->Load(reader, *m->loader);
        EXPECT_FALSE(reader.Failed());
        return *stores.back();
    }

    // One update of the panel, which switches to a requested pane.
    void Switch() { panel->Update(buffer); }
    void Run(PlayerUIPane& pane, int updates = 1)
    {
        for (int i = 0; i < updates; ++i)
        {
            pane.Update(false, PlayerPanel::IdleInput(), buffer);
        }
    }
    // One update of the pane with a fresh press of `button`; the cues sent.
    std::vector<uint32_t> Tap(PlayerUIPane& pane, int32_t button)
    {
        ControllerInput input;
        input.HandleInputEvent(Press(button, kKeyboardInputId));
        sentBuffers.push_back(std::make_unique<PooledRenderBuffer>());
        pane.Update(false, input, *sentBuffers.back());
        std::vector<uint32_t> cues;
        for (const auto& cue : SentCommands(*sentBuffers.back()).All<SpawnOneOff2DCueMessage>())
        {
            cues.push_back(std::get<1>(cue));
        }
        return cues;
    }

    static UIElement* In(UIElement* root, const char* name)
    {
        UIElement* found = root != nullptr ? root->FindChild(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static bool Shows(UIElement* root, const char* name)
    {
        UIElement* element = In(root, name);
        return element != nullptr && element->IsVisible();
    }
    static std::string Text(UIElement* root, const char* name)
    {
        auto* label = dynamic_cast<Label*>(In(root, name));
        return label != nullptr ? label->GetText() : std::string("<none>");
    }
    static Color ColourOf(UIElement* root, const char* name)
    {
        UIElement* element = In(root, name);
        return element != nullptr ? element->GetColour() : Color(-1.0f, -1.0f, -1.0f, -1.0f);
    }

    PlayerSlot* slot = nullptr;
    PlayerPanel* panel = nullptr;
    int32_t character = 7;
    PooledRenderBuffer buffer;
    std::vector<std::unique_ptr<PooledRenderBuffer>> sentBuffers;
    std::vector<std::unique_ptr<StoreExtensionTemplate>> stores;
};

formats::EquipmentRecord Item(int32_t kind, int32_t treasures, int32_t coins, int32_t name,
                              int32_t itemClass = -1)
{
    formats::EquipmentRecord record;
    record.itemType = kind;
    record.price = treasures;
    record.secondPrice = coins;
    record.textIds[0] = name;
    // Its description: the name's text again, which the fixture holds.
    record.textIds[1] = name;
    record.characterClass = itemClass;
    return record;
}

class StorePaneTest : public StorePanesTest
{
protected:
    StorePane& OpenStore(const formats::StoreRecord& record)
    {
        EXPECT_TRUE(m->slots().OpenStore(0, 31, &Store(record)));
        Switch();
        auto* pane = dynamic_cast<StorePane*>(panel->GetPane(PaneId::Store));
        EXPECT_EQ(panel->GetCurrentPane(), PaneId::Store);
        return *pane;
    }
    // The entry's root of the item of that name id; null when not shown.
    static UIElement* EntryOf(const StorePane& pane, int32_t name)
    {
        for (const StorePane::Entry& entry : pane.GetEntries())
        {
            if (entry.item->textIds[0] == name)
            {
                return entry.root;
            }
        }
        return nullptr;
    }
    std::vector<int32_t> Order(const StorePane& pane)
    {
        std::vector<int32_t> names;
        for (const StorePane::Entry& entry : pane.GetEntries())
        {
            names.push_back(entry.item->textIds[0]);
        }
        return names;
    }
    // Moves the selection to the entry of that name id.
    void SelectEntry(StorePane& pane, int32_t name)
    {
        const std::vector<int32_t> names = Order(pane);
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        const int32_t k = static_cast<int32_t>(at - names.begin());
        TouchItemList& grid = *pane.GetGrid();
        while (grid.GetSelectedRow() < k / 2)
        {
            Tap(pane, ControllerButton::DPadDown);
        }
        while (grid.GetSelectedRow() > k / 2)
        {
            Tap(pane, ControllerButton::DPadUp);
        }
        Tap(pane, k % 2 == 0 ? ControllerButton::DPadLeft : ControllerButton::DPadRight);
        ASSERT_EQ(grid.GetSelectedValue(), k + 1);
    }
    UIElement* Tab(int k, const char* what)
    {
        return panel->GetElement()->FindChild((what + std::to_string(k)).c_str());
    }
};

TEST_F(StorePaneTest, TabsFollowTheOfferedKindsWithTheirIcons)
{
    ASSERT_GE(character, 0);
    Equipment("Sword", Item(20, 1, 0, 4700));
    Equipment("Mail", Item(22, 1, 0, 4701));
    Equipment("Helm", Item(21, 1, 0, 4702));
    Equipment("ForeignAxe", Item(20, 1, 0, 4703, (character + 1) % 4));

    // A store that sells kinds: its kinds, in its order, are the tabs.
    formats::StoreRecord byKind;
    byKind.categories = {20, 22};
    StorePane& pane = OpenStore(byKind);
    EXPECT_EQ(pane.GetEntity(), 31);
    EXPECT_EQ(pane.GetTabKinds(), (std::vector<int32_t>{20, 22}));
    for (int k = 1; k <= 2; ++k)
    {
        EXPECT_TRUE(Tab(k, "StaticArtTabIcon")->IsVisible());
        EXPECT_EQ(Tab(k, "StaticArtTabBG")->IsVisible(), k != 1);
        EXPECT_EQ(Tab(k, "StaticArtTabSelectedBG")->IsVisible(), k == 1);
    }
    EXPECT_EQ(dynamic_cast<StaticArt*>(Tab(1, "StaticArtTabIcon"))->GetTexture(),
              FilenameIdOf("DATA:UI\\Textures\\equip_icon_weapon.png"));
    EXPECT_EQ(dynamic_cast<StaticArt*>(Tab(2, "StaticArtTabIcon"))->GetTexture(),
              FilenameIdOf("DATA:UI\\Textures\\equip_icon_armor.png"));
    for (const char* what :
         {"StaticArtTabBG", "StaticArtTabSelectedBG", "StaticArtTabIcon", "StaticArtTabNew"})
    {
        EXPECT_FALSE(Tab(3, what)->IsVisible()) << what;
    }
    // The weapon tab holds only the weapon the character may wear.
    EXPECT_EQ(Order(pane), std::vector<int32_t>{4700});

    // A store that lists its items: their distinct kinds, ascending.
    formats::StoreRecord listed;
    listed.equipment = {EquipmentPath("Mail"), EquipmentPath("ForeignAxe"), EquipmentPath("Helm"),
                        EquipmentPath("Sword")};
    StorePane& again = OpenStore(listed);
    EXPECT_EQ(again.GetTabKinds(), (std::vector<int32_t>{20, 21, 22}));
    EXPECT_TRUE(Tab(3, "StaticArtTabIcon")->IsVisible());
    // Each tab shows its kind's word, the things owned for good too (they
    // have no icon the pane sets, but a word).
    Equipment("Horn", Item(10, 1, 0, 4704));
    formats::StoreRecord owned;
    owned.equipment = {EquipmentPath("Sword"), EquipmentPath("Horn"), EquipmentPath("Helm")};
    OpenStore(owned);
    EXPECT_EQ(again.GetTabKinds(), (std::vector<int32_t>{10, 20, 21}));
    std::set<std::string> words;
    for (int k = 1; k <= 3; ++k)
    {
        auto* word = dynamic_cast<Label*>(Tab(k, "LabelTab"));
        ASSERT_NE(word, nullptr) << "tab " << k;
        EXPECT_TRUE(word->IsVisible()) << "tab " << k;
        EXPECT_FALSE(word->GetText().empty()) << "tab " << k;
        EXPECT_EQ(word->GetText().find("MISSING"), std::string::npos) << "tab " << k;
        words.insert(word->GetText());
    }
    EXPECT_EQ(words.size(), 3u) << "two tabs share a word";
    OpenStore(listed);

    // Only a store's template opens a store, and only for a local player
    // with a character.
    EXPECT_FALSE(m->slots().OpenStore(0, 31, nullptr));
    EXPECT_FALSE(m->slots().OpenStore(1, 31, &Store(listed)));
    EXPECT_FALSE(m->slots().OpenStore(3, 31, &Store(listed)));
    Tap(again, ControllerButton::FaceRight);
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::HealthBar);
    Switch();
    EXPECT_TRUE(again.GetEntries().empty());
}

TEST_F(StorePaneTest, EntriesSortDiscoveredFirstThenByTreasuresThenCoins)
{
    const EquipmentTemplate* key = Equipment("Key", Item(10, 1, 0, 4799));
    formats::EquipmentRecord hidden = Item(20, 0, 0, 4703);
    hidden.requiredItem = EquipmentPath("Key");
    Equipment("Hidden", hidden);
    Equipment("Dear", Item(20, 3, 0, 4700));
    Equipment("Coins50", Item(20, 1, 50, 4701));
    Equipment("Coins10", Item(20, 1, 10, 4702));
    formats::EquipmentRecord unavailable = Item(20, 0, 1, 4704);
    unavailable.storeFlag = 0;
    Equipment("Unavailable", unavailable);

    formats::StoreRecord byKind;
    byKind.categories = {20};
    StorePane& pane = OpenStore(byKind);
    // Behind an unowned prerequisite, and (in a store of kinds) not in
    // stores from the start: both undiscovered, last, cheapest first.
    EXPECT_EQ(Order(pane), (std::vector<int32_t>{4702, 4701, 4700, 4703, 4704}));
    TouchItemList& grid = *pane.GetGrid();
    EXPECT_EQ(grid.GetColumns(), 2);
    EXPECT_EQ(grid.GetRows(), 3);
    EXPECT_EQ(grid.GetValue(0, 2), 5);
    EXPECT_EQ(grid.GetValue(1, 2), 0);
    UIElement* hiddenEntry = EntryOf(pane, 4703);
    EXPECT_TRUE(Shows(hiddenEntry, "StaticArtNotDiscovered"));
    EXPECT_FALSE(Shows(hiddenEntry, "PuppetEquipment"));
    EXPECT_FALSE(Shows(hiddenEntry, "LabelCost"));
    EXPECT_FLOAT_EQ(ColourOf(hiddenEntry, "StaticArtBG").r, 0.6f);
    // The last row has one cell: right from it is no cell.
    EXPECT_TRUE(Tap(pane, ControllerButton::DPadDown) == std::vector<uint32_t>{kRoll});
    Tap(pane, ControllerButton::DPadDown);
    EXPECT_TRUE(Tap(pane, ControllerButton::DPadDown).empty());
    EXPECT_TRUE(Tap(pane, ControllerButton::DPadRight).empty());
    EXPECT_EQ(grid.GetSelectedValue(), 5);
    // Undiscovered: no name and no preview, but how it comes unlocked: one
    // not in stores is won on the voyage, one behind a prerequisite once
    // that is bought.
    auto* name =
        dynamic_cast<Label*>(In(pane.GetRoot(), "PanelStatsStore")->FindChild("LabelName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "Nothing chosen");
    EXPECT_EQ(Text(In(pane.GetRoot(), "PanelStatsStore"), "LabelDescription"), "Won on the voyage");
    Tap(pane, ControllerButton::DPadUp);
    EXPECT_EQ(name->GetText(), "S4700");
    // The chosen item's description under its name.
    EXPECT_EQ(Text(In(pane.GetRoot(), "PanelStatsStore"), "LabelDescription"), "S4700");
    Tap(pane, ControllerButton::DPadRight);
    EXPECT_EQ(grid.GetSelectedValue(), 4);
    EXPECT_EQ(name->GetText(), "Nothing chosen");
    EXPECT_EQ(Text(In(pane.GetRoot(), "PanelStatsStore"), "LabelDescription"), "Buy S4799 first");

    // Owning the prerequisite discovers the item at the next showing; a
    // store that lists its items shows the unavailable one too.
    Progress().AddOwned(key->GetFilenameId());
    StorePane& owned = OpenStore(byKind);
    EXPECT_EQ(Order(owned), (std::vector<int32_t>{4703, 4702, 4701, 4700, 4704}));
    formats::StoreRecord listed;
    listed.equipment = {EquipmentPath("Unavailable"), EquipmentPath("Dear")};
    EXPECT_EQ(Order(OpenStore(listed)), (std::vector<int32_t>{4704, 4700}));
}

TEST_F(StorePaneTest, PriceTextsAndColours)
{
    struct Case
    {
        int32_t treasures;
        int32_t coins;
        int32_t haveTreasures;
        int32_t haveCoins;
        const char* text;
        bool red;
    };
    const Case cases[] = {
        {3, 150, 3, 150, "150 coins + 3 treasures", false},
        {3, 150, 3, 149, "150 coins + 3 treasures", true},
        {3, 150, 2, 999, "150 coins + 3 treasures", true},
        {2, 0, 2, 0, "2 treasures", false},
        {0, 5, 0, 5, "5 coins", false},
        {0, 5, 9, 4, "5 coins", true},
        {0, 0, 0, 0, "", false},
        // A count of one reads in the singular.
        {1, 200, 1, 200, "200 coins + 1 treasure", false},
        {2, 1, 2, 1, "1 coin + 2 treasures", false},
        {1, 1, 1, 1, "1 coin + 1 treasure", false},
        {1, 0, 1, 0, "1 treasure", false},
        {0, 1, 0, 0, "1 coin", true},
    };
    int32_t name = 4700;
    for (const Case& c : cases)
    {
        Equipment("Priced" + std::to_string(name), Item(20, c.treasures, c.coins, name));
        ++name;
    }
    formats::StoreRecord record;
    record.categories = {20};
    name = 4700;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Progress().SetTreasures(c.haveTreasures);
        Progress().SetCoins(c.haveCoins);
        StorePane& pane = OpenStore(record);
        SelectEntry(pane, name);
        UIElement* entry = EntryOf(pane, name);
        EXPECT_TRUE(Shows(entry, "LabelCost"));
        EXPECT_EQ(Text(entry, "LabelCost"), c.text);
        EXPECT_EQ(ColourOf(entry, "LabelCost").g, c.red ? 0.0f : 1.0f);
        // Buy shows on the selected entry the player can pay for.
        EXPECT_EQ(Shows(entry, "LabelBuy"), !c.red);
        EXPECT_FALSE(Shows(entry, "LabelEquip"));
        // An item not owned is shown whole, a little dimmer than an owned one.
        EXPECT_FLOAT_EQ(ColourOf(entry, "PuppetEquipment").a, 1.0f);
        EXPECT_LT(ColourOf(entry, "PuppetEquipment").r, 1.0f);
        EXPECT_FLOAT_EQ(ColourOf(entry, "StaticArtBG").r, 0.6f);
        ++name;
    }
}

TEST_F(StorePaneTest, BuyingEquippingAndRefusals)
{
    const EquipmentTemplate* helm = Equipment("Helm", Item(21, 3, 150, 4700));
    const EquipmentTemplate* spare = Equipment("SpareHelm", Item(21, 0, 0, 4701));
    const EquipmentTemplate* belt = Equipment("Belt", Item(23, 1, 0, 4702));
    Equipment("Key", Item(10, 1, 0, 4799));
    formats::EquipmentRecord locked = Item(21, 0, 0, 4703);
    locked.requiredItem = EquipmentPath("Key");
    const EquipmentTemplate* behind = Equipment("Locked", locked);
    formats::StoreRecord record;
    record.equipment = {EquipmentPath("Helm"), EquipmentPath("SpareHelm"), EquipmentPath("Belt"),
                        EquipmentPath("Locked")};
    Progress().AddOwned(spare->GetFilenameId());
    Progress().SetTreasures(3);
    Progress().SetCoins(149);
    StorePane& pane = OpenStore(record);
    auto* treasures = dynamic_cast<Label*>(In(pane.GetRoot(), "LabelTreasures"));
    ASSERT_NE(treasures, nullptr);

    // One coin short: refused with a red flash of the money label that is
    // gone within about a second.
    SelectEntry(pane, 4700);
    EXPECT_EQ(Tap(pane, ControllerButton::FaceDown), std::vector<uint32_t>{kInvalid});
    EXPECT_EQ(Progress().GetTreasures(), 3);
    EXPECT_EQ(Progress().GetCoins(), 149);
    EXPECT_FALSE(Progress().IsOwned(helm->GetFilenameId()));
    EXPECT_EQ(pane.GetTreasureColour().g, 4.0f / 60.0f);
    Run(pane);
    EXPECT_LT(treasures->GetColour().g, 0.2f);
    Run(pane, 60);
    EXPECT_GT(treasures->GetColour().g, 0.95f);

    // Paid for: the helmet is bought and worn at once, and its stats
    // preview compares identical stats.
    Progress().SetCoins(150);
    EXPECT_EQ(Tap(pane, ControllerButton::FaceDown), std::vector<uint32_t>{kPurchase});
    EXPECT_EQ(Progress().GetTreasures(), 0);
    EXPECT_EQ(Progress().GetCoins(), 0);
    EXPECT_TRUE(Progress().IsOwned(helm->GetFilenameId()));
    EXPECT_EQ(Progress().GetEquipped(1), helm->GetFilenameId());
    UIElement* entry = EntryOf(pane, 4700);
    EXPECT_TRUE(Shows(entry, "StaticArtBGEquipped"));
    EXPECT_FALSE(Shows(entry, "StaticArtBG"));
    EXPECT_FALSE(Shows(entry, "LabelCost"));
    auto* armor = dynamic_cast<Label*>(In(pane.GetRoot(), "LabelBaseArmor"));
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(armor->GetColour().g, 1.0f);
    EXPECT_EQ(armor->GetColour().b, 1.0f);
    // The money label counts down to the new total.
    Run(pane, 40);
    EXPECT_EQ(treasures->GetText(), "0 coins 0 treasures");

    // An owned item is equipped, with its own cue; selected, it offers Equip.
    SelectEntry(pane, 4701);
    EXPECT_TRUE(Shows(EntryOf(pane, 4701), "LabelEquip"));
    EXPECT_EQ(Text(EntryOf(pane, 4701), "LabelEquip"), "Equip");
    EXPECT_EQ(Tap(pane, ControllerButton::FaceDown), std::vector<uint32_t>{kEquip});
    EXPECT_EQ(Progress().GetEquipped(1), spare->GetFilenameId());
    EXPECT_FALSE(Shows(EntryOf(pane, 4700), "StaticArtBGEquipped"));

    // Behind its prerequisite: refused without a flash, nothing paid.
    SelectEntry(pane, 4703);
    Progress().SetTreasures(5);
    EXPECT_EQ(Tap(pane, ControllerButton::FaceDown), std::vector<uint32_t>{kInvalid});
    EXPECT_FALSE(Progress().IsOwned(behind->GetFilenameId()));
    EXPECT_EQ(Progress().GetTreasures(), 5);
    EXPECT_GT(pane.GetTreasureColour().g, 0.9f);

    // A belt (the next tab) is owned once bought but worn in no slot.
    Tap(pane, ControllerButton::RightShoulder);
    EXPECT_EQ(Order(pane), std::vector<int32_t>{4702});
    EXPECT_EQ(Tap(pane, ControllerButton::FaceDown), std::vector<uint32_t>{kPurchase});
    EXPECT_TRUE(Progress().IsOwned(belt->GetFilenameId()));
    EXPECT_EQ(Progress().GetTreasures(), 4);
    EXPECT_EQ(Progress().GetEquipped(1), spare->GetFilenameId());
}

TEST_F(StorePaneTest, TabsRememberTheirCellsAndMarkNewItems)
{
    const EquipmentTemplate* swordA = Equipment("SwordA", Item(20, 1, 0, 4700));
    const EquipmentTemplate* swordB = Equipment("SwordB", Item(20, 1, 1, 4701));
    const EquipmentTemplate* swordC = Equipment("SwordC", Item(20, 2, 0, 4702));
    const EquipmentTemplate* helmA = Equipment("HelmA", Item(21, 1, 0, 4710));
    const EquipmentTemplate* helmB = Equipment("HelmB", Item(21, 1, 1, 4711));
    const EquipmentTemplate* helmC = Equipment("HelmC", Item(21, 2, 0, 4712));
    // Owned and never seen: marked new in the grid and on the tab.
    for (const EquipmentTemplate* item : {swordB, helmA, helmB, helmC})
    {
        Progress().AddOwned(item->GetFilenameId());
    }
    for (const EquipmentTemplate* item : {swordC, helmA, helmC})
    {
        Progress().MarkSeen(item->GetFilenameId());
    }
    formats::StoreRecord record;
    record.categories = {20, 21};
    StorePane& pane = OpenStore(record);
    // Showing the first tab sees its first item.
    EXPECT_TRUE(Progress().IsSeen(swordA->GetFilenameId()));
    EXPECT_TRUE(Shows(EntryOf(pane, 4701), "LabelNew"));
    EXPECT_TRUE(Tab(1, "StaticArtTabNew")->IsVisible());
    EXPECT_TRUE(Tab(2, "StaticArtTabNew")->IsVisible());
    EXPECT_TRUE(pane.HasUnseenItems(20));
    EXPECT_FALSE(pane.HasUnseenItems(22));

    // Moving onto the last unseen sword removes its marks.
    EXPECT_EQ(Tap(pane, ControllerButton::LeftStickRight), std::vector<uint32_t>{kRoll});
    EXPECT_FALSE(Shows(EntryOf(pane, 4701), "LabelNew"));
    EXPECT_FALSE(Tab(1, "StaticArtTabNew")->IsVisible());
    // Down from the second column: the last row has one cell.
    EXPECT_TRUE(Tap(pane, ControllerButton::DPadDown).empty());
    Tap(pane, ControllerButton::DPadLeft);
    Tap(pane, ControllerButton::DPadDown);
    EXPECT_EQ(pane.GetGrid()->GetSelectedValue(), 3);
    EXPECT_EQ(pane.GetGrid()->GetSelectedColumn(), 0);

    // The next tab starts at its first cell, which is seen already.
    EXPECT_EQ(Tap(pane, ControllerButton::RightShoulder), std::vector<uint32_t>{kTab});
    EXPECT_EQ(pane.GetTab(), 1);
    EXPECT_TRUE(Tab(2, "StaticArtTabSelectedBG")->IsVisible());
    EXPECT_EQ(pane.GetGrid()->GetSelectedValue(), 1);
    EXPECT_TRUE(Tab(2, "StaticArtTabNew")->IsVisible());
    Tap(pane, ControllerButton::DPadRight);
    EXPECT_FALSE(Tab(2, "StaticArtTabNew")->IsVisible());
    // A tab press at the last tab plays its cue and changes nothing.
    EXPECT_EQ(Tap(pane, ControllerButton::RightTrigger), std::vector<uint32_t>{kTab});
    EXPECT_EQ(pane.GetTab(), 1);
    EXPECT_EQ(pane.GetGrid()->GetSelectedValue(), 2);

    // Back on the first tab, the cell last used there.
    EXPECT_EQ(Tap(pane, ControllerButton::LeftTrigger), std::vector<uint32_t>{kTab});
    EXPECT_EQ(pane.GetTab(), 0);
    EXPECT_EQ(pane.GetGrid()->GetSelectedRow(), 1);
    EXPECT_EQ(pane.GetGrid()->GetSelectedColumn(), 0);
    EXPECT_EQ(Tap(pane, ControllerButton::LeftShoulder), std::vector<uint32_t>{kTab});
    EXPECT_EQ(pane.GetTab(), 0);
    EXPECT_EQ(pane.GetGrid()->GetSelectedRow(), 1);
    // And on the second, its own.
    Tap(pane, ControllerButton::RightShoulder);
    EXPECT_EQ(pane.GetGrid()->GetSelectedValue(), 2);

    // Showing the pane again forgets the cells.
    StorePane& again = OpenStore(record);
    Tap(again, ControllerButton::RightShoulder);
    EXPECT_EQ(again.GetGrid()->GetSelectedValue(), 1);
}

class ConsumablesPaneTest : public StorePanesTest
{
protected:
    StoreConsumablesPane& Open(const formats::StoreRecord& record)
    {
        EXPECT_TRUE(m->slots().OpenConsumablesStore(0, 32, &Store(record)));
        Switch();
        auto* pane = dynamic_cast<StoreConsumablesPane*>(panel->GetPane(PaneId::ConsumablesStore));
        EXPECT_EQ(panel->GetCurrentPane(), PaneId::ConsumablesStore);
        return *pane;
    }
    static UIElement* EntryOf(const StoreConsumablesPane& pane, int32_t name)
    {
        for (const StoreConsumablesPane::Entry& entry : pane.GetEntries())
        {
            if (entry.consumable->consumableSpare1 == name)
            {
                return entry.root;
            }
        }
        return nullptr;
    }
    static std::vector<int32_t> Order(const StoreConsumablesPane& pane)
    {
        std::vector<int32_t> names;
        for (const StoreConsumablesPane::Entry& entry : pane.GetEntries())
        {
            names.push_back(entry.consumable->consumableSpare1);
        }
        return names;
    }
};

formats::ConsumableRecord Sold(int32_t name, int32_t price, int32_t maximum = 9)
{
    formats::ConsumableRecord record;
    record.spare1 = name;
    record.spare2 = name + 50;
    record.spare3 = price;
    record.maxCount = maximum;
    return record;
}

TEST_F(ConsumablesPaneTest, OfferSortAndDiscovery)
{
    Equipment("Key", Item(10, 1, 0, 4799));
    formats::ConsumableRecord locked = Sold(4700, 5);
    locked.requiredItems = {EquipmentPath("Key")};
    const ConsumableTemplate* bomb = Consumable("Bomb", locked);
    Consumable("Flask", Sold(4701, 50));
    Consumable("Horn", Sold(4702, 20));
    formats::ConsumableRecord unlisted = Sold(4703, 1);
    unlisted.storeFlag = 0;
    Consumable("Secret", unlisted);

    // No list of its own: every consumable shown in stores; discovered
    // first, then the cheapest.
    StoreConsumablesPane& pane = Open(formats::StoreRecord{});
    EXPECT_EQ(Order(pane), (std::vector<int32_t>{4702, 4701, 4700}));
    UIElement* hidden = EntryOf(pane, 4700);
    EXPECT_TRUE(Shows(hidden, "StaticArtNotDiscovered"));
    for (const char* label : {"PuppetEquipment", "LabelCost", "LabelBuy", "LabelNew"})
    {
        EXPECT_FALSE(Shows(hidden, label)) << label;
    }
    // The first cell is selected and seen: its count replaces "New".
    EXPECT_EQ(Text(EntryOf(pane, 4702), "LabelNew"), "0");
    EXPECT_EQ(Text(EntryOf(pane, 4701), "LabelNew"), "New");
    EXPECT_EQ(Text(In(pane.GetRoot(), "PanelStatsConsumablesStore"), "LabelName"), "S4702");
    EXPECT_EQ(Text(In(pane.GetRoot(), "PanelStatsConsumablesStore"), "LabelDescription"), "S4752");
    // Moving onto the undiscovered one sees it all the same.
    EXPECT_FALSE(Progress().IsSeen(bomb->GetFilenameId()));
    EXPECT_EQ(Tap(pane, ControllerButton::DPadDown), std::vector<uint32_t>{kRoll});
    EXPECT_TRUE(Progress().IsSeen(bomb->GetFilenameId()));
    EXPECT_TRUE(Tap(pane, ControllerButton::DPadRight).empty());
    // Refused: undiscovered.
    Progress().SetCoins(100);
    EXPECT_EQ(Tap(pane, ControllerButton::FaceDown), std::vector<uint32_t>{kInvalid});
    EXPECT_EQ(Progress().GetCoins(), 100);
    EXPECT_EQ(Progress().GetConsumableCount(bomb->GetFilenameId()), 0);

    // A store's own list, in its order before the sort.
    formats::StoreRecord listed;
    listed.consumables = {ConsumablePath("Secret"), ConsumablePath("Flask")};
    EXPECT_EQ(Order(Open(listed)), (std::vector<int32_t>{4703, 4701}));
    Tap(pane, ControllerButton::FaceRight);
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::HealthBar);
}

TEST_F(ConsumablesPaneTest, BuyingAndRefusals)
{
    const ConsumableTemplate* flask = Consumable("Flask", Sold(4701, 50, 3));
    formats::StoreRecord record;
    record.consumables = {ConsumablePath("Flask")};
    auto* coinsLabel = [&]() -> Label*
    {
        auto* pane = dynamic_cast<StoreConsumablesPane*>(panel->GetPane(PaneId::ConsumablesStore));
        return dynamic_cast<Label*>(In(pane->GetRoot(), "LabelCoins"));
    }();
    ASSERT_NE(coinsLabel, nullptr);
    struct Case
    {
        int32_t held;
        int32_t coins;
        bool bought;
        bool red;
    };
    for (const Case& c : {Case{3, 500, false, false}, Case{0, 49, false, true},
                          Case{2, 50, true, false}, Case{0, 120, true, false}})
    {
        SCOPED_TRACE(std::to_string(c.held) + " held, coins " + std::to_string(c.coins));
        Progress().AddConsumable(flask->GetFilenameId(), -99, 3);
        Progress().AddConsumable(flask->GetFilenameId(), c.held, 3);
        Progress().SetCoins(c.coins);
        StoreConsumablesPane& pane = Open(record);
        UIElement* entry = EntryOf(pane, 4701);
        const bool soldOut = c.held >= 3;
        // Sold out: a grey puppet and no price or buy label.
        EXPECT_FLOAT_EQ(ColourOf(entry, "PuppetEquipment").r, soldOut ? 0.502f : 1.0f);
        EXPECT_EQ(Shows(entry, "LabelCost"), !soldOut);
        EXPECT_EQ(Shows(entry, "LabelBuy"), !soldOut);
        if (!soldOut)
        {
            EXPECT_EQ(Text(entry, "LabelCost"), "50 coins");
            EXPECT_EQ(ColourOf(entry, "LabelCost").g, c.coins >= 50 ? 1.0f : 0.0f);
        }
        EXPECT_EQ(Tap(pane, ControllerButton::FaceDown),
                  std::vector<uint32_t>{c.bought ? kPurchase : kInvalid});
        EXPECT_EQ(Progress().GetConsumableCount(flask->GetFilenameId()),
                  c.held + (c.bought ? 1 : 0));
        EXPECT_EQ(Progress().GetCoins(), c.coins - (c.bought ? 50 : 0));
        EXPECT_EQ(pane.GetCoinsColour().g, c.red ? 4.0f / 60.0f : 1.0f);
        if (c.bought)
        {
            // The count shows at once; the coins count down within about a
            // quarter of a second.
            EXPECT_EQ(Text(entry, "LabelNew"), std::to_string(c.held + 1));
            Run(pane, 12);
            EXPECT_NE(coinsLabel->GetText(), std::to_string(c.coins - 50) + " coins");
            Run(pane, 6);
            EXPECT_EQ(coinsLabel->GetText(), std::to_string(c.coins - 50) + " coins");
        }
    }
}

TEST_F(ConsumablesPaneTest, AMaximumAboveWhatTheRecordHoldsTakesNoCoinsForNothing)
{
    const ConsumableTemplate* arrows = Consumable("Arrows", Sold(4701, 5, 200));
    Progress().AddConsumable(arrows->GetFilenameId(), 127, 200);
    Progress().SetCoins(100);
    EXPECT_FALSE(m->slots().BuyConsumable(0, arrows));
    EXPECT_EQ(Progress().GetCoins(), 100);

    formats::StoreRecord record;
    record.consumables = {ConsumablePath("Arrows")};
    StoreConsumablesPane& pane = Open(record);
    EXPECT_FALSE(Shows(EntryOf(pane, 4701), "LabelCost"));
    EXPECT_EQ(Tap(pane, ControllerButton::FaceDown), std::vector<uint32_t>{kInvalid});
    EXPECT_EQ(Progress().GetCoins(), 100);
    EXPECT_EQ(Progress().GetConsumableCount(arrows->GetFilenameId()), 127);
}

TEST_F(ConsumablesPaneTest, SuperPipsAndAnEmptyStore)
{
    Progress().AddConsumable(GetSuperConsumable(), 2, 99);
    StoreConsumablesPane& pane = Open(formats::StoreRecord{});
    EXPECT_TRUE(pane.GetEntries().empty());
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_EQ(Shows(pane.GetRoot(), ("superPip" + std::to_string(i)).c_str()), i <= 2) << i;
    }
    EXPECT_EQ(Text(In(pane.GetRoot(), "PanelStatsConsumablesStore"), "LabelName"), "Nothing here");
    // Nothing to move to, nothing to buy.
    EXPECT_TRUE(Tap(pane, ControllerButton::DPadDown).empty());
    EXPECT_TRUE(Tap(pane, ControllerButton::FaceDown).empty());
}

} // namespace
