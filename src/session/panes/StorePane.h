#pragma once
// The equipment shop (pane 6), opened at a shopkeeper: the items the store
// offers the player's class, one tab per item kind, in a two-column grid.
// Each entry shows whether the item is still undiscovered, buyable (with
// its price in coins and treasures, red when the player cannot pay), owned
// or equipped. A buys and equips, or equips an owned item; the stats
// comparison previews the selected item. Each tab remembers the cell last
// selected in it while the pane shows.
//
// Money and ownership change only through the player slots, which save the
// progress after every success.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "session/panes/PaneParts.h"
#include "session/panes/ShopPane.h"

class EquipmentTemplate;
class StaticArt;
class StringPool;

class StorePane : public ShopPane
{
public:
    static constexpr int32_t kTabs = 3;
    static constexpr int32_t kTextCoins = 14;
    static constexpr int32_t kTextTreasures = 19;
    static constexpr int32_t kTextMoney = 21;
    static constexpr int32_t kTextNothingChosen = 126;
    static constexpr int32_t kTextEquip = 127;
    // A price in a tile, short enough for two lines of it: "140 coins + 1
    // treasure" (with its forms for one, CountedText.h).
    static constexpr int32_t kTextTilePrice = 9287;
    // The tabs' words, by item kind from the first kind with an icon.
    static constexpr int32_t kTextFirstTab = 9280;
    // The word of the tab of the things owned for good (the horns, the belt,
    // the mail shirt), which are worn in no slot and have no icon of their
    // own.
    static constexpr int32_t kTextPermanentTab = 9291;
    // How a locked item is unlocked: its prerequisite bought first ("%s" its
    // name), or won on the voyage.
    static constexpr int32_t kTextUnlockByBuying = 9285;
    static constexpr int32_t kTextUnlockOnVoyage = 9286;
    // An item not owned: a touch dimmer than an owned one, but every line of
    // it showing on the darker tile.
    static constexpr Color kFaded{0.82f, 0.82f, 0.82f, 1.0f};

    // What one grid entry shows; the elements belong to the grid's cell.
    struct Entry : paneparts::ShopCell
    {
        const EquipmentTemplate* item = nullptr;
        Label* equip = nullptr;
        UIElement* backgroundEquipped = nullptr;
    };

    StorePane(PlayerPanel& owner, UIElement* panel);
    ~StorePane() override;
    void OnShow() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;

    // Some offered item of `kind` has no prerequisite, or an owned one, and
    // has not been seen.
    bool HasUnseenItems(int32_t kind) const;

    int32_t GetTab() const { return m_tab; }
    const std::vector<int32_t>& GetTabKinds() const { return m_kinds; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const Color& GetTreasureColour() const { return m_treasureColour; }

    // The tab icon of an item kind; 0 for a kind without one.
    static uint32_t TabIcon(int32_t kind);
    // The tab's word for an item kind (a string id); -1 for a kind without
    // one.
    static int32_t TabWord(int32_t kind);
    // An item's price as its tile shows it: coins, treasures or both; empty
    // for an item that costs nothing.
    static std::string PriceText(const StringPool& strings, int32_t coins, int32_t treasures);

private:
    struct Tab
    {
        UIElement* background = nullptr;
        UIElement* selectedBackground = nullptr;
        StaticArt* icon = nullptr;
        Label* word = nullptr;
        UIElement* isNew = nullptr;
    };

    size_t EntryCount() const override { return m_entries.size(); }
    const paneparts::ShopCell& CellAt(size_t index) const override { return m_entries[index]; }
    void ClearEntries() override { m_entries.clear(); }
    void Select(int32_t column, int32_t row) override;
    void Buy(PooledRenderBuffer& buffer) override;
    bool IsUndiscovered(const EquipmentTemplate& item) const;
    bool PrerequisiteOwned(const EquipmentTemplate& item) const;
    // The selected entry; null when the selection holds none.
    const Entry* Selected() const;
    void Rebuild();
    void RefreshTabs();
    void RefreshEntries();
    void ChangeTab(int32_t tab);

    Label* m_treasures;
    Tab m_tabElements[kTabs];
    Color m_treasureColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_shownTreasures = 0.0f;
    float m_shownCoins = 0.0f;
    std::vector<Entry> m_entries;
    std::vector<const EquipmentTemplate*> m_items;
    std::vector<int32_t> m_kinds;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_remembered;
    int32_t m_tab = 0;
};
