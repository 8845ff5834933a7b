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
#include <memory>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "session/panes/PaneParts.h"
#include "session/panes/PlayerUIPane.h"

class EquipmentTemplate;
class StaticArt;
class StatsComparisonPanel;
class StoreOffer;
class TouchItemList;

class StorePane : public PlayerUIPane
{
public:
    static constexpr int32_t kColumns = 2;
    static constexpr int32_t kTabs = 3;
    static constexpr float kCounterRate = 15.0f;
    static constexpr float kColourReturn = 4.0f;
    static constexpr float kPulseRate = 8.0f;
    static constexpr int32_t kTextCoins = 14;
    static constexpr int32_t kTextTreasures = 19;
    static constexpr int32_t kTextMoney = 21;
    static constexpr int32_t kTextNothingChosen = 126;
    static constexpr int32_t kTextEquip = 127;
    static constexpr Color kGrey = paneparts::kShopGrey;
    static constexpr Color kFaded{1.0f, 1.0f, 1.0f, 0.3f};

    // What one grid entry shows; the elements belong to the grid's cell.
    struct Entry : paneparts::ShopCell
    {
        const EquipmentTemplate* item = nullptr;
        Label* equip = nullptr;
        UIElement* backgroundEquipped = nullptr;
    };

    StorePane(PlayerPanel& owner, UIElement* panel);
    ~StorePane() override;
    bool AllowsGameInput() override { return false; }
    bool IsReady() override { return true; }
    void Refresh() override { ShowName(m_name); }
    void OnShow() override;
    void OnHide() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }

    // The shopkeeper and what its store offers, for the next time the pane
    // shows (null offers nothing).
    void SetStore(uint16_t entity, std::unique_ptr<StoreOffer> offer);
    uint16_t GetEntity() const { return m_entity; }
    // Some offered item of `kind` has no prerequisite, or an owned one, and
    // has not been seen.
    bool HasUnseenItems(int32_t kind) const;

    int32_t GetTab() const { return m_tab; }
    const std::vector<int32_t>& GetTabKinds() const { return m_kinds; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    TouchItemList* GetGrid() const { return m_grid; }
    const Color& GetTreasureColour() const { return m_treasureColour; }
    StatsComparisonPanel& GetStats() { return *m_stats; }

    // The tab icon of an item kind; 0 for a kind without one.
    static uint32_t TabIcon(int32_t kind);

private:
    struct Tab
    {
        UIElement* background = nullptr;
        UIElement* selectedBackground = nullptr;
        StaticArt* icon = nullptr;
        UIElement* isNew = nullptr;
    };

    uint32_t SlotIndex() const;
    bool IsUndiscovered(const EquipmentTemplate& item) const;
    bool PrerequisiteOwned(const EquipmentTemplate& item) const;
    bool IsValid(int32_t column, int32_t row) const;
    // The selected entry; null when the selection holds none.
    const Entry* Selected() const;
    void Rebuild();
    void Select(int32_t column, int32_t row);
    void RefreshTabs();
    void RefreshEntries();
    void Buy(PooledRenderBuffer& buffer);
    void ChangeTab(int32_t tab);

    uint16_t m_entity = 0;
    std::unique_ptr<StoreOffer> m_nextOffer;
    std::unique_ptr<StoreOffer> m_offer;
    UIElement* m_root;
    Label* m_treasures;
    StaticArt* m_portrait;
    Label* m_name;
    UIElement* m_entryTemplate;
    TouchItemList* m_grid;
    std::unique_ptr<StatsComparisonPanel> m_stats;
    Tab m_tabElements[kTabs];
    Color m_treasureColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_pulse = 0.0f;
    float m_shownTreasures = 0.0f;
    float m_shownCoins = 0.0f;
    std::vector<Entry> m_entries;
    std::vector<const EquipmentTemplate*> m_items;
    std::vector<int32_t> m_kinds;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_remembered;
    int32_t m_tab = 0;
};
